#include "updater/update_files.h"

#include <algorithm>
#include <array>
#include <atomic>
#include <functional>
#include <future>
#include <mutex>
#include <optional>
#include <system_error>
#include <thread>
#include <vector>

#include "archive/entry_name.h"
#include "archive/extract_all.h"
#include "archive/output_file.h"
#include "archive/zip_reader.h"
#include "crypto/sha256.h"
#include "platform/files.h"
#include "platform/known_folders.h"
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
// Must stay lower-case: remove_legacy_files looks these names up in its lower-cased set without
// converting them.
constexpr std::array<std::string_view, 2> kLegacyFolders = {"resources", "locales"};

// How much of the package one read copies.
constexpr std::size_t kPackageRead = 1 << 20;

// How many files the copy writes at once.
constexpr std::size_t kCopyThreads = 8;

Error walk_error(const fs::path& path, const std::error_code& failure) {
  return Error("failed to read " + text::path_to_utf8(path), io_error(failure));
}

// One folder or file of the copy, planned before anything is touched.
struct CopyStep {
  fs::path source;
  fs::path target;
  std::string relative;
  bool exists = false;           // the install folder has it already
  std::string temporary_name{};  // files: the sibling written first
};

fs::path sibling_of(const CopyStep& file) {
  return file.target.parent_path() / text::utf8_to_path(file.temporary_name);
}

// Whether the install folder still needs the folder; a link where it
// belongs fails the copy, which would go on through it, out of the install
// folder.
Result<bool> folder_missing(const CopyStep& folder) {
  const Result<platform::EntryKind> kind = platform::entry_kind(folder.target);
  if (kind && *kind == platform::EntryKind::Directory) return false;
  if (kind && *kind == platform::EntryKind::Symlink)
    return Error("update path passes through a link: " + text::path_to_utf8(folder.target));
  return true;
}

// The stage's file becomes the new file `destination` (which must not
// exist) without its bytes being written again: a second name on the same
// volume, then the stage's name goes. Copied where that cannot be done (the
// stage on another volume; Windows, where the file would keep the private
// folder's access list).
Result<void> move_into_new_file(const fs::path& source, const fs::path& destination) {
  if (!platform::link_with_destination_rights(source, destination))
    return copy_into_new_file(source, destination, Flush::later);
  std::error_code ignored;
  fs::remove(source, ignored);
  return ok();
}

// Keeps the install folder's entry in the backup as it is: a second name
// for it, which costs no copy and keeps a link a link with its mode and
// times; an exact copy where the system will not link it (another volume,
// a file it refuses).
Result<void> back_up(const CopyStep& file, const UpdateJournal& journal) {
  const fs::path saved = journal.backup_folder() / text::utf8_to_path(file.relative);
  std::error_code failure;
  fs::create_directories(saved.parent_path(), failure);
  if (failure) return Error("failed to create " + text::path_to_utf8(saved.parent_path()), io_error(failure));
  if (platform::link_entry(file.target, saved)) return ok();
  return copy_entry_exactly(file.target, saved);
}

// Backs up the entry the install folder has and puts the new file beside
// it, neither flushed yet.
Result<void> write_sibling(const CopyStep& file, std::size_t number, UpdateJournal* journal) {
  if (Result<void> fault = injected_fault_before_file(number); !fault) return fault;
  if (journal && file.exists) {
    if (Result<void> saved = back_up(file, *journal); !saved) return saved;
  }
  if (Result<void> moved = move_into_new_file(file.source, sibling_of(file)); !moved)
    return Error("failed to write " + text::path_to_utf8(sibling_of(file)), moved.error());
  return ok();
}

