#include "updater/update_journal.h"

#include <algorithm>
#include <chrono>
#include <span>
#include <system_error>

#include "archive/entry_name.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "platform/file_identity.h"
#include "platform/files.h"
#include "platform/windows_path.h"
#include "text/path_text.h"
#include "updater/file_copies.h"
#include "updater/update_fault.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;

// How many of the files left by a roll-back its error names.
constexpr std::size_t kNamedLeftovers = 5;

Error damaged_journal(const fs::path& path) {
  return Error("update journal is damaged: " + text::path_to_utf8(path));
}

// Gives null both for an absent key and for a value that is no string, so callers handle the two
// alike.
const std::string* text_member(const json::Value& line, std::string_view key) {
  const json::Value* member = line.find(key);
  return member ? member->as_string() : nullptr;
}

// A step read back, its names checked as the copy would have made them.
std::optional<JournalStep> step_from(const json::Value& line) {
  JournalStep step;
  if (const std::string* folder = text_member(line, "folder")) {
    step.relative_path = *folder;
    step.is_folder = true;
  } else if (const std::string* file = text_member(line, "file")) {
    const std::string* temporary = text_member(line, "temp");
    const json::Value* backed_up = line.find("backup");
    // The as_bool test asks whether the value is a boolean, not whether it is true: "backup":false
    // passes here and is read below. The temporary name must be a plain file name, because
    // undo_file joins it to the target's folder and deletes the result.
    if (!temporary || !backed_up || !backed_up->as_bool() || !platform::is_safe_file_name(*temporary))
      return std::nullopt;
    step.relative_path = *file;
    step.temporary_name = *temporary;
    step.backed_up = *backed_up->as_bool();
  } else {
    return std::nullopt;
  }
  if (!archive::safe_entry_components(step.relative_path)) return std::nullopt;
  return step;
}

// Dereferences the components without a check, so the path must be one that step_from has
// accepted.
fs::path below(const fs::path& root, const std::string& relative_path) {
  return archive::path_below(root, *archive::safe_entry_components(relative_path));
}

Error step_error(const std::string& what, const fs::path& path, const Error& cause) {
  return Error(what + " " + text::path_to_utf8(path), cause);
}

// The backup is the old entry when it is that entry under a second name,
// or a copy of it (where the system would not link): the same mode, time
// and bytes.
bool holds_the_old_entry(const fs::path& saved, const fs::path& target) {
  if (platform::same_entry(saved, target)) return true;
  if (!platform::is_regular_file_no_follow(saved) || !platform::is_regular_file_no_follow(target))
    return false;
  std::error_code failure;
  const fs::perms saved_mode = fs::status(saved, failure).permissions();
  if (failure) return false;
  const fs::perms target_mode = fs::status(target, failure).permissions();
  if (failure || saved_mode != target_mode) return false;
  const fs::file_time_type saved_time = fs::last_write_time(saved, failure);
  if (failure) return false;
  const fs::file_time_type target_time = fs::last_write_time(target, failure);
  return !failure && saved_time == target_time && same_content(saved, target);
}

// The backup goes back by a rename; from another volume, through an exact
// copy under the step's journaled sibling name.
Result<void> put_back(const fs::path& saved, const fs::path& target, const fs::path& sibling) {
  std::error_code failure;
  fs::rename(saved, target, failure);
  if (failure != std::errc::cross_device_link) return failure ? io_error(failure) : ok();
  if (Result<void> copied = copy_entry_exactly(saved, sibling); !copied) return copied;
  fs::rename(sibling, target, failure);
  if (failure) return io_error(failure);
  fs::remove(saved, failure);
  return ok();
}

Result<void> undo_file(const JournalRecord& record, const fs::path& backup_folder, const JournalStep& step) {
  const fs::path target = below(record.target, step.relative_path);
  const fs::path sibling = target.parent_path() / text::utf8_to_path(step.temporary_name);
  if (Result<void> cleared = remove_file_if_present(sibling); !cleared)
    return step_error("failed to remove", sibling, cleared.error());
  // Before the renames, the install folder's files are untouched.
  if (!record.renaming) return ok();
  if (!step.backed_up) {
    if (Result<void> removed = remove_file_if_present(target); !removed)
      return step_error("failed to remove", target, removed.error());
    return ok();
  }
  const fs::path saved = below(backup_folder, step.relative_path);
  // A backup is renamed back in one step: one that is gone is back already.
  if (platform::entry_kind(saved).value_or(platform::EntryKind::Missing) == platform::EntryKind::Missing)
    return ok();
  // A file whose replacement never happened (it blocked the copy) is left.
  if (holds_the_old_entry(saved, target)) return ok();
  injected_fault_before_put_back();
  if (Result<void> restored = put_back(saved, target, sibling); !restored)
    return step_error("failed to put back", target, restored.error());
  return ok();
}

Result<void> undo_folder(const JournalRecord& record, const JournalStep& step) {
  const fs::path folder = below(record.target, step.relative_path);
  if (platform::entry_kind(folder).value_or(platform::EntryKind::Missing) != platform::EntryKind::Directory)
    return ok();
  std::error_code failure;
  fs::remove(folder, failure);
  if (failure) return Error("failed to remove " + text::path_to_utf8(folder), io_error(failure));
  return ok();
}

