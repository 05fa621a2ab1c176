// The launcher in the demo's update package: this program links the same
// version file the package's launcher links in place of the build's, so the
// configuration it loads is the one that launcher reports. Its version must
// be the one the demo server offers, and newer than the one it replaces.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "config/app_config.h"
#include "config/launcher_version.h"
#include "json/reader.h"
#include "json/value.h"
#include "launcher_update/tasks/launcher_version_order.h"
#include "line_child.h"
#include "net/http_client.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

std::string version_in(const std::string& document) {
  const json::Value parsed = json::parse(document).value_or(json::Value());
  const json::Value* version = parsed.find("Version");
  return version != nullptr && version->as_string() != nullptr ? *version->as_string() : "<none>";
}

TEST(DemoOfferedLauncherTest, ReportsTheVersionTheServerOffersNewerThanTheOneItReplaces) {
  test::TempDir folder;
  const fs::path package = folder.path() / "launcher.zip";
  ASSERT_TRUE(platform::write_file_atomically(package, "PK stand-in for the launcher package"));
  test::LineChild server({.program = fs::path(LK_BINARY_DIR) / "tools/demo-server/lk-demo-server",
                          .arguments = {"--filler-mb", "1", "--launcher-update", package.string()},
                          .environment = {},
                          .error_file = {}});
  ASSERT_TRUE(server.started());
  const std::optional<std::string> ready = server.read_line(60s);
  ASSERT_TRUE(ready);
  const json::Value announced = json::parse(*ready).value_or(json::Value());
  ASSERT_NE(announced.find("origin"), nullptr) << *ready;
  const std::string origin = *announced.find("origin")->as_string();
  Result<std::shared_ptr<net::HttpClient>> client = net::make_http_client({});
  ASSERT_TRUE(client);
  auto document = [&] {
    Result<net::Response> answer =
        (*client)->fetch({.url = origin + "/ewake/launcher/live/NewLauncherVer.json"});
    EXPECT_TRUE(answer);
    return answer ? answer->body : std::string();
  };
  const std::string offered = version_in(document());
  const std::string address = origin + "/ewake/launcher/demo/LKLauncher-" + offered + ".zip";
  ASSERT_TRUE((*client)->fetch({.url = address}));
  const std::string replaced = version_in(document());  // the running launcher's, once downloaded

  ConfigSources sources;
  sources.environment = [](std::string_view) { return std::optional<std::string>(); };
  sources.roaming_app_data = folder.path();
  Result<AppConfig> config = load_app_config(sources);
  ASSERT_TRUE(config) << config.error().chain();
  EXPECT_EQ(config->version, offered);
  EXPECT_EQ(compiled_launcher_version(), offered);
  EXPECT_TRUE(is_launcher_version_older(replaced, config->version))
      << replaced << " then " << config->version;
}

}  // namespace
}  // namespace lk