// Runs `step` for every file, several at once; the first failure stops the
// others from beginning new files.
Result<void> for_each_file(const std::vector<CopyStep>& files,
                           const std::function<Result<void>(const CopyStep&, std::size_t)>& step) {
  const std::size_t threads = std::clamp<std::size_t>(std::thread::hardware_concurrency(), 1, kCopyThreads);
  std::atomic<std::size_t> next = 0;
  std::mutex mutex;
  std::optional<Error> first_failure;
  auto work = [&] {
    for (std::size_t index = next++; index < files.size(); index = next++) {
      Result<void> done = step(files[index], index);
      if (done) continue;
      std::lock_guard lock(mutex);
      if (!first_failure) first_failure = done.error();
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

// Everything written so far on the disk: one flush of the file system (and
// of the backup's, which is another where the install folder is a volume of
// its own), or, where the system refuses that, one flush per written file.
Result<void> flush_written(const fs::path& destination, const std::vector<CopyStep>& files,
                           const UpdateJournal* journal) {
  if (platform::flush_file_system(destination) &&
      (!journal || platform::flush_file_system(journal->backup_folder())))
    return ok();
  return for_each_file(files, [&](const CopyStep& file, std::size_t) -> Result<void> {
    if (journal && file.exists) {
      if (Result<void> flushed =
              platform::flush_file_to_disk(journal->backup_folder() / text::utf8_to_path(file.relative));
          !flushed)
        return flushed;
    }
    return platform::flush_file_to_disk(sibling_of(file));
  });
}

Result<void> rename_into_place(const std::vector<CopyStep>& files) {
  for (std::size_t index = 0; index < files.size(); ++index) {
    injected_fault_inside_file(index + 1);
    std::error_code failure;
    fs::rename(sibling_of(files[index]), files[index].target, failure);
    if (failure)
      return Error("failed to replace " + text::path_to_utf8(files[index].target), io_error(failure));
  }
  return ok();
}

// The renames on the disk: one flush of the file system, or one of each
// folder that got a file.
Result<void> flush_renames(const fs::path& destination, const std::vector<CopyStep>& files) {
  if (platform::flush_file_system(destination)) return ok();
  std::set<fs::path> folders;
  for (const CopyStep& file : files)
    folders.insert(file.target.parent_path());
  for (const fs::path& folder : folders) {
    if (Result<void> flushed = platform::flush_file_to_disk(folder); !flushed) return flushed;
  }
  return ok();
}

void remove_siblings(const std::vector<CopyStep>& files) {
  for (const CopyStep& file : files)
    (void)remove_file_if_present(sibling_of(file));
}

Result<void> copy_planned(const fs::path& destination, const std::vector<CopyStep>& folders,
                          const std::vector<CopyStep>& files, UpdateJournal* journal) {
  if (journal) {
    for (const CopyStep& folder : folders) {
      if (Result<void> recorded = journal->record_folder(folder.relative); !recorded) return recorded;
    }
    for (const CopyStep& file : files) {
      if (Result<void> recorded = journal->record_file(file.relative, file.exists, file.temporary_name);
          !recorded)
        return recorded;
    }
    if (Result<void> flushed = journal->flush(); !flushed) return flushed;
  }
  for (const CopyStep& folder : folders) {
    std::error_code failure;
    fs::create_directory(folder.target, failure);
    if (failure) return Error("failed to create " + text::path_to_utf8(folder.target), io_error(failure));
  }
  Result<void> copied = for_each_file(files, [&](const CopyStep& file, std::size_t index) {
    return write_sibling(file, index + 1, journal);
  });
  if (copied) copied = flush_written(destination, files, journal);
  if (copied && journal) copied = journal->record_renaming();
  if (copied) copied = rename_into_place(files);
  if (copied) copied = flush_renames(destination, files);
  return copied;
}

bool has_pak_extension(const fs::path& path) {
  return path.extension() == ".pak";
}

}  // namespace

Result<CheckedPackage> open_checked_package(const fs::path& package, const std::optional<std::string>& sha256,
                                            const fs::path& private_copy) {
  Result<std::shared_ptr<const archive::ByteSource>> source = archive::open_file_source(package);
  if (!source) return Error("failed to open " + text::path_to_utf8(package), source.error());
  Result<archive::OutputFile> copy = archive::OutputFile::create_new(private_copy);
  if (!copy) return Error("failed to create " + text::path_to_utf8(private_copy), copy.error());
  std::vector<std::uint8_t> buffer(kPackageRead);
  for (std::uint64_t offset = 0; offset < (*source)->size(); offset += buffer.size()) {
    const std::size_t count =
        static_cast<std::size_t>(std::min<std::uint64_t>(buffer.size(), (*source)->size() - offset));
    if (Result<void> read = (*source)->read_at(offset, std::span(buffer.data(), count)); !read)
      return Error("failed to read " + text::path_to_utf8(package), read.error());
    if (Result<void> written = copy->write(std::span<const std::uint8_t>(buffer.data(), count)); !written)
      return Error("failed to write " + text::path_to_utf8(private_copy), written.error());
  }
  if (Result<void> closed = copy->close(); !closed)
    return Error("failed to write " + text::path_to_utf8(private_copy), closed.error());
  source->reset();
  // The copy no longer changes: its digest is computed while it is unpacked.
  std::future<Result<void>> digest =
      std::async(std::launch::async, [private_copy, package, sha256]() -> Result<void> {
        if (!sha256) return ok();
        Result<std::string> hashed = crypto::sha256_file_hex(private_copy);
        if (!hashed) return Error("failed to read " + text::path_to_utf8(private_copy), hashed.error());
        if (!equal_ignoring_ascii_case(*hashed, *sha256))
          return Error("update package does not match its sha256: " + text::path_to_utf8(package));
        return ok();
      });
  Result<std::shared_ptr<const archive::ByteSource>> copied = archive::open_file_source(private_copy);
  Result<archive::ZipReader> zip =
      copied ? archive::ZipReader::open(std::move(*copied)) : Result<archive::ZipReader>(copied.error());
  if (!zip) {
    if (Result<void> matched = digest.get(); !matched) return matched.error();
    return Error("update package is not a valid zip: " + text::path_to_utf8(package), zip.error());
  }
  return CheckedPackage{std::move(*zip), std::move(digest)};
}

Result<void> CheckedPackage::unpacked(Result<void> unpacking) {
  if (Result<void> matched = digest.get(); !matched) return matched;
  return unpacking;
}

Result<void> extract_to_stage(const archive::ZipReader& zip, const fs::path& stage) {
  for (std::size_t index = 0; index < zip.entry_count(); ++index) {
    if (Result<void> opened = zip.check_entry(index); !opened) return opened;
    const archive::ZipEntry& entry = zip.entry(index);
    if (Result<std::vector<std::string>> name = stage_entry_components(entry.name); !name)
      return name.error();
    if (entry.is_symbolic_link())
      return Error("zip entry rejected: " + archive::printable_entry_name(entry.name));
  }
  return archive::extract_all(zip, stage, {.unsafe_entries = archive::UnsafeEntries::fail});
}

Result<void> copy_tree(const fs::path& source, const fs::path& destination, UpdateJournal* journal) {
  std::vector<CopyStep> folders;
  std::vector<CopyStep> files;
  std::error_code failure;
  fs::recursive_directory_iterator walk(source, fs::directory_options::none, failure);
  if (failure) return walk_error(source, failure);
  // A failed step of the walk ends it; the failure is reported below.
  for (const fs::recursive_directory_iterator end; walk != end; walk.increment(failure)) {
    const fs::path relative_path = walk->path().lexically_relative(source);
    CopyStep step{walk->path(), destination / relative_path, text::generic_path_to_utf8(relative_path)};
    // Told by the file attributes on Windows, where the library takes a
    // junction for a folder; a link is never walked into.
    const platform::EntryKind kind = platform::listed_entry_kind(*walk).value_or(platform::EntryKind::Other);
    if (kind != platform::EntryKind::Directory) walk.disable_recursion_pending();
    if (kind == platform::EntryKind::Directory) {
      Result<bool> missing = folder_missing(step);
      if (!missing) return missing.error();
      if (*missing) folders.push_back(std::move(step));
    } else {
      step.exists = platform::entry_kind(step.target).value_or(platform::EntryKind::Missing) !=
                    platform::EntryKind::Missing;
      step.temporary_name = short_temporary_name();
      files.push_back(std::move(step));
    }
  }
  if (failure) return walk_error(source, failure);
  Result<void> copied = copy_planned(destination, folders, files, journal);
  if (!copied) remove_siblings(files);
  return copied;
}

Result<void> restore_backup(const fs::path& journal_path, const fs::path& backup_folder,
                            platform::Clock& clock, const std::string& first_relative) {
  if (!platform::path_exists(journal_path)) return ok();
  Result<std::optional<JournalRecord>> record = read_update_journal(journal_path);
  if (!record) return record.error();
  if (!*record) return ok();
  return roll_back(**record, backup_folder, clock, first_relative);
}

// A folder that cannot be opened gives an empty set, and an error midway gives the names gathered
// so far; the caller cannot tell either from a complete listing.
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
  return platform::write_fresh_file_atomically(platform::temp_folder() / kStatusFileName, text);
}

}  // namespace lk::updater
