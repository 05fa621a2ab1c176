// An exclusive lock that every process on the machine sees: the lock of one
// lock file, held for the life of a FileLock. Two holders of the same path
// exclude each other whether they are threads of one process or separate
// processes; the lock goes with its holder, also when the holder crashes.
//
// The lock file is created when missing and left in place: removing it could
// let a waiter and a newcomer hold two different files under one name.
#pragma once

#include <cstdint>
#include <filesystem>
#include <optional>

#include "base/result.h"

namespace lk::platform {

class [[nodiscard]] FileLock {
 public:
  // Opens (creating when missing) the lock file and waits until this holder
  // has its exclusive lock. Fails with the system's text when the file cannot
  // be opened or locked.
  static Result<FileLock> acquire(const std::filesystem::path& lock_file);

  // The same without waiting: nullopt while another holder has the lock.
  static Result<std::optional<FileLock>> try_acquire(const std::filesystem::path& lock_file);

  FileLock(FileLock&& other) noexcept;
  FileLock& operator=(FileLock&& other) noexcept;
  FileLock(const FileLock&) = delete;
  FileLock& operator=(const FileLock&) = delete;
  ~FileLock();  // releases the lock

 private:
  explicit FileLock(std::intptr_t handle) : m_handle(handle) {}
  void release();

  static constexpr std::intptr_t kNoHandle = -1;
  std::intptr_t m_handle = kNoHandle;  // the system's descriptor or handle of the open lock file
};

}  // namespace lk::platform
