// The journal of one selfrenew copy, which makes the update crash-safe: before
// the copy creates a folder or replaces or creates a file in the install
// folder, one line saying so is appended and flushed to the disk. The
// journal lies in the temp folder under a name derived from the install
// folder, where a later run for the same folder finds it: after a crash
// (killed, power lost) that run undoes every recorded step, last first, and
// so returns the install folder to its state before the interrupted run.
//
// Lines (JSON objects, one per line; a torn last line is ignored, since its
// step had not begun):
//   {"backup":B,"stage":S,"target":T}                   first line
//   {"folder":"rel/dir"}                                a folder the copy creates
//   {"backup":true|false,"file":"rel/f","temp":"name"}  a file the copy replaces
//                                                       (backed up first) or creates,
//                                                       through the sibling "name"
//   {"done":true}                                       the copy is complete
#pragma once

#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/output_file.h"
#include "base/result.h"

namespace lk::updater {

struct JournalStep {
  std::string relative_path;  // "/"-separated, below the install folder
  bool is_folder = false;
  bool backed_up = false;      // files: a copy of the old file is in the backup folder
  std::string temporary_name;  // files: the sibling written before the rename
};

struct JournalRecord {
  std::filesystem::path target;
  std::filesystem::path backup_folder;
  std::filesystem::path stage_folder;
  std::vector<JournalStep> steps;
  bool done = false;
};

// The install folder's path as the journal knows it: lexically normal and
// without a trailing separator, so "/opt/lk/" and "/opt/lk" are one folder.
std::filesystem::path journal_folder_key(const std::filesystem::path& target);

// temp folder / "lkselfrenew-journal-" + 16 hex digits of the folder's key.
std::filesystem::path journal_path_for(const std::filesystem::path& temp_folder,
                                       const std::filesystem::path& target);

class UpdateJournal {
 public:
  // Creates the journal at `path`, where nothing may exist, and flushes its
  // first line and its folder entry.
  static Result<UpdateJournal> begin(const std::filesystem::path& path, const std::filesystem::path& target,
                                     const std::filesystem::path& backup_folder,
                                     const std::filesystem::path& stage_folder);

  const std::filesystem::path& backup_folder() const { return m_backup_folder; }

  Result<void> record_folder(const std::string& relative_path);
  Result<void> record_file(const std::string& relative_path, bool backed_up,
                           const std::string& temporary_name);
  Result<void> record_done();

 private:
  UpdateJournal(archive::OutputFile file, std::filesystem::path backup_folder)
      : m_file(std::move(file)),
        m_backup_folder(std::move(backup_folder)),
        m_append(std::make_unique<std::mutex>()) {}
  Result<void> append(const std::string& line);

  archive::OutputFile m_file;
  std::filesystem::path m_backup_folder;
  std::unique_ptr<std::mutex> m_append;  // the copy records files from several threads
};

// The journal's complete lines. A journal without a readable first line
// records nothing (nullopt): no step can have begun.
Result<std::optional<JournalRecord>> read_update_journal(const std::filesystem::path& path);

// Undoes the steps, last first: files put back from the backup or removed,
// leftover temporary files removed, created folders removed. Safe to run
// again after a crash inside it.
Result<void> roll_back(const JournalRecord& record);

}  // namespace lk::updater
