#include "platform/folder_names.h"

#include <windows.h>

#include <string>

#include "platform/win32/wide_text.h"
#include "platform/windows_path.h"

namespace lk::platform {

namespace {

// Backslashes only, without trailing separators (a drive's root keeps its
// own: "C:\").
std::wstring comparable(std::string_view folder) {
  std::wstring text = win32::to_wide(folder);
  for (wchar_t& c : text) {
    if (c == L'/') c = L'\\';
  }
  const std::size_t keep = has_windows_drive_prefix(folder) ? 3 : 1;
  while (text.size() > keep && text.back() == L'\\')
    text.pop_back();
  return text;
}

}  // namespace

bool names_same_folder(std::string_view a, std::string_view b) {
  const std::wstring left = comparable(a);
  const std::wstring right = comparable(b);
  return ::CompareStringOrdinal(left.data(), static_cast<int>(left.size()), right.data(),
                                static_cast<int>(right.size()), TRUE) == CSTR_EQUAL;
}

}  // namespace lk::platform
