/*
 * Sets up the private home and gives tests the means to fill and inspect it. The constructor makes
 * the folders and then applies to this process the same variables that child_environment hands to
 * children, so both look in the same places. The registry helpers run the "reg" tool and judge by
 * its exit code.
 */
#include "uninstaller_home.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "game/lookup/uninstall_entry.h"
#include "json/writer.h"
#include "platform/known_folders.h"
#include "platform/system_tools.h"

namespace lk::test {

UninstallerHome::UninstallerHome() {
  std::filesystem::create_directories(temp());
  std::filesystem::create_directories(data_root());
  for (const platform::EnvironmentOverride& variable : child_environment())
    m_environment.set(variable.name, variable.value);
}

// Tests pick files by index, so the order is part of the contract: plain, review, dev, live.
std::vector<std::filesystem::path> UninstallerHome::installed_games_files() const {
  std::vector<std::filesystem::path> files;
  for (const char* sub : {"", "review", "dev", "live"})
    files.push_back((*sub ? data_root() / sub : data_root()) / "installed-games.json");
  return files;
}

// Everything is derived from root(), not from the current environment. An entry without a value
// marks a variable that the child shouldn't have; with APP_MODE gone, the edition is "review"
// unless a test sets another.
std::vector<platform::EnvironmentOverride> UninstallerHome::child_environment() const {
  std::vector<platform::EnvironmentOverride> variables = {
      {"HOME", root().string()},
      {"XDG_DATA_HOME", root().string()},
      {"XDG_CONFIG_HOME", (root() / "config").string()},
      {"XDG_CACHE_HOME", (root() / "cache").string()},
      {"XDG_STATE_HOME", (root() / "state").string()},
      {"TMPDIR", temp().string()},
      {"TMP", temp().string()},
      {"TEMP", temp().string()},
      {"APPDATA", root().string()},
      {"LOCALAPPDATA", (root() / "AppData" / "Local").string()},
      {"LK_MESSAGE_BOX_SCRIPT_DIR", boxes().string()},
      {"DISPLAY", std::nullopt},
      {"WAYLAND_DISPLAY", std::nullopt},
      {"APP_MODE", std::nullopt},
  };
#if LK_DEVELOPMENT_BUILD
  // Where the known folders come from the system (Windows).
  using platform::KnownFolder;
  for (const auto& [folder, path] :
       {std::pair{KnownFolder::Profile, root()}, std::pair{KnownFolder::RoamingAppData, root()},
        std::pair{KnownFolder::LocalAppData, root() / "AppData" / "Local"},
        std::pair{KnownFolder::LocalLow, root() / "AppData" / "LocalLow"}})
    variables.push_back({std::string(platform::known_folder_variable_for_testing(folder)), path.string()});
#endif
  return variables;
}

// Makes missing parent folders first, because opening a file doesn't. An existing file is
// replaced, and binary mode keeps line ends as given.
void UninstallerHome::write(const std::filesystem::path& path, std::string_view content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string UninstallerHome::json_string(const std::string& text) {
  return json::to_json(json::Value(text));
}

// A file that can't be opened gives no value, while an empty file gives an empty string.
std::optional<std::string> UninstallerHome::read(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

void UninstallerHome::add_uninstall_key(const std::string& key, std::string_view install_location) {
  // "/f" overwrites an existing value without a prompt, which would otherwise wait for an answer.
  Result<platform::SystemToolOutput> out = platform::run_system_tool(
      "reg",
      {"add", key, "/v", "InstallLocation", "/t", "REG_SZ", "/d", std::string(install_location), "/f"});
  // A failed ASSERT leaves only this helper; the calling test is marked as failed but goes on.
  ASSERT_TRUE(out && out->exit_code == 0);
}

bool UninstallerHome::key_exists(const std::string& key) {
  Result<platform::SystemToolOutput> out = platform::run_system_tool("reg", {"query", key});
  // A tool that couldn't be run also reads as "no such key".
  return out && out->exit_code == 0;
}

// A missing key, a missing value and a failed run all give no value.
std::optional<std::string> UninstallerHome::key_value(const std::string& key, std::string_view name) {
  Result<platform::SystemToolOutput> out =
      platform::run_system_tool("reg", {"query", key, "/v", std::string(name)});
  if (!out || out->exit_code != 0) return std::nullopt;
  return parse_reg_query_value(out->standard_output, name);
}

}  // namespace lk::test
