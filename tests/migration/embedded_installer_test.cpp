#include "migration/embedded_installer.h"

#include <gtest/gtest.h>

#include "crypto/sha256.h"
#include "platform/files.h"
#include "platform/os_error.h"
#include "support/links.h"
#include "support/temp_dir.h"

namespace lk::migration {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kInstallerBytes = "MZ fake installer\n";

// Creates missing parent folders, so a test can name a file straight away. ASSERT_TRUE needs a
// void function and leaves just this helper when it fails; the calling test goes on.
void make_file(const fs::path& path, std::string_view bytes = kInstallerBytes) {
  fs::create_directories(path.parent_path());
  ASSERT_TRUE(platform::write_file_atomically(path, bytes));
}

class FindEmbeddedInstaller : public ::testing::Test {
 protected:
  fs::path folder(const char* name) const { return m_install.path() / name; }
  Result<fs::path> find() const { return find_embedded_installer(m_install.path()); }

  test::TempDir m_install;
};

// The visible folder holds two candidates, which would be an error if it were searched, so success
// shows that the search ended at the hidden one. "Setup.EXE" also shows that the extension is
// compared without regard to case.
TEST_F(FindEmbeddedInstaller, TakesTheOneExeOfTheHiddenFolderFirst) {
  make_file(folder(".migration") / "Setup.EXE");
  make_file(folder(".migration") / "readme.txt");
  make_file(folder("migration") / "other.exe");
  make_file(folder("migration") / "more.exe");
  const Result<fs::path> installer = find();
  ASSERT_TRUE(installer) << installer.error().message();
  EXPECT_EQ(*installer, folder(".migration") / "Setup.EXE");
}

TEST_F(FindEmbeddedInstaller, FallsBackToTheVisibleFolder) {
  make_file(folder(".migration") / "notes.txt");
  make_file(folder(".migration") / ".exe");  // a leading dot only: no extension
  make_file(folder("migration") / "setup.exe");
  const Result<fs::path> installer = find();
  ASSERT_TRUE(installer) << installer.error().message();
  EXPECT_EQ(*installer, folder("migration") / "setup.exe");
}

TEST_F(FindEmbeddedInstaller, FollowsALinkToTheFolderAndSkipsAFileOfThatName) {
  make_file(folder(".migration"), "not a folder");
  make_file(m_install.path() / "elsewhere" / "setup.exe");
  LK_LINK_OR_SKIP(m_install.path() / "elsewhere", folder("migration"));
  const Result<fs::path> installer = find();
  ASSERT_TRUE(installer) << installer.error().message();
  EXPECT_EQ(*installer, folder("migration") / "setup.exe");
}

TEST_F(FindEmbeddedInstaller, CountsAFolderWithTheExtensionAsACandidate) {
  make_file(folder(".migration") / "setup.exe");
  // Candidates are counted by name, so this folder and setup.exe make two, although just one of
  // them could be run.
  fs::create_directories(folder(".migration") / "old.exe");
  const Result<fs::path> installer = find();
  ASSERT_FALSE(installer);
  EXPECT_EQ(installer.error().message(), "multiple embedded migration installers found");
}

TEST_F(FindEmbeddedInstaller, RefusesTwoInOneFolderWithoutLookingFurther) {
  make_file(folder(".migration") / "a.exe");
  make_file(folder(".migration") / "b.Exe");
  // A single good candidate in the visible folder must not rescue the search once the hidden one
  // is ambiguous.
  make_file(folder("migration") / "setup.exe");
  const Result<fs::path> installer = find();
  ASSERT_FALSE(installer);
  EXPECT_EQ(installer.error().message(), "multiple embedded migration installers found");
}

TEST_F(FindEmbeddedInstaller, FailsWhenNeitherFolderHoldsOne) {
  // The last extension decides, and here that is .txt. The hidden folder exists, yet the error is
  // the same one that reports a missing folder.
  make_file(folder(".migration") / "setup.exe.txt");
  const Result<fs::path> installer = find();
  ASSERT_FALSE(installer);
  EXPECT_EQ(installer.error().message(), "embedded .migration installer folder is missing");
}

// The label is printed when a case fails. The setting is a std::string because several cases are
// put together from the digest at run time.
struct DigestCase {
  const char* label;
  std::string setting;
  bool matches;
};

class InstallerDigestSetting : public ::testing::TestWithParam<DigestCase> {};

TEST_P(InstallerDigestSetting, MatchesWhateverTheLetterCaseAndBlanks) {
  EXPECT_EQ(installer_digest_matches(crypto::sha256_hex(kInstallerBytes), GetParam().setting),
            GetParam().matches)
      << GetParam().label;
}

const std::string kDigest = crypto::sha256_hex(kInstallerBytes);

std::string upper(std::string text) {
  // toupper is undefined for negative values, which a plain char may hold, hence the step through
  // unsigned char.
  for (char& c : text)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return text;
}

// Blanks, tabs and line breaks are dropped at the two ends only: a blank after digit 32 of the 64
// still spoils the match. An empty or blank setting matches nothing, and a digest of 63 or 65
// digits is refused instead of being compared in part.
INSTANTIATE_TEST_SUITE_P(
    Settings, InstallerDigestSetting,
    ::testing::Values(DigestCase{"lower case", kDigest, true}, DigestCase{"upper case", upper(kDigest), true},
                      DigestCase{"blanks around", "  " + kDigest + "\t ", true},
                      DigestCase{"a trailing line break", kDigest + "\r\n", true},
                      DigestCase{"empty", "", false}, DigestCase{"blank", " \n", false},
                      DigestCase{"one digit short", kDigest.substr(1), false},
                      DigestCase{"one digit more", kDigest + "0", false},
                      DigestCase{"another file's", crypto::sha256_hex("other"), false},
                      DigestCase{"a blank inside", kDigest.substr(0, 32) + " " + kDigest.substr(32), false}));

// Creates the temp folder but no installer, so each test decides what the installer holds or
// whether it exists. The two lie in separate branches of the root, which lets temp_is_empty show
// exactly what verification left behind.
class VerifyInstaller : public ::testing::Test {
 protected:
  VerifyInstaller() { fs::create_directories(temp()); }

