// Addresses on the game's folder of the content delivery network, and the
// check that a name from the game information is one plain file name.
//
// Every value put into an address (the mode, a file name) is percent-encoded
// as one path segment, so a remote or configured value can never change the
// address's host or climb out of the game's folder. Installed builds reach
// the network over https only; development builds may also use plain http
// to a loopback host (net/address_policy.h).
#pragma once

#include <string>
#include <string_view>

#include "base/result.h"
#include "config/app_config.h"

namespace lk {

// "{game_cdn_base}{mode}/{file_name}" with the mode and the name encoded.
// Fails with "game content address must use https" in an installed build
// when the base is not https.
Result<std::string> game_cdn_address(const AppConfig& config, std::string_view file_name);

// Success when `name` (the value of the game information's `field`) is one
// plain file name: not empty, no separator, no drive or ":", no NUL or other
// control character, no "." or "..", no trailing dot or blank and no
// reserved device name. Otherwise "invalid {field} in the game information".
Result<void> check_plain_remote_name(std::string_view field, std::string_view name);

}  // namespace lk
