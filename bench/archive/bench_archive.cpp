// Measures the archive and hashing paths of an installation against the
// reference tools, in one run on the same files:
//   (a) unpacking a ~1 GiB, ~2000-file deflate archive with extract_all
//       (parallel decompression) against `bsdtar -x`;
//   (b) SHA-256 of the unpacked tree hashed in parallel against one
//       `sha256sum` process over the same files;
// and the peak resident memory of our unpacking, run in a child process
// of its own so that nothing else counts.
//
//   bench_archive [--mib N] [--files N] [--threads N]
#include <spawn.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "archive/extract_all.h"
#include "common/measure.h"
#include "crypto/sha256.h"
#include "sample_data.h"
#include "support/zip_writer.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lk::bench::Clock;
using lk::bench::peak_rss_kib;
using lk::bench::seconds_since;

struct Settings {
  std::size_t mib = 1024;
  std::size_t files = 2000;
  std::size_t threads = std::min<std::size_t>(8, std::max(1u, std::thread::hardware_concurrency()));
};

// Runs a program and waits; the exit status, or -1 when it could not start.
int run_program(const std::vector<std::string>& arguments) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), environ) != 0) return -1;
  int status = 0;
  if (waitpid(child, &status, 0) < 0) return -1;
  return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// Half text-like, half noise, sizes spread around the mean.
void write_archive(const fs::path& path, const Settings& settings) {
  std::size_t mean = settings.mib * 1024 * 1024 / settings.files;
  std::mt19937_64 random(42);
  std::ofstream out(path, std::ios::binary);
  lk::test::ZipWriter writer(out);
  for (std::size_t i = 0; i < settings.files; ++i) {
    std::size_t size = mean / 4 + random() % (mean * 3 / 2);
    std::string name = "Game/Data" + std::to_string(i % 37) + "/file" + std::to_string(i) + ".bin";
    std::string content = i % 2 == 0 ? lk::test::text_like(size, static_cast<std::uint32_t>(i))
                                     : lk::test::noise(size, static_cast<std::uint64_t>(i));
    writer.add({.name = name, .content = content, .method = lk::archive::CompressionMethod::deflate});
  }
  writer.finish();
}

// The child side of the memory measurement: unpack, write the peak, exit.
int extract_only(const fs::path& archive, const fs::path& target, std::size_t threads,
                 const fs::path& report) {
  lk::Result<lk::archive::ZipReader> zip = lk::archive::ZipReader::open_file(archive);
  if (!zip) {
    std::fprintf(stderr, "%s\n", zip.error().chain().c_str());
    return 1;
  }
  lk::Result<void> done = lk::archive::extract_all(*zip, target, {.threads = threads});
  if (!done) {
    std::fprintf(stderr, "%s\n", done.error().chain().c_str());
    return 1;
  }
  std::ofstream(report) << peak_rss_kib();
  return 0;
}

std::vector<fs::path> files_below(const fs::path& root) {
  std::vector<fs::path> files;
  for (const fs::directory_entry& item : fs::recursive_directory_iterator(root)) {
    if (item.is_regular_file()) files.push_back(item.path());
  }
  std::sort(files.begin(), files.end());
  return files;
}

std::map<std::string, std::string> hash_in_parallel(const std::vector<fs::path>& files, std::size_t threads) {
  std::vector<std::string> digests(files.size());
  std::atomic<std::size_t> next = 0;
  std::vector<std::thread> workers;
  for (std::size_t t = 0; t < threads; ++t) {
    workers.emplace_back([&] {
      for (std::size_t i = next++; i < files.size(); i = next++) {
        lk::Result<std::string> digest = lk::crypto::sha256_file_hex(files[i]);
        digests[i] = digest ? *digest : "error";
      }
    });
  }
  for (std::thread& worker : workers)
    worker.join();
  std::map<std::string, std::string> by_path;
  for (std::size_t i = 0; i < files.size(); ++i)
    by_path[files[i].string()] = digests[i];
  return by_path;
}

