#include "support/test_home.h"

#include "platform/environment.h"
#include "platform/known_folders.h"
#include "platform/system_tools.h"
#include "text/path_text.h"

namespace lk::test {

std::vector<platform::EnvironmentOverride> home_environment(const std::filesystem::path& home) {
  const std::string root = text::path_to_utf8(home);
  std::vector<platform::EnvironmentOverride> variables = {{"HOME", root}, {"XDG_DATA_HOME", root}};
#if LK_DEVELOPMENT_BUILD
  using platform::KnownFolder;
  for (const auto& [folder, path] :
       {std::pair{KnownFolder::Profile, home}, std::pair{KnownFolder::RoamingAppData, home},
        std::pair{KnownFolder::LocalAppData, home / "AppData" / "Local"},
        std::pair{KnownFolder::LocalLow, home / "AppData" / "LocalLow"}})
    variables.push_back(
        {std::string(platform::known_folder_variable_for_testing(folder)), text::path_to_utf8(path)});
#endif
  return variables;
}

void use_as_home(const std::filesystem::path& home) {
  for (const platform::EnvironmentOverride& variable : home_environment(home))
    (void)platform::set_environment(variable.name, *variable.value);
}

void clear_game_registry() {
#ifdef _WIN32
  const std::string uninstall =
      "HKLM\\SOFTWARE\\WOW6432Node\\Microsoft\\Windows\\CurrentVersion\\Uninstall\\";
  for (const char* key : {"Emberwake", "Emberwake_review", "Emberwake_dev", "Emberwake_live"})
    (void)platform::run_system_tool("reg", {"delete", uninstall + key, "/f"});
  for (const char* maker : {"HKCU\\Software\\Vantor", "HKLM\\SOFTWARE\\Vantor"})
    (void)platform::run_system_tool("reg", {"delete", maker, "/f"});
#endif
}

}  // namespace lk::test
