// The demo server's one-time launcher update: the version document offers
// the package until it has been downloaded whole, then the running version.
#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>

#include "crypto/sha256.h"
#include "json/reader.h"
#include "json/value.h"
#include "line_child.h"
#include "net/http_client.h"
#include "platform/files.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

const fs::path kServer = fs::path(LK_BINARY_DIR) / "tools/demo-server/lk-demo-server";

std::string member(const json::Value& document, std::string_view key) {
  const json::Value* value = document.find(key);
  return value != nullptr && value->as_string() != nullptr ? *value->as_string() : "<none>";
}

TEST(DemoLauncherUpdateTest, TheNewerLauncherIsOfferedUntilItIsDownloaded) {
  test::TempDir folder;
  const fs::path package = folder.path() / "launcher.zip";
  ASSERT_TRUE(platform::write_file_atomically(package, "PK stand-in for the launcher package"));
  test::LineChild server({.program = kServer,
                          .arguments = {"--filler-mb", "1", "--launcher-update", package.string(),
                                        "--launcher-update-version", "2.1.0"},
                          .environment = {},
                          .error_file = {}});
  ASSERT_TRUE(server.started());
  const std::optional<std::string> ready = server.read_line(60s);
  ASSERT_TRUE(ready);
  const std::string origin = member(json::parse(*ready).value_or(json::Value()), "origin");
  Result<std::shared_ptr<net::HttpClient>> client = net::make_http_client({});
  ASSERT_TRUE(client);
  auto document = [&] {
    Result<net::Response> answer =
        (*client)->fetch({.url = origin + "/ewake/launcher/live/NewLauncherVer.json"});
    EXPECT_TRUE(answer);
    return answer ? json::parse(answer->body).value_or(json::Value()) : json::Value();
  };

  const json::Value offer = document();
  EXPECT_EQ(member(offer, "Version"), "2.1.0");
  EXPECT_EQ(member(offer, "VellumPackageSha256"), crypto::sha256_hex("PK stand-in for the launcher package"));
  const std::string address = member(offer, "VellumPackageUrl");
  EXPECT_EQ(address, origin + "/ewake/launcher/demo/LKLauncher-2.1.0.zip");
  EXPECT_EQ(member(document(), "Version"), "2.1.0") << "reading the document does not use up the offer";

  Result<net::Response> downloaded = (*client)->fetch({.url = address});
  ASSERT_TRUE(downloaded);
  EXPECT_EQ(downloaded->body, "PK stand-in for the launcher package");
  EXPECT_EQ(member(document(), "Version"), "2.0.14");
  EXPECT_EQ(member(document(), "VellumPackageUrl"), "<none>");
}

}  // namespace
}  // namespace lk