// One sha256sum process over every file, its output read back.
std::map<std::string, std::string> hash_with_sha256sum(const std::vector<fs::path>& files,
                                                       const fs::path& output) {
  std::vector<std::string> arguments = {"sh", "-c", "exec sha256sum \"$@\" > \"$0\"", output.string()};
  for (const fs::path& file : files)
    arguments.push_back(file.string());
  if (run_program(arguments) != 0) return {};
  std::map<std::string, std::string> by_path;
  std::ifstream in(output);
  std::string digest, path;
  while (in >> digest && std::getline(in >> std::ws, path))
    by_path[path] = digest;
  return by_path;
}

Settings parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    std::string option = argv[i];
    std::size_t value = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--mib") settings.mib = value;
    if (option == "--files") settings.files = value;
    if (option == "--threads") settings.threads = value;
  }
  return settings;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 6 && std::string(argv[1]) == "--extract-only") {
    return extract_only(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10), argv[5]);
  }
  Settings settings = parse(argc, argv);
  fs::path work = fs::temp_directory_path() / ("lk-bench-archive-" + std::to_string(getpid()));
  fs::create_directories(work);
  fs::path archive = work / "game.zip";

  Clock::time_point start = Clock::now();
  write_archive(archive, settings);
  std::printf("archive: %zu files, %.0f MiB (%.0f MiB compressed), made in %.1f s\n", settings.files,
              static_cast<double>(settings.mib), static_cast<double>(fs::file_size(archive)) / (1 << 20),
              seconds_since(start));
  // Both tools read the archive from the page cache.
  run_program({"sh", "-c", "cat \"$0\" > /dev/null", archive.string()});

  start = Clock::now();
  int ours_status =
      run_program({fs::canonical("/proc/self/exe").string(), "--extract-only", archive.string(),
                   (work / "ours").string(), std::to_string(settings.threads), (work / "peak.txt").string()});
  double ours = seconds_since(start);
  long ours_rss = -1;
  std::ifstream(work / "peak.txt") >> ours_rss;
  fs::create_directories(work / "bsdtar");
  start = Clock::now();
  int bsdtar_status = run_program({"bsdtar", "-x", "-f", archive.string(), "-C", (work / "bsdtar").string()});
  double bsdtar = seconds_since(start);
  if (ours_status != 0 || bsdtar_status != 0) {
    std::fprintf(stderr, "extraction failed (ours %d, bsdtar %d)\n", ours_status, bsdtar_status);
    fs::remove_all(work);
    return 1;
  }
  std::printf("extract: ours %.2f s (%zu threads), bsdtar %.2f s, ratio %.2fx (goal >= 1.5x)\n", ours,
              settings.threads, bsdtar, bsdtar / ours);
  std::printf("peak resident memory of our extraction: %.1f MiB (goal < 100 MiB)\n",
              static_cast<double>(ours_rss) / 1024);

  std::vector<fs::path> files = files_below(work / "ours");
  start = Clock::now();
  std::map<std::string, std::string> tool_digests = hash_with_sha256sum(files, work / "sums.txt");
  double tool = seconds_since(start);
  start = Clock::now();
  std::map<std::string, std::string> our_digests = hash_in_parallel(files, settings.threads);
  double hashing = seconds_since(start);
  std::printf("sha256: ours %.2f s (%zu threads), sha256sum %.2f s, ratio %.2fx (goal >= 5x)\n", hashing,
              settings.threads, tool, tool / hashing);

  bool same_digests = our_digests == tool_digests;
  bool same_trees = files_below(work / "bsdtar").size() == files.size();
  if (!same_digests || !same_trees) {
    std::fprintf(stderr, "results differ: digests %s, trees %s\n", same_digests ? "same" : "DIFFER",
                 same_trees ? "same" : "DIFFER");
  }
  fs::remove_all(work);
  return same_digests && same_trees ? 0 : 1;
}
