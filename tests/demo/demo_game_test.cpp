// The demo archive and its file list must describe the same files, or the
// demo's verify would "repair" a freshly installed game.
#include "demo_game.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

#include "archive/byte_source.h"
#include "archive/zip_reader.h"
#include "crypto/sha256.h"
#include "records/file_list.h"

namespace lk::demo {
namespace {

constexpr std::uint64_t kMebibyte = 1024 * 1024;

TEST(DemoGameTest, FileListDescribesEveryFileOfTheArchive) {
  // The filler is three bytes over a whole mebibyte, so the size check at the end has to round up.
  const DemoGame game = build_demo_game(
      {.program = "demo program", .art_origin = "http://127.0.0.1:1", .filler_bytes = kMebibyte + 3});

  Result<records::FileListManifest> list = records::deserialize_file_list_manifest(game.file_list);
  ASSERT_TRUE(list) << list.error().chain();
  std::map<std::string, records::ManifestFileEntry> listed;
  // A path listed twice would collapse into one entry here and show up as a difference in the
  // count below.
  for (const records::ManifestFileEntry& entry : list->files)
    listed[entry.path] = entry;

  Result<archive::ZipReader> zip = archive::ZipReader::open(
      archive::make_memory_source(std::vector<std::uint8_t>(game.archive.begin(), game.archive.end())));
  ASSERT_TRUE(zip) << zip.error().chain();
  // Equal counts together with the lookup of every archive name mean that neither side has a file
  // the other lacks.
  ASSERT_EQ(zip->entry_count(), listed.size());
  std::uint64_t total = 0;
  for (std::size_t index = 0; index < zip->entry_count(); ++index) {
    const std::string& name = zip->entry(index).name;
    // The second argument caps the unpacked size of one entry; 64 MiB leaves ample room for the
    // filler.
    Result<std::vector<std::uint8_t>> bytes = zip->read_entry_bytes(index, 64 * kMebibyte);
    ASSERT_TRUE(bytes) << name << ": " << bytes.error().chain();
    const std::string content(bytes->begin(), bytes->end());
    ASSERT_TRUE(listed.contains(name)) << name;
    // Hash and size are taken from the unpacked bytes, as an installed file would have them.
    EXPECT_EQ(listed[name].sha256, crypto::sha256_hex(content)) << name;
    EXPECT_EQ(listed[name].size, content.size()) << name;
    total += content.size();
  }

  // The program is where the game information says, executable on Unix.
  const DemoGameFile* program = find_demo_file(game, game.info.executable_name);
  ASSERT_NE(program, nullptr);
  EXPECT_EQ(program->content, "demo program");
  for (std::size_t index = 0; index < zip->entry_count(); ++index) {
    if (zip->entry(index).name != game.info.executable_name) continue;
    // An entry may carry no Unix mode, so this is asserted before the value is used. Octal 0100 is
    // the owner's execute bit.
    ASSERT_TRUE(zip->entry(index).unix_mode());
    EXPECT_NE(*zip->entry(index).unix_mode() & 0100, 0U);
  }
  // Rounds up to whole mebibytes: a total of 1048579 bytes gives (1048579 + 1048575) / 1048576 =
  // 2, not 1.
  EXPECT_EQ(game.info.uncompressed_size_mb, (total + kMebibyte - 1) / kMebibyte);
}

}  // namespace
}  // namespace lk::demo
