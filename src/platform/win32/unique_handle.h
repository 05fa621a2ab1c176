// Owns a Windows handle and closes it once.
#pragma once

#include <windows.h>

#include <cstdint>
#include <utility>

namespace lk::platform::win32 {

// A handle as the integer that portable headers keep it in, and back.
inline HANDLE handle_from_integer(std::intptr_t stored) {
  return reinterpret_cast<HANDLE>(stored);
}
inline std::intptr_t handle_to_integer(HANDLE handle) {
  return reinterpret_cast<std::intptr_t>(handle);
}

// Null is the one empty state: INVALID_HANDLE_VALUE, which CreateFileW returns on failure, is
// stored as null, so valid() needs a single test. Moving empties the source, which leaves each
// handle with one owner to close it.
class UniqueHandle {
 public:
  UniqueHandle() = default;
  explicit UniqueHandle(HANDLE handle) : m_handle(handle == INVALID_HANDLE_VALUE ? nullptr : handle) {}
  UniqueHandle(UniqueHandle&& other) noexcept : m_handle(std::exchange(other.m_handle, nullptr)) {}
  UniqueHandle& operator=(UniqueHandle&& other) noexcept {
    if (this != &other) reset(std::exchange(other.m_handle, nullptr));
    return *this;
  }
  UniqueHandle(const UniqueHandle&) = delete;
  UniqueHandle& operator=(const UniqueHandle&) = delete;
  ~UniqueHandle() { reset(); }

  bool valid() const { return m_handle != nullptr; }
  HANDLE get() const { return m_handle; }
  // Gives the handle up without closing it; closing becomes the caller's duty.
  HANDLE release() { return std::exchange(m_handle, nullptr); }
  // Closes the held handle before storing the new one, so `handle` must not be the one already
  // held.
  void reset(HANDLE handle = nullptr) {
    if (m_handle != nullptr) ::CloseHandle(m_handle);
    m_handle = handle == INVALID_HANDLE_VALUE ? nullptr : handle;
  }

 private:
  HANDLE m_handle = nullptr;
};

}  // namespace lk::platform::win32
