/*
 * Feeds parsed call arguments to the readers of launcher commands and compares each outcome as one
 * string. Wrapper functions turn a reader's result into the record written back as JSON, or into
 * "rejected: " and the error text. That gives readers of different record types the same
 * signature, so one table and one loop serve them all. The expected texts fix the wording and also
 * which of several errors is reported first.
 */
#include <gtest/gtest.h>

#include <string>

#include "json/reader.h"
#include "records/game.h"
#include "records/json_form.h"
#include "records/launcher_settings.h"
#include "records/launcher_update.h"
#include "records/sign_in.h"

namespace lk::records {
namespace {

using ArgReader = std::string (*)(const json::Value& args);

// The reader is a template argument and not a function parameter. Each instantiation is therefore
// an ordinary function that fits ArgReader without any captured state. The record is compared in
// its written form, which shows the defaults filled in for absent members.
template <typename T, Result<T> (*read)(const json::Value&)>
std::string answer(const json::Value& args) {
  auto value = read(args);
  return value ? to_json(*value) : "rejected: " + value.error().message();
}

// For commands whose argument is a single value and not a record. The command and key are passed
// in because command_arg needs them to find the value and to name both in its error text.
template <typename T>
std::string plain(const json::Value& args, const char* command, const char* key) {
  auto value = command_arg<T>(args, command, key);
  return value ? to_json(*value) : "rejected: " + value.error().message();
}

// This wrapper and the two below fix the type, command and key, because plain takes three
// parameters and does not fit ArgReader itself.
std::string window_action(const json::Value& args) {
  return plain<std::string>(args, "window_control", "action");
}
std::string debug_enabled(const json::Value& args) {
  return plain<bool>(args, "set_debug_enabled", "enabled");
}
std::string disk_path(const json::Value& args) {
  return plain<std::string>(args, "get_disk_free_space", "path");
}

// A request of two members, with the game info nested inside. Both levels accept an object or an
// array by position, and an error inside the game info carries the "invalid args" prefix once, not
// once for each level.
constexpr ArgReader install = answer<InstallGameRequest, install_game_request_from_command_arg>;
// Four required members. The platform is a signed 32-bit integer: -1 is accepted, 2147483648 is
// one above the maximum and is refused as a value, and 3.0 is refused as a type although it is
// whole.
constexpr ArgReader login = answer<LoginRequest, login_request_from_command_arg>;
// The provider is optional, so an array of two is enough and gives null. An array of one lacks the
// required flag, and its error still counts the optional member: "with 3 elements".
constexpr ArgReader web_login = answer<WebTokenLoginRequest, web_token_login_request_from_command_arg>;
constexpr ArgReader set_config = answer<LauncherConfig, launcher_config_from_command_arg>;
// Nine members, five of them optional. As an object the optional ones may be absent and are
// written as null, but an array has to give all nine: eight elements are refused even though the
// absent ninth is optional. The web login array differs here.
constexpr ArgReader apply_update =
    answer<LauncherUpdateCheckResult, launcher_update_check_result_from_command_arg>;

// The five required members without artwork. The text form below is what the reader should write
// back, with the three artwork links as null.
const std::string game_info = R"({"gameTitle":"t","version":"1","executableName":"e","zipFileName":"z",)"
                              R"("uncompressedSizeMB":5})";
const std::string game_info_written =
    R"({"gameTitle":"t","version":"1","executableName":"e","zipFileName":"z","uncompressedSizeMB":5,)"
    R"("bannerUrl":null,"heroUrl":null,"iconUrl":null})";
// Has no braces and leaves out localVersion, the remaining required member, so that a case can add
// it or test its absence.
const std::string check_required = R"("updateNeeded":true,"networkError":false,"requiresCleanInstall":false)";

// A missing key and arguments that are no object give the same "missing required key" text. Once
// the key is found, the errors come from reading its value. Members are read as they are met, and
// absent ones are looked for afterwards: {"gameInfo":{}} fails on gameTitle inside the nested
// record before the absent installPath is noticed. For the same reason a login with just
// "loginPlatform":3.0 reports the wrong type and not the missing members.
TEST(CommandArgsTest, ArgumentsAreReadOrRejectedWithTheInvalidArgsText) {
  // When several members are absent, the first in declaration order is named: a login without
  // platform and id reports loginPlatform. Arrays are read from the front, so ["u",3,"p",false]
  // fails at "u", which stands where the platform belongs. Too few elements are reported with the
  // count found and the count expected, too many with the full length and "fewer elements in
  // array".
  const struct {
    const char* name;
    ArgReader read;
    std::string args;
    // The written record, or "rejected: " and the complete error text. Any change of wording in
    // the readers shows up here.
    std::string expected;
  } cases[] = {
      {"install request", install, R"({"request":{"installPath":"C:\\G","gameInfo":)" + game_info + "}}",
       R"({"installPath":"C:\\G","gameInfo":)" + game_info_written + "}"},
      {"install request as array with game info as array", install,
       R"({"request":["C:\\G",["t","1","e","z",5]]})",
       R"({"installPath":"C:\\G","gameInfo":)" + game_info_written + "}"},
      {"no request", install, "{}",
       "rejected: invalid args `request` for command `install_game`: command install_game missing required "
       "key "
       "request"},
      {"arguments not an object", install, "[1]",
       "rejected: invalid args `request` for command `install_game`: command install_game missing required "
       "key "
       "request"},
      {"request is a string", install, R"({"request":"x"})",
       "rejected: invalid args `request` for command `install_game`: invalid type: string \"x\", expected "
       "struct "
       "InstallGameRequest"},
      {"game info is a string", install, R"({"request":{"installPath":"p","gameInfo":"x"}})",
       "rejected: invalid args `request` for command `install_game`: invalid type: string \"x\", expected "
       "struct "
       "GameInfo"},
      {"nested error without prefix", install,
       R"({"request":{"installPath":"p","gameInfo":{"gameTitle":1}}})",
       "rejected: invalid args `request` for command `install_game`: invalid type: integer `1`, expected a "
       "string"},
      {"game info is read before the install path", install, R"({"request":{"gameInfo":{}}})",
       "rejected: invalid args `request` for command `install_game`: missing field `gameTitle`"},
      {"install path missing", install, R"({"request":{"gameInfo":)" + game_info + "}}",
       "rejected: invalid args `request` for command `install_game`: missing field `installPath`"},
      {"array of one", install, R"({"request":["p"]})",
       "rejected: invalid args `request` for command `install_game`: invalid length 1, expected struct "
       "InstallGameRequest with 2 elements"},
      {"empty array", install, R"({"request":[]})",
       "rejected: invalid args `request` for command `install_game`: invalid length 0, expected struct "
       "InstallGameRequest with 2 elements"},
      {"array starting with a number", install, R"({"request":[5,{}]})",
       "rejected: invalid args `request` for command `install_game`: invalid type: integer `5`, expected a "
       "string"},
      {"array too long", install, R"({"request":["p",)" + game_info + ",1]}",
       "rejected: invalid args `request` for command `install_game`: invalid length 3, expected fewer "
       "elements "
       "in array"},
      {"login", login, R"({"request":{"loginPlatform":-1,"id":"u","password":"p","autoLogin":true}})",
       R"({"loginPlatform":-1,"id":"u","password":"p","autoLogin":true})"},
      {"login as array", login, R"({"request":[3,"u","p",false]})",
       R"({"loginPlatform":3,"id":"u","password":"p","autoLogin":false})"},
      {"login array starting with the identifier", login, R"({"request":["u",3,"p",false]})",
       "rejected: invalid args `request` for command `auth_login`: invalid type: string \"u\", expected i32"},
      {"login platform with fraction", login, R"({"request":{"loginPlatform":3.0}})",
       "rejected: invalid args `request` for command `auth_login`: invalid type: floating point `3.0`, "
       "expected "
       "i32"},
      {"login platform too large", login, R"({"request":{"loginPlatform":2147483648}})",
       "rejected: invalid args `request` for command `auth_login`: invalid value: integer `2147483648`, "
       "expected "
       "i32"},
      {"login without autoLogin", login, R"({"request":{"loginPlatform":3,"id":"u","password":"p"}})",
       "rejected: invalid args `request` for command `auth_login`: missing field `autoLogin`"},
      {"login without platform and id", login, R"({"request":{"password":"p","autoLogin":true}})",
       "rejected: invalid args `request` for command `auth_login`: missing field `loginPlatform`"},
      {"web login without provider", web_login, R"({"request":{"code":"c","isTest":true}})",
       R"({"code":"c","isTest":true,"provider":null})"},
      {"web login as array of two", web_login, R"({"request":["c",true]})",
       R"({"code":"c","isTest":true,"provider":null})"},
      {"web login as array of three", web_login, R"({"request":["c",false,"quenby"]})",
       R"({"code":"c","isTest":false,"provider":"quenby"})"},
      {"web login as array of one", web_login, R"({"request":["c"]})",
       "rejected: invalid args `request` for command `auth_web_token_login`: invalid length 1, expected "
       "struct "
       "WebTokenLoginRequest with 3 elements"},
      {"web login without code and flag", web_login, R"({"request":{"provider":null}})",
       "rejected: invalid args `request` for command `auth_web_token_login`: missing field `code`"},
      {"web login with a capital provider", web_login,
       R"({"request":{"code":"c","isTest":true,"provider":"Quenby"}})",
       "rejected: invalid args `request` for command `auth_web_token_login`: unknown variant `Quenby`, "
       "expected "
       "`quenby` or `larkmoor`"},
      {"config as string", set_config, R"({"config":"ko"})",
       "rejected: invalid args `config` for command `set_config`: invalid type: string \"ko\", expected "
       "struct "
       "LauncherConfig"},
      {"config as number", set_config, R"({"config":7})",
       "rejected: invalid args `config` for command `set_config`: invalid type: integer `7`, expected struct "
       "LauncherConfig"},
      {"check without the optional texts", apply_update,
       R"({"check":{)" + check_required + R"(,"localVersion":"1"}})",
       R"({"updateNeeded":true,"networkError":false,"requiresCleanInstall":false,"localVersion":"1",)"
       R"("remoteVersion":null,"minCompatibleVersion":null,"downloadUrl":null,"zipUrl":null,"zipSha256":null})"},
      {"check without localVersion", apply_update, R"({"check":{)" + check_required + "}}",
       "rejected: invalid args `check` for command `apply_launcher_update`: missing field `localVersion`"},
      {"check without networkError and localVersion", apply_update,
       R"({"check":{"updateNeeded":true,"requiresCleanInstall":false}})",
       "rejected: invalid args `check` for command `apply_launcher_update`: missing field `networkError`"},
      {"check as array of eight", apply_update, R"({"check":[true,false,false,"1",null,null,null,null]})",
       "rejected: invalid args `check` for command `apply_launcher_update`: invalid length 8, expected "
       "struct "
       "LauncherUpdateCheckResult with 9 elements"},
      {"check as array of ten", apply_update,
       R"({"check":[true,false,false,"1",null,null,null,null,null,1]})",
       "rejected: invalid args `check` for command `apply_launcher_update`: invalid length 10, expected "
       "fewer "
       "elements in array"},
      {"plain text", window_action, R"({"action":"close","x":1})", R"("close")"},
      {"plain text of wrong type", window_action, R"({"action":5})",
       "rejected: invalid args `action` for command `window_control`: invalid type: integer `5`, expected a "
       "string"},
      {"plain text null", disk_path, R"({"path":null})",
       "rejected: invalid args `path` for command `get_disk_free_space`: invalid type: null, expected a "
       "string"},
      {"plain boolean", debug_enabled, R"({"enabled":true})", "true"},
      {"plain boolean as text", debug_enabled, R"({"enabled":"true"})",
       "rejected: invalid args `enabled` for command `set_debug_enabled`: invalid type: string \"true\", "
       "expected "
       "a boolean"},
      {"plain boolean missing", debug_enabled, R"({})",
       "rejected: invalid args `enabled` for command `set_debug_enabled`: command set_debug_enabled missing "
       "required key enabled"},
  };
  for (const auto& c : cases) {
    // The assertions sit on the same lines for every case, so the name is what tells a failed case
    // apart.
    SCOPED_TRACE(c.name);
    auto args = json::parse(c.args);
    // A failure here means that the table holds malformed JSON, not that a reader refused it. The
    // test has to end, because the next line uses the parsed value.
    ASSERT_TRUE(args) << args.error().message();
    EXPECT_EQ(c.read(*args), c.expected);
  }
}

// The call is parsed to a value before the record reader sees it. The parsed object holds one
// entry for each key, so "a" has already been replaced by "b" and there is no duplicate left to
// report. A record read straight from its text refuses a repeated key instead.
TEST(CommandArgsTest, KeyRepeatedInTheCallKeepsItsLastValue) {
  auto args = json::parse(R"({"request":{"code":"a","code":"b","isTest":false}})");
  ASSERT_TRUE(args);
  auto request = web_token_login_request_from_command_arg(*args);
  ASSERT_TRUE(request);
  EXPECT_EQ(request->code, "b");
}

}  // namespace
}  // namespace lk::records
