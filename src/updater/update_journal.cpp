#include "updater/update_journal.h"

#include <span>
#include <system_error>

#include "archive/entry_name.h"
#include "crypto/sha256.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "platform/files.h"
#include "platform/windows_path.h"
#include "text/path_text.h"
#include "updater/file_copies.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;

Error damaged_journal(const fs::path& path) {
  return Error("update journal is damaged: " + text::path_to_utf8(path));
}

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

fs::path below(const fs::path& root, const std::string& relative_path) {
  return archive::path_below(root, *archive::safe_entry_components(relative_path));
}

Result<void> undo_file(const JournalRecord& record, const JournalStep& step) {
  const fs::path target = below(record.target, step.relative_path);
  if (Result<void> cleared =
          remove_file_if_present(target.parent_path() / text::utf8_to_path(step.temporary_name));
      !cleared)
    return cleared;
  if (!step.backed_up) return remove_file_if_present(target);
  const fs::path saved = below(record.backup_folder, step.relative_path);
  if (!platform::path_exists(saved)) return Error("backup copy is missing: " + text::path_to_utf8(saved));
  return replace_with_copy(saved, target, step.temporary_name);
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

}  // namespace

fs::path journal_folder_key(const fs::path& target) {
  fs::path key = target.lexically_normal();
  if (!key.has_filename() && key.has_relative_path()) key = key.parent_path();
  return key;
}

fs::path journal_path_for(const fs::path& temp_folder, const fs::path& target) {
  const std::string digest = crypto::sha256_hex(text::generic_path_to_utf8(journal_folder_key(target)));
  return temp_folder / ("lkselfrenew-journal-" + digest.substr(0, 16));
}

Result<UpdateJournal> UpdateJournal::begin(const fs::path& path, const fs::path& target,
                                           const fs::path& backup_folder, const fs::path& stage_folder) {
  Result<archive::OutputFile> file = archive::OutputFile::create_new(path);
  if (!file) return file.error();
  UpdateJournal journal(std::move(*file), backup_folder);
  json::Value first;
  first["target"] = text::path_to_utf8(target);
  first["backup"] = text::path_to_utf8(backup_folder);
  first["stage"] = text::path_to_utf8(stage_folder);
  if (Result<void> written = journal.append(json::to_json(first)); !written) return written.error();
  // The journal's own name must survive a power loss as well.
  if (Result<void> flushed = platform::flush_file_to_disk(path.parent_path()); !flushed)
    return flushed.error();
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

Result<void> UpdateJournal::record_done() {
  json::Value line;
  line["done"] = true;
  return append(json::to_json(line));
}

Result<void> UpdateJournal::append(const std::string& line) {
  const std::string text = line + "\n";
  const auto* bytes = reinterpret_cast<const std::uint8_t*>(text.data());
  const std::lock_guard lock(*m_append);
  if (Result<void> written = m_file.write(std::span(bytes, text.size())); !written) return written;
  return m_file.flush_to_disk();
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
  const std::string* target = text_member(lines.front(), "target");
  const std::string* backup = text_member(lines.front(), "backup");
  const std::string* stage = text_member(lines.front(), "stage");
  if (!target || !backup || !stage) return damaged_journal(path);
  record.target = text::utf8_to_path(*target);
  record.backup_folder = text::utf8_to_path(*backup);
  record.stage_folder = text::utf8_to_path(*stage);
  for (const json::Value& line : std::span(lines).subspan(1)) {
    if (line.find("done")) {
      record.done = true;
      continue;
    }
    std::optional<JournalStep> step = step_from(line);
    if (!step) return damaged_journal(path);
    record.steps.push_back(std::move(*step));
  }
  return std::optional<JournalRecord>(std::move(record));
}

Result<void> roll_back(const JournalRecord& record) {
  // Reverse iterators, not std::views::reverse: clang 14 (the tsan and fuzz
  // builds) cannot compile the views of Debian's libstdc++ 12.
  for (auto step_it = record.steps.rbegin(); step_it != record.steps.rend(); ++step_it) {
    const JournalStep& step = *step_it;
    Result<void> undone = step.is_folder ? undo_folder(record, step) : undo_file(record, step);
    if (!undone) return undone;
  }
  return ok();
}

}  // namespace lk::updater
