// The journal of one selfrenew copy, which makes the update crash-safe. It
// lies in the updater's private working folder beside the install folder
// (updater/work_folder.h), where a later run for the same folder finds it.
// Every step of the copy is written to it and flushed before any file of the
// install folder is touched; once every backup and new file is on the disk a
// "renaming" line is flushed, and only then are the new files renamed into
// place. After a crash (killed, power lost) the next run undoes what the
// journal says can have happened, and so returns the install folder to its
// state before the interrupted run.
//
// Lines (JSON objects, one per line; a torn last line is ignored, since its
// step had not begun):
//   {"identity":I,"target":T}                           first line: the install
//                                                       folder's identity and path
//   {"folder":"rel/dir"}                                a folder the copy creates
//   {"backup":true|false,"file":"rel/f","temp":"name"}  a file the copy replaces
//                                                       (backed up first) or creates,
//                                                       through the sibling "name"
//   {"renaming":true}                                   the renames into place begin
//   {"done":true}                                       the copy is complete
#pragma once

#include <chrono>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "archive/output_file.h"
#include "base/result.h"
#include "platform/clock.h"

namespace lk::updater {

struct JournalStep {
  std::string relative_path;  // "/"-separated, below the install folder
  bool is_folder = false;
  bool backed_up = false;      // files: a copy of the old file is in the backup folder
  std::string temporary_name;  // files: the sibling written before the rename
};

struct JournalRecord {
  std::string identity;  // platform::FolderIdentity::key of the install folder
  std::filesystem::path target;
  std::vector<JournalStep> steps;
  bool renaming = false;
  bool done = false;
};

class UpdateJournal {
 public:
  // Creates the journal at `path`, where nothing may exist. Nothing is on
  // the disk before flush().
  static Result<UpdateJournal> begin(const std::filesystem::path& path, const std::string& identity,
                                     const std::filesystem::path& target,
                                     const std::filesystem::path& backup_folder);

  const std::filesystem::path& backup_folder() const { return m_backup_folder; }

  Result<void> record_folder(const std::string& relative_path);
  Result<void> record_file(const std::string& relative_path, bool backed_up,
                           const std::string& temporary_name);
  // The journal so far, and its name in its folder, on the disk.
  Result<void> flush();
  // Flushed lines of their own.
  Result<void> record_renaming();
  Result<void> record_done();

 private:
  UpdateJournal(archive::OutputFile file, std::filesystem::path path, std::filesystem::path backup_folder)
      : m_file(std::move(file)),
        m_path(std::move(path)),
        m_backup_folder(std::move(backup_folder)),
        m_append(std::make_unique<std::mutex>()) {}
  Result<void> append(const std::string& line);

  archive::OutputFile m_file;
  std::filesystem::path m_path;
  std::filesystem::path m_backup_folder;
  std::unique_ptr<std::mutex> m_append;
};

// The journal's complete lines. A journal without a readable first line
// records nothing (nullopt): no step can have begun. Any other line that
// is not one of the journal's fails with "update journal is damaged: {path}".
Result<std::optional<JournalRecord>> read_update_journal(const std::filesystem::path& path);

// How long a roll-back goes on trying the steps that fail (files another
// program holds open), all of them together; and the pause between tries.
inline constexpr std::chrono::milliseconds kRollBackBudget{3000};
inline constexpr std::chrono::milliseconds kRollBackPause{100};

// Undoes what the steps can have done, the file at `first_relative` (the
// launcher program) first and then the others last first: leftover
// siblings and created folders removed; once renaming had begun, every
// replaced entry renamed back from `backup_folder` as it was (a link as a
// link, its mode and times; one that was never replaced is left) and new
// files removed. The steps that fail are tried again together until
// kRollBackBudget has passed, then left for the next run: the error names
// them. Safe to run again after a crash inside it; it writes no file of
// its own.
Result<void> roll_back(const JournalRecord& record, const std::filesystem::path& backup_folder,
                       platform::Clock& clock, const std::string& first_relative = {});

}  // namespace lk::updater
