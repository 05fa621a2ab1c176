/*
 * Makes the demo game in memory from the program's bytes and a few fixed files. The install size,
 * the zip archive and the file list are all derived from the same list of files, so a client that
 * unpacks the archive finds exactly the sizes and digests that the list promises.
 */
#include "demo_game.h"

#include <algorithm>
#include <cstring>

#include "crypto/sha256.h"
#include "json/writer.h"
#include "support/zip_writer.h"

namespace lk::demo {
namespace {

constexpr std::uint32_t kExecutableFileMode = 0100755;
constexpr std::uint32_t kPlainFileMode = 0100644;
constexpr std::uint64_t kMebibyte = 1024 * 1024;

// Bytes that do not compress, from a fixed seed, so every run of the server
// offers the same archive and the same digests.
std::string filler(std::uint64_t size) {
  std::string bytes(size, '\0');
  // Must not be zero: the shifts and exclusive-ors below would turn zero into zero for ever.
  std::uint64_t state = 0x9e3779b97f4a7c15ULL;
  for (std::uint64_t offset = 0; offset < size; offset += sizeof state) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    // Copies only what still fits: for a size of 10 the first round writes 8 bytes and the second
    // writes 2.
    std::memcpy(bytes.data() + offset, &state, std::min<std::uint64_t>(sizeof state, size - offset));
  }
  return bytes;
}

std::vector<DemoGameFile> game_files(const DemoGameOptions& options) {
  return {
      {"Emberwake.exe", options.program, true},
      {"Emberwake_Data/app.info", "Larkmoor\nEmberwake (demo)\n"},
      {"Emberwake_Data/StreamingAssets/welcome.txt",
       "Welcome to the Emberwake demo. This folder was installed by LKLauncher from the demo server.\n"},
      {"Emberwake_Data/sharedassets0.assets", filler(options.filler_bytes)},
  };
}

// The choice of method goes by size and not by name: a data file below 1 MiB is still deflated,
// and the program is deflated however large it is.
std::string zip_of(const std::vector<DemoGameFile>& files) {
  std::vector<test::ZipWriterEntry> entries;
  for (const DemoGameFile& file : files) {
    // The data file is noise: storing it is as small as deflating it and far quicker.
    const bool compressible = file.content.size() < kMebibyte || file.executable;
    entries.push_back(
        {.name = file.path,
         .content = file.content,
         .method = compressible ? archive::CompressionMethod::deflate : archive::CompressionMethod::stored,
         .unix_mode = file.executable ? kExecutableFileMode : kPlainFileMode});
  }
  const std::vector<std::uint8_t> bytes = test::build_zip(entries);
  return {bytes.begin(), bytes.end()};
}

// Digests and sizes are those of the unpacked content, and the paths are the same as in the
// archive. Only the program is marked important.
std::string file_list_of(const std::vector<DemoGameFile>& files) {
  json::Writer out(json::Layout::pretty);
  out.begin_object();
  out.key("files");
  out.begin_array();
  for (const DemoGameFile& file : files) {
    out.begin_object();
    out.key("path");
    out.string(file.path);
    out.key("sha256");
    out.string(crypto::sha256_hex(file.content));
    out.key("size");
    out.integer(static_cast<std::uint64_t>(file.content.size()));
    out.key("important");
    out.boolean(file.executable);
    out.end_object();
  }
  out.end_array();
  out.end_object();
  return out.take();
}

// Rounds up, so 1 byte counts as 1 and 1048577 bytes as 2; an exact 1048576 stays 1.
std::uint64_t size_in_mebibytes(const std::vector<DemoGameFile>& files) {
  std::uint64_t total = 0;
  for (const DemoGameFile& file : files)
    total += file.content.size();
  return (total + kMebibyte - 1) / kMebibyte;
}

}  // namespace

// The files come first because everything after them is computed from them.
DemoGame build_demo_game(const DemoGameOptions& options) {
  DemoGame game;
  game.files = game_files(options);
  game.info = {
      .game_title = "Emberwake (demo)",
      .version = kDemoGameVersion,
      .executable_name = "Emberwake.exe",
      .zip_file_name = "Emberwake-demo.zip",
      .uncompressed_size_mb = size_in_mebibytes(game.files),
      .banner_url = options.art_origin + "/demo/art/banner_1.png",
      .hero_url = options.art_origin + "/demo/art/hero.png",
      .icon_url = options.art_origin + "/demo/art/icon.png",
  };
  game.archive = zip_of(game.files);
  game.file_list = file_list_of(game.files);
  return game;
}

// Compares the whole path exactly, including case. The pointer leads into game.files, so it is
// good only while the game exists and that list is unchanged.
const DemoGameFile* find_demo_file(const DemoGame& game, const std::string& path) {
  for (const DemoGameFile& file : game.files) {
    if (file.path == path) return &file;
  }
  return nullptr;
}

}  // namespace lk::demo
