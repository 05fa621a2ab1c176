#include "platform/private_copy.h"

#include <sys/stat.h>

#include <fstream>
#include <string>

#include <gtest/gtest.h>

#include "platform/files.h"
#include "temp_folder.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

TEST(PrivateCopyTest, EachCopyGetsANewFolderOnlyTheOwnerCanEnter) {
  lk::testing::TempFolder temp;
  const fs::path source = temp.path() / "program";
  const std::string content(200000, 'p');
  std::ofstream(source, std::ios::binary) << content;
  std::string pieces;
  Result<fs::path> first =
      copy_into_private_folder(source, temp.path(), "run-", "copy", [&](std::span<const std::uint8_t> piece) {
        EXPECT_LE(piece.size(), 65536u);
        pieces.append(piece.begin(), piece.end());
      });
  Result<fs::path> second = copy_into_private_folder(source, temp.path(), "run-", "copy");
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(pieces, content);
  EXPECT_NE(first->parent_path(), second->parent_path());
  for (const fs::path& copy : {*first, *second}) {
    EXPECT_EQ(copy.filename(), "copy");
    EXPECT_EQ(copy.parent_path().parent_path(), temp.path());
    EXPECT_TRUE(copy.parent_path().filename().string().starts_with("run-")) << copy;
    EXPECT_EQ(read_file(copy).value_or(""), content);
    struct stat status {};
    ASSERT_EQ(::lstat(copy.parent_path().c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u) << copy;
    ASSERT_EQ(::lstat(copy.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0022, 0u) << copy;
  }
}

TEST(PrivateCopyTest, FailuresGiveTheSystemTextAndLeaveNoFolder) {
  lk::testing::TempFolder temp;
  Result<fs::path> no_source = copy_into_private_folder(temp.path() / "missing", temp.path(), "run-", "copy");
  ASSERT_FALSE(no_source);
  EXPECT_NE(no_source.error().message().find("(os error 2)"), std::string::npos)
      << no_source.error().message();
  EXPECT_TRUE(fs::is_empty(temp.path()));
  Result<fs::path> no_parent =
      copy_into_private_folder(temp.path() / "missing", temp.path() / "missing-parent", "run-", "copy");
  ASSERT_FALSE(no_parent);
  EXPECT_NE(no_parent.error().message().find("(os error 2)"), std::string::npos);
}

}  // namespace
}  // namespace lk::platform
