#include "platform/system_tools.h"

#include <windows.h>

#include <array>
#include <string>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/system_tool_switch.h"
#include "text/ascii.h"

namespace lk::platform {

namespace {

constexpr std::array<std::string_view, 3> kTools = {"reg", "tasklist", "taskkill"};

// The tool in the System32 folder, never one found through PATH or the
// current folder.
Result<std::filesystem::path> tool_path(std::string_view name) {
  std::wstring folder(MAX_PATH, L'\0');
  const UINT length = ::GetSystemDirectoryW(folder.data(), static_cast<UINT>(folder.size()));
  if (length == 0 || length >= folder.size()) return last_os_error();
  folder.resize(length);
  return std::filesystem::path(folder) / (ascii_lower(name) + ".exe");
}

}  // namespace

Result<SystemToolOutput> run_system_tool(std::string_view name, const std::vector<std::string>& arguments,
                                         std::uint32_t creation_flags) {
  bool known = false;
  for (const std::string_view tool : kTools)
    known = known || equal_ignoring_ascii_case(tool, name);
  if (!known || !system_tool_startable(name)) return os_error(ERROR_FILE_NOT_FOUND);
  Result<std::filesystem::path> program = tool_path(name);
  if (!program) return program.error();
  Result<ProcessOutcome> outcome = run_process(
      {.program = *program, .arguments = arguments, .creation_flags = creation_flags | kCreateNoWindow});
  if (!outcome) return outcome.error();
  return SystemToolOutput{outcome->exit_code.value_or(1), std::move(outcome->standard_output),
                          std::move(outcome->standard_error)};
}

}  // namespace lk::platform
