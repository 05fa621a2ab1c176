// The pieces an installation test needs: a game archive of known content
// served from the local test server where the launcher looks for it, the
// application state built the way the launcher builds it, and a comparison
// of the installed tree with the archive.
#pragma once

#include <filesystem>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "records/game.h"
#include "state/app_state.h"
#include "support/game_test_home.h"
#include "support/http_server.h"
#include "support/zip_writer.h"

namespace lk::test {

inline const std::string kArchivePath = "/ewake/game/emberwake/live/Game.zip";

// A game of `files` files of `file_size` bytes each, half of them
// compressible, below "Emberwake_Data/", plus "Emberwake.exe".
std::vector<ZipWriterEntry> game_entries(std::size_t files, std::size_t file_size);
std::string zip_bytes(const std::vector<ZipWriterEntry>& entries);

// Writes `text` as the whole file, its folders made first.
void write_text(const std::filesystem::path& path, const std::string& text);

// Every regular file below `root` with its content, by relative path.
std::map<std::string, std::string> read_tree(const std::filesystem::path& root);
// What the entries unpack to.
std::map<std::string, std::string> expected_tree(const std::vector<ZipWriterEntry>& entries);
// What a first installation of `entries` from `info` leaves in a folder it
// made: the archive's files, the uninstaller deployed from `launcher_dir`
// and the install log, which names the download and the archive's
// topmost entries.
std::map<std::string, std::string> fresh_install_tree(const std::vector<ZipWriterEntry>& entries,
                                                      const records::GameInfo& info,
                                                      const std::filesystem::path& launcher_dir);
// The paths that are missing, extra or different between two trees ("" when
// they are equal), short enough to read in a failure message.
std::string tree_difference(const std::map<std::string, std::string>& actual,
                            const std::map<std::string, std::string>& expected);

records::GameInfo test_game_info(std::string version = "1.0.0");
std::string install_request_json(const std::filesystem::path& folder, const records::GameInfo& info);

// The application state of `home` with the content delivery network at `cdn_origin`.
std::unique_ptr<AppState> make_app_state(const GameTestHome& home, const std::string& cdn_origin);

}  // namespace lk::test
