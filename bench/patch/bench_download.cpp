// Measures the game archive's download path against the curl command line,
// in one run, from the same local test server and the same archive (1 GiB
// of content in 2000 entries, 562 MiB: half deflate text, half stored noise):
// download_archive_with_resume (HEAD, then GET into the partial file)
// against `curl -o` into a file and against libcurl dropping the body in
// its write callback, the loopback limit (`curl -o /dev/null`). Rotated rounds, outputs removed and `sync`
// before each step. Then the peak resident memory of a whole installation
// (download and extraction) and of the download alone, each in a child
// process of its own so that the server's copy of the archive does not count.
//
//   bench_download [--mib N] [--files N] [--rounds N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "common/measure.h"
#include "common/programs.h"
#include "common/rounds.h"
#include "common/trees.h"
#include "game/game_service.h"
#include "loopback_limit.h"
#include "patch/archive_download.h"
#include "patch/game_extraction.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sample_data.h"
#include "support/http_server.h"
#include "support/machine_info.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;

struct Settings {
  std::size_t mib = 1024;
  std::size_t files = 2000;
  int rounds = 5;
};

// Half text-like deflate entries, half stored noise, sizes spread around the mean.
std::string make_archive(const Settings& settings) {
  const std::size_t mean = settings.mib * 1024 * 1024 / settings.files;
  std::mt19937_64 random(42);
  std::ostringstream out(std::ios::binary);
  lk::test::ZipWriter writer(out);
  for (std::size_t i = 0; i < settings.files; ++i) {
    const std::size_t size = mean / 2 + random() % mean;
    const bool text = i % 2 == 0;
    writer.add(
        {.name = "Emberwake_Data/part" + std::to_string(i) + ".bin",
         .content = text ? lk::test::text_like(size, static_cast<std::uint32_t>(i))
                         : lk::test::noise(size, static_cast<std::uint64_t>(i)),
         .method = text ? lk::archive::CompressionMethod::deflate : lk::archive::CompressionMethod::stored});
  }
  writer.finish();
  return std::move(out).str();
}

lk::GameService make_service() {
  lk::AppConfig config;
  config.mode = "live";
  lk::Result<lk::GameService> service = lk::new_game_service(config);
  if (!service) {
    std::fprintf(stderr, "%s\n", service.error().chain().c_str());
    std::exit(1);
  }
  return std::move(*service);
}

// One download with our path into `folder`; false on failure.
bool our_download(const lk::GameService& service, const std::string& url, const fs::path& folder,
                  bool extract_too) {
  lk::platform::SystemClock clock;
  lk::OperationEvents events([](std::string_view, const std::string&) {}, clock);
  const lk::ArchiveDownload download{url, folder / "Game.zip", folder / "Game.zip_v1.partial", "Game.zip"};
  lk::Result<void> done = lk::download_archive_with_resume(service, download, events);
  if (done && extract_too)
    done = lk::extract_game_archive(*service.cancel_flag, download.archive_path, folder, events);
  if (!done) std::fprintf(stderr, "download failed: %s\n", done.error().chain().c_str());
  return static_cast<bool>(done);
}

// Runs this program again as `--install-child URL FOLDER [download-only]`, a
// fresh process in which nothing of the server's memory counts, which
// prints its own peak resident set; that figure in KiB, or -1.
long peak_rss_of_install(const std::string& self, const std::string& url, const fs::path& folder,
                         bool download_only) {
  const std::string command = "'" + self + "' --install-child '" + url + "' '" + folder.string() + "'" +
                              (download_only ? " download-only" : "");
  FILE* child = popen(command.c_str(), "r");
  if (child == nullptr) return -1;
  long peak = -1;
  if (std::fscanf(child, "%ld", &peak) != 1) peak = -1;
  return pclose(child) == 0 ? peak : -1;
}

Settings parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::size_t value = std::stoul(argv[i + 1]);
    if (option == "--mib") settings.mib = value;
    if (option == "--files") settings.files = value;
    if (option == "--rounds") settings.rounds = static_cast<int>(value);
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc >= 4 && std::string(argv[1]) == "--install-child") {
    if (!our_download(make_service(), argv[2], argv[3], argc == 4)) return 1;
    std::printf("%ld\n", lk::bench::peak_rss_kib());
    return 0;
  }
  const Settings settings = parse(argc, argv);
  lk::test::TempDir temp;
  std::printf("generating a %zu MiB archive of %zu files...\n", settings.mib, settings.files);
  lk::test::HttpServer server;
  std::string archive = make_archive(settings);
  const std::uint64_t archive_bytes = archive.size();
  server.serve("/Game.zip", {.body = std::move(archive)});
  const std::string url = server.url("/Game.zip");
  const lk::GameService service = make_service();

  const fs::path output = temp.path() / "output";
  const fs::path curl_file = output / "curl.zip";
  const std::vector<lk::bench::TimedStep> steps = {
      {"ours (HEAD, then GET into a file)", [&] { return our_download(service, url, output, false); }},
      {"curl -o file",
       [&] {
         return lk::bench::run_program({.arguments = {"curl", "-s", "-f", "-o", curl_file.string(), url}});
       }},
      {"libcurl, body dropped (loopback limit)", [&] { return lk::bench::fetch_and_drop(url); }},
  };
  const auto remove_output = [&] {
    fs::remove_all(output);
    fs::create_directories(output);
  };
  const std::optional<std::vector<lk::bench::StepTimes>> times =
      lk::bench::run_rotated(steps, settings.rounds, remove_output);
  if (!times) return 1;

  const fs::path install = temp.path() / "install";
  fs::create_directories(install);
  const long peak_kib = peak_rss_of_install(argv[0], url, install, false);
  if (peak_kib < 0) return 1;
  fs::remove_all(install);
  fs::create_directories(install);
  const long download_kib = peak_rss_of_install(argv[0], url, install, true);

  const std::vector<lk::bench::StepTimes>& t = *times;
  std::printf("\ndownload of a %.0f MiB archive (%zu entries, %zu MiB unpacked) from 127.0.0.1, %d rounds\n",
              lk::bench::mib(archive_bytes), settings.files, settings.mib, settings.rounds);
  std::printf("  (order rotated, outputs removed and sync before each step)\n");
  lk::bench::print_machine_info();
  lk::bench::print_times(t);
  lk::bench::print_ratio("speed-up over curl -o file", t[1], t[0], "today's ratio");
  lk::bench::print_ratio("ours / the loopback limit", t[0], t[2], "goal: at most 1.30");
  std::printf("  peak resident memory: whole install %.1f MiB, download alone %.1f MiB\n",
              static_cast<double>(peak_kib) / 1024.0, static_cast<double>(download_kib) / 1024.0);
  return 0;
}
