#include "platform/win32/final_path.h"

namespace lk::platform::win32 {

std::optional<std::wstring> final_path_of(HANDLE entry, DWORD flags) {
  std::wstring path(MAX_PATH, L'\0');
  for (;;) {
    const DWORD length =
        ::GetFinalPathNameByHandleW(entry, path.data(), static_cast<DWORD>(path.size()), flags);
    if (length == 0) return std::nullopt;
    if (length < path.size()) {
      path.resize(length);
      return path;
    }
    path.resize(length + 1);
  }
}

std::filesystem::path without_long_prefix(const std::wstring& path) {
  if (path.starts_with(L"\\\\?\\UNC\\")) return std::filesystem::path(L"\\" + path.substr(7));
  if (path.starts_with(L"\\\\?\\")) return std::filesystem::path(path.substr(4));
  return std::filesystem::path(path);
}

}  // namespace lk::platform::win32
