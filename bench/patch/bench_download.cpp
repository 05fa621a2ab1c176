// Measures the game archive's download path against the curl command line,
// in one run, from the same local test server and the same file:
//   (b) downloading a ~1 GiB archive with download_archive_with_resume
//       against `curl -o`, best of a few alternating rounds, printed as a
//       ratio (goal: at least as fast as curl);
// and the peak resident memory of a whole installation (download and
// extraction of that archive) in a child process of its own, so that the
// server's copy of the archive does not count (goal: under 100 MiB).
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
#include "game/game_service.h"
#include "patch/archive_download.h"
#include "patch/game_extraction.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "sample_data.h"
#include "support/http_server.h"
#include "support/temp_dir.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
using lk::bench::Clock;
using lk::bench::seconds_since;

struct Settings {
  std::size_t mib = 1024;
  std::size_t files = 2000;
  int rounds = 3;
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

// The time of a HEAD request alone: the test server copies the whole body
// for every request, so this is the part of our time that curl's single
// GET does not pay.
double head_seconds(const std::string& url) {
  const Clock::time_point start = Clock::now();
  const std::string command = "curl -s -f -I -o /dev/null '" + url + "'";
  if (std::system(command.c_str()) != 0) return 0;
  return seconds_since(start);
}

int run_curl(const std::string& url, const fs::path& target) {
  const std::string command = "curl -s -f -o '" + target.string() + "' '" + url + "'";
  return std::system(command.c_str());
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
  server.serve("/Game.zip", {.body = make_archive(settings)});
  const std::string url = server.url("/Game.zip");
  const lk::GameService service = make_service();

  double ours = 1e9;
  double curl = 1e9;
  for (int round = 0; round < settings.rounds; ++round) {
    const fs::path folder = temp.path() / ("ours" + std::to_string(round));
    fs::create_directories(folder);
    Clock::time_point start = Clock::now();
    if (!our_download(service, url, folder, false)) return 1;
    ours = std::min(ours, seconds_since(start));
    fs::remove_all(folder);

    const fs::path target = temp.path() / "curl.zip";
    start = Clock::now();
    if (run_curl(url, target) != 0) return 1;
    curl = std::min(curl, seconds_since(start));
    fs::remove(target);
  }
  const double head = head_seconds(url);
  std::printf("download: ours %.2f s (HEAD and GET), curl %.2f s (GET), ratio curl/ours %.2f (goal >= 1.0)\n",
              ours, curl, curl / ours);
  std::printf("          the server's HEAD alone takes %.2f s; without it the ratio is %.2f\n", head,
              curl / std::max(ours - head, 1e-6));

  const fs::path install = temp.path() / "install";
  fs::create_directories(install);
  const long peak_kib = peak_rss_of_install(argv[0], url, install, false);
  if (peak_kib < 0) return 1;
  std::printf("install (download and extraction): peak resident %.1f MiB (goal < 100 MiB)\n",
              static_cast<double>(peak_kib) / 1024.0);
  fs::remove_all(install);
  fs::create_directories(install);
  const long download_kib = peak_rss_of_install(argv[0], url, install, true);
  std::printf("download alone: peak resident %.1f MiB\n", static_cast<double>(download_kib) / 1024.0);
  return 0;
}
