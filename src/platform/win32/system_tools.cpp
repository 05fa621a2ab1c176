#include "platform/system_tools.h"

#include <windows.h>

#include <array>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/system_tool_switch.h"
#include "platform/win32/system_folder.h"
#include "platform/win32/wide_text.h"
#include "text/ascii.h"

namespace lk::platform {

namespace {

constexpr std::array<std::string_view, 3> kTools = {"reg", "tasklist", "taskkill"};

// The tool in the System32 folder.
Result<std::filesystem::path> tool_path(std::string_view name) {
  Result<std::filesystem::path> folder = win32::system_folder();
  if (!folder) return folder.error();
  return *folder / (ascii_lower(name) + ".exe");
}

// The system's OEM code page. Not CP_OEMCP: our programs' manifests make
// both of their own code pages UTF-8, while the tools keep the system's.
UINT system_oem_code_page() {
  DWORD code_page = 0;
  const int read = ::GetLocaleInfoW(LOCALE_SYSTEM_DEFAULT, LOCALE_IDEFAULTCODEPAGE | LOCALE_RETURN_NUMBER,
                                    reinterpret_cast<LPWSTR>(&code_page), sizeof code_page / sizeof(wchar_t));
  return read > 0 && code_page != 0 ? code_page : 437;
}

// The tools write to a pipe in the system's OEM code page, not in UTF-8.
std::string oem_text_to_utf8(const std::string& text) {
  if (text.empty()) return text;
  const UINT code_page = system_oem_code_page();
  const int size = static_cast<int>(text.size());
  const int length = ::MultiByteToWideChar(code_page, 0, text.data(), size, nullptr, 0);
  if (length <= 0) return text;
  std::wstring wide(static_cast<std::size_t>(length), L'\0');
  ::MultiByteToWideChar(code_page, 0, text.data(), size, wide.data(), length);
  return win32::to_utf8(wide);
}

}  // namespace

Result<SystemToolOutput> run_system_tool(std::string_view name, const std::vector<std::string>& arguments,
                                         std::uint32_t creation_flags) {
  bool known = false;
  for (const std::string_view tool : kTools)
    known = known || equal_ignoring_ascii_case(tool, name);
  if (!known || !system_tool_startable(name)) return os_error(ERROR_FILE_NOT_FOUND);
  if (std::optional<SystemToolOutput> refused = system_tool_refusal(name)) return *std::move(refused);
  Result<std::filesystem::path> program = tool_path(name);
  if (!program) return program.error();
  Result<ProcessOutcome> outcome = run_process(
      {.program = *program, .arguments = arguments, .creation_flags = creation_flags | kCreateNoWindow});
  if (!outcome) return outcome.error();
  return SystemToolOutput{outcome->exit_code.value_or(1), oem_text_to_utf8(outcome->standard_output),
                          oem_text_to_utf8(outcome->standard_error)};
}

}  // namespace lk::platform
