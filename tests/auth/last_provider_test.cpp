// last-provider.json on real files: what reads back as a provider, and the
// file's exact form after a write.
#include "auth/last_provider.h"

#include <gtest/gtest.h>

#include <fstream>

#include "platform/files.h"
#include "support/temp_dir.h"

namespace lk {
namespace {

// Each test gets its own temporary data folder, and config points at it, so no test sees a file
// left by another.
class LastProviderTest : public testing::Test {
 protected:
  LastProviderTest() { config.data_dir = data.path(); }

  test::TempDir data;
  AppConfig config;
};

TEST_F(LastProviderTest, OnlyAKnownProviderTextCounts) {
  struct Row {
    std::string content;
    std::optional<records::AuthProvider> expected;
  };
  // Case and surrounding whitespace are ignored, yet the rest must match whole: " Quenby \n"
  // counts and "quenby portal" does not. Text after the object, or a byte that is not UTF-8, makes
  // the file count as holding no provider.
  const Row rows[] = {
      {R"({"provider":"LARKMOOR"})", records::AuthProvider::larkmoor},
      {"{\"provider\": \" Quenby \\n\"}", records::AuthProvider::quenby},
      {R"({"provider":"quenby portal"})", std::nullopt},
      {R"({"provider":7})", std::nullopt},
      {R"(["quenby"])", std::nullopt},
      {R"({"other":"quenby"})", std::nullopt},
      {"", std::nullopt},
      {"{\"provider\":\"quenby\"} x", std::nullopt},
      {"{\"provider\":\"quenby\xFF\"}", std::nullopt},
  };
  EXPECT_EQ(read_last_provider(config), std::nullopt) << "no file";
  for (const Row& row : rows) {
    // The unnamed stream is destroyed at the end of this statement, which writes and closes the
    // file before it is read below.
    std::ofstream(last_provider_path(config), std::ios::binary | std::ios::trunc) << row.content;
    EXPECT_EQ(read_last_provider(config), row.expected) << row.content;
  }
}

TEST_F(LastProviderTest, WriteReplacesLongerContentExactly) {
  // The old content is more than 4096 bytes long, so a write that kept the old length would leave
  // a tail and fail the exact comparison.
  std::ofstream(last_provider_path(config), std::ios::binary)
      << std::string(4096, ' ') << R"({"provider":"x"})";
  ASSERT_TRUE(write_last_provider(config, records::AuthProvider::quenby));
  EXPECT_EQ(platform::read_file(last_provider_path(config)).value_or(""), "{\n  \"provider\": \"quenby\"\n}");
  EXPECT_EQ(read_last_provider(config), records::AuthProvider::quenby);
  ASSERT_TRUE(write_last_provider(config, records::AuthProvider::larkmoor));
  EXPECT_EQ(read_last_provider(config), records::AuthProvider::larkmoor);
}

}  // namespace
}  // namespace lk
