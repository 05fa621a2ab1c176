#include "platform/desktop.h"

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/win32/wide_text.h"

namespace lk::platform {

namespace {

// ShellExecuteW answers a value above 32 on success, else an error code.
Result<void> shell_open(const std::wstring& target) {
  const auto code = reinterpret_cast<std::intptr_t>(
      ::ShellExecuteW(nullptr, L"open", target.c_str(), nullptr, nullptr, SW_SHOWNORMAL));
  if (code > 32) return ok();
  return os_error(code == 0 ? ERROR_OUTOFMEMORY : static_cast<int>(code));
}

}  // namespace

Result<void> open_folder(const std::filesystem::path& folder) {
  Result<std::filesystem::path> absolute = absolute_from_current_folder(folder);
  if (!absolute) return absolute.error();
  return shell_open(absolute->make_preferred().wstring());
}

Result<void> open_web_address(std::string_view address) {
  if (!is_openable_web_address(address)) return Error("only http and https addresses can be opened");
  return shell_open(win32::to_wide(address));
}

}  // namespace lk::platform