  fs::path installer() const { return m_root.path() / "install" / ".migration" / "setup.exe"; }
  fs::path temp() const { return m_root.path() / "temp"; }
  Result<fs::path> verify(std::string_view setting) const {
    return verify_installer_sha256(installer(), setting, temp(), "lklauncher-migrate-42-setup.exe");
  }
  bool temp_is_empty() const { return fs::is_empty(temp()); }

  test::TempDir m_root;
};

TEST_F(VerifyInstaller, AnswersACopyInAFreshPrivateFolder) {
  make_file(installer());
  const Result<fs::path> first = verify(upper(kDigest) + "\n");
  const Result<fs::path> second = verify(kDigest);
  ASSERT_TRUE(first) << first.error().message();
  ASSERT_TRUE(second) << second.error().message();
  EXPECT_EQ(first->filename(), "lklauncher-migrate-42-setup.exe");
  EXPECT_EQ(first->parent_path().parent_path(), temp());
  EXPECT_NE(first->parent_path(), second->parent_path());
  EXPECT_EQ(platform::read_file(*first).value_or(""), kInstallerBytes);
#ifndef _WIN32
  // Owner-only mode bits; Windows keeps the copy private through its folder's
  // security, which the standard library does not show.
  EXPECT_EQ(fs::status(first->parent_path()).permissions(), fs::perms::owner_all);
  EXPECT_EQ(fs::status(*first).permissions(), fs::perms::owner_all);
#endif
}

TEST_F(VerifyInstaller, TheCopyIsWhatWasCheckedWhateverHappensToTheOriginal) {
  make_file(installer());
  const Result<fs::path> copy = verify(kDigest);
  ASSERT_TRUE(copy);
  // Replaces the original after the check. The copy must still hold the bytes whose digest was
  // compared, or the check would say nothing about what is run later.
  make_file(installer(), "MZ something else\n");
  EXPECT_EQ(platform::read_file(*copy).value_or(""), kInstallerBytes);
}

TEST_F(VerifyInstaller, RemovesTheCopyOfAnInstallerThatDoesNotMatch) {
  make_file(installer(), "MZ something else\n");
  const Result<fs::path> copy = verify(kDigest);
  ASSERT_FALSE(copy);
  EXPECT_EQ(copy.error().message(), "embedded installer SHA-256 mismatch");
  // The private folder has to go together with the copy; an empty folder left behind would fail
  // this too.
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(VerifyInstaller, RefusesAnEmptyInstallerBeforeLookingAtTheSetting) {
  make_file(installer(), "");
  // Both the file and the setting are unusable here, so the message shows which of the two is
  // looked at first.
  const Result<fs::path> copy = verify("");
  ASSERT_FALSE(copy);
  EXPECT_EQ(copy.error().message(), "embedded installer is empty");
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(VerifyInstaller, CopiesNothingWithoutADigestSetting) {
  make_file(installer());
  // A setting made of blanks and line breaks counts as not set, and gets this message instead of a
  // mismatch.
  for (const char* setting : {"", "  \r\n"}) {
    const Result<fs::path> copy = verify(setting);
    ASSERT_FALSE(copy);
    EXPECT_EQ(copy.error().message(), "migration bootstrap was built without MIGRATION_INSTALLER_SHA256");
  }
  EXPECT_TRUE(temp_is_empty());
}

TEST_F(VerifyInstaller, GivesTheSystemsTextForAMissingInstallerOrTempFolder) {
  const Result<fs::path> missing = verify(kDigest);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error().message(), platform::os_error(2).message());
  make_file(installer());
  fs::remove(temp());
  const Result<fs::path> no_temp = verify(kDigest);
  ASSERT_FALSE(no_temp);
  // A missing folder on the way: ENOENT on Linux, ERROR_PATH_NOT_FOUND on Windows.
#ifdef _WIN32
  EXPECT_EQ(no_temp.error().message(), platform::os_error(3).message());
#else
  EXPECT_EQ(no_temp.error().message(), platform::os_error(2).message());
#endif
}

}  // namespace
}  // namespace lk::migration
