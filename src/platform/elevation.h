// Starting a program with administrator rights, as ShellExecuteW with the
// verb "runas" does on Windows (which asks the user). On Linux the program is
// started directly, detached, with the rights of the caller.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>
#include <string_view>
#include <vector>

namespace lk::platform {

// Starts `program` with the parameters, one command-line text quoted by the
// Windows rules, and does not wait for it. Answers a value above 32 when
// the program was started, else a ShellExecute error code: 2 file not
// found, 3 path not found, 5 access denied, 8 out of memory, 0 otherwise.
std::intptr_t run_elevated(const std::filesystem::path& program, std::string_view parameters);

// The same for a caller that builds its own command-line text: Windows gets
// `parameters` as they are, whatever their quoting makes of the arguments;
// elsewhere `arguments` reach the program one by one, unchanged.
std::intptr_t run_elevated(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           std::string_view parameters);

}  // namespace lk::platform
