#include "platform/elevation.h"

// windows.h comes first: the other system headers build on it.
#include <windows.h>

#include <shellapi.h>

#include <string>

#include "platform/win32/wide_text.h"

namespace lk::platform {

// ShellExecuteExW with "runas" shows the consent prompt and starts the
// program elevated. Its outcome is told as ShellExecuteW would: hInstApp
// holds the old-style code, above 32 on success.
std::intptr_t run_elevated(const std::filesystem::path& program, std::string_view parameters) {
  const std::wstring wide_parameters = win32::to_wide(parameters);
  SHELLEXECUTEINFOW info{};
  info.cbSize = sizeof info;
  info.fMask = SEE_MASK_NOASYNC | SEE_MASK_FLAG_NO_UI;
  info.lpVerb = L"runas";
  info.lpFile = program.c_str();
  info.lpParameters = wide_parameters.empty() ? nullptr : wide_parameters.c_str();
  info.nShow = SW_SHOWNORMAL;
  const BOOL started = ::ShellExecuteExW(&info);
  const auto code = reinterpret_cast<std::intptr_t>(info.hInstApp);
  if (started) return code > 32 ? code : 42;
  return code > 32 ? 0 : code;
}

// ShellExecute takes one command-line text: the arguments are what the
// program makes of `parameters`.
std::intptr_t run_elevated(const std::filesystem::path& program,
                           const std::vector<std::string>& /*arguments*/, std::string_view parameters) {
  return run_elevated(program, parameters);
}

}  // namespace lk::platform
