#include "updater/archthaw_run.h"

#include <algorithm>
#include <set>
#include <span>
#include <system_error>

#include "archive/entry_name.h"
#include "archive/output_file.h"
#include "archive/zip_reader.h"
#include "platform/files.h"
#include "platform/powershell_text.h"
#include "platform/random_name.h"
#include "text/path_text.h"
#include "updater/command_line.h"
#include "updater/entry_names.h"
#include "updater/file_copies.h"
#include "updater/pid_wait.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

Error replace_error(const fs::path& path, const std::error_code& failure) {
  return Error("failed to replace " + text::path_to_utf8(path) + ": " + io_error_text(failure));
}

// Every entry opens, has an acceptable name and reads back whole with its
// CRC-32; nothing is written.
Result<std::vector<std::vector<std::string>>> check_archive(const archive::ZipReader& zip) {
  std::vector<std::vector<std::string>> names;
  for (std::size_t index = 0; index < zip.entry_count(); ++index) {
    if (Result<void> opened = zip.check_entry(index); !opened) return opened.error();
    const archive::ZipEntry& entry = zip.entry(index);
    Result<std::vector<std::string>> components = in_place_entry_components(entry.name);
    if (!components || entry.is_symbolic_link())
      return Error("unsafe zip entry rejected: " + archive::printable_entry_name(entry.name));
    if (!entry.is_folder()) {
      Result<void> read = zip.read_entry(index, [](std::span<const std::uint8_t>) { return ok(); });
      if (!read) return read.error();
    }
    names.push_back(std::move(*components));
  }
  return names;
}

constexpr std::string_view kTemporaryEnd = ".lklauncher-update-tmp";

// The first `count` components below `target`, each a real folder: a link
// or a junction on the way fails before anything is written through it;
// with `create`, missing ones are made.
Result<void> folders_below(const fs::path& target, const std::vector<std::string>& components,
                           std::size_t count, bool create) {
  fs::path folder = target;
  for (std::size_t index = 0; index < count; ++index) {
    folder /= text::utf8_to_path(components[index]);
    Result<platform::EntryKind> kind = platform::entry_kind(folder);
    if (!kind) return kind.error();
    if (*kind == platform::EntryKind::Directory) continue;
    if (*kind == platform::EntryKind::Symlink)
      return Error("update path passes through a link: " + text::path_to_utf8(folder));
    if (*kind != platform::EntryKind::Missing)
      return replace_error(folder, std::make_error_code(std::errc::not_a_directory));
    if (!create) return ok();
    std::error_code failure;
    fs::create_directory(folder, failure);
    if (failure) return io_error(failure);
  }
  return ok();
}

// Removes what an interrupted earlier run left in the folders the archive
// writes to: its temporary files, never a link or a folder.
void remove_earlier_temporaries(const fs::path& target, const std::vector<std::vector<std::string>>& names) {
  std::set<fs::path> folders;
  for (const std::vector<std::string>& components : names) {
    if (!components.empty()) folders.insert(archive::path_below(target, components).parent_path());
  }
  for (const fs::path& folder : folders) {
    if (platform::entry_kind(folder).value_or(platform::EntryKind::Missing) != platform::EntryKind::Directory)
      continue;
    std::vector<fs::path> leftovers;
    std::error_code failure;
    for (fs::directory_iterator list(folder, failure), end; !failure && list != end;
         list.increment(failure)) {
      if (is_in_place_temporary_name(text::path_to_utf8(list->path().filename())) &&
          platform::is_regular_file_no_follow(list->path()))
        leftovers.push_back(list->path());
    }
    for (const fs::path& leftover : leftovers)
      (void)remove_file_if_present(leftover);
  }
}

struct TemporaryFile {
  fs::path path;
  archive::OutputFile file;
};

// A new sibling of `destination`; a name that is taken is never reused.
Result<TemporaryFile> create_temporary_beside(const fs::path& destination, bool executable) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    fs::path temporary = destination.parent_path() /
                         text::utf8_to_path(in_place_temporary_name(platform::random_name_suffix()));
    if (platform::path_exists(temporary) || platform::is_symbolic_link(temporary)) continue;
    Result<archive::OutputFile> created = archive::OutputFile::create_new(temporary, executable);
    if (!created) return created.error();
    return TemporaryFile{std::move(temporary), std::move(*created)};
  }
  return io_error(std::make_error_code(std::errc::file_exists));
}

