// The demo server's one-time launcher update: the version document offers
// the package until it has been downloaded whole, then the running version;
// and the launcher in the demo's update package reports the offered version.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <memory>

#include "config/app_config.h"
#include "config/launcher_version.h"
#include "crypto/sha256.h"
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

const fs::path kServer = fs::path(LK_BINARY_DIR) / "tools/demo-server/lk-demo-server";
constexpr const char* kPackage = "PK stand-in for the launcher package";

std::string member(const json::Value& document, std::string_view key) {
  const json::Value* value = document.find(key);
  return value != nullptr && value->as_string() != nullptr ? *value->as_string() : "<none>";
}

// The demo server offering a stand-in package, and a client of it.
class UpdateServer {
 public:
  explicit UpdateServer(std::vector<std::string> arguments) {
    const fs::path package = m_folder.path() / "launcher.zip";
    EXPECT_TRUE(platform::write_file_atomically(package, kPackage));
    arguments.insert(arguments.begin(), {"--filler-mb", "1", "--launcher-update", package.string()});
    m_server = std::make_unique<test::LineChild>(test::LineChild::Options{
        .program = kServer, .arguments = std::move(arguments), .environment = {}, .error_file = {}});
    const std::optional<std::string> ready = m_server->read_line(60s);
    EXPECT_TRUE(ready) << "the demo server did not announce its address";
    origin = member(json::parse(ready.value_or("")).value_or(json::Value()), "origin");
    Result<std::shared_ptr<net::HttpClient>> client = net::make_http_client({});
    EXPECT_TRUE(client);
    if (client) m_client = *client;
  }

  Result<net::Response> fetch(const std::string& url) {
    if (m_client == nullptr) return Error("no client");
    return m_client->fetch({.url = url});
  }

  // The launcher's version document as the launcher reads it.
  json::Value document() {
    Result<net::Response> answer = fetch(origin + "/ewake/launcher/live/NewLauncherVer.json");
    EXPECT_TRUE(answer);
    return answer ? json::parse(answer->body).value_or(json::Value()) : json::Value();
  }

  std::string origin;
  const fs::path& folder() const { return m_folder.path(); }

 private:
  test::TempDir m_folder;
  std::unique_ptr<test::LineChild> m_server;
  std::shared_ptr<net::HttpClient> m_client;
};

TEST(DemoLauncherUpdateTest, TheNewerLauncherIsOfferedUntilItIsDownloaded) {
  UpdateServer server({"--launcher-update-version", "2.1.0"});
  const json::Value offer = server.document();
  EXPECT_EQ(member(offer, "Version"), "2.1.0");
  EXPECT_EQ(member(offer, "VellumPackageSha256"), crypto::sha256_hex(kPackage));
  const std::string address = member(offer, "VellumPackageUrl");
  EXPECT_EQ(address, server.origin + "/ewake/launcher/demo/LKLauncher-2.1.0.zip");
  EXPECT_EQ(member(server.document(), "Version"), "2.1.0")
      << "reading the document does not use up the offer";

  Result<net::Response> downloaded = server.fetch(address);
  ASSERT_TRUE(downloaded);
  EXPECT_EQ(downloaded->body, kPackage);
  EXPECT_EQ(member(server.document(), "Version"), "2.0.14");
  EXPECT_EQ(member(server.document(), "VellumPackageUrl"), "<none>");
}

// This program links the version file of the launcher in the demo's update
// package in place of the build's, so the configuration it loads is the one
// that launcher reports: the version the server offers by default, newer
// than the one it replaces.
TEST(DemoLauncherUpdateTest, ThePackagedLauncherReportsTheOfferedVersion) {
  UpdateServer server({});
  const std::string offered = member(server.document(), "Version");
  ASSERT_TRUE(server.fetch(server.origin + "/ewake/launcher/demo/LKLauncher-" + offered + ".zip"));
  const std::string replaced =
      member(server.document(), "Version");  // the running launcher's, once downloaded

  ConfigSources sources;
  sources.environment = [](std::string_view) { return std::optional<std::string>(); };
  sources.roaming_app_data = server.folder();
  Result<AppConfig> config = load_app_config(sources);
  ASSERT_TRUE(config) << config.error().chain();
  EXPECT_EQ(config->version, offered);
  EXPECT_EQ(compiled_launcher_version(), offered);
  EXPECT_TRUE(is_launcher_version_older(replaced, config->version))
      << replaced << " then " << config->version;
}

}  // namespace
}  // namespace lk
