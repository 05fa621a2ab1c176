// The keys of the registry emulation: one text file for every program and
// every mode, below $XDG_DATA_HOME/lklauncher-registry/, rewritten whole
// (temporary file and rename) while a lock file is held, so that processes
// that change it at the same time do not lose each other's changes.
//
// The file ("registry.txt") holds one record a line, fields split by tabs,
// with backslash, tab, carriage return and line feed escaped inside fields:
//   key    <path>
//   value  <name>  <type>  <data as reg query prints it>
// A value line belongs to the key line above it.
#pragma once

#include <filesystem>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "base/result.h"

namespace lk::platform::posix {

struct RegistryValue {
  std::string name;  // empty for the key's default value
  std::string type;  // "REG_SZ", "REG_DWORD", ...
  std::string data;  // as reg query prints it ("0x1f" for a DWORD)
};

struct RegistryKey {
  std::string path;  // "HKEY_CURRENT_USER\Software\Vantor", in the case first written
  std::vector<RegistryValue> values;
};

// Keys by their path folded to ASCII lower case: key names compare without
// regard to case but keep the case they were created with.
using RegistryKeys = std::map<std::string, RegistryKey>;

std::string fold_registry_name(std::string_view name);

std::string serialize_registry(const RegistryKeys& keys);
Result<RegistryKeys> parse_registry(std::string_view text);

class RegistryStore {
 public:
  explicit RegistryStore(std::filesystem::path folder);

  // The store of this user: the roaming application-data folder joined with
  // "lklauncher-registry".
  static Result<RegistryStore> open_default();

  Result<RegistryKeys> read() const;

  // Reads the keys, lets `change` edit them and writes them back when it
  // answers true, all under the lock. A damaged file is reported and left
  // as it is.
  Result<void> update(const std::function<bool(RegistryKeys&)>& change) const;

 private:
  std::filesystem::path m_folder;
};

}  // namespace lk::platform::posix
