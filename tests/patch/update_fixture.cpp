/*
 * Sets up one game in a temporary home and runs updates on it against a local content server. A
 * test usually writes game files, records an installation and calls serve_version before run,
 * which passes the fixture's service, clock and an event sink to run_game_update. The server's
 * routes and the service's content base share the prefix /ewake/game/emberwake/, so the two must
 * be changed together.
 */
#include "update_fixture.h"

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>

#include "crypto/sha256.h"
#include "net/url.h"
#include "patch/operation_events.h"
#include "platform/environment.h"
#include "stores/installed_games_store.h"
#include "support/test_home.h"

namespace lk::test {
namespace {

AppConfig update_config(const std::filesystem::path& data_dir, const HttpServer& server) {
  AppConfig config;
  config.mode = "live";
  config.data_dir = data_dir;
  config.game_cdn_base = server.url("/ewake/game/emberwake/");
  return config;
}

GameService built_service(AppConfig config) {
  Result<GameService> service = new_game_service(std::move(config));
  if (!service) ADD_FAILURE() << service.error().chain();
  return std::move(*service);
}

// Builds the list by hand, escaping only backslashes and quotes, so a path must not hold control
// characters. Data\b.bin is written as Data\\b.bin. The size is that of the served content even
// when listed_sha256 replaces the digest, which lets a test serve a file whose size matches but
// whose hash doesn't.
std::string file_list_json(const std::vector<ListedFile>& files) {
  std::string text = R"({"files":[)";
  for (std::size_t i = 0; i < files.size(); ++i) {
    const ListedFile& file = files[i];
    const std::string digest =
        file.listed_sha256.empty() ? crypto::sha256_hex(file.content) : file.listed_sha256;
    std::string path;
    for (char c : file.path) {
      if (c == '\\' || c == '"') path += '\\';
      path += c;
    }
    if (i != 0) text += ',';
    text += R"({"path":")" + path + R"(","sha256":")" + digest + R"(","size":)" +
            std::to_string(file.content.size()) + "}";
  }
  return text + "]}";
}

}  // namespace

// Members are initialised in the order the class declares them: the folder and the server come
// before the service, whose configuration needs the data path and the server's address.
UpdateFixture::UpdateFixture()
    : m_game_folder(m_dir.path() / "Games" / "Emberwake"),
      m_service(built_service(update_config(m_dir.path() / "data", m_server))) {
  // The registry emulation and the known folders stay inside the test.
  test::use_as_home(m_dir.path());
  test::clear_game_registry();
  std::filesystem::create_directories(m_service.config.data_dir);
}

void UpdateFixture::record_installation() {
  const records::InstalledGameInfo record{"emberwake", m_game_folder.string(), "1.0.0", ""};
  // A failed assertion returns from this helper only; the calling test goes on.
  ASSERT_TRUE(save_installed_game(config(), record));
}

std::string UpdateFixture::file_route(std::string_view listed_path) const {
  std::string route = "/ewake/game/emberwake/live/" + std::string(kVersion);
  std::string segment;
  // The added slash flushes the last segment, so no code is needed after the loop. Data\b.bin and
  // Data/b.bin both end in /live/2.0.0/Data/b.bin, each segment being encoded by itself so that
  // the separators survive.
  for (char c : std::string(listed_path) + "/") {
    if (c == '/' || c == '\\') {
      route += "/" + net::encode_path_segment(segment);
      segment.clear();
    } else {
      segment += c;
    }
  }
  return route;
}

void UpdateFixture::serve_version(const std::vector<ListedFile>& files) {
  m_server.serve("/ewake/game/emberwake/live/" + std::string(kVersion) + "/filelist.json",
                 {.body = file_list_json(files), .content_type = "application/json"});
  for (const ListedFile& file : files)
    m_server.serve(file_route(file.path), {.body = file.content});
}

void UpdateFixture::write_game_file(const std::filesystem::path& relative, std::string_view content) const {
  const std::filesystem::path path = m_game_folder / relative;
  std::filesystem::create_directories(path.parent_path());
  std::ofstream(path, std::ios::binary) << content;
}

std::string UpdateFixture::read_game_file(const std::filesystem::path& relative) const {
  // A missing file reads as an empty string, the same as an empty one.
  std::ifstream in(m_game_folder / relative, std::ios::binary);
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

Result<void> UpdateFixture::run(std::size_t hash_threads, std::string_view version) {
  OperationEvents sink(
      [this](std::string_view event, const std::string& payload) {
        // The event is stored before the hook runs, so the hook sees itself as the last entry. The
        // list isn't cleared between runs, and the reference handed over holds only until the next
        // event is added.
        events.push_back({std::string(event), payload});
        if (on_event) on_event(events.back());
      },
      m_clock);
  const GameUpdateRun run{
      .service = m_service, .clock = m_clock, .events = sink, .hash_threads = hash_threads};
  return run_game_update(run, remote_info(version));
}

records::GameInfo remote_info(std::string_view version) {
  records::GameInfo info;
  info.game_title = "Emberwake";
  info.version = std::string(version);
  info.executable_name = "Emberwake.exe";
  info.zip_file_name = "Emberwake.zip";
  info.uncompressed_size_mb = 1;
  return info;
}

}  // namespace lk::test
