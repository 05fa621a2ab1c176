/*
 * Checks the two addresses built from the launcher configuration and the service object made from
 * it. Mode and version are percent-encoded before they are joined into a path, so neither can add
 * a segment or start a query.
 */
#include "launcher_update/launcher_update_service.h"

#include <gtest/gtest.h>

#include <string>

namespace lk {
namespace {

struct AddressCase {
  std::string mode;
  std::string version;
  std::string document;
  std::string package;
};

TEST(LauncherUpdateAddressTest, ModeAndVersionStayOnePathSegment) {
  // A slash in the version becomes %2F, which keeps `1/../../x` from climbing out of the mode
  // folder, and ? and # become %3F and %23. An empty mode leaves its segment empty, hence the
  // double slash.
  const AddressCase cases[] = {
      {"live", "2.1.0", "https://cdn.example/ewake/launcher/live/NewLauncherVer.json",
       "https://cdn.example/ewake/launcher/live/2.1.0/VellumLauncher.zip"},
      {"my mode", "2.1.0-rc.1", "https://cdn.example/ewake/launcher/my%20mode/NewLauncherVer.json",
       "https://cdn.example/ewake/launcher/my%20mode/2.1.0-rc.1/VellumLauncher.zip"},
      {"", "1/../../x", "https://cdn.example/ewake/launcher//NewLauncherVer.json",
       "https://cdn.example/ewake/launcher//1%2F..%2F..%2Fx/VellumLauncher.zip"},
      {"a?b#c", "1", "https://cdn.example/ewake/launcher/a%3Fb%23c/NewLauncherVer.json",
       "https://cdn.example/ewake/launcher/a%3Fb%23c/1/VellumLauncher.zip"},
  };
  for (const AddressCase& c : cases) {
    AppConfig config;
    config.mode = c.mode;
    config.launcher_cdn_base = "https://cdn.example/ewake/launcher/";
    config.launcher_version_file = "NewLauncherVer.json";
    EXPECT_EQ(launcher_version_document_url(config), c.document) << c.mode;
    EXPECT_EQ(default_launcher_zip_url(config, c.version), c.package) << c.mode;
  }
}

TEST(CreateLauncherUpdateServiceTest, KeepsItsOwnConfigurationAndAClient) {
  AppConfig config;
  config.mode = "review";
  const LauncherUpdateService service = create_launcher_update_service(config);
  EXPECT_EQ(service.config.mode, "review");
  // The client has to exist as soon as the service is created; no further call sets one up.
  EXPECT_NE(service.client, nullptr);
}

}  // namespace
}  // namespace lk
