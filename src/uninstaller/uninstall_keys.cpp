#include "uninstaller/uninstall_keys.h"

#include "game/lookup/uninstall_entry.h"
#include "platform/environment.h"

namespace lk::uninstaller {

std::string uninstaller_edition() {
  const platform::EnvironmentValue value = platform::read_environment("APP_MODE");
  if (value.status != platform::EnvironmentStatus::Set) return "review";
  return value.bytes;
}

std::vector<std::string> uninstall_keys_for_edition(std::string_view edition) {
  // "live" gives one key and "dev" gives two, the one for "live" first; the test keeps the same
  // key from being listed twice.
  std::vector<std::string> keys = {uninstall_key_path("live")};
  if (edition != "live") keys.push_back(uninstall_key_path(edition));
  return keys;
}

void delete_uninstall_keys(std::string_view edition, std::string_view install_dir) {
  for (const std::string& key : uninstall_keys_for_edition(edition))
    (void)delete_uninstall_key_naming(key, install_dir);
}

}  // namespace lk::uninstaller
