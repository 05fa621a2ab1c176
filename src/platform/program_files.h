// The file names of the system's own programs, which carry the platform's
// suffix (".exe" on Windows, none on Linux).
#pragma once

#include <string>
#include <string_view>

namespace lk::platform {

#ifdef _WIN32
inline constexpr std::string_view kProgramSuffix = ".exe";
#else
inline constexpr std::string_view kProgramSuffix = "";
#endif

// program_file_name("selfrenew") is "selfrenew" on Linux, "selfrenew.exe" on Windows.
inline std::string program_file_name(std::string_view base_name) {
  std::string name(base_name);
  name += kProgramSuffix;
  return name;
}

}  // namespace lk::platform
