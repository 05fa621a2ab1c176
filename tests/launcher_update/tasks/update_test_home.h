// A private home for one launcher-update test: the game test home (profile,
// roaming data, launcher folder) with its own temp folder, a local server
// for the version document and the package, the application state built
// against it, a headless host whose event and exit lines the test reads,
// and the updater's stand-in in the launcher folder.
//
// The stand-in is a small script that writes its own path and its
// arguments, one a line, to the file named by LK_UPDATER_STAND_IN_RECORD
// (whole, by a rename), so the test sees where the launcher started it and
// with what.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <memory>
#include <optional>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "json/reader.h"
#include "json/value.h"
#include "launcher_update/launcher_update_service.h"
#include "platform/environment.h"
#include "platform/files.h"
#include "shell/headless/headless_host.h"
#include "state/app_state.h"
#include "support/game_test_home.h"
#include "support/http_server.h"
#include "support/zip_writer.h"

namespace lk::test {

inline constexpr char kStandInScript[] =
    "#!/bin/sh\n"
    "# stand-in for the updater program: records where it runs and its arguments\n"
    "record=\"$LK_UPDATER_STAND_IN_RECORD\"\n"
    "{ printf '%s\\n' \"$0\"; for argument in \"$@\"; do printf '%s\\n' \"$argument\"; done; } "
    "> \"$record.partial\"\n"
    "mv \"$record.partial\" \"$record\"\n";

class UpdateTestHome {
 public:
  UpdateTestHome() : m_outer_temp(platform::environment_text("TMPDIR")) {
    std::filesystem::create_directories(temp_dir());
    EXPECT_TRUE(platform::set_environment("TMPDIR", temp_dir().string()));
    EXPECT_TRUE(platform::set_environment("LK_UPDATER_STAND_IN_RECORD", record_path().string()));
  }

  ~UpdateTestHome() {
    if (m_outer_temp) {
      (void)platform::set_environment("TMPDIR", *m_outer_temp);
    } else {
      (void)platform::unset_environment("TMPDIR");
    }
  }
  UpdateTestHome(const UpdateTestHome&) = delete;
  UpdateTestHome& operator=(const UpdateTestHome&) = delete;

  GameTestHome& game_home() { return m_home; }
  HttpServer& server() { return m_server; }
  const HttpServer& server() const { return m_server; }
  std::filesystem::path temp_dir() const { return m_home.root() / "tmp"; }
  std::filesystem::path record_path() const { return m_home.root() / "stand-in-record.txt"; }
  std::filesystem::path package_path() const { return m_home.data_dir() / "Downloads" / "Launcher.zip"; }

  AppConfig config() const {
    AppConfig config = m_home.config(m_server.origin());
    config.launcher_version_file = "NewLauncherVer.json";
    if (m_launcher_dir) config.launcher_dir = *m_launcher_dir;
    return config;
  }
  std::filesystem::path launcher_dir() const { return m_launcher_dir.value_or(m_home.launcher_dir()); }

  // Another launcher folder; call it before state().
  void use_launcher_dir(std::filesystem::path folder) { m_launcher_dir = std::move(folder); }

  // Other download bounds; call it before state().
  void use_package_bounds(PackageDownloadBounds bounds) { m_package_bounds = bounds; }

  // The state with a launcher-update client of these settings.
  AppState& state(net::ClientSettings settings = launcher_update_client_settings()) {
    if (m_state) return *m_state;
    LauncherUpdateService service;
    service.config = config();
    service.package_bounds = m_package_bounds;
    Result<std::shared_ptr<net::HttpClient>> client = net::make_http_client(settings);
    EXPECT_TRUE(client);
    if (client) service.client = std::move(*client);
    m_state = std::make_unique<AppState>(config(), AuthContext{config()}, m_home.service(m_server.origin()),
                                         config(), std::move(service));
    return *m_state;
  }

  void serve_version_document(const std::string& json) {
    m_server.serve("/ewake/launcher/live/NewLauncherVer.json",
                   {.body = json, .content_type = "application/json"});
  }

  // The stand-in, or with `startable` false a file of that name that the
  // system cannot start (no program format it knows).
  void place_updater_stand_in(bool startable = true) const {
    const std::filesystem::path updater = launcher_dir() / "selfrenew";
    std::ofstream(updater, std::ios::binary) << (startable ? kStandInScript : "not a program\n");
    std::filesystem::permissions(
        updater, std::filesystem::perms::owner_all | std::filesystem::perms::group_read |
                     std::filesystem::perms::group_exec | std::filesystem::perms::others_read |
                     std::filesystem::perms::others_exec);
  }

  // The stand-in's record: its own path, then its arguments; empty when it
  // has not run within a generous wait.
  std::vector<std::string> wait_for_stand_in() const {
    for (int attempt = 0; attempt < 400 && !platform::path_exists(record_path()); ++attempt)
      std::this_thread::sleep_for(std::chrono::milliseconds(50));
    std::vector<std::string> lines;
    std::ifstream record(record_path());
    for (std::string line; std::getline(record, line);)
      lines.push_back(line);
    return lines;
  }

  shell::Host& host() { return m_host; }

  // Every line the host has written, parsed.
  std::vector<json::Value> host_lines() const {
    std::vector<json::Value> lines;
    std::istringstream text(m_output->str());
    for (std::string line; std::getline(text, line);)
      lines.push_back(json::parse(line).value_or(json::Value("<not json>")));
    return lines;
  }

  // The payloads of the "launcher-update-progress" events, in order.
  std::vector<json::Value> progress_events() const {
    std::vector<json::Value> events;
    for (const json::Value& line : host_lines()) {
      const json::Value* event = line.find("event");
      if (event && event->as_string() && *event->as_string() == "launcher-update-progress")
        events.push_back(*line.find("payload"));
    }
    return events;
  }

  bool exit_requested() const {
    for (const json::Value& line : host_lines()) {
      const json::Value* request = line.find("host");
      if (request && request->as_string() && *request->as_string() == "exit") return true;
    }
    return false;
  }

 private:
  std::optional<std::string> m_outer_temp;
  GameTestHome m_home;
  HttpServer m_server;
  std::optional<std::filesystem::path> m_launcher_dir;
  PackageDownloadBounds m_package_bounds{};
  std::unique_ptr<AppState> m_state;
  std::shared_ptr<std::ostringstream> m_output = std::make_shared<std::ostringstream>();
  shell::headless::HeadlessHost m_host{std::make_shared<std::istringstream>(), m_output};
};

// A small launcher package.
inline std::string launcher_package(const std::vector<ZipWriterEntry>& entries = {
                                        {.name = "lklauncher", .content = "new launcher"},
                                        {.name = "resources/app.dat", .content = std::string(50000, 'x')}}) {
  const std::vector<std::uint8_t> bytes = build_zip(entries);
  return std::string(bytes.begin(), bytes.end());
}

}  // namespace lk::test
