// Archives written by another tool (Python's zipfile, see
// tests/fixtures/archive/make_fixtures.py), each showing one fault.
#include <gtest/gtest.h>

#include <string>

#include "archive/zip_reader.h"
#include "first_error.h"

namespace lk::archive {
namespace {

// LK_FIXTURES_DIR has to be defined by the build. Nothing here creates the file, so it must
// already lie in the archive folder below that directory.
std::filesystem::path fixture(const std::string& name) {
  return std::filesystem::path(LK_FIXTURES_DIR) / "archive" / name;
}

// The open result is passed on unchecked, so a failed open and a failed entry read end up in the
// same string.
std::string first_error(const std::string& name) {
  return test::first_error(ZipReader::open_file(fixture(name)));
}

TEST(Fixtures, EachArchiveReadsOrFailsAsExpected) {
  struct Case {
    const char* file;
    const char* error;  // "" when every entry reads
  };
  const Case cases[] = {
      {"good.zip", ""},
      {"hostile-names.zip", ""},  // the reader decodes them; extraction refuses them
      {"symlink-entry.zip", ""},
      {"zip64-forced.zip", ""},
      {"bzip2.zip", ""},
      {"bad-crc.zip", "CRC-32 mismatch in zip entry \"broken.txt\""},
      {"encrypted-flag.zip", "encrypted entries are not supported in zip entry \"secret.txt\""},
      {"truncated-directory.zip", "damaged zip archive: central directory out of place"},
      {"lzma.zip", "unsupported compression method 14 in zip entry \"packed.txt\""},
  };
  // The whole error chain is compared, not a part of it.
  for (const Case& c : cases)
    EXPECT_EQ(first_error(c.file), c.error) << c.file;
}

TEST(Fixtures, Zip64ExtraFieldsGiveTheRealSizes) {
  Result<ZipReader> zip = ZipReader::open_file(fixture("zip64-forced.zip"));
  ASSERT_TRUE(zip) << zip.error().chain();
  // Zip64 keeps the real size in an extra field and fills the 32-bit size field with 0xFFFFFFFF,
  // so a reader that skipped the extra field would report 4294967295.
  EXPECT_EQ(zip->entry(0).uncompressed_size, 8400u);
}

}  // namespace
}  // namespace lk::archive
