/*
 * Turns the running program's path into the canonical path of its folder and strips the Windows
 * extended-length prefix from the result.
 */
#include "migration/install_folder.h"

#include "platform/os_error.h"
#include "text/path_text.h"

namespace lk::migration {

namespace fs = std::filesystem;

std::string without_extended_length_prefix(std::string_view path) {
  constexpr std::string_view kUncPrefix = "\\\\?\\UNC\\";
  constexpr std::string_view kLocalPrefix = "\\\\?\\";
  // The longer prefix has to be tested first, since it also begins with the shorter one:
  // "\\?\UNC\srv\a" would otherwise become "UNC\srv\a".
  if (path.starts_with(kUncPrefix)) return "\\\\" + std::string(path.substr(kUncPrefix.size()));
  if (path.starts_with(kLocalPrefix)) return std::string(path.substr(kLocalPrefix.size()));
  return std::string(path);
}

Result<fs::path> resolve_install_folder(const fs::path& program_path) {
  const fs::path parent = program_path.parent_path();
  // A bare "a.exe" has no parent, and "/x/" has no file name.
  if (parent.empty() || !program_path.has_filename()) return Error("failed to resolve install directory");
  std::error_code failure;
  const fs::path resolved = fs::canonical(parent, failure);
  if (failure) return platform::os_error(failure.value());
  return text::utf8_to_path(without_extended_length_prefix(text::path_to_utf8(resolved)));
}

}  // namespace lk::migration
