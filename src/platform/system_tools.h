// The Windows system programs that the launcher and its helpers drive by
// command line: "reg", "tasklist" and "taskkill".
//
// On Windows they are the real programs, started from the System32 folder.
// On Linux the same command lines reach an emulation with the same output
// formats and exit codes: reg keeps its keys in one store file for every
// program and mode (below $XDG_DATA_HOME/lklauncher-registry/), tasklist
// reads /proc and taskkill sends signals. The code that builds the command
// lines and reads the output is therefore the same on both systems. The
// output is UTF-8 text: on Windows it is decoded from the OEM code page, in
// which the tools write to a pipe (a letter outside that code page reaches
// us as the tool wrote it, "?").
//
//   Result<SystemToolOutput> out = run_system_tool("reg", {"query", key, "/v", "Mode"});
//   if (!out) ...;                 // could not be started: the system's error text
//   if (out->exit_code != 0) ...;  // ran and failed
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::platform {

struct SystemToolOutput {
  int exit_code = 0;
  std::string standard_output;
  std::string standard_error;
};

// Runs the tool with the arguments (each one argument, quoted by the
// command-line rules where needed) and waits for it. Creation flags are
// those of ProcessOptions. An unknown name, or a tool that cannot be
// started, is an error.
Result<SystemToolOutput> run_system_tool(std::string_view name, const std::vector<std::string>& arguments,
                                         std::uint32_t creation_flags = 0);

// Why a tool that ran failed: nullopt for exit code 0, else "exit code N"
// and the tool's own error text (its standard error or, where that is empty,
// its standard output: wine's reg prints its errors there), blanks and line
// ends at either end trimmed:
//   "exit code 1: ERROR: Access is denied."
std::optional<std::string> system_tool_failure(const SystemToolOutput& output);

#if LK_DEVELOPMENT_BUILD
// Makes run_system_tool() fail for `name` as if the program were missing,
// until called again with true. "powershell" leaves the message boxes of
// Windows not shown (platform/message_box).
void set_system_tool_startable_for_testing(std::string_view name, bool startable);

// Makes run_system_tool() answer for `name` as if the tool had run and
// refused: exit code 1 and `error_text` on standard error, until called
// again with nullopt. For refusals that come from the account's rights or
// the registry's own rules, which a caller cannot bring about on demand.
void set_system_tool_refusing_for_testing(std::string_view name, std::optional<std::string> error_text);

// The same for a whole program started by a test: the tools named in this
// variable, separated by commas ("reg,tasklist"), cannot be started.
inline constexpr std::string_view kUnstartableToolsVariableForTesting = "LK_UNSTARTABLE_TOOLS_FOR_TESTING";
#endif

}  // namespace lk::platform
