#include "platform/system_tool_switch.h"

#include <map>
#include <mutex>
#include <set>
#include <string>

#include "platform/environment.h"
#include "platform/system_tools.h"
#include "text/ascii.h"

namespace lk::platform {

#if LK_DEVELOPMENT_BUILD
namespace {

std::mutex g_unstartable_mutex;
std::set<std::string> g_unstartable;
std::map<std::string, std::string> g_refusals;

// Named in the comma-separated list of the variable, for tests that run a
// whole program as a child.
bool listed_in_environment(std::string_view name) {
  const std::string list = environment_text(kUnstartableToolsVariableForTesting).value_or("");
  // A view into `list`, which must outlive it. "reg,tasklist" gives "reg", then "tasklist"; spaces
  // are not trimmed.
  std::string_view rest = list;
  while (!rest.empty()) {
    const std::size_t comma = rest.find(',');
    if (equal_ignoring_ascii_case(rest.substr(0, comma), name)) return true;
    rest.remove_prefix(comma == std::string_view::npos ? rest.size() : comma + 1);
  }
  return false;
}

}  // namespace

// Names are stored in upper case, so lookups ignore ASCII case. Allowing a tool here does not
// override the environment variable.
void set_system_tool_startable_for_testing(std::string_view name, bool can_start) {
  const std::lock_guard lock(g_unstartable_mutex);
  if (can_start) {
    g_unstartable.erase(ascii_upper(name));
  } else {
    g_unstartable.insert(ascii_upper(name));
  }
}

void set_system_tool_refusing_for_testing(std::string_view name, std::optional<std::string> error_text) {
  const std::lock_guard lock(g_unstartable_mutex);
  if (error_text) {
    g_refusals[ascii_upper(name)] = std::move(*error_text);
  } else {
    g_refusals.erase(ascii_upper(name));
  }
}

bool system_tool_startable(std::string_view name) {
  if (listed_in_environment(name)) return false;
  const std::lock_guard lock(g_unstartable_mutex);
  return !g_unstartable.contains(ascii_upper(name));
}

std::optional<SystemToolOutput> system_tool_refusal(std::string_view name) {
  const std::lock_guard lock(g_unstartable_mutex);
  const auto refusal = g_refusals.find(ascii_upper(name));
  if (refusal == g_refusals.end()) return std::nullopt;
  return SystemToolOutput{1, {}, refusal->second};
}
#else
bool system_tool_startable(std::string_view) {
  return true;
}

std::optional<SystemToolOutput> system_tool_refusal(std::string_view) {
  return std::nullopt;
}
#endif

}  // namespace lk::platform
