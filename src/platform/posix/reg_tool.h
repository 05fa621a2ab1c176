// The emulation of reg.exe's add, query and delete operations on the
// registry store, printing what reg.exe prints.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/posix/registry_store.h"
#include "platform/tool_emulation/tool_output.h"

namespace lk::platform::posix {

// The key with its root written out ("HKCU\x" is "HKEY_CURRENT_USER\x");
// nullopt for a path that reg.exe refuses as a key name.
std::optional<std::string> canonical_registry_key(std::string_view key);

emulation::ToolOutput run_reg(const std::vector<std::string>& arguments, const RegistryStore& store);

}  // namespace lk::platform::posix
