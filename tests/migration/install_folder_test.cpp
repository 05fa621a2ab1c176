#include "migration/install_folder.h"

#include <gtest/gtest.h>

#include "platform/os_error.h"
#include "support/links.h"
#include "support/temp_dir.h"

namespace lk::migration {
namespace {

namespace fs = std::filesystem;

struct PrefixCase {
  const char* resolved;
  const char* expected;
};

class ExtendedLengthPrefix : public ::testing::TestWithParam<PrefixCase> {};

TEST_P(ExtendedLengthPrefix, GivesTheOrdinaryForm) {
  EXPECT_EQ(without_extended_length_prefix(GetParam().resolved), GetParam().expected);
}

// In the UNC form the prefix up to and including "UNC\" becomes two backslashes, which gives an
// ordinary share path. Otherwise just the four leading characters go, so the lower-case "unc"
// stays in the result as a plain name.
INSTANTIATE_TEST_SUITE_P(Paths, ExtendedLengthPrefix,
                         ::testing::Values(PrefixCase{R"(\\?\UNC\fileserver\games\LKLauncher)",
                                                      R"(\\fileserver\games\LKLauncher)"},
                                           PrefixCase{R"(\\?\C:\Program Files\LKLauncher)",
                                                      R"(C:\Program Files\LKLauncher)"},
                                           // Only at the start, and the UNC form only in capitals.
                                           PrefixCase{R"(\\?\unc\server\share)", R"(unc\server\share)"},
                                           PrefixCase{R"(C:\x\\?\y)", R"(C:\x\\?\y)"},
                                           PrefixCase{R"(\\server\share)", R"(\\server\share)"},
                                           PrefixCase{"/opt/lklauncher", "/opt/lklauncher"}));

TEST(ResolveInstallFolder, FollowsLinksToTheFolder) {
  test::TempDir temp;
  fs::create_directories(temp.path() / "real");
  LK_LINK_OR_SKIP(temp.path() / "real", temp.path() / "link");
  const Result<fs::path> folder = resolve_install_folder(temp.path() / "link" / "LKLauncher_review");
  ASSERT_TRUE(folder) << folder.error().message();
  EXPECT_TRUE(fs::equivalent(*folder, temp.path() / "real"));
#ifdef _WIN32
  // Wine names a folder reached through a host link by the link's path.
  EXPECT_EQ(*folder, temp.path() / "link");
#else
  EXPECT_EQ(*folder, fs::canonical(temp.path() / "real"));
#endif
}

TEST(ResolveInstallFolder, FailsForAPathWithoutParentOrAMissingFolder) {
  const Result<fs::path> bare = resolve_install_folder("LKLauncher");
  ASSERT_FALSE(bare);
  EXPECT_EQ(bare.error().message(), "failed to resolve install directory");
  test::TempDir temp;
  const Result<fs::path> missing = resolve_install_folder(temp.path() / "gone" / "LKLauncher");
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), platform::os_error(2).message());
}

}  // namespace
}  // namespace lk::migration
