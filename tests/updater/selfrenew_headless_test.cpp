// The self-update end to end: the launcher core on the headless host, run
// from an install folder that holds it and selfrenew, checks the local
// server, downloads the newer package and ends; selfrenew waits for it,
// applies the package and starts the new launcher in the install folder.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <thread>

#include "crypto/sha256.h"
#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"
#include "line_child.h"
#include "support/http_server.h"
#include "updater_home.h"

namespace lk::test {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using Tree = std::map<std::string, std::string>;

const fs::path kBuild(LK_BINARY_DIR);
const fs::path kHeadless = kBuild / "tools/lk-headless/lk-headless";
const fs::path kSelfrenew = kBuild / "src/bin/lklauncher/selfrenew";
// Stands in the package as the new launcher. It writes its working folder to the marker file, so
// one file proves both that it was started and where.
constexpr const char* kNewLauncher = "#!/bin/sh\npwd > \"$LK_TEST_RESTART_MARKER\"\n";

// The first line that answers call `id` or says that the host ends,
// skipping events.
std::optional<json::Value> answer_or_exit(LineChild& child, std::uint64_t id) {
  // Other lines are passed over until one matches. No line from read_line(), which is given 120
  // seconds, ends the search with no value.
  for (;;) {
    const std::optional<std::string> line = child.read_line(120s);
    if (!line) return std::nullopt;
    json::Value value = json::parse(*line).value_or(json::Value());
    const json::Value* line_id = value.find("id");
    const json::Value* host = value.find("host");
    if ((line_id != nullptr && line_id->as_u64() == id) ||
        (host != nullptr && host->as_string() != nullptr && *host->as_string() == "exit"))
      return value;
  }
}

TEST(SelfrenewHeadlessTest, TheLauncherUpdatesItselfAndStartsAgain) {
  UpdaterHome home;
  const fs::path marker = home.root() / "restarted.txt";
  // Copies, because the update replaces files in this folder and must not touch the build's own
  // programs.
  fs::copy_file(kHeadless, home.install() / "lk-headless");
  fs::copy_file(kSelfrenew, home.install() / "selfrenew");
  // Neither this file nor notes.txt is in the package. The update removes this one as a leftover
  // of the older launcher and keeps the user's, as the final tree shows.
  UpdaterHome::put(home.install(), "ffmpeg.dll", "the older launcher's");
  UpdaterHome::put(home.install(), "notes.txt", "the user's");
  const std::vector<std::uint8_t> zip = build_zip(
      {package_entry("lk-headless", kNewLauncher, true), package_entry("readme.txt", "new in 2.1.0")});
  const std::string package(zip.begin(), zip.end());
  // Serves a version above the launcher's APP_VERSION of 2.0.14, with the digest of the very bytes
  // it hands out as the package.
  HttpServer server;
  server.serve("/ewake/launcher/live/NewLauncherVer.json",
               {.body = R"({"Version":"2.1.0","Sha256":")" + crypto::sha256_hex(package) + "\"}"});
  server.serve("/ewake/launcher/live/2.1.0/VellumLauncher.zip", {.body = package});

  std::vector<std::pair<std::string, std::optional<std::string>>> environment{
      {"APP_VERSION", "2.0.14"}, {"AUTH_MODE", "native"}, {"LK_TEST_RESTART_MARKER", marker.string()}};
  for (const char* name : {"APP_MODE", "SDK_TEST_MODE", "HOMEPAGE_URL", "LK_LAUNCHER_DEBUG"})
    environment.emplace_back(name, std::nullopt);
  LineChild launcher({.program = home.install() / "lk-headless",
                      .arguments = {"--cdn-host", server.origin()},
                      .environment = environment,
                      .error_file = {}});
  ASSERT_TRUE(launcher.started());

  launcher.write_line(R"({"id":1,"cmd":"check_launcher_update"})");
  const std::optional<json::Value> check = answer_or_exit(launcher, 1);
  ASSERT_TRUE(check && check->find("value")) << (check ? json::to_json(*check) : "no answer");
  EXPECT_EQ(check->find("value")->find("updateNeeded")->as_bool(), true);
  json::Value apply;
  apply["id"] = 2;
  apply["cmd"] = "apply_launcher_update";
  // The check's answer goes back whole, as the launcher returned it.
  apply["args"]["check"] = *check->find("value");
  launcher.write_line(json::to_json(apply));
  // The host ends at once, so the call's own answer may never be written.
  const std::optional<json::Value> ended = answer_or_exit(launcher, 2);
  ASSERT_TRUE(ended);
  EXPECT_EQ(json::to_json(*ended), R"({"code":0,"host":"exit"})");
  // selfrenew waits for this process, so the update cannot go on until the launcher has ended.
  EXPECT_EQ(launcher.wait(120s), 0) << "the launcher ends for the update";

  // The new launcher is not a child of this test and cannot be waited for, so the marker is
  // polled: 600 tries of 100 ms give it about a minute.
  for (int attempt = 0; attempt < 600 && !fs::exists(marker); ++attempt)
    std::this_thread::sleep_for(100ms);
  EXPECT_EQ(platform::read_file(marker).value_or("<not restarted>"), home.install().string() + "\n");
  EXPECT_EQ(platform::read_file(home.status_file()).value_or("<no status>"), "success\nupdate applied");
  Tree tree = tree_of(home.install());
  // Takes the large program out of the comparison; the count of 1 shows that it is still installed
  // although the package lacks it.
  EXPECT_EQ(tree.erase("selfrenew*"), 1u);
  for (auto& [path, content] : tree) {
    // Shortens long contents, so that a launcher that was not replaced shows as a size and not as
    // a whole binary in the failure text.
    if (content.size() > 200) content = "<" + std::to_string(content.size()) + " bytes>";
  }
  EXPECT_EQ(
      tree,
      (Tree{{"lk-headless*", kNewLauncher}, {"notes.txt", "the user's"}, {"readme.txt", "new in 2.1.0"}}));
  // The downloaded package is removed once it has been applied.
  EXPECT_FALSE(fs::exists(home.home() / "data" / "LKLauncher" / "Downloads" / "Launcher.zip"));
}

}  // namespace
}  // namespace lk::test
