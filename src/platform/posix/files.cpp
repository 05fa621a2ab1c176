#include "platform/files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/atomic_write_support.h"
#include "platform/os_error.h"
#include "platform/posix/unique_fd.h"

namespace lk::platform {

namespace {

namespace fs = std::filesystem;

// An I/O error when the test hook makes `step` fail; success otherwise.
Result<void> injected_failure(AtomicWriteStep step) {
  if (atomic_write_step_fails(step)) return os_error(EIO);
  return ok();
}

Result<void> write_all(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(fd, bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok();
}

// A new file beside the target, created exclusively.
Result<UniqueFd> create_temporary_beside(const fs::path& target, fs::path& temporary) {
  // O_EXCL refuses a name that is already taken; another is then asked for, up to 100 times, while
  // other errors end the loop at once.
  for (int attempt = 0; attempt < 100; ++attempt) {
    temporary = temporary_path_beside(target);
    const int fd = ::open(temporary.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd >= 0) return UniqueFd(fd);
    if (errno != EEXIST) return last_os_error();
  }
  return os_error(EEXIST);
}

enum class TargetMode { keep, fresh };

// A fresh file gets mode 0644 whatever the umask; otherwise an existing
// regular target's permission bits go on the file that replaces it (never
// through a link, and never the set-id bits).
Result<void> set_mode(const fs::path& target, int fd, TargetMode mode) {
  mode_t bits = 0644;
  if (mode == TargetMode::keep) {
    struct stat existing {};
    if (::lstat(target.c_str(), &existing) != 0 || !S_ISREG(existing.st_mode)) return ok();
    bits = existing.st_mode & 0777;
  }
  if (::fchmod(fd, bits) != 0) return last_os_error();
  return ok();
}

Result<void> write_and_flush(const fs::path& target, int fd, std::string_view bytes, TargetMode mode) {
  if (auto injected = injected_failure(AtomicWriteStep::Write); !injected) return injected;
  if (auto written = write_all(fd, bytes); !written) return written;
  if (auto moded = set_mode(target, fd, mode); !moded) return moded;
  if (auto injected = injected_failure(AtomicWriteStep::Flush); !injected) return injected;
  if (::fsync(fd) != 0) return last_os_error();
  return ok();
}

Result<void> rename_over(const fs::path& temporary, const fs::path& target) {
  if (auto injected = injected_failure(AtomicWriteStep::Rename); !injected) return injected;
  if (::rename(temporary.c_str(), target.c_str()) != 0) return last_os_error();
  return ok();
}

// Makes the rename itself durable; a failure here loses nothing already
// visible, so it is not reported.
void flush_folder(const fs::path& folder) {
  // A bare file name has an empty parent path, which means the current folder.
  const UniqueFd fd(::open(folder.empty() ? "." : folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (fd.valid()) ::fsync(fd.get());
}

Result<void> write_atomically(const fs::path& target, std::string_view bytes, TargetMode mode) {
  if (auto injected = injected_failure(AtomicWriteStep::CreateTemporary); !injected) return injected;
  fs::path temporary;
  Result<UniqueFd> fd = create_temporary_beside(target, temporary);
  if (!fd) return fd.error();
  Result<void> written = write_and_flush(target, fd->get(), bytes, mode);
  fd->reset();
  if (written) written = rename_over(temporary, target);
  if (!written) {
    ::unlink(temporary.c_str());
    return written;
  }
  flush_folder(target.parent_path());
  return ok();
}

}  // namespace

Result<std::string> read_file(const fs::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return last_os_error();
  std::string content;
  char buffer[65536];
  for (;;) {
    const ssize_t count = ::read(fd.get(), buffer, sizeof buffer);
    if (count < 0) {
      if (errno == EINTR) continue;
      return last_os_error();
    }
    if (count == 0) break;
    content.append(buffer, static_cast<std::size_t>(count));
  }
  return content;
}

Result<void> write_file_atomically(const fs::path& target, std::string_view bytes) {
  return write_atomically(target, bytes, TargetMode::keep);
}

Result<void> write_fresh_file_atomically(const fs::path& target, std::string_view bytes) {
  return write_atomically(target, bytes, TargetMode::fresh);
}

Result<void> flush_file_to_disk(const fs::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return last_os_error();
  if (::fsync(fd.get()) != 0) return last_os_error();
  return ok();
}

Result<void> flush_file_system(const fs::path& path) {
  const UniqueFd fd(::open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return last_os_error();
  if (::syncfs(fd.get()) != 0) return last_os_error();
  return ok();
}

Result<void> link_with_destination_rights(const fs::path& source, const fs::path& destination) {
  return link_entry(source, destination);
}

// linkat() without AT_SYMLINK_FOLLOW names a link itself.
Result<void> link_entry(const fs::path& source, const fs::path& destination) {
  if (::linkat(AT_FDCWD, source.c_str(), AT_FDCWD, destination.c_str(), 0) != 0) return last_os_error();
  return ok();
}

// Follows links, so a link whose target is gone counts as missing, as does a path that stat cannot
// examine.
bool path_exists(const fs::path& path) {
  struct stat status {};
  return ::stat(path.c_str(), &status) == 0;
}

Result<EntryKind> entry_kind(const fs::path& path) {
  struct stat status {};
  // lstat looks at the link itself, so a dangling link is a Symlink here although path_exists
  // answers false.
  if (::lstat(path.c_str(), &status) != 0) {
    if (errno == ENOENT || errno == ENOTDIR) return EntryKind::Missing;
    return last_os_error();
  }
  if (S_ISREG(status.st_mode)) return EntryKind::RegularFile;
  if (S_ISDIR(status.st_mode)) return EntryKind::Directory;
  if (S_ISLNK(status.st_mode)) return EntryKind::Symlink;
  return EntryKind::Other;
}

// The listing's own type of the entry (d_type), with no call per entry
// where the file system gives it.
Result<EntryKind> listed_entry_kind(const fs::directory_entry& entry) {
  std::error_code failure;
  EntryKind kind = EntryKind::Other;
  if (entry.is_symlink(failure)) {
    kind = EntryKind::Symlink;
  } else if (!failure && entry.is_directory(failure)) {
    kind = EntryKind::Directory;
  } else if (!failure && entry.is_regular_file(failure)) {
    kind = EntryKind::RegularFile;
  }
  if (!failure) return kind;
  if (failure == std::errc::no_such_file_or_directory) return EntryKind::Missing;
  return os_error(failure.value());
}

Result<void> make_startable(const fs::path& path) {
  // Opened without following a link and changed through the descriptor, so
  // a link put in its place meanwhile changes nothing.
  const int fd = ::open(path.c_str(), O_RDONLY | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
  // A missing file or a link is left alone and counts as success.
  if (fd < 0) return errno == ENOENT || errno == ELOOP ? ok() : os_error(errno);
  const UniqueFd file(fd);
  struct stat status {};
  if (::fstat(fd, &status) != 0) return os_error(errno);
  if (!S_ISREG(status.st_mode)) return ok();
  mode_t mode = status.st_mode & 07777;
  // The owner gets the execute bit in any case, group and others only where they may read: 0644
  // becomes 0755, and 0640 becomes 0750.
  mode |= S_IXUSR;
  if ((mode & S_IRGRP) != 0) mode |= S_IXGRP;
  if ((mode & S_IROTH) != 0) mode |= S_IXOTH;
  if (mode != (status.st_mode & 07777) && ::fchmod(fd, mode) != 0) return os_error(errno);
  return ok();
}

}  // namespace lk::platform
