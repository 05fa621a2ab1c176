// Cross-checks with the system's own zip tools: archives they make read back
// correctly here, and archives our writer makes pass their tests.
#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <map>
#include <string>

#include "archive/zip_reader.h"
#include "sample_data.h"
#include "support/zip_writer.h"
#include "temp_folder.h"

namespace lk::archive {
namespace {

// The lookup goes through the shell's `command -v`, which finds a tool without running it; status
// 0 means it was found. The tests in this suite call this first and skip when the tool is absent,
// so a machine without it reports a skip and not a failure.
bool tool_exists(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// The parentheses group the whole command, so the redirection silences both halves of a `cd ... &&
// zip ...` chain and not just the last one. A redirection inside the command, such as the streamed
// case's `> OUT`, still applies to its own part. Callers compare the raw status with 0 and read
// nothing more from it.
int run(const std::string& command) {
  return std::system(("(" + command + ") >/dev/null 2>&1").c_str());
}

// Parent folders come first because std::ofstream does not create them. Binary mode keeps newlines
// as given, and the temporary stream closes at the end of the statement, so the bytes are written
// out before a tool opens the file.
void write_file(const std::filesystem::path& path, const std::string& content) {
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

// Returns what was written, keyed by path relative to `root` with forward slashes. That is the
// form names take inside an archive, so the map can be compared directly with what the reader
// finds.
std::map<std::string, std::string> sample_tree(const std::filesystem::path& root) {
  std::map<std::string, std::string> files = {
      {"Game/Game.exe", test::noise(70'000, 3)},
      {"Game/Data/level1", test::text_like(200'000, 5)},
      {"Game/empty.txt", ""},
      {"readme.txt", "hello\n"},
  };
  for (const auto& [name, content] : files)
    write_file(root / name, content);
  return files;
}

// A failed ASSERT returns from this helper only, not from the test that called it, so it works
// best as the last step of a case.
void expect_archive_holds(const std::filesystem::path& archive,
                          const std::map<std::string, std::string>& files) {
  Result<ZipReader> zip = ZipReader::open_file(archive);
  ASSERT_TRUE(zip) << zip.error().chain();
  std::map<std::string, std::string> found;
  for (std::size_t i = 0; i < zip->entry_count(); ++i) {
    // `zip -r` also stores entries for folders such as "Game/", which sample_tree does not list;
    // counting them would make the maps differ.
    if (zip->entry(i).is_folder()) continue;
    Result<std::vector<std::uint8_t>> content = zip->read_entry_bytes(i, 1 << 24);
    ASSERT_TRUE(content) << content.error().chain();
    found[zip->entry(i).name] = std::string(content->begin(), content->end());
  }
  // Comparing whole maps catches missing, extra and altered files at once. EXPECT_TRUE keeps a
  // failure from printing the contents of both maps.
  EXPECT_TRUE(found == files);
}

TEST(ToolInterop, ArchivesMadeByInfoZipReadBack) {
  if (!tool_exists("zip")) GTEST_SKIP() << "zip is not installed";
  struct Case {
    const char* label;
    const char* command;  // run inside the tree; writes OUT
  };
  const Case cases[] = {
      {"deflate", "zip -q -r OUT ."},
      {"stored", "zip -q -r -0 OUT ."},
      {"bzip2", "zip -q -r -Z bzip2 OUT ."},
      // Written to a pipe, zip cannot seek back: data descriptors throughout.
      {"streamed", "zip -q -r - . > OUT"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    // A fresh folder per case matters: zip adds to an archive that already exists, so a leftover
    // made.zip would mix two cases.
    test::TempFolder folder;
    std::map<std::string, std::string> files = sample_tree(folder / "tree");
    // The archive sits beside the tree, not in it, so `zip -r ... .` cannot pick up its own
    // output.
    std::filesystem::path archive = folder / "made.zip";
    std::string command = c.command;
    // The path is put in full because the command runs after a `cd` into the tree. "zip -q -r -0
    // OUT ." becomes zip -q -r -0 '.../made.zip' . with the three letters of OUT replaced by the
    // quoted path.
    command.replace(command.find("OUT"), 3, "'" + archive.string() + "'");
    ASSERT_EQ(run("cd '" + (folder / "tree").string() + "' && " + command), 0) << command;
    expect_archive_holds(archive, files);
  }
}

TEST(ToolInterop, LinksStoredByInfoZipAreRecognised) {
  if (!tool_exists("zip")) GTEST_SKIP() << "zip is not installed";
  test::TempFolder folder;
  write_file(folder / "tree/target.txt", "x");
  std::filesystem::create_symlink("target.txt", folder / "tree/link");
  // `-y` stores the link itself instead of the file it points to. Naming target.txt before link
  // fixes their order, which the checks on entries 0 and 1 rely on.
  ASSERT_EQ(run("cd '" + (folder / "tree").string() + "' && zip -q -y '" + (folder / "l.zip").string() +
                "' target.txt link"),
            0);
  Result<ZipReader> zip = ZipReader::open_file(folder / "l.zip");
  ASSERT_TRUE(zip) << zip.error().chain();
  ASSERT_EQ(zip->entry_count(), 2u);
  EXPECT_FALSE(zip->entry(0).is_symbolic_link());
  EXPECT_TRUE(zip->entry(1).is_symbolic_link());
}

TEST(ToolInterop, ArchivesMadeByBsdtarReadBack) {
  if (!tool_exists("bsdtar")) GTEST_SKIP() << "bsdtar is not installed";
  for (const char* options : {"--options zip:compression=deflate", "--options zip:compression=store"}) {
    SCOPED_TRACE(options);
    test::TempFolder folder;
    std::map<std::string, std::string> files = sample_tree(folder / "tree");
    std::filesystem::path archive = folder / "made.zip";
    // Naming Game and readme.txt, not ".", keeps a "./" prefix out of the stored names, so they
    // match the keys from sample_tree.
    ASSERT_EQ(run("cd '" + (folder / "tree").string() + "' && bsdtar --format zip " + options + " -cf '" +
                  archive.string() + "' Game readme.txt"),
              0);
    expect_archive_holds(archive, files);
  }
}

TEST(ToolInterop, OurArchivesPassUnzipTest) {
  if (!tool_exists("unzip")) GTEST_SKIP() << "unzip is not installed";
  test::TempFolder folder;
  // unzip 6.0 knows stored, deflate and bzip2, and zip64 and data descriptors.
  std::vector<test::ZipWriterEntry> entries = {
      {.name = "plain.txt", .content = test::text_like(50'000), .method = CompressionMethod::deflate},
      {.name = "stored.bin", .content = test::noise(3000), .method = CompressionMethod::stored},
      {.name = "b.txt", .content = test::text_like(9000), .method = CompressionMethod::bzip2},
      {.name = "z64.txt", .content = test::text_like(7000), .zip64 = true},
      {.name = "dd.txt", .content = test::text_like(7000), .data_descriptor = true},
      {.name = "dir/", .content = "", .method = CompressionMethod::stored},
  };
  // The same entries are written with and without a forced zip64 end record. `unzip -t`
  // decompresses each entry and checks its CRC, and warnings also give a non-zero status, so 0 is
  // a strict pass.
  for (bool zip64_end : {false, true}) {
    std::filesystem::path archive = folder / (zip64_end ? "z64.zip" : "plain.zip");
    test::write_zip(archive, entries, zip64_end);
    EXPECT_EQ(run("unzip -tq '" + archive.string() + "'"), 0) << archive;
  }
}

}  // namespace
}  // namespace lk::archive
