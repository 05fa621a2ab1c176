// Windows command lines: one text that the started program splits back into
// its arguments (by the rules of CommandLineToArgvW and the C runtime).
// Pure text functions, used and tested on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk::platform {

// One argument as it must stand on a command line to reach the program
// unchanged: as it is when it is not empty and holds no blank, tab, line
// feed, vertical tab or double quote; otherwise in double quotes, with every
// quote preceded by a backslash and the backslashes before a quote and
// before the closing quote doubled.
std::string quote_windows_argument(std::string_view argument);

// The arguments quoted and joined by single blanks.
std::string join_windows_command_line(const std::vector<std::string>& arguments);

// The reverse: splits a command line's arguments (not the program name,
// whose own rule differs) the way the C runtime does.
std::vector<std::string> split_windows_arguments(std::string_view command_line);

}  // namespace lk::platform
