// A program that the store tests start many times at once, to change one
// store file from several processes:
//
//   store_writer DATA_DIR GO_FILE settings N COUNT   writes the settings COUNT times
//                                                   (downloadLimitMbps N)
//   store_writer DATA_DIR GO_FILE games N COUNT      saves the games "gameN-0" .. "gameN-<COUNT-1>"
//
// It waits until GO_FILE exists, so that every writer starts at the same
// moment, and exits 0 when every call succeeded; otherwise it prints the
// first failure and exits 1.
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <thread>

#include "stores/installed_games_store.h"
#include "stores/launcher_config_store.h"

namespace {

using namespace std::chrono_literals;

bool wait_for(const std::filesystem::path& go_file) {
  for (int look = 0; look < 30000; ++look) {
    if (std::filesystem::exists(go_file)) return true;
    std::this_thread::sleep_for(1ms);
  }
  return false;
}

lk::Result<void> write_settings(const lk::AppConfig& config, int index) {
  lk::records::LauncherConfig settings = lk::default_launcher_config();
  settings.download_limit_mbps = static_cast<std::uint32_t>(index);
  return lk::write_launcher_config(config, settings);
}

lk::Result<void> save_game(const lk::AppConfig& config, int index, int call) {
  lk::records::InstalledGameInfo game;
  game.game_id = "game" + std::to_string(index) + "-" + std::to_string(call);
  game.install_path = "/games/" + game.game_id;
  game.installed_version = "1.0.0";
  return lk::save_installed_game(config, game);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 6) {
    std::fputs("usage: store_writer DATA_DIR GO_FILE settings|games N COUNT\n", stderr);
    return 2;
  }
  lk::AppConfig config;
  config.data_dir = argv[1];
  const std::string_view kind = argv[3];
  const int index = std::stoi(argv[4]);
  const int count = std::stoi(argv[5]);
  if (!wait_for(argv[2])) {
    std::fputs("store_writer: the go file never came\n", stderr);
    return 1;
  }
  for (int call = 0; call < count; ++call) {
    lk::Result<void> done =
        kind == "settings" ? write_settings(config, index) : save_game(config, index, call);
    if (!done) {
      std::fprintf(stderr, "store_writer: call %d: %s\n", call, done.error().chain().c_str());
      return 1;
    }
  }
  return 0;
}
