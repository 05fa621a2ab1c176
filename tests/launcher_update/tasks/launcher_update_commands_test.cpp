// The two update commands through the real dispatcher of lk-headless.
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "json/value.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "support/headless_tool.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "update_test_home.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

constexpr char kCheck[] = R"({"id":1,"cmd":"check_launcher_update"})";

// Each test starts lk-headless as a separate process that talks to this fixture's server. The
// server offers version 2.1.0 and its package, and the program learns its own version, 2.0.14,
// from APP_VERSION.
class LauncherUpdateCommandsTest : public testing::Test {
 protected:
  LauncherUpdateCommandsTest() {
    // The document names no package address, so the check has to work out the default one, which
    // is where the package is served below. Its digest is taken from the same bytes, so the two
    // agree.
    server.serve("/ewake/launcher/live/NewLauncherVer.json",
                 {.body = R"({"Version":"2.1.0","Sha256":")" + crypto::sha256_hex(package) + "\"}"});
    server.serve("/ewake/launcher/live/2.1.0/VellumLauncher.zip", {.body = package});
    // The environment passed to the program names this folder as TMPDIR, so it has to exist before
    // a run.
    fs::create_directories(home.path() / "tmp");
  }

  std::vector<std::string> options() const { return {"--cdn-host", server.origin()}; }
  std::map<std::string, std::string> environment() const {
    return {{"APP_VERSION", "2.0.14"}, {"TMPDIR", (home.path() / "tmp").string()}};
  }

  const std::string package = test::launcher_package();
  test::TempDir home;
  test::HttpServer server;
};

TEST_F(LauncherUpdateCommandsTest, AnInstalledBuildAnswersTheVersionDocument) {
  if (!LK_DEVELOPMENT_BUILD) GTEST_SKIP() << "installed builds fetch over https only";
  const test::HeadlessRun run = test::run_headless(home.path(), {kCheck}, options(), environment());
  ASSERT_TRUE(run.started) << run.error_output;
  const json::Value check = run.value(1);
  ASSERT_TRUE(check.is_object()) << run.error(1);
  EXPECT_EQ(check.find("updateNeeded")->as_bool(), true);
  EXPECT_EQ(*check.find("localVersion")->as_string(), "2.0.14");
  EXPECT_EQ(*check.find("zipUrl")->as_string(), server.url("/ewake/launcher/live/2.1.0/VellumLauncher.zip"));
  EXPECT_EQ(*check.find("zipSha256")->as_string(), crypto::sha256_hex(package));
}

TEST_F(LauncherUpdateCommandsTest, AProgramInABuildTreesReleaseFolderMakesNoRequest) {
  const fs::path folder = home.path() / "src" / "Target" / "rELease";
  fs::create_directories(folder);
  const fs::path tool = folder / platform::program_file_name("lk-headless");
  fs::copy_file(LK_HEADLESS_TOOL_FOR_COPY, tool);
  platform::ProcessOptions process{.program = tool, .arguments = options()};
  process.input = std::string(kCheck) + "\n";
  process.environment = test::home_environment(home.path());
  process.environment.insert(
      process.environment.end(),
      {{"APP_VERSION", "2.0.14"}, {"APP_MODE", std::nullopt}, {"TMPDIR", (home.path() / "tmp").string()}});
  Result<platform::ProcessOutcome> outcome =
      platform::run_process(process, {.timeout = std::chrono::seconds(60)});
  ASSERT_TRUE(outcome) << outcome.error().chain();
  EXPECT_EQ(outcome->exit_code, 0) << outcome->standard_error;
  const std::string not_installed =
      R"({"updateNeeded":false,"networkError":false,"requiresCleanInstall":false,"localVersion":"2.0.14",)"
      R"("remoteVersion":null,"minCompatibleVersion":null,"downloadUrl":null,"zipUrl":null,"zipSha256":null})";
  EXPECT_NE(outcome->standard_output.find(not_installed), std::string::npos) << outcome->standard_output;
  EXPECT_TRUE(server.requests().empty());
}

TEST_F(LauncherUpdateCommandsTest, ACheckThisProcessDidNotAnswerIsRefused) {
  // Each field is well formed, and the address and digest are the ones the server really offers.
  // The check is refused only because no check_launcher_update ran before it in this process.
  const std::string forged = R"({"id":1,"cmd":"apply_launcher_update","args":{"check":{"updateNeeded":true,)"
                             R"("networkError":false,"requiresCleanInstall":false,"localVersion":"2.0.14",)"
                             R"("remoteVersion":"2.1.0","minCompatibleVersion":"0.0.0","downloadUrl":null,)"
                             R"("zipUrl":")" +
                             server.url("/ewake/launcher/live/2.1.0/VellumLauncher.zip") +
                             R"(","zipSha256":")" + crypto::sha256_hex(package) + R"("}}})";
  const test::HeadlessRun run = test::run_headless(home.path(), {forged}, options(), environment());
  ASSERT_TRUE(run.started) << run.error_output;
  EXPECT_EQ(run.error(1), "launcher update check does not match");
  // The refusal comes before any download and before any event line is written.
  EXPECT_TRUE(server.requests().empty());
  EXPECT_TRUE(run.with_member("event").empty());
}

}  // namespace
}  // namespace lk
