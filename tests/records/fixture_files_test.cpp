/*
 * Reads recorded data files through the record readers and checks the reported error positions,
 * then that a good config is written back exactly as it was stored. The fixture helper supplies
 * the raw bytes and error_of turns a result into comparable text.
 */
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "records/bridge.h"
#include "records/file_list.h"
#include "records/game.h"
#include "records/launcher_settings.h"

namespace lk::records {
namespace {

// Binary mode keeps line endings and the byte-order mark as stored; both matter for columns and
// for the exact comparison.
std::string fixture(const char* name) {
  std::ifstream file(std::string(LK_FIXTURES_DIR) + "/records/" + name, std::ios::binary);
  EXPECT_TRUE(file) << name;
  std::ostringstream content;
  content << file.rdbuf();
  return content.str();
}

// A file that reads without error gives "(read)", so it fails the comparison visibly.
template <typename T>
std::string error_of(const Result<T>& read) {
  return read ? "(read)" : read.error().message();
}

TEST(FixtureFilesTest, DataFileErrorsNameTheirLineAndColumn) {
  EXPECT_EQ(error_of(deserialize_launcher_config(fixture("launcher-config-bom.json"))),
            "expected value at line 1 column 1");
  EXPECT_EQ(error_of(deserialize_file_list_manifest(fixture("filelist-repeated-digest.json"))),
            "duplicate field `sha256` at line 7 column 13");
  EXPECT_EQ(error_of(deserialize_installed_games(fixture("installed-games-missing-executable.json"))),
            "missing field `executablePath` at line 6 column 3");
  EXPECT_EQ(error_of(deserialize_bridge_response(fixture("bridge-output-two-lines.txt"))),
            "trailing characters at line 2 column 1");
}

TEST(FixtureFilesTest, ConfigWithoutTheMarkReads) {
  // The UTF-8 byte-order mark takes three bytes.
  std::string text = fixture("launcher-config-bom.json").substr(3);
  auto config = deserialize_launcher_config(text);
  ASSERT_TRUE(config) << config.error().message();
  EXPECT_EQ(serialize_launcher_config_pretty(*config), text);
}

}  // namespace
}  // namespace lk::records
