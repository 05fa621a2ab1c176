#include "platform/win32/oem_text.h"

#include <windows.h>

#include "platform/win32/wide_text.h"

namespace lk::platform::win32 {

namespace {

UINT system_oem_code_page() {
  DWORD code_page = 0;
  const int read = ::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                                    reinterpret_cast<LPWSTR>(&code_page), sizeof code_page / sizeof(wchar_t));
  return read > 0 && code_page != 0 ? code_page : 437;
}

}  // namespace

std::string oem_text_to_utf8(std::string_view text) {
  if (text.empty()) return std::string();
  const UINT code_page = system_oem_code_page();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return std::string(text);
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length);
  return to_utf8(wide);
}

std::string utf8_to_oem_text(std::string_view text) {
  const std::wstring wide = to_wide(text);
  if (wide.empty()) return std::string();
  const UINT code_page = system_oem_code_page();
  const int length = static_cast<int>(wide.size());
  const int size = ::WideCharToMultiByte(code_page, 0, wide.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::string();
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(code_page, 0, wide.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace lk::platform::win32
