// How powershell.exe is told the script of a box on Windows. A pure text
// rule, used and tested on every system.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace lk::platform {

// Where powershell.exe lies below the System32 folder.
inline constexpr std::string_view kPowerShellBelowSystemFolder = "WindowsPowerShell\\v1.0\\powershell.exe";

// The arguments after the program's name: "-NoProfile -ExecutionPolicy
// Bypass -EncodedCommand" and the script as base64 of its UTF-16LE form.
// The command line then holds letters, digits, "+", "/" and "=" only, so no
// quote, line feed or "%" of the script can change how PowerShell or the C
// runtime splits it. Bytes of the script that are not UTF-8 become U+FFFD.
std::vector<std::string> powershell_arguments(std::string_view script);

}  // namespace lk::platform
