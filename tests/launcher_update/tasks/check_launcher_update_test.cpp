/*
 * Runs check_launcher_update against a local server and compares the fields of its answer. The
 * check helper publishes a JSON version document and then asks the service inside the test home's
 * application state; tests that need other settings build a service from home.config() and change
 * it first. The local version is 2.0.14 unless a test sets another.
 */
#include "launcher_update/tasks/check_launcher_update.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "records/launcher_update.h"
#include "update_test_home.h"

namespace lk {
namespace {

using records::LauncherUpdateCheckResult;

class CheckLauncherUpdateTest : public testing::Test {
 protected:
  // The document has to be served before the check fetches it. The application state is built once
  // and reused, so the service's memory of its answers lasts through the test.
  LauncherUpdateCheckResult check(const std::string& document) {
    home.serve_version_document(document);
    return check_launcher_update(home.state().launcher_update);
  }
  std::string default_package(const std::string& version) const {
    return home.server().url("/ewake/launcher/live/" + version + "/VellumLauncher.zip");
  }

  test::UpdateTestHome home;
};

// Blanks are cut from Version, but the package address and digest are passed on exactly as
// written. VellumPackageSha256 wins over Sha256, so " AB " is expected and not "cd". Fields
// without a place in the result, such as TargetServer, do no harm.
TEST_F(CheckLauncherUpdateTest, UpdateNeededFillsThePackageFromTheDocument) {
  const LauncherUpdateCheckResult result =
      check(R"({"Version":" 2.1.0 ","MinCompatibleVersion":"2.0.0","DownloadUrl":"https://site.example/get",)"
            R"("VellumPackageUrl":" https://cdn.example/p.zip ","VellumPackageSha256":" AB ","Sha256":"cd",)"
            R"("UnzipperVersion":"1","TargetServer":"x","MigrationInstallerUrl":"y","InstallerSha256":"z"})");
  EXPECT_TRUE(result.update_needed);
  EXPECT_FALSE(result.network_error);
  EXPECT_FALSE(result.requires_clean_install);
  EXPECT_EQ(result.local_version, "2.0.14");
  EXPECT_EQ(result.remote_version, "2.1.0");
  EXPECT_EQ(result.min_compatible_version, "2.0.0");
  EXPECT_EQ(result.download_url, "https://site.example/get");
  EXPECT_EQ(result.zip_url, " https://cdn.example/p.zip ");
  EXPECT_EQ(result.zip_sha256, " AB ");
  ASSERT_EQ(home.server().requests().size(), 1u);
  EXPECT_EQ(home.server().requests()[0].method, "GET");
}

// Equal versions are no update, so both package fields stay empty although the document carries a
// digest. A missing MinCompatibleVersion becomes 0.0.0.
TEST_F(CheckLauncherUpdateTest, UpToDateKeepsTheDocumentButOffersNoPackage) {
  const LauncherUpdateCheckResult result =
      check(R"({"Version":"2.0.14","DownloadUrl":"https://site.example/get","VellumPackageSha256":"ab"})");
  EXPECT_FALSE(result.update_needed);
  EXPECT_FALSE(result.network_error);
  EXPECT_FALSE(result.requires_clean_install);
  EXPECT_EQ(result.remote_version, "2.0.14");
  EXPECT_EQ(result.min_compatible_version, "0.0.0");
  EXPECT_EQ(result.download_url, "https://site.example/get");
  EXPECT_EQ(result.zip_url, std::nullopt);
  EXPECT_EQ(result.zip_sha256, std::nullopt);
}

TEST_F(CheckLauncherUpdateTest, BlankPackageFieldsFallBackToTheDefaultAddressAndTheOtherDigest) {
  struct Row {
    std::string document;
    std::optional<std::string> zip_url;
    std::optional<std::string> zip_sha256;
  };
  // Blank counts as missing for the package address and its digest, and the ideographic space
  // U+3000 is blank too. Sha256 gets no such test: " cd" keeps its blank and "" stays an empty
  // text, while an absent Sha256 gives no digest.
  const Row rows[] = {
      {R"({"Version":"2.1.0","VellumPackageUrl":" \u3000","Sha256":"cd"})", default_package("2.1.0"), "cd"},
      {R"({"Version":"2.1.0","VellumPackageSha256":"  ","Sha256":" cd"})", default_package("2.1.0"), " cd"},
      {R"({"Version":"2.1.0","VellumPackageSha256":" "})", default_package("2.1.0"), std::nullopt},
      {R"({"Version":"2.1.0","VellumPackageUrl":null,"Sha256":""})", default_package("2.1.0"), ""},
  };
  for (const Row& row : rows) {
    const LauncherUpdateCheckResult result = check(row.document);
    EXPECT_TRUE(result.update_needed) << row.document;
    EXPECT_EQ(result.zip_url, row.zip_url) << row.document;
    EXPECT_EQ(result.zip_sha256, row.zip_sha256) << row.document;
  }
}

TEST_F(CheckLauncherUpdateTest, AnOlderLocalVersionThanTheMinimumNeedsACleanInstall) {
  // 2.0.14 is below 2.0.15, hence the clean install. The next two minimums, "v2.0.15" and a blank,
  // are not versions and so ask for none.
  EXPECT_TRUE(check(R"({"Version":"2.1.0","MinCompatibleVersion":"2.0.15"})").requires_clean_install);
  EXPECT_FALSE(check(R"({"Version":"2.1.0","MinCompatibleVersion":"v2.0.15"})").requires_clean_install);
  EXPECT_FALSE(check(R"({"Version":"2.1.0","MinCompatibleVersion":" "})").requires_clean_install);
}

TEST_F(CheckLauncherUpdateTest, EveryFailureOfTheDocumentIsANetworkError) {
  const LauncherUpdateCheckResult failed = network_error_check_result("2.0.14");
  EXPECT_TRUE(failed.network_error);
  // Version is missing, null or blank in three of these. In the last one Version is good, but a
  // number as the digest still spoils the whole document.
  const std::string documents[] = {
      "not json",
      "\xEF\xBB\xBF{\"Version\":\"2.1.0\"}",
      R"({"MinCompatibleVersion":"1.0.0"})",
      R"({"Version":null})",
      R"({"Version":"  "})",
      R"({"Version":"2.1.0","Sha256":7})",
  };
  for (const std::string& document : documents) {
    // Comparing the JSON texts makes the other fields match the reference result too, not just
    // network_error.
    const LauncherUpdateCheckResult result = check(document);
    EXPECT_EQ(records::launcher_update_check_result_to_json(result),
              records::launcher_update_check_result_to_json(failed))
        << document;
  }
  // The body is a good document, so only the status 404 can make this check fail.
  home.server().serve("/ewake/launcher/live/NewLauncherVer.json",
                      {.body = R"({"Version":"2.1.0"})", .status = 404});
  EXPECT_TRUE(check_launcher_update(home.state().launcher_update).network_error);
  home.server().serve("/ewake/launcher/live/NewLauncherVer.json", {.hang_up = true});
  EXPECT_TRUE(check_launcher_update(home.state().launcher_update).network_error);
}

TEST_F(CheckLauncherUpdateTest, AVersionDocumentOffThisMachineOverPlainHttpIsNeverFetched) {
  LauncherUpdateService service = create_launcher_update_service(home.config());
  // Plain http is refused here for a host other than this machine; below, a loopback address does
  // not help a scheme such as ftp.
  service.config.launcher_cdn_base = "http://cdn.example/ewake/launcher/";
  EXPECT_TRUE(check_launcher_update(service).network_error);
  service.config.launcher_cdn_base = "ftp://127.0.0.1/ewake/launcher/";
  EXPECT_TRUE(check_launcher_update(service).network_error);
}

TEST_F(CheckLauncherUpdateTest, ZeroZeroZeroAlwaysUpdatesWithACleanInstall) {
  LauncherUpdateService service = create_launcher_update_service(home.config());
  service.config.version = "0.0.0";
  // By precedence 0.0.0-alpha is older than 0.0.0, so only the special rule for the exact local
  // text 0.0.0 can offer this update.
  home.serve_version_document(R"({"Version":"0.0.0-alpha"})");
  const LauncherUpdateCheckResult result = check_launcher_update(service);
  EXPECT_TRUE(result.update_needed);
  EXPECT_TRUE(result.requires_clean_install);
  EXPECT_EQ(result.local_version, "0.0.0");
}

TEST_F(CheckLauncherUpdateTest, TheServiceRemembersTheUpdatesItOffered) {
  const LauncherUpdateService& service = home.state().launcher_update;
  LauncherUpdateCheckResult offered = check(R"({"Version":"2.1.0","Sha256":"ab"})");
  EXPECT_TRUE(service.answered_checks->was_answered(offered));
  LauncherUpdateCheckResult other = offered;
  // The remembered answer must match exactly: the same digest in capitals no longer counts as
  // answered. A check that offered no update, as below, is not remembered.
  other.zip_sha256 = "AB";
  EXPECT_FALSE(service.answered_checks->was_answered(other));
  const LauncherUpdateCheckResult up_to_date = check(R"({"Version":"2.0.14","Sha256":"ab"})");
  EXPECT_FALSE(service.answered_checks->was_answered(up_to_date));
}

}  // namespace
}  // namespace lk
