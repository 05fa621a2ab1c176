/*
 * Converts text between UTF-8 and UTF-16 in two passes: a first system call measures the result
 * and a second fills a string of that size.
 */
#include "platform/win32/wide_text.h"

#include <windows.h>

namespace lk::platform::win32 {

namespace {

std::optional<std::string> convert_to_utf8(std::wstring_view text, DWORD flags) {
  // Windows rejects a length of zero, so without this an empty text would look like a failed
  // conversion and give nullopt.
  if (text.empty()) return std::string();
  const int length = static_cast<int>(text.size());
  const int size = ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length, nullptr, 0, nullptr, nullptr);
  if (size <= 0) return std::nullopt;
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, flags, text.data(), length, out.data(), size, nullptr, nullptr);
  return out;
}

}  // namespace

std::wstring to_wide(std::string_view text) {
  if (text.empty()) return {};
  const int length = static_cast<int>(text.size());
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, nullptr, 0);
  if (size <= 0) return {};
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), length, out.data(), size);
  return out;
}

std::string to_utf8(std::wstring_view text) {
  return convert_to_utf8(text, 0).value_or(std::string());
}

std::optional<std::string> to_utf8_exact(std::wstring_view text) {
  // This flag makes the measuring call fail on an unpaired surrogate, which becomes nullopt; with
  // flags of 0, as in to_utf8, it is replaced.
  return convert_to_utf8(text, WC_ERR_INVALID_CHARS);
}

}  // namespace lk::platform::win32
