// The edition of the launcher that a migration turns into the new one, and
// how it is told: from the name the older launcher's program was shipped
// under, or from the older launcher's "Mode" registry value.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace lk::migration {

enum class AppMode { live, review, dev };

// "live", "review" or "dev", as files and command lines carry it.
std::string_view app_mode_word(AppMode mode);

// The new launcher's program file in the install folder: "LKLauncher",
// "LKLauncher_review" or "LKLauncher_dev" with the platform's suffix.
std::string launcher_file_name(AppMode mode);

// The edition named by the running program's file name: "_dev" or
// "_review" anywhere (any letter case) decide; a name that begins with
// "lklauncher", holds no "_" and is not the new launcher's own file name
// is live; any other name (an empty or non-UTF-8 one too) asks the
// registry through probe_registry_mode().
AppMode mode_from_exe_name(std::string_view file_name);

// The older launcher's "Mode" value under "HKLM\SOFTWARE\Vantor\Launcher",
// then under its sub-keys "review" and "dev"; live when none names an
// edition, and at once when reg cannot be started. Never fails.
AppMode probe_registry_mode();

// The edition in the output of "reg query <key> /v Mode": the data of the
// first line that begins with "Mode", when it is one of the three words in
// any letter case; nullopt otherwise.
std::optional<AppMode> mode_from_reg_query_output(std::string_view output);

}  // namespace lk::migration
