/*
 * Finds and reads the install log of a game folder and reduces its entry list to names a removal
 * can use. read_install_log tells a missing log (an empty optional) from an unreadable one (an
 * error), and passes each listed name through safe_entry before it reaches the caller.
 */
#include "game/lookup/install_log.h"

#include <set>

#include "archive/entry_name.h"
#include "game/lookup/game_folder.h"
#include "platform/files.h"
#include "text/path_text.h"

namespace lk {
namespace {

std::optional<std::string> safe_entry(std::string_view name) {
  Result<std::vector<std::string>> components = archive::safe_entry_components(name);
  if (!components || components->empty()) return std::nullopt;
  std::string joined;
  // Rejoining the components gives one spelling per entry: {"Emberwake_Data", "a.bin"} becomes
  // "Emberwake_Data/a.bin".
  for (const std::string& component : *components) {
    if (!joined.empty()) joined += '/';
    joined += component;
  }
  return joined;
}

}  // namespace

std::filesystem::path install_log_path(const std::filesystem::path& game_folder) {
  return game_folder / text::utf8_to_path(kInstallLogName);
}

std::vector<std::string> game_owned_entry_names() {
  std::vector<std::string> names(kGameProgramNames.begin(), kGameProgramNames.end());
  names.emplace_back(kGameDataFolderName);
  return names;
}

Result<std::optional<records::InstallLog>> read_install_log(const std::filesystem::path& game_folder) {
  const std::filesystem::path path = install_log_path(game_folder);
  Result<platform::EntryKind> kind = platform::entry_kind(path);
  // Only a kind that was read and is Missing means "no log". When the kind itself cannot be read,
  // the code goes on to read_file.
  if (kind && *kind == platform::EntryKind::Missing) return std::optional<records::InstallLog>();
  Result<std::string> text = platform::read_file(path);
  if (!text) return Error("failed to read install log: " + text::path_to_utf8(path), text.error());
  Result<records::InstallLog> log = records::deserialize_install_log(*text);
  if (!log) return Error("failed to read install log: " + text::path_to_utf8(path), log.error());
  std::vector<std::string> entries;
  std::set<std::string> seen;
  for (const std::string& name : log->entries) {
    std::optional<std::string> entry = safe_entry(name);
    // Duplicates are found on the rejoined name, not on the text in the log. The set takes its
    // copy before the entry is moved into the list, and the log's order is kept.
    if (entry && seen.insert(*entry).second) entries.push_back(std::move(*entry));
  }
  log->entries = std::move(entries);
  return std::optional<records::InstallLog>(std::move(*log));
}

}  // namespace lk
