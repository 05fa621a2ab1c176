/*
 * Loads or starts a folder's install log and extends it ahead of the files to come. open() picks
 * the starting state, and add() changes the log in memory and then writes it whole. The set
 * m_entries mirrors m_log.entries for quick lookups while the list keeps the order, so the two
 * have to change together.
 */
#include "patch/install_log_book.h"

#include "game/lookup/install_log.h"
#include "platform/files.h"
#include "stores/store_file.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// A path whose kind cannot be read counts as existing, so add() does not claim a folder it knows
// nothing about.
bool exists_no_follow(const fs::path& path) {
  return platform::entry_kind(path).value_or(platform::EntryKind::Other) != platform::EntryKind::Missing;
}

records::InstallLog new_log(const fs::path& folder, bool folder_is_new) {
  records::InstallLog log;
  log.folder_made_by_install = folder_is_new;
  for (std::string& name : game_owned_entry_names()) {
    if (exists_no_follow(folder / text::utf8_to_path(name))) log.entries.push_back(std::move(name));
  }
  return log;
}

}  // namespace

// m_entries is filled from m_log, not from the parameter, which has been moved from by then. This
// relies on m_log being declared before m_entries.
InstallLogBook::InstallLogBook(fs::path folder, records::InstallLog log, std::string unusable)
    : m_folder(std::move(folder)),
      m_log(std::move(log)),
      m_entries(m_log.entries.begin(), m_log.entries.end()),
      m_unusable(std::move(unusable)) {}

InstallLogBook InstallLogBook::open(const AppConfig& config, const fs::path& folder, bool folder_is_new) {
  Result<std::optional<records::InstallLog>> read = read_install_log(folder);
  if (read && *read) return InstallLogBook(folder, std::move(**read), "");
  if (read) return InstallLogBook(folder, new_log(folder, folder_is_new), "");
  const SetAsideNote note = set_aside_unreadable_store(install_log_path(folder), read.error().chain());
  log_set_aside(config, note);
  return InstallLogBook(folder, new_log(folder, false), note.failed() ? read.error().chain() : "");
}

Result<void> InstallLogBook::add(const std::vector<std::vector<std::string>>& entries) {
  bool added = false;
  for (const std::vector<std::string>& components : entries) {
    std::string prefix;
    fs::path path = m_folder;
    for (std::size_t index = 0; index < components.size(); ++index) {
      prefix += (index == 0 ? "" : "/") + components[index];
      path /= text::utf8_to_path(components[index]);
      if (m_entries.contains(prefix)) break;
      // With "data" present and "data/maps" missing, "data/maps/a.bin" is logged as "data/maps";
      // "data/maps/b.bin" then stops at the lookup above and adds nothing.
      if (index + 1 == components.size() || !exists_no_follow(path)) {
        m_entries.insert(prefix);
        m_log.entries.push_back(prefix);
        added = true;
        break;
      }
    }
  }
  if (!added) return ok();
  if (!m_unusable.empty()) return Error("install log cannot be replaced: " + m_unusable);
  const fs::path path = install_log_path(m_folder);
  if (Result<void> written =
          platform::write_file_atomically(path, records::serialize_install_log_pretty(m_log));
      !written)
    return Error("failed to write install log: " + text::path_to_utf8(path), written.error());
  return ok();
}

}  // namespace lk
