/*
 * Checks the exact JSON text that the record writers produce. The first test builds records by
 * hand, runs each through its writer and compares the results from one table; the others cover a
 * key alias, indented output and reading written text back. Whole strings are compared, so key
 * order, null handling, number form and escaping all count as part of the format. A new, renamed
 * or reordered field in a covered record therefore needs its expected text changed here too.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <limits>
#include <string>

#include "json/reader.h"
#include "records/bridge.h"
#include "records/game.h"
#include "records/homepage.h"
#include "records/launcher_settings.h"
#include "records/launcher_update.h"
#include "records/progress.h"
#include "records/sign_in.h"
#include "records/update_payload.h"

namespace lk::records {
namespace {

// JSON has no spelling for infinity, so the rows that use this value, for a speed and negated for
// a percentage, expect null in its place.
constexpr double infinity = std::numeric_limits<double>::infinity();

// Varies only the two floating-point fields, so the rows built from it differ just in how those
// are written. The text must keep a whole double recognisable as one: 70 comes out as 70.0, while
// the integer counters have no fraction.
std::string progress_at(double percentage, double speed) {
  OperationProgress progress;
  progress.phase = OperationPhase::downloading;
  progress.percentage = percentage;
  progress.speed_bps = speed;
  progress.current_file = "Emberwake_Data/level0";
  progress.completed_files = 1;
  // The largest 32-bit unsigned value; a writer going through a signed 32-bit type would print -1.
  progress.total_files = 4294967295U;
  // Above 4294967295, so a byte count cut to 32 bits would show up as a different number.
  progress.downloaded_bytes = 5000000000ULL;
  // The largest 64-bit unsigned value. A detour through double would round it up to
  // 18446744073709551616, so the exact digits prove that integers stay integers.
  progress.total_bytes = 18446744073709551615ULL;
  progress.eta_seconds = 12;
  progress.operation_type = "install";
  return serialize_operation_progress(progress);
}

TEST(RecordWritersTest, CompactAnswersWithEveryKeyInDeclarationOrder) {
  // Only two members are set. The version, address and digest members left alone must still
  // appear, as null, because readers of this record get every key each time.
  LauncherUpdateCheckResult network_error;
  network_error.network_error = true;
  network_error.local_version = "1.0.0";
  AuthResult failed_login;
  failed_login.error = "wrong password";
  failed_login.code = -100029;
  HomepageContent failed_lookup;
  failed_lookup.project_slug = "emberwake";
  failed_lookup.homepage_url = "https://example.test/projects/emberwake";
  failed_lookup.error = "failed to read projects";
  // The members are given by position, in the order the keys are written. Each nullopt has to come
  // out as null, and the negative sort order keeps its sign.
  HomepageBanner banner{"7", std::nullopt, std::nullopt, "https://img", std::nullopt, -3};
  // Holds both kinds of missing text: the nullopt summary is written as null, but the empty
  // publication time stays an empty string. The two must not be merged.
  HomepagePost post{"12", "Untitled", std::nullopt, "notice", "", "https://p/12", "https://t"};
  failed_lookup.banners.push_back(banner);
  failed_lookup.notices.push_back(post);
  // The payload starts as a default value and becomes an object through the keyed assignments
  // below.
  BridgeRequest request{"login", json::Value()};
  // The keys go in as sdkConfig, dllPath, body and are expected back as body, dllPath, sdkConfig:
  // free-form objects are written in sorted order, not in the order of insertion.
  request.payload["sdkConfig"] = json::Value::Object{{"profile", "live"}};
  request.payload["dllPath"] = "C:\\L\\VantorSDK.dll";
  // The nested object is also filled out of order, password before id, to show that sorting
  // applies at the inner level as well.
  request.payload["body"] = json::Value::Object{{"password", "p"}, {"id", "u"}};

  // Every writer runs while this array is being built, before the first comparison. The expected
  // texts are raw strings, so a doubled backslash in them is the JSON escape itself. The smallest
  // 64-bit sort order is spelled as a subtraction because 9223372036854775808 does not fit a
  // signed literal. In the update payload an unset digest drops its key altogether, unlike the
  // nulls of the other records.
  const struct {
    const char* name;
    std::string written;
    std::string expected;
  } cases[] = {
      {"idle operation state", operation_state_to_json(OperationState{}),
       R"({"phase":"idle","progress":{"phase":"idle","percentage":0.0,"currentFile":null,"completedFiles":0,)"
       R"("totalFiles":0,"downloadedBytes":0,"totalBytes":0,"speedBps":0.0,"etaSeconds":0,"operationType":null},)"
       R"("operationType":null})"},
      {"progress at 70", progress_at(70, 1048576.5),
       R"({"phase":"downloading","percentage":70.0,"currentFile":"Emberwake_Data/level0","completedFiles":1,)"
       R"("totalFiles":4294967295,"downloadedBytes":5000000000,"totalBytes":18446744073709551615,)"
       R"("speedBps":1048576.5,"etaSeconds":12,"operationType":"install"})"},
      {"progress with infinite speed", progress_at(100, infinity),
       R"({"phase":"downloading","percentage":100.0,"currentFile":"Emberwake_Data/level0","completedFiles":1,)"
       R"("totalFiles":4294967295,"downloadedBytes":5000000000,"totalBytes":18446744073709551615,)"
       R"("speedBps":null,"etaSeconds":12,"operationType":"install"})"},
      {"game state is a bare string", game_state_to_json(GameState::ready_to_play), R"("readyToPlay")"},
      {"not installed", serialize_game_state(GameState::not_installed), R"("notInstalled")"},
      {"phase", serialize_operation_phase(OperationPhase::cancelling), R"("cancelling")"},
      {"build identity", build_identity_to_json({"dev", AuthMode::web_sso, "0.3.1", "https://home"}),
       R"({"mode":"dev","authMode":"web-sso","version":"0.3.1","homepageUrl":"https://home"})"},
      {"auth mode field", serialize_auth_mode_field(AuthMode::native), R"("native")"},
      {"disk space beyond 4 GiB", disk_space_info_to_json({5368709120ULL, 18446744073709551615ULL}),
       R"({"freeBytes":5368709120,"totalBytes":18446744073709551615})"},
      {"debug status",
       debug_status_to_json({true, "C:\\Users\\u\\AppData\\Roaming\\LKLauncher\\logs\\x.log", "live"}),
       R"({"enabled":true,"logPath":"C:\\Users\\u\\AppData\\Roaming\\LKLauncher\\logs\\x.log","mode":"live"})"},
      {"network error check", launcher_update_check_result_to_json(network_error),
       R"({"updateNeeded":false,"networkError":true,"requiresCleanInstall":false,"localVersion":"1.0.0",)"
       R"("remoteVersion":null,"minCompatibleVersion":null,"downloadUrl":null,"zipUrl":null,"zipSha256":null})"},
      {"update progress", serialize_launcher_update_progress({"downloading", 25.0, std::nullopt}),
       R"({"phase":"downloading","percentage":25.0,"message":null})"},
      {"update progress not finite",
       serialize_launcher_update_progress({"applying", -infinity, "Preparing updater"}),
       R"({"phase":"applying","percentage":null,"message":"Preparing updater"})"},
      {"failed sign-in", auth_result_to_json(failed_login),
       R"({"success":false,"userId":null,"displayName":null,"token":null,"refreshToken":null,)"
       R"("error":"wrong password","code":-100029})"},
      {"session", serialize_auth_session({"u1", "Name \"Q\"", "tok", AuthProvider::larkmoor}),
       R"({"userId":"u1","displayName":"Name \"Q\"","token":"tok","provider":"larkmoor"})"},
      {"pending web sign-in", serialize_web_token_login_request({"abc_-", true, std::nullopt}),
       R"({"code":"abc_-","isTest":true,"provider":null})"},
      {"provider field", serialize_auth_provider_field(AuthProvider::quenby), R"("quenby")"},
      {"code field", serialize_auth_result_code_field(std::nullopt), "null"},
      {"failed homepage lookup", homepage_content_to_json(failed_lookup),
       R"({"projectId":null,"projectSlug":"emberwake","homepageUrl":"https://example.test/projects/emberwake",)"
       R"("banners":[{"bannerId":"7","projectId":null,"title":null,"imageUrl":"https://img","clickUrl":null,)"
       R"("sortOrder":-3}],"notices":[{"id":"12","title":"Untitled","summary":null,"category":"notice",)"
       R"("publishedAt":"","url":"https://p/12","thumbnail":"https://t"}],"updates":[],"championships":[],)"
       R"("error":"failed to read projects"})"},
      {"sort order field", serialize_banner_sort_order_field(-9223372036854775807LL - 1),
       "-9223372036854775808"},
      {"bridge request with sorted payload", serialize_bridge_request(request),
       R"({"action":"login","payload":{"body":{"id":"u","password":"p"},"dllPath":"C:\\L\\VantorSDK.dll",)"
       R"("sdkConfig":{"profile":"live"}}})"},
      {"update payload with sorted keys",
       update_payload_to_json({"C:\\d\\Launcher.zip", "C:\\L", 42, "C:\\L\\lk.exe", {}}),
       R"({"pid":42,"restart":"C:\\L\\lk.exe","target":"C:\\L","zip":"C:\\d\\Launcher.zip"})"},
      {"update payload with its digest",
       update_payload_to_json({"/d/Launcher.zip", "/L", 7, "/L/lk", "ab12"}),
       R"({"pid":7,"restart":"/L/lk","sha256":"ab12","target":"/L","zip":"/d/Launcher.zip"})"},
  };
  // Rows are checked with EXPECT, so one mismatch does not hide the rest, and the trace adds the
  // row's name to the failure message.
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(c.written, c.expected);
  }
}

TEST(RecordWritersTest, GameInfoAnswerUsesTheMainKeyOfTheAlias) {
  // The input spells the size key with the alias ending in Mb and leaves out the three image
  // addresses.
  auto value = json::parse(
      R"({"gameTitle":"t","version":"1","executableName":"e","zipFileName":"z","uncompressedSizeMb":7})");
  // Stops here on a parse failure, since the next line dereferences the value.
  ASSERT_TRUE(value);
  auto info = game_info_from_value(*value);
  ASSERT_TRUE(info);
  // The size 7 comes back under the main key ending in MB, and the absent addresses are written as
  // null rather than skipped.
  EXPECT_EQ(game_info_to_json(*info),
            R"({"gameTitle":"t","version":"1","executableName":"e","zipFileName":"z","uncompressedSizeMB":7,)"
            R"("bannerUrl":null,"heroUrl":null,"iconUrl":null})");
}

// Fixes the layout of the indented form: two spaces a level, one space after the colon and no
// newline after the last brace.
TEST(RecordWritersTest, DataFilesArePretty) {
  const LauncherConfig config{"ko", false, false, "", 0, 1, true};
  EXPECT_EQ(serialize_launcher_config_pretty(config),
            "{\n"
            "  \"language\": \"ko\",\n"
            "  \"autoLogin\": false,\n"
            "  \"autoStart\": false,\n"
            "  \"defaultInstallPath\": \"\",\n"
            "  \"downloadLimitMbps\": 0,\n"
            "  \"maxConcurrentDownloads\": 1,\n"
            "  \"minimizeToTray\": true\n"
            "}");
  // The same record in compact form, showing that the two writers differ in white space only.
  EXPECT_EQ(launcher_config_to_json(config),
            R"({"language":"ko","autoLogin":false,"autoStart":false,"defaultInstallPath":"",)"
            R"("downloadLimitMbps":0,"maxConcurrentDownloads":1,"minimizeToTray":true})");
  // One backslash in a path is two in the JSON text, and so four in the ordinary string literals
  // below.
  const InstalledGameInfo installed{"emberwake", "C:\\Games\\Emberwake", "1.2.0",
                                    "C:\\Games\\Emberwake\\Emberwake.exe"};
  // The outer key and the record's own gameId both carry the identifier; the writer emits both.
  EXPECT_EQ(serialize_installed_games_pretty({{"emberwake", installed}}),
            "{\n"
            "  \"emberwake\": {\n"
            "    \"gameId\": \"emberwake\",\n"
            "    \"installPath\": \"C:\\\\Games\\\\Emberwake\",\n"
            "    \"installedVersion\": \"1.2.0\",\n"
            "    \"executablePath\": \"C:\\\\Games\\\\Emberwake\\\\Emberwake.exe\"\n"
            "  }\n"
            "}");
  // With depth 1 the fields are indented by four spaces and the closing brace by two, but the
  // opening brace by none, so the text can follow directly after a key of an enclosing object.
  EXPECT_EQ(serialize_installed_game_info_pretty(installed, 1),
            "{\n"
            "    \"gameId\": \"emberwake\",\n"
            "    \"installPath\": \"C:\\\\Games\\\\Emberwake\",\n"
            "    \"installedVersion\": \"1.2.0\",\n"
            "    \"executablePath\": \"C:\\\\Games\\\\Emberwake\\\\Emberwake.exe\"\n"
            "  }");
  // An empty map stays on one line instead of opening an indented block.
  EXPECT_EQ(serialize_installed_games_pretty({}), "{}");
}

TEST(RecordWritersTest, WrittenRecordsReadBack) {
  // Uses a path with a backslash and non-ASCII UTF-8 bytes, and the largest 32-bit limit, as
  // values that a lossy round trip would damage.
  const LauncherConfig config{"ko", true, false, "D:\\\xEA\xB2\x8C\xEC\x9E\x84", 4294967295U, 0, false};
  auto config_back = deserialize_launcher_config(serialize_launcher_config_pretty(config));
  ASSERT_TRUE(config_back);
  // Both sides are compared as written text, which covers each written field without needing an
  // equality operator on the record.
  EXPECT_EQ(launcher_config_to_json(*config_back), launcher_config_to_json(config));
  // A newline, quotes and an empty path have to survive escaping and parsing.
  const InstalledGames games{{"a", {"a", "p\n\"q\"", "v", ""}}, {"b", {"b", "p", "v", "e"}}};
  auto games_back = deserialize_installed_games(serialize_installed_games_pretty(games));
  ASSERT_TRUE(games_back);
  EXPECT_EQ(serialize_installed_games_pretty(*games_back), serialize_installed_games_pretty(games));
}

}  // namespace
}  // namespace lk::records
