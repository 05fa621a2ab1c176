#include "migration/legacy_cleanup.h"

#include <gtest/gtest.h>

#include "platform/files.h"
#include "platform/process.h"
#include "platform/program_files.h"
#include "support/links.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

namespace lk::migration {
namespace {

namespace fs = std::filesystem;

// Owns copies of what the runner was given, because the name arrives as a string_view that need
// not outlive the call.
struct ToolCall {
  std::string name;
  std::vector<std::string> arguments;
  std::uint32_t creation_flags = 0;
};

TEST(KillOldUnzipper, RunsTaskkillOnceWithoutAWindowThenPauses) {
  for (const bool startable : {true, false}) {
    std::vector<ToolCall> calls;
    test::ManualClock clock;
    kill_old_unzipper(
        clock,
        [&](std::string_view name, const std::vector<std::string>& arguments,
            std::uint32_t flags) -> Result<platform::SystemToolOutput> {
          calls.push_back({std::string(name), arguments, flags});
          if (!startable) return Error("No such file or directory (os error 2)");
          return platform::SystemToolOutput{128, "", "ERROR: The process \"Unzipper\" not found.\r\n"};
        });
    ASSERT_EQ(calls.size(), 1u);
    EXPECT_EQ(calls[0].name, "taskkill");
    EXPECT_EQ(calls[0].arguments,
              (std::vector<std::string>{"/F", "/IM", platform::program_file_name("Unzipper")}));
    EXPECT_EQ(calls[0].creation_flags, platform::kCreateNoWindow);
    EXPECT_EQ(clock.slept(), std::chrono::milliseconds(500));
  }
}

class RemoveStaleMeiDirs : public ::testing::Test {
 protected:
  fs::path temp() const { return m_root.path() / "temp"; }
  fs::path outside() const { return m_root.path() / "outside"; }

  void SetUp() override {
    fs::create_directories(temp());
    fs::create_directories(outside() / "keep");
    ASSERT_TRUE(platform::write_file_atomically(outside() / "keep" / "precious.txt", "x"));
  }

  test::TempDir m_root;
};

TEST_F(RemoveStaleMeiDirs, RemovesTheFoldersWithEverythingInThem) {
  fs::create_directories(temp() / "_MEI12345" / "lib" / "deep");
  ASSERT_TRUE(platform::write_file_atomically(temp() / "_MEI12345" / "lib" / "deep" / "a.pyd", "x"));
  fs::create_directories(temp() / "_MEI");
  // A link inside a stale folder goes as a link.
  LK_LINK_OR_SKIP(outside() / "keep", temp() / "_MEI12345" / "lib" / "to-outside");

  remove_stale_mei_dirs(temp());

#ifdef _WIN32
  // Wine opens the host's link as the folder it points to, which the
  // removal refuses to take for the link it listed: the link stays, and
  // the folder that holds it.
  EXPECT_TRUE(platform::is_symbolic_link(temp() / "_MEI12345" / "lib" / "to-outside"));
#else
  EXPECT_FALSE(fs::exists(temp() / "_MEI12345"));
#endif
  EXPECT_FALSE(fs::exists(temp() / "_MEI"));
  EXPECT_TRUE(fs::exists(outside() / "keep" / "precious.txt"));
}

TEST_F(RemoveStaleMeiDirs, RemovesALinkToAFolderAsALinkOnly) {
  LK_LINK_OR_SKIP(outside() / "keep", temp() / "_MEI999");

  remove_stale_mei_dirs(temp());

#ifdef _WIN32
  // Wine opens the host's link as the folder it points to, which the
  // removal refuses to take for the link it listed: the link stays.
  EXPECT_TRUE(platform::is_symbolic_link(temp() / "_MEI999"));
#else
  EXPECT_FALSE(fs::exists(fs::symlink_status(temp() / "_MEI999")));
#endif
  EXPECT_TRUE(fs::exists(outside() / "keep" / "precious.txt"));
}

TEST_F(RemoveStaleMeiDirs, LeavesEverythingElse) {
  fs::create_directories(temp() / "_mei123");
  fs::create_directories(temp() / "x_MEI123");
  fs::create_directories(temp() / "lklauncher-migrate-AbC123");
  ASSERT_TRUE(platform::write_file_atomically(temp() / "_MEIfile", "x"));
  LK_LINK_OR_SKIP(outside() / "keep" / "precious.txt", temp() / "_MEIfilelink");
  LK_LINK_OR_SKIP(outside() / "missing", temp() / "_MEIdangling");

  remove_stale_mei_dirs(temp());

  for (const char* name :
       {"_mei123", "x_MEI123", "lklauncher-migrate-AbC123", "_MEIfile", "_MEIfilelink", "_MEIdangling"}) {
    EXPECT_TRUE(fs::exists(fs::symlink_status(temp() / name))) << name;
  }
}

TEST_F(RemoveStaleMeiDirs, PassesOverAMissingTempFolder) {
  // There is nothing to compare: the test passes if the call returns without throwing.
  remove_stale_mei_dirs(temp() / "missing");
}

}  // namespace
}  // namespace lk::migration
