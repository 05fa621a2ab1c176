/*
 * Finds the single installer in the install folder and produces a private copy whose digest has
 * been checked. The search tries two folders in a fixed order and refuses to choose between
 * several candidates. The verification hashes the bytes while they are copied, so the digest
 * describes the copy and not a later state of the original.
 */
#include "migration/embedded_installer.h"

#include "crypto/sha256.h"
#include "migration/migration_files.h"
#include "platform/os_error.h"
#include "platform/private_copy.h"
#include "platform/tree_removal.h"
#include "text/ascii.h"
#include "text/path_text.h"

namespace lk::migration {

namespace fs = std::filesystem;

namespace {

enum class Search { none, found, several };

struct FolderSearch {
  Search result = Search::none;
  fs::path installer;
};

// Goes from none to found to several: with a.exe, notes.txt and b.exe the text file is skipped and
// the second program ends the search, whatever order the system lists them in.
Result<FolderSearch> search_folder(const fs::path& folder) {
  FolderSearch search;
  std::error_code failure;
  fs::directory_iterator entry(folder, failure);
  for (const fs::directory_iterator end; !failure && entry != end; entry.increment(failure)) {
    if (!has_exe_extension(text::path_to_utf8(entry->path().filename()))) continue;
    if (search.result == Search::found) return FolderSearch{Search::several, {}};
    search = {Search::found, entry->path()};
  }
  // An error also ends the loop, so it has to be told apart from a finished listing; a partial one
  // could pass off one of several installers as the only one.
  if (failure) return platform::os_error(failure.value());
  return search;
}

}  // namespace

bool has_exe_extension(std::string_view file_name) {
  const std::size_t dot = file_name.rfind('.');
  // ".exe" alone is refused here, while "setup.EXE" passes and "setup.exe.bak" fails on its last
  // part.
  if (dot == std::string_view::npos || dot == 0) return false;
  return equal_ignoring_ascii_case(file_name.substr(dot + 1), "exe");
}

Result<fs::path> find_embedded_installer(const fs::path& install_folder) {
  // The first folder that holds an installer decides and the second is then not read; a first
  // folder without one falls through, but two installers in it fail at once.
  for (const char* name : {".migration", "migration"}) {
    const fs::path folder = install_folder / name;
    std::error_code ignored;
    if (!fs::is_directory(folder, ignored)) continue;
    Result<FolderSearch> search = search_folder(folder);
    if (!search) return search.error();
    if (search->result == Search::several) return Error("multiple embedded migration installers found");
    if (search->result == Search::found) return search->installer;
  }
  return Error("embedded .migration installer folder is missing");
}

bool installer_digest_matches(std::string_view actual_hex, std::string_view expected_setting) {
  const std::string_view expected = trim_blanks(expected_setting);
  // An empty setting matches nothing, not even an empty digest.
  return !expected.empty() && equal_ignoring_ascii_case(actual_hex, expected);
}

Result<fs::path> verify_installer_sha256(const fs::path& installer, std::string_view expected_setting,
                                         const fs::path& temp_folder, std::string_view copy_name) {
  std::error_code failure;
  const std::uintmax_t size = fs::file_size(installer, failure);
  if (failure) return platform::os_error(failure.value());
  // This and the setting are tested before the copy, so neither failure leaves a folder behind.
  if (size == 0) return Error("embedded installer is empty");
  if (trim_blanks(expected_setting).empty())
    return Error("migration bootstrap was built without MIGRATION_INSTALLER_SHA256");
  crypto::Sha256 hash;
  Result<fs::path> copy = platform::copy_into_private_folder(
      installer, temp_folder, kPrivateFolderPrefix, copy_name,
      [&hash](std::span<const std::uint8_t> piece) { hash.update(piece); });
  if (!copy) return copy.error();
  // The hash is complete only once the copy has succeeded; on a mismatch the whole folder goes, as
  // it was made for this copy alone.
  if (!installer_digest_matches(hash.finish_hex(), expected_setting)) {
    (void)platform::remove_tree(copy->parent_path());
    return Error("embedded installer SHA-256 mismatch");
  }
  return copy;
}

}  // namespace lk::migration
