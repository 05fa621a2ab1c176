// A private home for the uninstaller's tests: a temp folder that stands in
// for the profile, the roaming application data (so the launcher's data
// folders and the registry emulation lie in it), the XDG folders and the
// temp folder, both for this process and for the programs it starts.
// Nothing outside it is ever created or removed.
#pragma once

#include <filesystem>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/process.h"
#include "platform/scoped_environment.h"
#include "support/temp_dir.h"

namespace lk::test {

inline const std::string kPlainKey =
    "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\Emberwake";

class UninstallerHome {
 public:
  UninstallerHome();

  const std::filesystem::path& root() const { return m_root.path(); }
  std::filesystem::path data_root() const { return root() / "LKLauncher"; }
  std::filesystem::path temp() const { return root() / "tmp"; }
  std::filesystem::path boxes() const { return root() / "boxes"; }
  // The installed-games files of the four data folders, the plain one first.
  std::vector<std::filesystem::path> installed_games_files() const;

  // The variables that give a child this home (and the scripted boxes).
  std::vector<platform::EnvironmentOverride> child_environment() const;

  static void write(const std::filesystem::path& path, std::string_view content);
  // The text as a JSON string, quotes included (a Windows path has
  // backslashes to escape).
  static std::string json_string(const std::string& text);
  static std::optional<std::string> read(const std::filesystem::path& path);

  // The registry emulation of this home.
  static void add_uninstall_key(const std::string& key, std::string_view install_location);
  static bool key_exists(const std::string& key);
  static std::optional<std::string> key_value(const std::string& key, std::string_view name);

 private:
  TempDir m_root;
  lk::testing::ScopedEnvironment m_environment;
};

}  // namespace lk::test
