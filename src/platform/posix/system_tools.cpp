#include "platform/system_tools.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>

#include "platform/os_error.h"
#include "platform/posix/process_table.h"
#include "platform/posix/reg_tool.h"
#include "platform/system_tool_switch.h"
#include "platform/tool_emulation/taskkill_tool.h"
#include "platform/tool_emulation/tasklist_tool.h"
#include "text/ascii.h"

namespace lk::platform {

namespace {

emulation::EndOutcome send_signal(std::uint32_t pid, bool force) {
  if (::kill(static_cast<pid_t>(pid), force ? SIGKILL : SIGTERM) == 0) return emulation::EndOutcome::Ended;
  return errno == ESRCH ? emulation::EndOutcome::NotFound : emulation::EndOutcome::Denied;
}

SystemToolOutput handed_on(emulation::ToolOutput output) {
  return {output.exit_code, std::move(output.standard_output), std::move(output.standard_error)};
}

}  // namespace

// The tools run inside this process: they need no window, so the creation
// flags change nothing here.
Result<SystemToolOutput> run_system_tool(std::string_view name, const std::vector<std::string>& arguments,
                                         std::uint32_t /*creation_flags*/) {
  if (!system_tool_startable(name)) return os_error(ENOENT);
  if (std::optional<SystemToolOutput> refused = system_tool_refusal(name)) return *std::move(refused);
  if (equal_ignoring_ascii_case(name, "reg")) {
    Result<posix::RegistryStore> store = posix::RegistryStore::open_default();
    if (!store) return store.error();
    return handed_on(posix::run_reg(arguments, *store));
  }
  if (equal_ignoring_ascii_case(name, "tasklist"))
    return handed_on(emulation::run_tasklist(arguments, posix::list_processes()));
  if (equal_ignoring_ascii_case(name, "taskkill")) {
    return handed_on(emulation::run_taskkill(arguments, posix::list_processes(),
                                             static_cast<std::uint32_t>(::getpid()), send_signal));
  }
  return os_error(ENOENT);
}

}  // namespace lk::platform
