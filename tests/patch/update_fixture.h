// A game folder, a data folder and a content server for the tests of the
// verification and update: the installation record points at the folder,
// the server serves one version's file list and files.
#pragma once

#include <filesystem>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "game/game_service.h"
#include "patch/update/game_update.h"
#include "records/file_list.h"
#include "support/http_server.h"
#include "support/manual_clock.h"
#include "support/temp_dir.h"

namespace lk::test {

struct ListedFile {
  std::string path;
  std::string content;          // what the server sends
  std::string listed_sha256{};  // the listed digest; the content's when empty
};

struct SentEvent {
  std::string event;
  std::string payload;
};

class UpdateFixture {
 public:
  static constexpr std::string_view kVersion = "2.0.0";

  UpdateFixture();

  const std::filesystem::path& game_folder() const { return m_game_folder; }
  const AppConfig& config() const { return m_service.config; }
  GameService& service() { return m_service; }
  HttpServer& server() { return m_server; }
  test::ManualClock& clock() { return m_clock; }

  // Writes the installation record of version 1.0.0 for the game folder.
  void record_installation();
  // Serves the file list of kVersion with these files, each at its address.
  void serve_version(const std::vector<ListedFile>& files);
  std::string file_route(std::string_view listed_path) const;
  void write_game_file(const std::filesystem::path& relative, std::string_view content) const;
  std::string read_game_file(const std::filesystem::path& relative) const;

  // Runs the update to `version`, recording the events.
  Result<void> run(std::size_t hash_threads = 4, std::string_view version = kVersion);

  std::vector<SentEvent> events;
  // Called with every event as it goes out (for a cancel at a chosen point).
  std::function<void(const SentEvent&)> on_event;

 private:
  TempDir m_dir;
  std::filesystem::path m_game_folder;
  HttpServer m_server;
  test::ManualClock m_clock;
  GameService m_service;
};

records::GameInfo remote_info(std::string_view version);

}  // namespace lk::test
