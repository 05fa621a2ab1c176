#include "updater/file_copies.h"

#include <array>
#include <fstream>
#include <span>
#include <vector>

#include "archive/output_file.h"
#include "platform/files.h"
#include "text/path_text.h"

namespace lk::updater {
namespace {

namespace fs = std::filesystem;

constexpr std::size_t kCopyChunk = 1 << 20;

bool is_owner_executable(const fs::path& path) {
  std::error_code failure;
  const fs::perms permissions = fs::status(path, failure).permissions();
  return !failure && (permissions & fs::perms::owner_exec) != fs::perms::none;
}

Result<void> copy_content(const fs::path& source, archive::OutputFile& output) {
  std::error_code failure;
  if (fs::is_directory(source, failure)) return io_error(std::make_error_code(std::errc::is_a_directory));
  std::ifstream input(source, std::ios::binary);
  if (!input)
    return Error("failed to open " + text::path_to_utf8(source),
                 io_error(std::make_error_code(std::errc::io_error)));
  std::vector<char> buffer(kCopyChunk);
  while (input) {
    input.read(buffer.data(), static_cast<std::streamsize>(buffer.size()));
    const auto count = static_cast<std::size_t>(input.gcount());
    if (count == 0) break;
    const auto* bytes = reinterpret_cast<const std::uint8_t*>(buffer.data());
    if (Result<void> written = output.write(std::span(bytes, count)); !written) return written;
  }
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

Result<void> copy_into_new_file(const fs::path& source, const fs::path& destination) {
  Result<archive::OutputFile> output =
      archive::OutputFile::create_new(destination, is_owner_executable(source));
  if (!output) return output.error();
  Result<void> copied = copy_content(source, *output);
  if (copied) copied = output->flush_to_disk();
  if (copied) copied = output->close();
  if (!copied) {
    std::error_code ignored;
    fs::remove(destination, ignored);
  }
  return copied;
}

Result<void> replace_with_copy(const fs::path& source, const fs::path& target,
                               const std::string& temporary_name,
                               const std::function<void()>& before_rename) {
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
  if (!kind || *kind == platform::EntryKind::Missing) return ok();
  if (*kind == platform::EntryKind::Directory)
    return io_error(std::make_error_code(std::errc::is_a_directory));
  std::error_code failure;
  fs::remove(path, failure);
  if (failure) return io_error(failure);
  return ok();
}

}  // namespace lk::updater
