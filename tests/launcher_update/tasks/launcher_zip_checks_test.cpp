#include "launcher_update/tasks/launcher_zip_checks.h"

#include <gtest/gtest.h>

#include <fstream>
#include <string>
#include <vector>

#include "crypto/sha256.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace lk {
namespace {

namespace fs = std::filesystem;
using test::ZipWriterEntry;

class LauncherZipChecksTest : public testing::Test {
 protected:
  // The path is the same on each call, so a later archive takes the place of the earlier one
  // within a test.
  fs::path zip_of(const std::vector<ZipWriterEntry>& entries) {
    const fs::path path = temp.path() / "Launcher.zip";
    test::write_zip(path, entries);
    return path;
  }
  // Turns the result into text, with "<valid>" for success, so that a test can compare both
  // outcomes the same way.
  std::string validation_error(const std::vector<ZipWriterEntry>& entries) {
    Result<void> valid = validate_launcher_zip(zip_of(entries));
    return valid ? "<valid>" : valid.error().message();
  }

  test::TempDir temp;
};

TEST_F(LauncherZipChecksTest, SoundArchivesPass) {
  // An archive without entries passes. So do folder entries, backslashes as separators, blanks in
  // names and the compression methods used below.
  EXPECT_EQ(validation_error({}), "<valid>");
  EXPECT_EQ(validation_error(
                {{.name = "lklauncher", .content = "x"},
                 {.name = "bin/", .content = ""},
                 {.name = "bin/selfrenew",
                  .content = std::string(300000, 's'),
                  .method = archive::CompressionMethod::zstd},
                 {.name = "data\\tables.bin", .content = "t", .method = archive::CompressionMethod::stored},
                 {.name = "docs/read me.txt", .content = "r", .method = archive::CompressionMethod::bzip2}}),
            "<valid>");
}

TEST_F(LauncherZipChecksTest, UnsafeNamesAreRefusedWithEitherSeparator) {
  struct Row {
    std::string name;
    std::string error_start;
  };
  // Two dots are refused anywhere in a name, even inside a..b.txt, where they lead nowhere. A
  // colon is refused in any place, not just after a drive letter, and device names such as CON
  // count in any letter case and with an extension, as in nul.txt.
  const Row rows[] = {
      {"a..b.txt", "zip path traversal detected"},
      {"../lklauncher", "zip path traversal detected"},
      {"bin\\..\\..\\x", "zip path traversal detected"},
      {"/etc/x", "unsafe entry name"},
      {"\\Windows\\x.dll", "unsafe entry name"},
      {"C:x.dll", "unsafe entry name"},
      {"c:/x.dll", "unsafe entry name"},
      {"bin/file:stream", "unsafe entry name"},
      {"bin/CON", "unsafe entry name"},
      {"bin\\nul.txt", "unsafe entry name"},
      {"LPT1", "unsafe entry name"},
  };
  for (const Row& row : rows) {
    // The bad name comes second, after a good entry, so looking at the first entry alone would not
    // find it.
    const std::string error =
        validation_error({{.name = "ok.txt", .content = "x"}, {.name = row.name, .content = "y"}});
    EXPECT_TRUE(error.starts_with(row.error_start)) << row.name << ": " << error;
  }
}

TEST_F(LauncherZipChecksTest, DamagedEntriesFailWithTheReadersText) {
  for (const ZipWriterEntry& entry :
       {ZipWriterEntry{.name = "a.bin", .content = "content", .crc32 = 0x12345678},
        ZipWriterEntry{.name = "b.bin", .content = "content", .method_number = 14},
        ZipWriterEntry{.name = "c.bin", .content = "content", .encrypted_flag = true}}) {
    const std::string error = validation_error({entry});
    EXPECT_NE(error, "<valid>") << entry.name;
    // The generic text is kept for files that are no archive at all, so a damaged entry must
    // report something more exact.
    EXPECT_NE(error, "invalid launcher zip") << entry.name;
  }
}

TEST_F(LauncherZipChecksTest, ABodyThatIsNoArchiveIsAnInvalidZip) {
  const fs::path path = temp.path() / "Launcher.zip";
  std::ofstream(path, std::ios::binary) << "<html>not found</html>";
  Result<void> valid = validate_launcher_zip(path);
  ASSERT_FALSE(valid);
  EXPECT_EQ(valid.error().message(), "invalid launcher zip: " + path.string());
  Result<void> missing = validate_launcher_zip(temp.path() / "missing.zip");
  ASSERT_FALSE(missing);
  EXPECT_NE(missing.error().chain().find("(os error 2)"), std::string::npos);
}

TEST_F(LauncherZipChecksTest, TheDigestMatchesInEitherCaseAndOnlyAtFullLength) {
  const fs::path path = temp.path() / "Launcher.zip";
  const std::string bytes(200000, 'p');
  std::ofstream(path, std::ios::binary) << bytes;
  const std::string digest = crypto::sha256_hex(bytes);
  std::string upper = digest;
  for (char& c : upper)
    c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  EXPECT_TRUE(verify_launcher_zip_sha256(path, digest));
  EXPECT_TRUE(verify_launcher_zip_sha256(path, upper));
  for (const std::string& wrong : {digest.substr(0, 63), digest + "0", std::string(64, '0'), std::string()}) {
    Result<void> matches = verify_launcher_zip_sha256(path, wrong);
    ASSERT_FALSE(matches) << wrong;
    EXPECT_EQ(matches.error().message(), "launcher ZIP SHA-256 mismatch: " + path.string());
  }
}

}  // namespace
}  // namespace lk
