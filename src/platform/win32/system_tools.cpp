#include "platform/system_tools.h"

#include <windows.h>

#include <array>

#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/system_tool_switch.h"
#include "platform/win32/oem_text.h"
#include "platform/win32/system_folder.h"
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
  return SystemToolOutput{outcome->exit_code.value_or(1), win32::oem_text_to_utf8(outcome->standard_output),
                          win32::oem_text_to_utf8(outcome->standard_error)};
}

}  // namespace lk::platform
