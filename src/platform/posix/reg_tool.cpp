#include "platform/posix/reg_tool.h"

#include <algorithm>
#include <charconv>
#include <cstdio>

#include "platform/tool_emulation/tool_text.h"
#include "text/ascii.h"

namespace lk::platform::posix {

using emulation::invalid_syntax;
using emulation::is_tool_option;
using emulation::tool_failure;

namespace {

constexpr std::string_view kSuccess = "The operation completed successfully.\r\n";
constexpr std::string_view kNotFound =
    "ERROR: The system was unable to find the specified registry key or value.\r\n";

enum class Operation { Add, Query, Delete };

// value_name has three states that the run functions tell apart: not set means the key as a whole,
// empty means the default value, and other text names a value.
struct RegCommand {
  Operation operation = Operation::Query;
  std::string key;
  // The value named by /v, or "" for the default value (/ve).
  std::optional<std::string> value_name;
  bool all_values = false;  // /va
  std::string type = "REG_SZ";
  // Not set differs from empty: a REG_DWORD without /d is stored as 0, but an empty /d is refused
  // as no number.
  std::optional<std::string> data;
  std::optional<std::string> separator;
  bool force = false;
};

std::string_view usage_of(Operation operation) {
  switch (operation) {
    case Operation::Add:
      return "REG ADD";
    case Operation::Query:
      return "REG QUERY";
    case Operation::Delete:
      return "REG DELETE";
  }
  return "REG";
}

std::optional<Operation> parse_operation(std::string_view word) {
  if (equal_ignoring_ascii_case(word, "add")) return Operation::Add;
  if (equal_ignoring_ascii_case(word, "query")) return Operation::Query;
  if (equal_ignoring_ascii_case(word, "delete")) return Operation::Delete;
  return std::nullopt;
}

// Reads the options after the key; false on anything reg.exe would refuse.
bool parse_options(const std::vector<std::string>& arguments, RegCommand& command) {
  const bool adding = command.operation == Operation::Add;
  // The first two arguments are the operation and the key, which run_reg() has already handled.
  for (std::size_t index = 2; index < arguments.size(); ++index) {
    const std::string& option = arguments[index];
    const bool has_next = index + 1 < arguments.size();
    // A second /v or /ve finds value_name set, matches no branch and is refused. For /t, /d and /s
    // the last one given wins.
    if (is_tool_option(option, "v") && has_next && !command.value_name) {
      command.value_name = arguments[++index];
    } else if (is_tool_option(option, "ve") && !command.value_name) {
      command.value_name = std::string();
    } else if (is_tool_option(option, "va") && command.operation == Operation::Delete) {
      command.all_values = true;
    } else if (is_tool_option(option, "t") && has_next && adding) {
      command.type = ascii_upper(arguments[++index]);
    } else if (is_tool_option(option, "d") && has_next && adding) {
      command.data = arguments[++index];
    } else if (is_tool_option(option, "s") && has_next && adding) {
      command.separator = arguments[++index];
    } else if (is_tool_option(option, "f") && command.operation != Operation::Query) {
      command.force = true;
    } else if (!is_tool_option(option, "reg:32") && !is_tool_option(option, "reg:64")) {
      // Refused here are unknown options, options that belong to another operation, and options
      // whose argument is missing at the end. The two /reg: options are accepted but change
      // nothing.
      return false;
    }
  }
  // /va means all values, so naming one value as well is a contradiction.
  return !(command.all_values && command.value_name);
}

std::string hex_number(std::uint64_t value) {
  char text[32];
  const int length = std::snprintf(text, sizeof text, "0x%llx", static_cast<unsigned long long>(value));
  return std::string(text, static_cast<std::size_t>(length));
}

// Reads decimal, or hexadecimal after "0x": "10" gives 10 and "0x10" gives 16. A bare "0x" is too
// short for the prefix, is read as decimal and fails at the x. Left-over characters, a sign, an
// overflow or a value above maximum all give nullopt.
std::optional<std::uint64_t> parse_number(std::string_view text, std::uint64_t maximum) {
  int base = 10;
  if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X')) {
    text.remove_prefix(2);
    base = 16;
  }
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value, base);
  if (text.empty() || error != std::errc() || end != text.data() + text.size() || value > maximum) {
    return std::nullopt;
  }
  return value;
}

// Two hex digits make one byte, so an odd count is refused. Empty text is valid and stands for no
// bytes.
std::optional<std::string> binary_text(std::string_view hex) {
  if (hex.size() % 2 != 0) return std::nullopt;
  for (const char c : hex) {
    if (!std::isxdigit(static_cast<unsigned char>(c))) return std::nullopt;
  }
  return ascii_upper(hex);
}

