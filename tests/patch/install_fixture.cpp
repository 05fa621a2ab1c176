/*
 * Builds a small game archive in memory and works out the folder content its installation should
 * leave, so that tests can compare whole trees as maps from relative path to content. The same
 * entry list feeds both sides: zip_bytes turns it into the served archive and fresh_install_tree
 * into the expected result. The remaining helpers supply the game information, the request and an
 * application state cut off from the machine's environment.
 */
#include "patch/install_fixture.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <sstream>

#include "game/lookup/install_log.h"
#include "json/writer.h"
#include "patch/install_game.h"
#include "platform/files.h"
#include "platform/program_files.h"
#include "state/create_app_state.h"
#include "text/path_text.h"

namespace lk::test {

namespace fs = std::filesystem;

std::vector<ZipWriterEntry> game_entries(std::size_t files, std::size_t file_size) {
  // The fixed seed gives the same bytes on each call, so separately built archives and trees of
  // equal size match.
  std::mt19937 engine(11);
  std::vector<ZipWriterEntry> entries;
  entries.push_back({.name = "Emberwake.exe", .content = "#!/bin/sh\nexit 0\n"});
  entries.push_back({.name = "Emberwake_Data/"});
  for (std::size_t i = 0; i < files; ++i) {
    std::string content(file_size, '\0');
    for (std::size_t b = 0; b < file_size; ++b) {
      // Even files get random bytes, which hardly compress. Odd files get runs of 64 equal
      // letters: bytes 0 to 63 are 'a', 64 to 127 are 'b', and after 'z' the pattern starts again
      // at byte 1664.
      content[b] = i % 2 == 0 ? static_cast<char>(engine() & 0xFF) : static_cast<char>('a' + (b / 64) % 26);
    }
    entries.push_back(
        {.name = "Emberwake_Data/part" + std::to_string(i) + ".bin", .content = std::move(content)});
  }
  return entries;
}

std::string zip_bytes(const std::vector<ZipWriterEntry>& entries) {
  const std::vector<std::uint8_t> bytes = build_zip(entries);
  return std::string(bytes.begin(), bytes.end());
}

std::map<std::string, std::string> read_tree(const fs::path& root) {
  std::map<std::string, std::string> files;
  // With the error code a missing root gives an end iterator and so an empty map, not an
  // exception. Empty folders leave no trace in the map.
  std::error_code failure;
  for (auto it = fs::recursive_directory_iterator(root, failure); it != fs::recursive_directory_iterator();
       ++it) {
    if (!it->is_regular_file()) continue;
    files[fs::relative(it->path(), root).generic_string()] =
        platform::read_file(it->path()).value_or("<unreadable>");
  }
  return files;
}

void write_text(const fs::path& path, const std::string& text) {
  fs::create_directories(path.parent_path());
  // A failing ASSERT returns from this helper only; the calling test is marked as failed but goes
  // on.
  ASSERT_TRUE(platform::write_file_atomically(path, text));
}

std::map<std::string, std::string> expected_tree(const std::vector<ZipWriterEntry>& entries) {
  std::map<std::string, std::string> files;
  for (const ZipWriterEntry& entry : entries) {
    if (!entry.name.ends_with("/")) files[entry.name] = entry.content;
  }
  return files;
}

std::map<std::string, std::string> fresh_install_tree(const std::vector<ZipWriterEntry>& entries,
                                                      const records::GameInfo& info,
                                                      const fs::path& launcher_dir) {
  std::map<std::string, std::string> files = expected_tree(entries);
  files[platform::program_file_name("uninstall")] =
      platform::read_file(launcher_dir / platform::program_file_name("purgewell")).value();
  records::InstallLog log{.folder_made_by_install = true,
                          .entries = {info.zip_file_name, partial_file_name(info)}};
  // Keeps the topmost names once each in order of first appearance, because the serialized log is
  // compared as text. "Emberwake_Data/part0.bin" gives "Emberwake_Data"; "Emberwake.exe" has no
  // slash, so find returns npos and the whole name is kept.
  for (const ZipWriterEntry& entry : entries) {
    const std::string top = entry.name.substr(0, entry.name.find('/'));
    if (std::find(log.entries.begin(), log.entries.end(), top) == log.entries.end())
      log.entries.push_back(top);
  }
  files[std::string(kInstallLogName)] = records::serialize_install_log_pretty(log);
  return files;
}

std::string tree_difference(const std::map<std::string, std::string>& actual,
                            const std::map<std::string, std::string>& expected) {
  std::string difference;
  for (const auto& [path, content] : actual) {
    auto wanted = expected.find(path);
    if (wanted == expected.end()) {
      difference += "extra " + path + "\n";
    } else if (wanted->second != content) {
      difference += "different " + path + "\n";
    }
  }
  // The first pass finds extra and different paths; only this second one can see a path that
  // `actual` lacks.
  for (const auto& [path, content] : expected) {
    if (actual.find(path) == actual.end()) difference += "missing " + path + "\n";
  }
  return difference;
}

records::GameInfo test_game_info(std::string version) {
  records::GameInfo info;
  info.game_title = "Emberwake";
  info.version = std::move(version);
  info.executable_name = "Emberwake.exe";
  info.zip_file_name = "Game.zip";
  info.uncompressed_size_mb = 2;
  return info;
}

std::string install_request_json(const fs::path& folder, const records::GameInfo& info) {
  std::string path;
  json::append_quoted(path, text::path_to_utf8(folder));
  return R"({"installPath":)" + path + R"(,"gameInfo":)" + records::game_info_to_json(info) + "}";
}

std::unique_ptr<AppState> make_app_state(const GameTestHome& home, const std::string& cdn_origin) {
  ConfigSources sources;
  // Reports each variable as unset, so settings on the machine running the tests cannot change the
  // result.
  sources.environment = [](std::string_view) -> std::optional<std::string> { return std::nullopt; };
  sources.roaming_app_data = home.root();
  sources.servers.cdn_origin = cdn_origin;
  sources.launcher_dir = home.launcher_dir();
  Result<std::unique_ptr<AppState>> state = create_app_state(sources);
  // ASSERT needs a void function, so a failure is reported here and the caller has to check for
  // null.
  EXPECT_TRUE(state) << state.error().chain();
  return state ? std::move(*state) : nullptr;
}

}  // namespace lk::test
