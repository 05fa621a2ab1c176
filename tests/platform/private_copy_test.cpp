/*
 * Copies a program through copy_into_private_folder() and copy_into_fixed_private_folder() and
 * checks the copy's bytes, its place and who may change it. The platform half above the tests
 * gives both systems the same two helpers: open_to_everybody() makes a parent folder with wide
 * open rights, and expect_only_owner_can_change() reads the rights of the result back, from the
 * access list on Windows and from the mode bits elsewhere. Each test works in a TempDir of its
 * own, so the tests share no files and need no order.
 */
#include "platform/private_copy.h"

#ifdef _WIN32
#include <windows.h>

#include <aclapi.h>
#include <sddl.h>
#else
#include <sys/stat.h>
#endif

#include <fstream>
#include <string>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "platform/files.h"
#include "support/links.h"
#include "support/temp_dir.h"

namespace lk::platform {
namespace {

namespace fs = std::filesystem;

#ifdef _WIN32
// Windows has a number for a missing folder on the way (3) apart from that for a missing file (2);
// POSIX gives ENOENT, 2, for both.
constexpr int kPathNotFound = 3;

// The system allocates the text, so it is copied before LocalFree() takes it back. A SID that
// cannot be converted becomes "?", which is no valid SID text.
std::wstring sid_text(PSID sid) {
  wchar_t* text = nullptr;
  if (!::ConvertSidToStringSidW(sid, &text)) return L"?";
  std::wstring copy(text);
  ::LocalFree(text);
  return copy;
}

std::wstring current_user_sid() {
  HANDLE token = nullptr;
  EXPECT_TRUE(::OpenProcessToken(::GetCurrentProcess(), TOKEN_QUERY, &token));
  unsigned char buffer[512];
  DWORD size = 0;
  // The SID pointer in TOKEN_USER points into this same buffer, so the text must be made before
  // the function returns.
  EXPECT_TRUE(::GetTokenInformation(token, TokenUser, buffer, sizeof buffer, &size));
  ::CloseHandle(token);
  return sid_text(reinterpret_cast<TOKEN_USER*>(buffer)->User.Sid);
}

// Whoever may write to, remove or re-permit the entry: every allowed entry
// of its list but those that only read.
std::vector<std::wstring> sids_that_may_change(const fs::path& path) {
  // An entry counts when it shares a single bit with this mask. FILE_GENERIC_READ shares none and
  // is passed over. FILE_DELETE_CHILD belongs here because it lets its holder remove a file from
  // the folder without any right on the file.
  constexpr DWORD kChangeRights = FILE_WRITE_DATA | FILE_APPEND_DATA | FILE_WRITE_EA | FILE_WRITE_ATTRIBUTES |
                                  FILE_DELETE_CHILD | DELETE | WRITE_DAC | WRITE_OWNER | GENERIC_WRITE |
                                  GENERIC_ALL;
  PACL list = nullptr;
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // `list` points into `descriptor`, so only the descriptor is freed, and only after the loop.
  EXPECT_EQ(::GetNamedSecurityInfoW(path.c_str(), SE_FILE_OBJECT, DACL_SECURITY_INFORMATION, nullptr, nullptr,
                                    &list, nullptr, &descriptor),
            ERROR_SUCCESS)
      << path;
  std::vector<std::wstring> sids;
  // A null list means that everybody may do everything. It gives no SIDs here, and the caller's
  // Contains check then fails on the empty result.
  for (DWORD index = 0; list != nullptr && index < list->AceCount; ++index) {
    void* entry = nullptr;
    EXPECT_TRUE(::GetAce(list, index, &entry));
    const auto* ace = static_cast<ACCESS_ALLOWED_ACE*>(entry);
    if (ace->Header.AceType == ACCESS_ALLOWED_ACE_TYPE && (ace->Mask & kChangeRights) != 0)
      sids.push_back(sid_text(const_cast<DWORD*>(&ace->SidStart)));
  }
  ::LocalFree(descriptor);
  return sids;
}

// A parent folder that everybody may change, with entries its children
// inherit: the private folder must not take them. (Wine keeps such a list
// only as far as the Unix permission bits can hold it.)
void open_to_everybody(const fs::path& folder) {
  PSECURITY_DESCRIPTOR descriptor = nullptr;
  // One entry: allow (A), inherited by files and folders (OICI), full file access (FA), for
  // Everyone (WD).
  ASSERT_TRUE(::ConvertStringSecurityDescriptorToSecurityDescriptorW(L"D:(A;OICI;FA;;;WD)", SDDL_REVISION_1,
                                                                     &descriptor, nullptr));
  SECURITY_ATTRIBUTES attributes{
      .nLength = sizeof(SECURITY_ATTRIBUTES), .lpSecurityDescriptor = descriptor, .bInheritHandle = FALSE};
  EXPECT_TRUE(::CreateDirectoryW(folder.c_str(), &attributes)) << folder;
  ::LocalFree(descriptor);
}

// Only the user, SYSTEM and the Administrators may change the folder or the
// file; the user may.
void expect_only_owner_can_change(const fs::path& path, bool /*is_file*/) {
  const std::vector<std::wstring> sids = sids_that_may_change(path);
  // Each() passes on an empty list, so this check must stand beside it.
  EXPECT_THAT(sids, ::testing::Contains(current_user_sid())) << path;
  EXPECT_THAT(sids, ::testing::Each(::testing::AnyOf(current_user_sid(), L"S-1-5-18", L"S-1-5-32-544")))
      << path;
}
#else
constexpr int kPathNotFound = 2;

void open_to_everybody(const fs::path& folder) {
  ASSERT_TRUE(fs::create_directory(folder));
  // Set after creation, because the umask would cut the mode given to a new folder.
  fs::permissions(folder, fs::perms::all);
}

// The folder is the owner's alone (0700), the file writable by its owner only.
void expect_only_owner_can_change(const fs::path& path, bool is_file) {
  struct stat status {};
  // lstat() looks at a link itself, so a link in the place of the folder or file is not judged by
  // its target.
  ASSERT_EQ(::lstat(path.c_str(), &status), 0);
  if (is_file) {
    // 0022 is the write bit of the group and of others: 0755 passes, 0775 leaves 0020 and fails.
    // Reading by others is allowed for the file but not for the folder, whose whole mode is
    // compared.
    EXPECT_EQ(status.st_mode & 0022, 0u) << path;
  } else {
    EXPECT_EQ(status.st_mode & 0777, 0700u) << path;
  }
}
#endif

TEST(PrivateCopyTest, EachCopyGetsANewFolderOnlyTheOwnerCanChange) {
  lk::test::TempDir temp;
  const fs::path parent = temp.path() / "shared";
  open_to_everybody(parent);
  const fs::path source = temp.path() / "program";
  // Longer than three full pieces of 65536 bytes (196608), so the callback must run at least four
  // times and the copy cannot come from one read.
  const std::string content(200000, 'p');
  std::ofstream(source, std::ios::binary) << content;
  std::string pieces;
  Result<fs::path> first =
      copy_into_private_folder(source, parent, "run-", "copy", [&](std::span<const std::uint8_t> piece) {
        EXPECT_LE(piece.size(), 65536u);
        pieces.append(piece.begin(), piece.end());
      });
  // The same source, parent, prefix and name again: only the folder made for each call can keep
  // the two copies apart.
  Result<fs::path> second = copy_into_private_folder(source, parent, "run-", "copy");
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(second) << second.error().message();
  // Equal only when the callback saw every byte once and in order.
  EXPECT_EQ(pieces, content);
  EXPECT_NE(first->parent_path(), second->parent_path());
  for (const fs::path& copy : {*first, *second}) {
    EXPECT_EQ(copy.filename(), "copy");
    EXPECT_EQ(copy.parent_path().parent_path(), parent);
    EXPECT_TRUE(copy.parent_path().filename().string().starts_with("run-")) << copy;
    EXPECT_EQ(read_file(copy).value_or(""), content);
    expect_only_owner_can_change(copy.parent_path(), false);
    expect_only_owner_can_change(copy, true);
  }
}

// The fixed folder is made anew each time: what an earlier run or another
// program left there goes, a link as a link, and what it pointed to stays.
TEST(PrivateCopyTest, TheFixedFolderIsMadeAnewAtEachCopy) {
  lk::test::TempDir temp;
  const fs::path folder = temp.path() / "fixed";
  const fs::path source = temp.path() / "program";
  std::ofstream(source, std::ios::binary) << "new";
  const fs::path outside = temp.path() / "outside";
  fs::create_directories(outside);
  std::ofstream(outside / "mine.txt") << "mine";

  fs::create_directories(folder);
  std::ofstream(folder / "copy", std::ios::binary) << "old";
  std::ofstream(folder / "planted") << "planted";
  Result<fs::path> replaced = copy_into_fixed_private_folder(source, folder, "copy");
  ASSERT_TRUE(replaced) << replaced.error().message();
  EXPECT_EQ(*replaced, folder / "copy");
  EXPECT_EQ(read_file(*replaced).value_or(""), "new");
  // Overwriting "copy" alone would pass the check above; the stray file shows that the old
  // contents went too.
  EXPECT_FALSE(fs::exists(folder / "planted"));

  // fs::remove() takes a folder only when it is empty, so this also shows that the folder held
  // nothing but the copy.
  ASSERT_TRUE(fs::remove(folder / "copy") && fs::remove(folder));
  lk::test::make_symbolic_link("outside", folder);
  Result<fs::path> unlinked = copy_into_fixed_private_folder(source, folder, "copy");
  // Checked before the result is looked at, so it holds whether the link was replaced or the call
  // failed.
  EXPECT_EQ(read_file(outside / "mine.txt").value_or(""), "mine");
  EXPECT_FALSE(fs::exists(outside / "copy"));
#ifdef _WIN32
  // Wine cannot remove the host's link: the folder is then not made, and
  // nothing is copied through the link.
  if (!unlinked) {
    EXPECT_TRUE(is_symbolic_link(folder));
    return;
  }
#endif
  ASSERT_TRUE(unlinked) << unlinked.error().message();
  EXPECT_FALSE(is_symbolic_link(folder));
  EXPECT_EQ(read_file(folder / "copy").value_or(""), "new");
  expect_only_owner_can_change(folder, false);
}

TEST(PrivateCopyTest, NamesOutsideTheAnsiCodePage) {
  lk::test::TempDir temp;
  const fs::path source = temp.path() / fs::path(u8"\uD55C\uAE00-source");
  std::ofstream(source, std::ios::binary) << "x";
  // The prefix and the name go in as UTF-8 bytes and are compared below with u8 literals: E2 82 AC
  // must come back as U+20AC and C3 A9 as U+00E9. A conversion through the ANSI code page could
  // lose them.
  Result<fs::path> copy =
      copy_into_private_folder(source, temp.path(), "\xC3\xA9t\xC3\xA9-", "\xE2\x82\xAC.exe");
  ASSERT_TRUE(copy) << copy.error().message();
  EXPECT_EQ(copy->filename(), fs::path(u8"\u20AC.exe"));
  EXPECT_TRUE(copy->parent_path().filename().u8string().starts_with(u8"\u00e9t\u00e9-"));
  EXPECT_EQ(read_file(*copy).value_or(""), "x");
}

TEST(PrivateCopyTest, FailuresGiveTheSystemTextAndLeaveNoFolder) {
  lk::test::TempDir temp;
  Result<fs::path> no_source = copy_into_private_folder(temp.path() / "missing", temp.path(), "run-", "copy");
  ASSERT_FALSE(no_source);
  EXPECT_THAT(no_source.error().message(), ::testing::EndsWith("(os error 2)"));
  // The parent must be as empty as before, so a folder made before the source failed to open has
  // to be removed again.
  EXPECT_TRUE(fs::is_empty(temp.path()));
  // Source and parent are both missing. On Windows the number 3 shows that the parent was the one
  // reported, as the source alone gives 2.
  Result<fs::path> no_parent =
      copy_into_private_folder(temp.path() / "missing", temp.path() / "missing-parent", "run-", "copy");
  ASSERT_FALSE(no_parent);
  EXPECT_THAT(no_parent.error().message(),
              ::testing::EndsWith("(os error " + std::to_string(kPathNotFound) + ")"));
}

}  // namespace
}  // namespace lk::platform