Result<void> undo(const JournalRecord& record, const fs::path& backup_folder, const JournalStep& step) {
  return step.is_folder ? undo_folder(record, step) : undo_file(record, backup_folder, step);
}

Error left_for_the_next_run(const std::vector<const JournalStep*>& left, const Error& first) {
  std::string names;
  for (std::size_t index = 0; index < std::min(left.size(), kNamedLeftovers); ++index)
    names += (index == 0 ? "" : ", ") + left[index]->relative_path;
  if (left.size() > kNamedLeftovers) names += ", ...";
  return Error(
      "the roll-back left " + std::to_string(left.size()) + " entries for the next run (" + names + ")",
      first);
}

}  // namespace

Result<UpdateJournal> UpdateJournal::begin(const fs::path& path, const std::string& identity,
                                           const fs::path& target, const fs::path& backup_folder) {
  Result<archive::OutputFile> file = archive::OutputFile::create_new(path);
  if (!file) return file.error();
  UpdateJournal journal(std::move(*file), path, backup_folder);
  json::Value first;
  first["identity"] = identity;
  first["target"] = text::path_to_utf8(target);
  if (Result<void> written = journal.append(json::to_json(first)); !written) return written.error();
  return journal;
}

Result<void> UpdateJournal::record_folder(const std::string& relative_path) {
  json::Value line;
  line["folder"] = relative_path;
  return append(json::to_json(line));
}

Result<void> UpdateJournal::record_file(const std::string& relative_path, bool backed_up,
                                        const std::string& temporary_name) {
  json::Value line;
  line["file"] = relative_path;
  line["backup"] = backed_up;
  line["temp"] = temporary_name;
  return append(json::to_json(line));
}

Result<void> UpdateJournal::flush() {
  const std::lock_guard lock(*m_append);
  if (Result<void> flushed = m_file.flush_to_disk(); !flushed) return flushed;
  // The journal's own name must survive a power loss as well.
  return platform::flush_file_to_disk(m_path.parent_path());
}

Result<void> UpdateJournal::record_renaming() {
  json::Value line;
  line["renaming"] = true;
  if (Result<void> written = append(json::to_json(line)); !written) return written;
  return m_file.flush_to_disk();
}

Result<void> UpdateJournal::record_done() {
  json::Value line;
  line["done"] = true;
  if (Result<void> written = append(json::to_json(line)); !written) return written;
  return m_file.flush_to_disk();
}

Result<void> UpdateJournal::append(const std::string& line) {
  const std::string text = line + "\n";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::lock_guard lock(*m_append);
  return m_file.write(std::span(bytes, text.size()));
}

Result<std::optional<JournalRecord>> read_update_journal(const fs::path& path) {
  Result<std::string> text = platform::read_file(path);
  if (!text) return Error("failed to read " + text::path_to_utf8(path), text.error());
  std::vector<json::Value> lines;
  std::string_view rest = *text;
  for (std::size_t end = rest.find('\n'); end != std::string_view::npos; end = rest.find('\n')) {
    Result<json::Value> line = json::parse(rest.substr(0, end));
    if (!line || !line->is_object()) return damaged_journal(path);
    lines.push_back(std::move(*line));
    rest.remove_prefix(end + 1);
  }
  if (lines.empty()) return std::optional<JournalRecord>();
  JournalRecord record;
  const std::string* identity = text_member(lines.front(), "identity");
  const std::string* target = text_member(lines.front(), "target");
  if (!identity || !target) return damaged_journal(path);
  record.identity = *identity;
  record.target = text::utf8_to_path(*target);
  for (const json::Value& line : std::span(lines).subspan(1)) {
    if (line.find("done")) {
      record.done = true;
    } else if (line.find("renaming")) {
      record.renaming = true;
    } else if (std::optional<JournalStep> step = step_from(line)) {
      record.steps.push_back(std::move(*step));
    } else {
      return damaged_journal(path);
    }
  }
  return std::optional<JournalRecord>(std::move(record));
}

Result<void> roll_back(const JournalRecord& record, const fs::path& backup_folder, platform::Clock& clock,
                       const std::string& first_relative) {
  std::vector<const JournalStep*> order;
  for (const JournalStep& step : record.steps) {
    if (!step.is_folder && step.relative_path == first_relative) order.push_back(&step);
  }
  // Reverse iterators, not std::views::reverse: clang 14 (the tsan and fuzz
  // builds) cannot compile the views of Debian's libstdc++ 12.
  for (auto step_it = record.steps.rbegin(); step_it != record.steps.rend(); ++step_it) {
    if (step_it->is_folder || step_it->relative_path != first_relative) order.push_back(&*step_it);
  }
  const auto deadline = clock.steady_now() + kRollBackBudget;
  while (true) {
    std::vector<const JournalStep*> left;
    std::optional<Error> first_failure;
    for (const JournalStep* step : order) {
      Result<void> undone = undo(record, backup_folder, *step);
      if (undone) continue;
      left.push_back(step);
      if (!first_failure) first_failure = undone.error();
    }
    if (left.empty()) return ok();
    if (clock.steady_now() >= deadline) return left_for_the_next_run(left, *first_failure);
    clock.sleep_for(kRollBackPause);
    order = std::move(left);
  }
}

}  // namespace lk::updater
