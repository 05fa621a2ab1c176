// lk-demo-server: the launcher's servers for the demo, on 127.0.0.1 only.
//
//   lk-demo-server [--port N] [--ready-file PATH] [--game-program PATH]
//                  [--art-folder DIR] [--launcher-version V]
//                  [--filler-mb N] [--archive-kib-per-second N]
//                  [--launcher-update ZIP [--launcher-update-version V]]
//
// It serves the game's folder of the content delivery network (the game
// information, the demo game's archive, file list and files), the
// launcher's version document and background art, and the product web API
// and site; with --launcher-update, it offers that package once as the
// launcher of version V (default 2.0.15). When it listens it prints {"origin":"http://127.0.0.1:PORT"} on
// one line of standard output (and into the ready file, written whole, when
// one is given), then runs until SIGTERM or SIGINT.
#include <httplib.h>

#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <string_view>
#include <thread>

#include "demo_game.h"
#include "demo_routes.h"
#include "platform/files.h"

namespace {

struct ServerOptions {
  int port = 0;
  std::filesystem::path ready_file;
  std::filesystem::path game_program = LK_DEMO_GAME_PROGRAM;
  std::filesystem::path art_folder = LK_DEMO_ART_FOLDER;
  std::string launcher_version = "2.0.14";
  std::uint64_t filler_mebibytes = 24;
  std::size_t archive_kib_per_second = 0;
  std::string launcher_update;
  std::string launcher_update_version = LK_DEMO_OFFERED_VERSION;
};

[[noreturn]] void usage(std::string_view problem) {
  std::fprintf(
      stderr,
      "lk-demo-server: %.*s\n"
      "usage: lk-demo-server [--port N] [--ready-file PATH] [--game-program PATH] [--art-folder DIR]\n"
      "                      [--launcher-version V] [--filler-mb N] [--archive-kib-per-second N]\n"
      "                      [--launcher-update ZIP [--launcher-update-version V]]\n",
      static_cast<int>(problem.size()), problem.data());
  std::exit(2);
}

unsigned long number_of(std::string_view option, const std::string& text, unsigned long most) {
  char* end = nullptr;
  const unsigned long value = std::strtoul(text.c_str(), &end, 10);
  if (text.empty() || *end != '\0' || text[0] == '-' || value > most)
    usage(std::string(option) + " needs a number up to " + std::to_string(most));
  return value;
}

ServerOptions parse_options(int argc, char** argv) {
  ServerOptions options;
  for (int index = 1; index < argc; ++index) {
    const std::string_view option = argv[index];
    if (index + 1 >= argc) usage("unknown option or missing value: " + std::string(option));
    const std::string value = argv[++index];
    if (option == "--port") {
      options.port = static_cast<int>(number_of(option, value, 65535));
    } else if (option == "--ready-file") {
      options.ready_file = value;
    } else if (option == "--game-program") {
      options.game_program = value;
    } else if (option == "--art-folder") {
      options.art_folder = value;
    } else if (option == "--launcher-version") {
      options.launcher_version = value;
    } else if (option == "--filler-mb") {
      options.filler_mebibytes = number_of(option, value, 4096);
    } else if (option == "--launcher-update") {
      options.launcher_update = value;
    } else if (option == "--launcher-update-version") {
      options.launcher_update_version = value;
    } else if (option == "--archive-kib-per-second") {
      options.archive_kib_per_second = number_of(option, value, 1UL << 30);
    } else {
      usage("unknown option " + std::string(option));
    }
  }
  return options;
}

[[noreturn]] void fail(const std::string& message) {
  std::fprintf(stderr, "lk-demo-server: %s\n", message.c_str());
  std::exit(1);
}

// Blocks the stop signals in this thread and every thread started after it,
// so that only wait_for_stop_signal() receives them.
sigset_t block_stop_signals() {
  sigset_t signals;
  sigemptyset(&signals);
  sigaddset(&signals, SIGTERM);
  sigaddset(&signals, SIGINT);
  pthread_sigmask(SIG_BLOCK, &signals, nullptr);
  return signals;
}

}  // namespace

int main(int argc, char** argv) {
  const ServerOptions options = parse_options(argc, argv);
  const sigset_t stop_signals = block_stop_signals();

  lk::Result<std::string> program = lk::platform::read_file(options.game_program);
  if (!program)
    fail("cannot read the demo game " + options.game_program.string() + ": " + program.error().chain());

  httplib::Server server;
  const int port = options.port == 0 ? server.bind_to_any_port("127.0.0.1")
                                     : (server.bind_to_port("127.0.0.1", options.port) ? options.port : -1);
  if (port <= 0) fail("cannot listen on 127.0.0.1:" + std::to_string(options.port));

  lk::demo::DemoSite site;
  site.origin = "http://127.0.0.1:" + std::to_string(port);
  site.game = lk::demo::build_demo_game({.program = std::move(*program),
                                         .art_origin = site.origin,
                                         .filler_bytes = options.filler_mebibytes << 20});
  site.launcher_version = options.launcher_version;
  lk::Result<lk::demo::DemoArt> art = lk::demo::DemoArt::load(options.art_folder);
  if (!art) fail(art.error().chain());
  site.art = std::move(*art);
  site.archive_bytes_per_second = options.archive_kib_per_second * 1024;
  lk::demo::DemoLauncherUpdate launcher_update;
  if (!options.launcher_update.empty()) {
    lk::Result<void> loaded = lk::demo::load_demo_launcher_update(launcher_update, options.launcher_update,
                                                                  options.launcher_update_version);
    if (!loaded) fail(loaded.error().chain());
    site.launcher_update = &launcher_update;
  }
  lk::demo::add_demo_routes(server, site);

  std::thread listener([&server] { server.listen_after_bind(); });
  const std::string ready_line = "{\"origin\":\"" + site.origin + "\"}\n";
  if (!options.ready_file.empty()) {
    lk::Result<void> written = lk::platform::write_file_atomically(options.ready_file, ready_line);
    if (!written) fail("cannot write the ready file: " + written.error().chain());
  }
  std::cout << ready_line << std::flush;

  int received = 0;
  sigwait(&stop_signals, &received);
  server.stop();
  listener.join();
  return 0;
}
