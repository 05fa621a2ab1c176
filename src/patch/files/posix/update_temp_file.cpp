#include "patch/files/update_temp_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"

namespace lk {

Result<UpdateTempFile> UpdateTempFile::create_in(const std::filesystem::path& folder) {
  int last_error = EEXIST;
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    std::filesystem::path path = folder / random_file_name();
    // O_EXCL with O_CREAT also refuses a link of that name: nothing is ever
    // written through one.
    const int fd = ::open(path.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC | O_NOFOLLOW, 0644);
    if (fd >= 0) return UpdateTempFile(std::move(path), fd);
    last_error = errno;
    if (last_error != EEXIST) break;
  }
  return platform::os_error(last_error);
}

UpdateTempFile::~UpdateTempFile() {
  close();
  if (!m_path.empty()) ::unlink(m_path.c_str());
}

void UpdateTempFile::close() {
  if (m_handle >= 0) ::close(static_cast<int>(m_handle));
  m_handle = -1;
}

Result<void> UpdateTempFile::write(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t written = ::write(static_cast<int>(m_handle), bytes.data(), bytes.size());
    if (written < 0) {
      if (errno == EINTR) continue;
      return platform::os_error(errno);
    }
    bytes.remove_prefix(static_cast<std::size_t>(written));
  }
  return ok();
}

Result<void> UpdateTempFile::move_over(const std::filesystem::path& target) {
  const int fd = static_cast<int>(m_handle);
  m_handle = -1;
  // The new content keeps the permissions of the file it replaces, so a
  // game program stays executable; a new file keeps the creation mode.
  struct stat replaced {};
  if (::lstat(target.c_str(), &replaced) == 0 && S_ISREG(replaced.st_mode))
    (void)::fchmod(fd, replaced.st_mode & 07777);
  if (::fsync(fd) != 0 || ::close(fd) != 0) {
    const int code = errno;
    ::unlink(m_path.c_str());
    m_path.clear();
    return platform::os_error(code);
  }
  // rename() replaces a link at the target by the file itself; it never
  // writes through it.
  if (::rename(m_path.c_str(), target.c_str()) != 0) {
    const int code = errno;
    ::unlink(m_path.c_str());
    m_path.clear();
    return platform::os_error(code);
  }
  m_path.clear();
  return ok();
}

}  // namespace lk
