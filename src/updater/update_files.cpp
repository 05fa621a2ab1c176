#include "updater/update_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/extract_all.h"
#include "archive/zip_reader.h"
#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/process.h"
#include "platform/random_name.h"
#include "platform/tree_removal.h"
#include "text/ascii.h"
#include "text/path_text.h"
#include "updater/entry_names.h"
#include "updater/file_copies.h"
#include "updater/update_fault.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;

// The files the older launcher kept directly in its install folder, in the
// order they are deleted.
constexpr std::array<std::string_view, 23> kLegacyFiles = {
    "LKLauncher.exe",
    "LKLauncher_review.exe",
    "LKLauncher_dev.exe",
    "lklauncher.exe",
    "Unzipper.exe",
    "ffmpeg.dll",
    "icudtl.dat",
    "libEGL.dll",
    "libGLESv2.dll",
    "LICENSE.electron.txt",
    "LICENSES.chromium.html",
    "chrome_100_percent.pak",
    "chrome_200_percent.pak",
    "resources.pak",
    "snapshot_blob.bin",
    "v8_context_snapshot.bin",
    "vk_swiftshader.dll",
    "vk_swiftshader_icd.json",
    "vulkan-1.dll",
    "d3dcompiler_47.dll",
    "Uninstall LKLauncher.exe",
    "Uninstall LKLauncher_review.exe",
    "Uninstall LKLauncher_dev.exe",
};
constexpr std::array<std::string_view, 2> kLegacyFolders = {"resources", "locales"};

// How many files the copy writes at once.
constexpr std::size_t kCopyThreads = 8;

Error walk_error(const fs::path& path, const std::error_code& failure) {
  return Error("failed to read " + text::path_to_utf8(path), io_error(failure));
}

Result<void> copy_folder(const fs::path& destination, const std::string& relative, UpdateJournal* journal) {
  const Result<platform::EntryKind> kind = platform::entry_kind(destination);
  if (kind && *kind == platform::EntryKind::Directory) return ok();
  // The copy would go on through the link, out of the install folder.
  if (kind && *kind == platform::EntryKind::Symlink)
    return Error("update path passes through a link: " + text::path_to_utf8(destination));
  if (journal && (!kind || *kind == platform::EntryKind::Missing)) {
    if (Result<void> recorded = journal->record_folder(relative); !recorded) return recorded;
  }
  std::error_code failure;
  fs::create_directory(destination, failure);
  if (failure) return Error("failed to create " + text::path_to_utf8(destination), io_error(failure));
  return ok();
}

Result<void> copy_file(const fs::path& source, const fs::path& destination, const std::string& relative,
                       UpdateJournal* journal) {
  Result<std::size_t> number = injected_fault_before_file();
  if (!number) return number.error();
  const std::string temporary =
      "." + text::path_to_utf8(destination.filename()) + ".lkselfrenew-" + platform::random_name_suffix();
  if (journal) {
    const bool exists = platform::path_exists(destination);
    if (exists) {
      const fs::path saved = journal->backup_folder() / text::utf8_to_path(relative);
      std::error_code failure;
      fs::create_directories(saved.parent_path(), failure);
      if (failure) return io_error(failure);
      if (Result<void> copied = copy_into_new_file(destination, saved); !copied) return copied;
    }
    if (Result<void> recorded = journal->record_file(relative, exists, temporary); !recorded) return recorded;
  }
  return replace_with_copy(source, destination, temporary,
                           [file = *number] { injected_fault_inside_file(file); });
}

struct FileToCopy {
  fs::path source;
  fs::path target;
  std::string relative;
};

// The files after their folders exist, several at once: each file's steps
// keep their order (backup, journal line, flushed sibling, rename), and the
// flushes of different files overlap. The first failure stops the others
// from beginning new files.
Result<void> copy_files(const std::vector<FileToCopy>& files, UpdateJournal* journal) {
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kCopyThreads);
  std::atomic<std::size_t> next = 0;
  std::mutex mutex;
  std::optional<Error> first_failure;
  auto work = [&] {
    for (std::size_t index = next++; index < files.size(); index = next++) {
      const FileToCopy& file = files[index];
      Result<void> copied = copy_file(file.source, file.target, file.relative, journal);
      if (copied) continue;
      std::lock_guard lock(mutex);
      if (!first_failure) first_failure = copied.error();
      next = files.size();
    }
  };
  std::vector<std::thread> workers;
  for (std::size_t count = 1; count < std::min(threads, files.size()); ++count)
    workers.emplace_back(work);
  work();
  for (std::thread& worker : workers)
    worker.join();
  if (first_failure) return *first_failure;
  return ok();
}

