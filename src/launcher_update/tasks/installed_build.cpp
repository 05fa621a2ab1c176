/*
 * Tells a development build from an installed one purely by searching the program's path text for
 * build folder names.
 */
#include "launcher_update/tasks/installed_build.h"

#include <array>
#include <string>

#include "platform/known_folders.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {

bool is_installed_build_path(std::string_view program_path) {
  static constexpr std::array<std::string_view, 4> kBuildFolders = {
      "\\target\\debug\\", "/target/debug/", "\\target\\release\\", "/target/release/"};
  // Lower-casing lets "D:\Work\Target\Debug\x.exe" match the lower-case patterns, whose closing
  // separator keeps a folder such as "target\debugger" from matching.
  const std::string text = text::ascii_lower(text::to_valid_utf8(program_path));
  for (std::string_view folder : kBuildFolders) {
    if (text.find(folder) != std::string::npos) return false;
  }
  return true;
}

bool is_installed_build() {
  Result<std::filesystem::path> program = platform::current_program_path();
  // An unknown path counts as not installed, so check_launcher_update makes no request.
  if (!program) return false;
  return is_installed_build_path(text::path_to_utf8(*program));
}

}  // namespace lk
