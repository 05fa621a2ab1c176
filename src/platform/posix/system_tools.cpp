#include "platform/system_tools.h"

#include <signal.h>
#include <unistd.h>

#include <cerrno>
#include <mutex>
#include <set>

#include "platform/environment.h"
#include "platform/os_error.h"
#include "platform/posix/process_table.h"
#include "platform/posix/reg_tool.h"
#include "platform/posix/taskkill_tool.h"
#include "platform/posix/tasklist_tool.h"
#include "platform/posix/tool_text.h"
#include "text/ascii.h"

namespace lk::platform {

namespace {

#if LK_DEVELOPMENT_BUILD
std::mutex g_unstartable_mutex;
std::set<std::string> g_unstartable;

// Named in the comma-separated list of the variable, for tests that run a
// whole program as a child.
bool listed_in_environment(std::string_view name) {
  const std::string list = environment_text(kUnstartableToolsVariableForTesting).value_or("");
  std::string_view rest = list;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (equal_ignoring_ascii_case(rest.substr(0, comma), name)) return true;
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  }
  return false;
}

bool startable(std::string_view name) {
  if (listed_in_environment(name)) return false;
  const std::lock_guard lock(g_unstartable_mutex);
  return !g_unstartable.contains(ascii_upper(name));
}
#else
bool startable(std::string_view) {
  return true;
}
#endif

int send_signal(std::uint32_t pid, int signal) {
  return ::kill(static_cast<pid_t>(pid), signal) == 0 ? 0 : errno;
}

}  // namespace

#if LK_DEVELOPMENT_BUILD
void set_system_tool_startable_for_testing(std::string_view name, bool can_start) {
  const std::lock_guard lock(g_unstartable_mutex);
  if (can_start) {
    g_unstartable.erase(ascii_upper(name));
  } else {
    g_unstartable.insert(ascii_upper(name));
  }
}
#endif

// The tools run inside this process: they need no window, so the creation
// flags change nothing here.
Result<SystemToolOutput> run_system_tool(std::string_view name, const std::vector<std::string>& arguments,
                                         std::uint32_t /*creation_flags*/) {
  if (!startable(name)) return os_error(ENOENT);
  if (equal_ignoring_ascii_case(name, "reg")) {
    Result<posix::RegistryStore> store = posix::RegistryStore::open_default();
    if (!store) return store.error();
    return posix::run_reg(arguments, *store);
  }
  if (equal_ignoring_ascii_case(name, "tasklist"))
    return posix::run_tasklist(arguments, posix::list_processes());
  if (equal_ignoring_ascii_case(name, "taskkill")) {
    return posix::run_taskkill(arguments, posix::list_processes(), static_cast<std::uint32_t>(::getpid()),
                               send_signal);
  }
  return os_error(ENOENT);
}

}  // namespace lk::platform