Result<void> replace_entry(const archive::ZipReader& zip, std::size_t index, const fs::path& destination) {
  std::error_code failure;
  const std::optional<std::uint32_t> mode = zip.entry(index).unix_mode();
  Result<TemporaryFile> temporary = create_temporary_beside(destination, mode && (*mode & 0100) != 0);
  if (!temporary) return temporary.error();
  archive::OutputFile& file = temporary->file;
  Result<void> written =
      zip.read_entry(index, [&](std::span<const std::uint8_t> chunk) { return file.write(chunk); });
  if (written) written = file.flush_to_disk();
  if (written) written = file.close();
  if (written) {
    fs::rename(temporary->path, destination, failure);
    if (failure) written = replace_error(destination, failure);
  }
  if (!written) fs::remove(temporary->path, failure);
  return written;
}

}  // namespace

std::string in_place_temporary_name(std::string_view suffix) {
  return "." + std::string(suffix) + std::string(kTemporaryEnd);
}

bool is_in_place_temporary_name(std::string_view name) {
  if (!name.starts_with('.') || !name.ends_with(kTemporaryEnd)) return false;
  name.remove_suffix(kTemporaryEnd.size());
  constexpr std::size_t kSuffix = 6;
  if (name.size() < 1 + kSuffix) return false;
  const std::string_view suffix = name.substr(name.size() - kSuffix);
  const bool random = std::all_of(suffix.begin(), suffix.end(),
                                  [](char c) { return (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9'); });
  // ".{suffix}" now, ".{file name}.{suffix}" before.
  return random && (name.size() == 1 + kSuffix || name[name.size() - kSuffix - 1] == '.');
}

Result<void> extract_in_place(const fs::path& archive_path, const fs::path& target) {
  Result<archive::ZipReader> zip = archive::ZipReader::open_file(archive_path);
  if (!zip) return zip.error();
  Result<std::vector<std::vector<std::string>>> names = check_archive(*zip);
  if (!names) return names.error();
  // A file's folders are the components before its name.
  const auto folder_count = [&](std::size_t index) {
    const std::size_t count = (*names)[index].size();
    return zip->entry(index).is_folder() || count == 0 ? count : count - 1;
  };
  for (std::size_t index = 0; index < zip->entry_count(); ++index) {
    if (Result<void> checked = folders_below(target, (*names)[index], folder_count(index), false); !checked)
      return checked;
  }
  remove_earlier_temporaries(target, *names);
  for (std::size_t index = 0; index < zip->entry_count(); ++index) {
    const std::vector<std::string>& components = (*names)[index];
    if (Result<void> made = folders_below(target, components, folder_count(index), true); !made) return made;
    if (zip->entry(index).is_folder() || components.empty()) continue;
    if (Result<void> replaced = replace_entry(*zip, index, archive::path_below(target, components));
        !replaced)
      return replaced;
  }
  return ok();
}

Result<void> run_archthaw(const std::vector<std::string>& arguments, platform::Clock& clock) {
  Result<ArchiveOptions> options = archive_options(arguments);
  if (!options) return options.error();
  const fs::path zip = text::utf8_to_path(options->zip);
  const fs::path target = text::utf8_to_path(options->target);
  // Tested before the target is created and before the wait, so a wrong path fails at once and
  // leaves no new folder.
  if (!platform::path_exists(zip)) return Error("zip file does not exist: " + options->zip);
  std::error_code failure;
  fs::create_directories(target, failure);
  if (failure) return io_error(failure);
  // The wait comes before any file is replaced, because Windows does not let the program file of a
  // running process be overwritten.
  if (Result<void> gone = wait_for_pid_exit(options->pid, clock, 180s, "timed out waiting for launcher pid ");
      !gone)
    return gone;
  return extract_in_place(zip, target);
}

std::string unzip_error_box_script(std::string_view message) {
  return platform::powershell_error_box_script("LKLauncher Updater", message);
}

}  // namespace lk::updater
