#include "support/file_hold.h"

#include <windows.h>

namespace lk::test {

FileHold::FileHold(std::filesystem::path file) : m_file(std::move(file)) {
  const HANDLE handle = ::CreateFileW(m_file.c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                      FILE_ATTRIBUTE_NORMAL, nullptr);
  m_held = handle != INVALID_HANDLE_VALUE;
  if (m_held) m_handle = reinterpret_cast<std::intptr_t>(handle);
}

bool FileHold::release() {
  if (!m_held) return true;
  ::CloseHandle(reinterpret_cast<HANDLE>(m_handle));
  m_held = false;
  return true;
}

}  // namespace lk::test
