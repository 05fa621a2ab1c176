#include "platform/os_error.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace lk::platform {

Error os_error(int code) {
  wchar_t* buffer = nullptr;
  const DWORD flags =
      FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = ::FormatMessageW(flags, nullptr, static_cast<DWORD>(code), 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? win32::to_utf8(std::wstring_view(buffer, length)) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  // The system's messages end in ".\r\n"; the error text has no line end and
  // no full stop before its code.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "Unknown error";
  return Error::from_os(text, code);
}

Error last_os_error() {
  return os_error(static_cast<int>(::GetLastError()));
}

}  // namespace lk::platform
