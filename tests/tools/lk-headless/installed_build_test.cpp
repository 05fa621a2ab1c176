// The installed build's lk-headless refuses plain http for every server it
// reads from: the content delivery network (game information), the product
// site (homepage content) and the launcher's update documents. A local
// plain-http server stands where each server would be; it must see nothing.
#include <gtest/gtest.h>

#include <string>

#include "json/value.h"
#include "launcher_update/launcher_update_service.h"
#include "platform/files.h"
#include "support/headless_tool.h"
#include "support/http_server.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

constexpr std::string_view k_refusal = "plain http is refused, this build fetches over https only: ";

TEST(InstalledBuild, PlainHttpServersAreRefusedBeforeAnyRequest) {
  test::TempDir home;
  test::HttpServer server;
  const std::string origin = server.url("");
  const test::HeadlessRun run = test::run_headless(
      home.path(),
      {R"({"id":1,"cmd":"set_debug_enabled","args":{"enabled":true}})", R"({"id":2,"cmd":"fetch_game_info"})",
       R"({"id":3,"cmd":"fetch_homepage_content","args":{"gameId":"emberwake"}})",
       R"({"id":4,"cmd":"check_launcher_update"})"},
      {"--cdn-host", origin, "--web-host", origin, "--portal-host", origin});
  ASSERT_TRUE(run.started) << run.error_output;
  EXPECT_EQ(run.exit_code, 0);

  // The page gets the command's own text; the debug log names the cause.
  EXPECT_EQ(run.error(2), "failed to fetch game info");
  const std::string log =
      platform::read_file(home.path() / "LKLauncher/logs/launcher-debug.log").value_or("");
  EXPECT_NE(log.find("send failed: game content address must use https"), std::string::npos) << log;

  const json::Value homepage = run.value(3);
  ASSERT_TRUE(homepage.is_object()) << run.error(3);
  const json::Value* error = homepage.find("error");
  ASSERT_TRUE(error != nullptr && error->as_string() != nullptr) << run.error(3);
  EXPECT_NE(error->as_string()->find(std::string(k_refusal) + origin), std::string::npos)
      << *error->as_string();
  const json::Value update = run.value(4);
  ASSERT_TRUE(update.is_object()) << run.error(4);
  EXPECT_EQ(update.find("networkError")->as_bool(), true);
  EXPECT_TRUE(server.requests().empty());
}

// The update check folds every failure into its answer, so the refusal's
// text is shown on the update service's own client and address.
TEST(InstalledBuild, LauncherUpdateDocumentOverPlainHttpIsRefused) {
  test::HttpServer server;
  AppConfig config;
  config.mode = "live";
  config.launcher_version_file = "NewLauncherVer.json";
  config.launcher_cdn_base = server.url("/ewake/launcher/");
  const LauncherUpdateService service = create_launcher_update_service(config);
  ASSERT_TRUE(service.client);
  const std::string address = launcher_version_document_url(config);
  const Result<net::Response> response = service.client->fetch({.url = address});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), std::string(k_refusal) + address);
  EXPECT_TRUE(server.requests().empty());
}

}  // namespace
}  // namespace lk