// The data as reg query prints it, or nullopt when reg.exe refuses it.
std::optional<std::string> stored_data(const RegCommand& command) {
  const std::string data = command.data.value_or("");
  const std::string_view type = command.type;
  if (type == "REG_SZ" || type == "REG_EXPAND_SZ") return data;
  if (type == "REG_MULTI_SZ") {
    // Without /s the data is kept as given. With /s "," the data "a,b" becomes a\0b, where \0 is
    // two visible characters, a backslash and a zero, and not a NUL byte.
    if (!command.separator) return data;
    if (command.separator->size() != 1) return std::nullopt;
    std::string joined;
    for (const char c : data)
      joined += c == (*command.separator)[0] ? std::string("\\0") : std::string(1, c);
    return joined;
  }
  if (type == "REG_DWORD" || type == "REG_QWORD") {
    const std::uint64_t maximum = type == "REG_DWORD" ? 0xFFFFFFFFULL : ~0ULL;
    const std::optional<std::uint64_t> number = command.data ? parse_number(data, maximum) : 0;
    if (!number) return std::nullopt;
    return hex_number(*number);
  }
  if (type == "REG_BINARY" || type == "REG_NONE") return binary_text(data);
  // An unknown type ends here, and run_add() reports it as a syntax error.
  return std::nullopt;
}

std::string value_line(const RegistryValue& value) {
  const std::string name = value.name.empty() ? "(Default)" : value.name;
  return "    " + name + "    " + value.type + "    " + value.data + "\r\n";
}

bool is_root(const std::string& key) {
  return key.find('\\') == std::string::npos;
}

// The map is sorted by folded name, so everything below the key lies in one run that starts at the
// prefix. The closing backslash of the prefix keeps "App" from taking in "Apple", and a further
// backslash marks a deeper level, which is skipped. The pointers lead into keys and must not
// outlive it.
std::vector<const RegistryKey*> subkeys_of(const RegistryKeys& keys, const std::string& key) {
  const std::string prefix = fold_registry_name(key) + "\\";
  std::vector<const RegistryKey*> children;
  for (auto it = keys.lower_bound(prefix); it != keys.end() && it->first.starts_with(prefix); ++it) {
    if (it->first.find('\\', prefix.size()) == std::string::npos) children.push_back(&it->second);
  }
  return children;
}

// The pointer leads into key.values, so adding or erasing values may leave it dangling.
RegistryValue* find_value(RegistryKey& key, std::string_view name) {
  for (RegistryValue& value : key.values) {
    if (equal_ignoring_ascii_case(value.name, name)) return &value;
  }
  return nullptr;
}

emulation::ToolOutput success() {
  return emulation::ToolOutput{0, std::string(kSuccess), {}};
}

emulation::ToolOutput store_failure(const Error& error) {
  return tool_failure("ERROR: " + error.chain() + "\r\n");
}

// Creates the key and each missing parent, in the case written here.
RegistryKey& ensure_key(RegistryKeys& keys, const std::string& path) {
  // For HKEY_CURRENT_USER\Software\App the first backslash gives the root, which is skipped, and
  // the second gives HKEY_CURRENT_USER\Software, which is created if missing. The full path has no
  // backslash after it and is handled below the loop.
  for (std::size_t slash = path.find('\\'); slash != std::string::npos; slash = path.find('\\', slash + 1)) {
    const std::string parent = path.substr(0, slash);
    if (is_root(parent)) continue;
    RegistryKey& key = keys[fold_registry_name(parent)];
    // An empty path marks an entry that the lookup has just created. A key that was already there
    // keeps its first spelling.
    if (key.path.empty()) key.path = parent;
  }
  RegistryKey& key = keys[fold_registry_name(path)];
  if (key.path.empty()) key.path = path;
  return key;
}

emulation::ToolOutput run_add(const RegCommand& command, const RegistryStore& store) {
  if (is_root(command.key))
    return tool_failure("ERROR: Invalid key name.\r\nType \"REG ADD /?\" for usage.\r\n");
  const std::optional<std::string> data = stored_data(command);
  if (!data) return invalid_syntax(usage_of(command.operation));
  emulation::ToolOutput output = success();
  const Result<void> updated = store.update([&](RegistryKeys& keys) {
    RegistryKey& key = ensure_key(keys, command.key);
    if (!command.value_name) return true;
    RegistryValue* existing = find_value(key, *command.value_name);
    if (existing != nullptr && !command.force) {
      // Without /f reg.exe asks first; there is nobody to answer here.
      output =
          emulation::ToolOutput{1, "Value " + *command.value_name + " exists, overwrite(Yes/No)? \r\n", {}};
      return false;
    }
    if (existing == nullptr) {
      key.values.push_back({*command.value_name, command.type, *data});
    } else {
      existing->type = command.type;
      existing->data = *data;
    }
    return true;
  });
  return updated ? output : store_failure(updated.error());
}

