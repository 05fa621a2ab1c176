/*
 * Feeds tables of paths to the Windows path rules and compares the answers, with no disk access.
 * The first table asks whether a relative path stays inside its folder and could be a real Windows
 * name; the later ones cover single file names, drive and share detection, and the cutting of a
 * prefix from the front of a path. The rows are plain text, and both slash kinds appear
 * throughout.
 */
#include "platform/windows_path.h"

#include <ostream>

#include <gtest/gtest.h>

namespace lk::platform {
namespace {

struct PathCase {
  const char* path;
  bool safe;
};

// Names the row in test names and failure messages.
void PrintTo(const PathCase& row, std::ostream* out) {
  *out << '"' << row.path << '"';
}

class SafeRelativePathTest : public ::testing::TestWithParam<PathCase> {};

// The path is repeated in the message, so a failing row shows what was asked as well as the row's
// name.
TEST_P(SafeRelativePathTest, RefusesWhatLeavesTheFolderOnAnySystem) {
  EXPECT_EQ(is_safe_relative_path(GetParam().path), GetParam().safe) << GetParam().path;
}

// Many rows sit in pairs around a border. "a/" passes but "a//" fails, as one closing slash is
// allowed and an empty component is not. "COM10" and "LPT0.log" pass while "lpt9" and
// "Com1.tar.gz" fail: a device name counts in any letter case and with any extension, but not with
// a further digit. "a..b/c" passes because two dots are refused as a whole component, not inside a
// name.
INSTANTIATE_TEST_SUITE_P(
    Cases, SafeRelativePathTest,
    ::testing::Values(
        PathCase{"Emberwake.exe", true}, PathCase{"Emberwake_Data/Managed/Assembly-CSharp.dll", true},
        PathCase{"Emberwake_Data\\Plugins\\x86_64\\lib.dll", true}, PathCase{"data/", true},
        PathCase{".hidden/file", true}, PathCase{"a..b/c", true}, PathCase{"console.txt", true},
        PathCase{"COM10", true}, PathCase{"LPT0.log", true}, PathCase{"\xEC\x84\xA4\xEC\xA0\x95.ini", true},
        PathCase{"", false}, PathCase{"/etc/passwd", false}, PathCase{"\\Windows\\System32", false},
        PathCase{"C:\\Windows", false}, PathCase{"C:relative", false},
        PathCase{"\\\\server\\share\\x", false}, PathCase{"//server/share/x", false},
        PathCase{"../escape", false}, PathCase{"a/../../escape", false}, PathCase{"a\\..\\..\\escape", false},
        PathCase{"a/./b", false}, PathCase{"a//b", false}, PathCase{"a/", true}, PathCase{"a//", false},
        PathCase{"file.txt:stream", false}, PathCase{"CON", false}, PathCase{"aux.txt", false},
        PathCase{"dir/nul", false}, PathCase{"Com1.tar.gz", false}, PathCase{"COM\xC2\xB9", false},
        PathCase{"lpt\xC2\xB3.txt", false}, PathCase{"COM\xC2\xB4", true}, PathCase{"conout$", false},
        PathCase{"CONIN$.log", false}, PathCase{"lpt9", false}, PathCase{"NUL .txt", false},
        PathCase{"trailing.", false}, PathCase{"trailing /x", false}, PathCase{"what?", false},
        PathCase{"pipe|name", false}, PathCase{"star*", false}, PathCase{"less<", false},
        PathCase{"quote\"", false}, PathCase{"tab\there", false}, PathCase{"line\nbreak", false},
        PathCase{"caf\xE9", false}, PathCase{"..", false}, PathCase{".", false}));

// Stricter than the relative path check: "data/" is a fine relative path, yet no file name,
// because a separator is refused even at the end.
TEST(WindowsPathTest, FileNamesAreOneSafeComponent) {
  EXPECT_TRUE(is_safe_file_name("Emberwake.exe"));
  EXPECT_TRUE(is_safe_file_name("2.0.14"));
  for (const char* name : {"", "data/", "a/b", "a\\b", "..", "CON", "what?", "caf\xE9"})
    EXPECT_FALSE(is_safe_file_name(name)) << name;
}

TEST(WindowsPathTest, DrivesAndUncNames) {
  struct Row {
    const char* path;
    bool drive;
    bool unc;
  };
  // A drive is one letter and a colon, so "1:\x" has none. A share name needs two leading
  // separators of either kind, so "\single" is neither.
  const Row rows[] = {
      {"C:\\Games", true, false},    {"c:", true, false},
      {"1:\\x", false, false},       {"\\\\srv\\share", false, true},
      {"\\\\?\\C:\\x", false, true}, {"//srv/share", false, true},
      {"\\single", false, false},    {"", false, false},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(has_windows_drive_prefix(row.path), row.drive) << row.path;
    EXPECT_EQ(is_windows_unc_path(row.path), row.unc) << row.path;
  }
}

TEST(WindowsPathTest, VolumePrefixOfDrivesAndShares) {
  struct Row {
    const char* path;
    std::optional<std::string_view> prefix;
  };
  // A share counts as a volume once both server and share are named: "\\server\" gives nothing,
  // "\\server\share\" gives "\\server\share" without the closing slash. Device forms such as
  // "\\?\C:\x" have no volume here.
  const Row rows[] = {
      {"E:\\Games\\Emberwake", "E:"},
      {"c:", "c:"},
      {"\\\\server\\share\\Games", "\\\\server\\share"},
      {"//server/share", "//server/share"},
      {"\\\\server\\share\\", "\\\\server\\share"},
      {"\\\\server", std::nullopt},
      {"\\\\server\\", std::nullopt},
      {"\\\\?\\C:\\x", std::nullopt},
      {"\\\\.\\pipe\\x", std::nullopt},
      {"\\Games", std::nullopt},
      {"Games", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(windows_volume_prefix(row.path), row.prefix) << row.path;
}

TEST(WindowsPathTest, PathPrefixIsTheFirstComponentOfAnAbsolutePath) {
  struct Row {
    const char* path;
    std::optional<std::string_view> prefix;
  };
  // Unlike the volume prefix, this one also answers for a lone "\\server" and for device forms:
  // "\\?\C:\x" gives "\\?\C:". After "\\?\" a forward slash does not separate, so "server/x" stays
  // one name in the UNC row.
  const Row rows[] = {
      {"E:\\Games", "E:"},
      {"e:", "e:"},
      {"\\\\server\\share\\Games", "\\\\server\\share"},
      {"//server/share", "//server/share"},
      {"\\\\server", "\\\\server"},
      {"\\\\.\\pipe\\x", "\\\\.\\pipe"},
      {"//./COM42", "//./COM42"},
      {"\\\\?\\C:\\x", "\\\\?\\C:"},
      {"\\\\?\\UNC\\server\\share\\x", "\\\\?\\UNC\\server\\share"},
      {"\\\\?\\unc\\server/x\\share", "\\\\?\\unc\\server/x\\share"},
      {"\\\\?\\Volume{1234}\\x", "\\\\?\\Volume{1234}"},
      {"\\Games", std::nullopt},
      {"Games", std::nullopt},
      {"", std::nullopt},
  };
  for (const Row& row : rows)
    EXPECT_EQ(windows_path_prefix(row.path), row.prefix) << row.path;
}

}  // namespace
}  // namespace lk::platform
