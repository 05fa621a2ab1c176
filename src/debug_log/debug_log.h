// The debug log: one line per event, "[<UTC time stamp>] [<event key>] <message>",
// appended to logs/launcher-debug.log in the data folder while one of the three
// switches is on (LK_LAUNCHER_DEBUG, the argument "--lk-debug", the marker file
// ".debug-enabled"). Nothing that goes wrong inside the log reaches a caller.
//
// Secrets never reach the file: the values of password, token, refresh token
// and code fields, and web sign-in links, are masked before a line is written.
// Then the message's control characters are escaped, so one event is always
// one physical line, whatever values the message holds.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

std::filesystem::path debug_log_path(const AppConfig& config);
std::filesystem::path debug_marker_path(const AppConfig& config);

// Read afresh on every call.
bool is_debug_enabled(const AppConfig& config);

// The switches that need no data folder: LK_LAUNCHER_DEBUG and "--lk-debug".
// They also open the web view's developer tools.
bool debug_switch_given();

void debug_log(const AppConfig& config, std::string_view event, std::string message);
void debug_log_str(const AppConfig& config, std::string_view event, std::string_view message);

// Writes ("enabled", no line end) or removes the marker file.
Result<void> set_debug_marker(const AppConfig& config, bool enabled);

// The message with secret values and sign-in links masked.
std::string mask_secrets(std::string_view message);

// The message with its control characters escaped: line feed, carriage
// return and tab as "\n", "\r" and "\t", every other one (U+0000 to U+001F,
// U+007F, U+0080 to U+009F) as "\u00xx" with lower-case hex digits. Nothing
// else changes; a backslash stays as it is.
std::string escape_control_characters(std::string_view message);

}  // namespace lk