bool has_pak_extension(const fs::path& path) {
  return path.extension() == ".pak";
}

}  // namespace

Result<void> extract_to_stage(const fs::path& archive_path, const fs::path& stage) {
  Result<archive::ZipReader> zip = archive::ZipReader::open_file(archive_path);
  if (!zip) return zip.error();
  for (std::size_t index = 0; index < zip->entry_count(); ++index) {
    if (Result<void> opened = zip->check_entry(index); !opened) return opened;
    const archive::ZipEntry& entry = zip->entry(index);
    if (Result<std::vector<std::string>> name = stage_entry_components(entry.name); !name)
      return name.error();
    if (entry.is_symbolic_link()) return Error("zip entry rejected");
  }
  return archive::extract_all(*zip, stage, {.unsafe_entries = archive::UnsafeEntries::fail});
}

Result<void> copy_tree(const fs::path& source, const fs::path& destination, UpdateJournal* journal) {
  std::vector<FileToCopy> files;
  std::error_code failure;
  fs::recursive_directory_iterator walk(source, fs::directory_options::none, failure);
  if (failure) return walk_error(source, failure);
  // A failed step of the walk ends it; the failure is reported below.
  for (const fs::recursive_directory_iterator end; walk != end; walk.increment(failure)) {
    const fs::path relative_path = walk->path().lexically_relative(source);
    const std::string relative = text::generic_path_to_utf8(relative_path);
    const fs::path target = destination / relative_path;
    // Told by the file attributes on Windows, where the library takes a
    // junction for a folder; a link is never walked into.
    const platform::EntryKind kind = platform::listed_entry_kind(*walk).value_or(platform::EntryKind::Other);
    if (kind != platform::EntryKind::Directory) walk.disable_recursion_pending();
    if (kind == platform::EntryKind::Directory) {
      if (Result<void> made = copy_folder(target, relative, journal); !made) return made;
    } else {
      files.push_back({walk->path(), target, relative});
    }
  }
  if (failure) return walk_error(source, failure);
  return copy_files(files, journal);
}

Result<void> restore_backup(const fs::path& journal_path) {
  if (!platform::path_exists(journal_path)) return ok();
  Result<std::optional<JournalRecord>> record = read_update_journal(journal_path);
  if (!record) return record.error();
  if (!*record) return ok();
  return roll_back(**record);
}

std::set<std::string> top_level_names(const fs::path& folder) {
  std::set<std::string> names;
  std::error_code failure;
  for (fs::directory_iterator list(folder, failure), end; !failure && list != end; list.increment(failure))
    names.insert(ascii_lower(text::path_to_utf8(list->path().filename())));
  return names;
}

void remove_legacy_files(const fs::path& install_folder, const fs::path& restart,
                         const std::set<std::string>& keep) {
  std::set<std::string> kept = keep;
  if (restart.has_filename()) kept.insert(ascii_lower(text::path_to_utf8(restart.filename())));
  std::error_code ignored;
  for (std::string_view name : kLegacyFiles) {
    if (!kept.contains(ascii_lower(name))) (void)remove_file_if_present(install_folder / name);
  }
  for (std::string_view name : kLegacyFolders) {
    if (!kept.contains(std::string(name))) (void)platform::remove_tree(install_folder / name);
  }
  std::vector<fs::path> packs;
  for (fs::directory_iterator list(install_folder, ignored), end; !ignored && list != end;
       list.increment(ignored)) {
    const fs::path& path = list->path();
    if (has_pak_extension(path) && !list->is_directory() &&
        !kept.contains(ascii_lower(text::path_to_utf8(path.filename()))))
      packs.push_back(path);
  }
  for (const fs::path& pack : packs)
    (void)remove_file_if_present(pack);
}

Result<void> write_update_status(std::string_view status, std::string_view message) {
  std::string text(status);
  text += '\n';
  text += message;
  return platform::write_file_atomically(platform::temp_folder() / kStatusFileName, text);
}

Result<fs::path> create_working_folder(const fs::path& parent, std::string_view prefix) {
  const std::string base = std::string(prefix) + std::to_string(platform::current_process_id()) + "-";
  for (int attempt = 0; attempt < 100; ++attempt) {
    const fs::path folder = parent / (base + platform::random_name_suffix());
    std::error_code failure;
    if (fs::create_directory(folder, failure)) return folder;
    if (failure) return io_error(failure);
  }
  return io_error(std::make_error_code(std::errc::file_exists));
}

}  // namespace lk::updater
