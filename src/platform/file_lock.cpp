// What every system shares of a FileLock: moving and dropping it. Taking
// and releasing the lock are the system's own (posix/, win32/).
#include "platform/file_lock.h"

#include <utility>

namespace lk::platform {

FileLock::FileLock(FileLock&& other) noexcept : m_handle(std::exchange(other.m_handle, kNoHandle)) {}

FileLock& FileLock::operator=(FileLock&& other) noexcept {
  if (this != &other) {
    release();
    m_handle = std::exchange(other.m_handle, kNoHandle);
  }
  return *this;
}

FileLock::~FileLock() {
  release();
}

}  // namespace lk::platform
