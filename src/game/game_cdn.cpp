/*
 * Builds download addresses from the configured base, mode and file name, and checks names from
 * the game information.
 */
#include "game/game_cdn.h"

#include "net/address_policy.h"
#include "net/url.h"
#include "platform/windows_path.h"

namespace lk {

Result<std::string> game_cdn_address(const AppConfig& config, std::string_view file_name) {
  if (!net::is_allowed_remote_address(config.game_cdn_base))
    return Error("game content address must use https");
  // The base is joined as it stands: one ending in "game/", with "live" and "a b.zip", gives
  // "game/live/a%20b.zip".
  std::string address = config.game_cdn_base;
  address += net::encode_path_segment(config.mode);
  address += '/';
  address += net::encode_path_segment(file_name);
  return address;
}

Result<void> check_plain_remote_name(std::string_view field, std::string_view name) {
  if (!platform::is_safe_file_name(name)) {
    return Error("invalid " + std::string(field) + " in the game information");
  }
  return ok();
}

}  // namespace lk
