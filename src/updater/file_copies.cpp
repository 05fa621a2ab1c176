#include "updater/file_copies.h"

#include <algorithm>
#include <array>
#include <fstream>
#include <span>
#include <vector>

#include "archive/output_file.h"
#include "platform/files.h"
#include "platform/random_name.h"
#include "text/path_text.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyChunk = 1 << 20;

bool is_owner_executable(const fs::path& path) {
  std::error_code failure;
  const fs::perms permissions = fs::status(path, failure).permissions();
  // A failed query counts as not executable; the copy goes on, and an unreadable source is
  // reported when it is opened.
  return !failure && (permissions & fs::perms::owner_exec) != fs::perms::none;
}

Result<void> copy_content(const fs::path& source, archive::OutputFile& output) {
  std::error_code failure;
  // Tested first because on some systems a directory opens as a stream without error and fails
  // only at the read.
  if (fs::is_directory(source, failure)) return io_error(std::make_error_code(std::errc::is_a_directory));
  std::ifstream input(source, std::ios::binary);
  if (!input)
    return Error("failed to open " + text::path_to_utf8(source),
                 io_error(std::make_error_code(std::errc::io_error)));
  std::vector<char> buffer(kCopyChunk);
  while (input) {
    input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto count = static_cast<std::size_t>(input.gcount());
    // A short read still delivers its bytes through gcount, so they are written before the loop
    // ends. A file of exactly 1 MiB gives one full chunk and then a count of 0.
    if (count == 0) break;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    if (Result<void> written = output.write(std::span(bytes, count)); !written) return written;
  }
  // Reaching the end sets failbit as well as eofbit, so only bad() tells a real read error from a
  // normal end.
  if (input.bad())
    return Error("failed to read " + text::path_to_utf8(source),
                 io_error(std::make_error_code(std::errc::io_error)));
  return ok();
}

}  // namespace

std::string io_error_text(const std::error_code& failure) {
  return io_error(failure).message();
}

Error io_error(const std::error_code& failure) {
  return Error::from_os(failure.message(), failure.value());
}

Result<void> copy_into_new_file(const fs::path& source, const fs::path& destination, Flush flush) {
  Result<archive::OutputFile> output =
      archive::OutputFile::create_new(destination, is_owner_executable(source));
  if (!output) return output.error();
  Result<void> copied = copy_content(source, *output);
  if (copied && flush == Flush::now) copied = output->flush_to_disk();
  if (copied) copied = output->close();
  if (!copied) {
    std::error_code ignored;
    fs::remove(destination, ignored);
  }
  return copied;
}

std::string short_temporary_name() {
  return ".lkselfrenew-" + platform::random_name_suffix();
}

bool same_content(const fs::path& first, const fs::path& second) {
  std::error_code failure;
  const std::uintmax_t size = fs::file_size(first, failure);
  if (failure || fs::file_size(second, failure) != size || failure) return false;
  std::ifstream one(first, std::ios::binary);
  std::ifstream other(second, std::ios::binary);
  std::vector<char> mine(kCopyChunk);
  std::vector<char> theirs(kCopyChunk);
  while (one && other) {
    one.read(mine.data(), static_cast<std::streamsize>(mine.size()));
    other.read(theirs.data(), static_cast<std::streamsize>(theirs.size()));
    if (one.gcount() != other.gcount() ||
        !std::equal(mine.begin(), mine.begin() + one.gcount(), theirs.begin()))
      return false;
  }
  return !one.bad() && !other.bad() && one.eof() && other.eof();
}

Result<void> replace_with_copy(const fs::path& source, const fs::path& target,
                               const std::string& temporary_name,
                               const std::function<void()>& before_rename) {
  // Placed in the target's own folder so that the rename does not have to cross volumes.
  const fs::path temporary = target.parent_path() / text::utf8_to_path(temporary_name);
  if (Result<void> cleared = remove_file_if_present(temporary); !cleared) return cleared;
  if (Result<void> copied = copy_into_new_file(source, temporary); !copied) return copied;
  if (before_rename) before_rename();
  Result<void> replaced;
  std::error_code failure;
  fs::rename(temporary, target, failure);
  if (failure) replaced = io_error(failure);
  if (!replaced) {
    std::error_code ignored;
    fs::remove(temporary, ignored);
  }
  return replaced;
}

Result<void> remove_file_if_present(const fs::path& path) {
  const Result<platform::EntryKind> kind = platform::entry_kind(path);
  if (!kind) return kind.error();
  if (*kind == platform::EntryKind::Missing) return ok();
  if (*kind == platform::EntryKind::Directory)
    return io_error(std::make_error_code(std::errc::is_a_directory));
  std::error_code failure;
  fs::remove(path, failure);
  if (failure) return io_error(failure);
  return ok();
}

}  // namespace lk::updater
