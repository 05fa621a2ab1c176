// A user's home for the tests of the game's upkeep: HOME and XDG_DATA_HOME
// (the profile, roaming application data and the registry emulation) point
// into a fresh temp folder, and the launcher's data folder lies in it.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "config/app_config.h"
#include "support/temp_dir.h"

namespace lk::test {

// The live mode's Windows uninstall entry.
inline const std::string kLiveKey =
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Emberwake";

class UpkeepHome {
 public:
  explicit UpkeepHome(std::string mode = "live");

  const std::filesystem::path& home() const { return m_dir.path(); }
  const AppConfig& config() const { return m_config; }

  void write(const std::filesystem::path& path, std::string_view content) const;
  std::optional<std::string> read(const std::filesystem::path& path) const;
  // The install log an installation that wrote `entries` into `folder` leaves.
  void log_install(const std::filesystem::path& folder, std::vector<std::string> entries,
                   bool folder_made_by_install = true) const;

  // The value's data in the registry emulation, or none.
  static std::optional<std::string> registry_value(const std::string& key, std::string_view name);
  static bool registry_key_exists(const std::string& key);
  static void set_registry_value(const std::string& key, std::string_view name, std::string_view data,
                                 std::string_view type = "REG_SZ");

 private:
  TempDir m_dir;
  AppConfig m_config;
};

}  // namespace lk::test
