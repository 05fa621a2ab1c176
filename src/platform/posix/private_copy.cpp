// The private copy with mkdtemp() and descriptors: the folder is made with
// mode 0700 in one step, and the file is created with O_EXCL, which also
// refuses a link of that name.
#include "platform/private_copy.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>
#include <vector>

#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"
#include "platform/private_copy_removal.h"
#include "platform/tree_removal.h"

namespace lk::platform {

namespace fs = std::filesystem;

namespace {

constexpr std::size_t kReadBytes = 65536;

Result<void> write_all(int fd, const std::uint8_t* bytes, std::size_t count) {
  // write() may take fewer bytes than it was given, so the loop moves on by what was taken until
  // nothing is left.
  while (count > 0) {
    const ssize_t written = ::write(fd, bytes, count);
    if (written < 0 && errno == EINTR) continue;
    if (written < 0) return last_os_error();
    bytes += written;
    count -= static_cast<std::size_t>(written);
  }
  return ok();
}

Result<void> copy_in_pieces(const fs::path& source, const fs::path& target, const CopyPieceSink& on_piece) {
  const UniqueFd input(::open(source.c_str(), O_RDONLY | O_CLOEXEC));
  if (!input.valid()) return last_os_error();
  const UniqueFd output(::open(target.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0700));
  if (!output.valid()) return last_os_error();
  std::vector<std::uint8_t> buffer(kReadBytes);
  while (true) {
    const ssize_t got = ::read(input.get(), buffer.data(), buffer.size());
    if (got < 0 && errno == EINTR) continue;
    if (got < 0) return last_os_error();
    if (got == 0) break;
    const std::size_t count = static_cast<std::size_t>(got);
    if (on_piece) on_piece(std::span<const std::uint8_t>(buffer.data(), count));
    if (Result<void> written = write_all(output.get(), buffer.data(), count); !written) return written;
  }
  if (::fsync(output.get()) != 0) return last_os_error();
  return ok();
}

Result<fs::path> copy_into(const fs::path& folder, std::string_view file_name, const fs::path& source,
                           const CopyPieceSink& on_piece) {
  const fs::path copy = folder / file_name;
  Result<void> copied = copy_in_pieces(source, copy, on_piece);
  if (!copied) {
    (void)remove_tree(folder);
    return copied.error();
  }
  return copy;
}

}  // namespace

Result<fs::path> copy_into_private_folder(const fs::path& source, const fs::path& parent,
                                          std::string_view folder_prefix, std::string_view file_name,
                                          const CopyPieceSink& on_piece) {
  std::string pattern = (parent / (std::string(folder_prefix) + "XXXXXX")).string();
  if (::mkdtemp(pattern.data()) == nullptr) return last_os_error();
  return copy_into(fs::path(pattern), file_name, source, on_piece);
}

Result<fs::path> copy_into_fixed_private_folder(const fs::path& source, const fs::path& folder,
                                                std::string_view file_name) {
  if (Result<void> cleared = clear_fixed_folder(folder); !cleared) return cleared.error();
  if (::mkdir(folder.c_str(), 0700) != 0) return last_os_error();
  return copy_into(folder, file_name, source, {});
}

// The folder is opened below its parent and the file below the folder, each
// without following a link; both are removed by name relative to what was
// opened.
void remove_checked_copy(const fs::path& folder, const fs::path& file_name) {
  const UniqueFd parent(::open(folder.parent_path().c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (!parent.valid()) return;
  const UniqueFd opened(
      ::openat(parent.get(), folder.filename().c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC));
  struct stat status {};
  if (!opened.valid() || ::fstat(opened.get(), &status) != 0 || !S_ISDIR(status.st_mode) ||
      status.st_uid != ::geteuid() || (status.st_mode & 022) != 0)
    return;
  struct stat file {};
  if (::fstatat(opened.get(), file_name.c_str(), &file, AT_SYMLINK_NOFOLLOW) != 0 || !S_ISREG(file.st_mode))
    return;
  if (::unlinkat(opened.get(), file_name.c_str(), 0) != 0) return;
  (void)::unlinkat(parent.get(), folder.filename().c_str(), AT_REMOVEDIR);  // only when nothing else is in it
}

}  // namespace lk::platform
