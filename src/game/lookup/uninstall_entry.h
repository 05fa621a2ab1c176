// The game's entry in the Windows list of installed programs, written, read
// back and deleted through reg.exe (the system_tools runner). One key per
// mode; outside "live" the live key is also read and deleted.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "records/game.h"

namespace lk {

// The key of one mode: "HKLM\...\Uninstall\Emberwake", with "_" and the
// mode appended for every mode but "live".
std::string uninstall_key_path(std::string_view mode);

// The mode's key first, then the live key when it differs.
std::vector<std::string> uninstall_key_paths(const AppConfig& config);

struct UninstallValue {
  std::string name;
  std::string type;  // "REG_SZ" or "REG_DWORD"
  std::string data;
};

struct UninstallEntryInput {
  std::string display_name;
  std::string version;
  std::string install_folder;
  std::uint64_t estimated_size_kib = 0;
  std::string install_date;  // "%Y%m%d" in UTC
};

// The seven values in the order they are written; the size saturates at
// the largest REG_DWORD.
std::vector<UninstallValue> uninstall_entry_values(const AppConfig& config, const UninstallEntryInput& input);

// Writes the seven values under the mode's key; a reg.exe that cannot start
// or fails is only logged, with its own error text.
void register_uninstall_entry(const AppConfig& config, std::string_view display_name,
                              std::string_view version, std::string_view install_folder,
                              std::uint64_t estimated_size_kib);

// The installation that the entry names, or none.
std::optional<records::InstalledGameInfo> read_uninstall_entry(const AppConfig& config,
                                                               std::string_view game_id);

// Deletes the mode's key, and the live key of another mode only when its
// InstallLocation names `install_folder`. A key that is not there is no
// failure; a key that stays is only logged.
void delete_uninstall_entries(const AppConfig& config, std::string_view install_folder);

// Deletes the key only when its InstallLocation names `install_folder` as
// the system compares folders (platform::names_same_folder). Answers why
// the delete failed, nullopt when the key is gone or stays by right.
std::optional<std::string> delete_uninstall_key_naming(std::string_view key, std::string_view install_folder);

// The data of one value in reg.exe's listing of a key ("    Name    REG_SZ
// data"), exactly as printed: blanks inside and at its end kept. None when
// the value is not listed or its data is empty.
std::optional<std::string> parse_reg_query_value(std::string_view output, std::string_view value_name);

}  // namespace lk
