// Measures the verification's local side against one `sha256sum` process
// over the same files, in one run: a generated installed tree (~1 GiB in
// ~2000 files by default) is hashed by scan_listed_files (the files the
// list names, hashed in parallel) and by `sha256sum`, each timed at its
// best of a few rounds on a warm page cache. The digests must agree.
//
//   bench_verify [--mib N] [--files N] [--threads N] [--rounds N]
#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "common/measure.h"
#include "patch/update/local_file_scan.h"
#include "platform/process.h"

namespace {

namespace fs = std::filesystem;
using lk::bench::Clock;
using lk::bench::seconds_since;

struct Settings {
  std::size_t mib = 1024;
  std::size_t files = 2000;
  std::size_t threads = lk::default_hash_threads();
  int rounds = 3;
};

Settings read_settings(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const auto value = static_cast<std::size_t>(std::strtoull(argv[i + 1], nullptr, 10));
    if (option == "--mib") settings.mib = value;
    if (option == "--files") settings.files = value;
    if (option == "--threads") settings.threads = value;
    if (option == "--rounds") settings.rounds = static_cast<int>(value);
  }
  return settings;
}

// Files of spread sizes in a few dozen folders; the list names each one.
std::vector<lk::records::ManifestFileEntry> write_tree(const fs::path& root, const Settings& settings) {
  const std::size_t mean = settings.mib * 1024 * 1024 / settings.files;
  std::mt19937_64 random(7);
  std::vector<lk::records::ManifestFileEntry> listed;
  std::string content;
  for (std::size_t i = 0; i < settings.files; ++i) {
    const std::size_t size = mean / 4 + random() % (mean * 3 / 2);
    content.resize(size);
    for (char& byte : content)
      byte = static_cast<char>(random() & 0xff);
    const std::string path = "Data" + std::to_string(i % 37) + "/file" + std::to_string(i) + ".bin";
    fs::create_directories((root / path).parent_path());
    std::ofstream(root / path, std::ios::binary).write(content.data(), static_cast<std::streamsize>(size));
    listed.push_back({path, "", size, false});
  }
  return listed;
}

// path -> digest from sha256sum's "<digest>  <path>" lines.
std::map<std::string, std::string> read_sha256sum(const std::string& output, const fs::path& root) {
  std::map<std::string, std::string> digests;
  std::istringstream lines(output);
  for (std::string line; std::getline(lines, line);) {
    if (line.size() < 67) continue;
    digests[fs::path(line.substr(66)).lexically_relative(root).generic_string()] = line.substr(0, 64);
  }
  return digests;
}

}  // namespace

int main(int argc, char** argv) {
  const Settings settings = read_settings(argc, argv);
  const fs::path root =
      fs::temp_directory_path() / ("lk-bench-verify-" + std::to_string(lk::platform::current_process_id()));
  std::printf("writing %zu MiB in %zu files...\n", settings.mib, settings.files);
  const std::vector<lk::records::ManifestFileEntry> listed = write_tree(root, settings);

  std::vector<std::string> arguments;
  for (const lk::records::ManifestFileEntry& entry : listed)
    arguments.push_back((root / entry.path).string());
  const std::atomic<bool> never_cancelled{false};
  (void)lk::scan_listed_files(root, listed, never_cancelled, settings.threads);  // warms the page cache

  double reference = 1e300;
  double ours = 1e300;
  std::map<std::string, std::string> reference_digests;
  std::map<std::string, std::string> our_digests;
  for (int round = 0; round < settings.rounds; ++round) {
    Clock::time_point start = Clock::now();
    lk::Result<lk::platform::ProcessOutcome> sha256sum =
        lk::platform::run_process({.program = "sha256sum", .arguments = arguments});
    reference = std::min(reference, seconds_since(start));
    if (!sha256sum || sha256sum->exit_code != 0) {
      std::fprintf(stderr, "sha256sum failed\n");
      return 1;
    }
    reference_digests = read_sha256sum(sha256sum->standard_output, root);

    start = Clock::now();
    lk::Result<std::vector<lk::LocalFileHash>> scan =
        lk::scan_listed_files(root, listed, never_cancelled, settings.threads);
    ours = std::min(ours, seconds_since(start));
    if (!scan) return 1;
    our_digests.clear();
    for (const lk::LocalFileHash& file : *scan)
      our_digests[file.path] = file.sha256;
  }
  fs::remove_all(root);

  const bool same = our_digests == reference_digests && our_digests.size() == listed.size();
  std::printf("verify: %zu files, %zu MiB, %zu threads\n", listed.size(), settings.mib, settings.threads);
  std::printf("  sha256sum (one process): %.3f s\n", reference);
  std::printf("  scan_listed_files:       %.3f s\n", ours);
  std::printf("  ratio (sha256sum / ours): %.2fx (goal: at least 5x)%s\n", reference / ours,
              same ? "" : "  DIGESTS DIFFER");
  return same ? 0 : 1;
}