emulation::ToolOutput run_query(const RegCommand& command, const RegistryStore& store) {
  Result<RegistryKeys> keys = store.read();
  if (!keys) return store_failure(keys.error());
  const auto found = keys->find(fold_registry_name(command.key));
  if (found == keys->end() && !is_root(command.key)) return tool_failure(std::string(kNotFound));
  RegistryKey key = found != keys->end() ? found->second : RegistryKey{command.key, {}};
  if (command.value_name) {
    const RegistryValue* value = find_value(key, *command.value_name);
    if (value == nullptr && !command.value_name->empty()) return tool_failure(std::string(kNotFound));
    const RegistryValue unset{"", "REG_SZ", "(value not set)"};
    return emulation::ToolOutput{
        0, "\r\n" + key.path + "\r\n" + value_line(value ? *value : unset) + "\r\n", {}};
  }
  std::string listing;
  if (!key.values.empty()) {
    listing = "\r\n" + key.path + "\r\n";
    for (const RegistryValue& value : key.values)
      listing += value_line(value);
  }
  const std::vector<const RegistryKey*> children = subkeys_of(*keys, command.key);
  if (!key.values.empty() || !children.empty()) listing += "\r\n";
  for (const RegistryKey* child : children)
    listing += child->path + "\r\n";
  return emulation::ToolOutput{0, std::move(listing), {}};
}

emulation::ToolOutput run_delete(const RegCommand& command, const RegistryStore& store) {
  if (is_root(command.key))
    return tool_failure("ERROR: Invalid key name.\r\nType \"REG DELETE /?\" for usage.\r\n");
  if (!command.force) {
    // Without /f reg.exe asks first; there is nobody to answer here.
    return emulation::ToolOutput{
        1, "Permanently delete the registry key " + command.key + " (Yes/No)? \r\n", {}};
  }
  bool found = false;
  const Result<void> updated = store.update([&](RegistryKeys& keys) {
    const std::string folded = fold_registry_name(command.key);
    const auto key = keys.find(folded);
    if (key == keys.end()) return false;
    if (command.all_values || command.value_name) {
      auto& values = key->second.values;
      const auto erased = std::erase_if(values, [&](const RegistryValue& value) {
        return command.all_values || equal_ignoring_ascii_case(value.name, *command.value_name);
      });
      found = erased > 0 || command.all_values;
      return erased > 0;
    }
    found = true;
    const std::string prefix = folded + "\\";
    std::erase_if(
        keys, [&](const auto& entry) { return entry.first == folded || entry.first.starts_with(prefix); });
    return true;
  });
  if (!updated) return store_failure(updated.error());
  return found ? success() : tool_failure(std::string(kNotFound));
}

}  // namespace

// Writes the root in full and leaves the rest as typed: "hkcu\Software\" becomes
// "HKEY_CURRENT_USER\Software". An unknown root gives nullopt.
std::optional<std::string> canonical_registry_key(std::string_view key) {
  static constexpr std::pair<std::string_view, std::string_view> kRoots[] = {
      {"HKLM", "HKEY_LOCAL_MACHINE"}, {"HKCU", "HKEY_CURRENT_USER"},   {"HKCR", "HKEY_CLASSES_ROOT"},
      {"HKU", "HKEY_USERS"},          {"HKCC", "HKEY_CURRENT_CONFIG"},
  };
  if (key.ends_with('\\')) key.remove_suffix(1);
  const std::string_view root = key.substr(0, key.find('\\'));
  const std::string_view rest = key.substr(root.size());
  // Two backslashes in a row would name a key with an empty part.
  if (rest.find("\\\\") != std::string_view::npos) return std::nullopt;
  for (const auto& [abbreviation, full] : kRoots) {
    if (equal_ignoring_ascii_case(root, abbreviation) || equal_ignoring_ascii_case(root, full)) {
      return std::string(full) + std::string(rest);
    }
  }
  return std::nullopt;
}

emulation::ToolOutput run_reg(const std::vector<std::string>& arguments, const RegistryStore& store) {
  const std::optional<Operation> operation = arguments.empty() ? std::nullopt : parse_operation(arguments[0]);
  if (!operation) return invalid_syntax("REG");
  RegCommand command;
  command.operation = *operation;
  if (arguments.size() < 2) return invalid_syntax(usage_of(*operation));
  const std::optional<std::string> key = canonical_registry_key(arguments[1]);
  if (!key)
    return tool_failure("ERROR: Invalid key name.\r\nType \"" + std::string(usage_of(*operation)) +
                        " /?\" for usage.\r\n");
  command.key = *key;
  if (!parse_options(arguments, command)) return invalid_syntax(usage_of(*operation));
  switch (command.operation) {
    case Operation::Add:
      return run_add(command, store);
    case Operation::Query:
      return run_query(command, store);
    case Operation::Delete:
      return run_delete(command, store);
  }
  return invalid_syntax("REG");
}

}  // namespace lk::platform::posix
