// A private home for one game test: a temp folder that stands in for the
// user's profile and roaming data (so the registry emulation and the data
// folder live inside it), and the launcher configuration and game service
// that point at a local test server.
#pragma once

#include <gtest/gtest.h>

#include <filesystem>
#include <string>

#include "config/app_config.h"
#include "debug_log/debug_log.h"
#include "game/game_service.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "platform/program_files.h"
#include "support/temp_dir.h"
#include "support/test_home.h"
#include "text/path_text.h"

namespace lk::test {

class GameTestHome {
 public:
  GameTestHome() {
    use_as_home(m_root.path());
    clear_game_registry();
    std::filesystem::create_directories(data_dir());
    std::filesystem::create_directories(launcher_dir());
  }

  const std::filesystem::path& root() const { return m_root.path(); }
  std::filesystem::path data_dir() const { return m_root.path() / "LKLauncher"; }
  std::filesystem::path launcher_dir() const { return m_root.path() / "launcher"; }

  // The configuration of mode "live" with the game's folder on `cdn_origin`.
  AppConfig config(const std::string& cdn_origin = "http://127.0.0.1:9") const {
    AppConfig config;
    config.mode = "live";
    config.version = "2.0.14";
    config.data_dir = data_dir();
    config.game_cdn_base = cdn_origin + "/ewake/game/emberwake/";
    config.launcher_cdn_base = cdn_origin + "/ewake/launcher/";
    config.launcher_dir = launcher_dir();
    return config;
  }

  GameService service(const std::string& cdn_origin = "http://127.0.0.1:9") const {
    Result<GameService> service = new_game_service(config(cdn_origin));
    EXPECT_TRUE(service);
    return std::move(*service);
  }

  // Puts the uninstaller stand-in (a small script) beside the launcher.
  void place_uninstaller_stand_in() const {
    EXPECT_TRUE(platform::write_file_atomically(launcher_dir() / platform::program_file_name("purgewell"),
                                                "#!/bin/sh\n# stand-in for the game uninstaller\nexit 0\n"));
  }

  void enable_debug_log() const { EXPECT_TRUE(set_debug_marker(config(), true)); }
  std::string debug_log_text() const { return platform::read_file(debug_log_path(config())).value_or(""); }

 private:
  TempDir m_root;
};

}  // namespace lk::test
