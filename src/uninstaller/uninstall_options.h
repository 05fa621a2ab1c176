// The uninstaller's command line. Every argument is looked at, the program's
// own path included; arguments that match nothing are ignored.
//
//   "--quiet" (exactly) or "/S", "/s"  silent: no confirmation, no boxes
//   "--path" FOLDER                    the game folder (the first "--path"
//                                      counts; its value is taken as written,
//                                      also when it begins with "-")
//   "--from-temp"                      this is the temporary copy
//   "--wait-pid" ID                    the first instance, which the copy
//                                      waits for before it removes anything
//
// Without a "--path" that has a value, the game folder is the folder of the
// running program, or "." when that cannot be had.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lk::uninstaller {

struct UninstallOptions {
  bool silent = false;
  std::string install_dir;
  bool from_temp = false;
  std::optional<std::uint32_t> first_instance;
};

// `program` is the running program's full path, none when unknown.
UninstallOptions read_uninstall_options(const std::vector<std::string>& arguments,
                                        const std::optional<std::filesystem::path>& program);

// True when the program file lies inside the game folder, so that it must
// move out before the folder can go.
bool program_lies_inside(const std::filesystem::path& program, std::string_view install_dir);

// The temporary copy's arguments: "--from-temp", "--path", the folder, "/S"
// when silent, then "--wait-pid" and this instance's id.
std::vector<std::string> temp_copy_arguments(const UninstallOptions& options, std::uint32_t first_instance);

}  // namespace lk::uninstaller
