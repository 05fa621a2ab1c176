// Measures the verification's local side, scan_listed_files with the
// threads the verification uses, on a generated installed tree (1 GiB in
// 2000 files by default), against one `sha256sum` process, N parallel
// `openssl dgst -sha256` (N = our threads) and the all-core ideal, in
// rotated rounds on a warm page cache. The digests must agree.
//
//   bench_verify [--mib N] [--files N] [--rounds N]
#include <unistd.h>

#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <vector>

#include "common/fast_paths.h"
#include "common/hashing_rounds.h"
#include "patch/update/local_file_scan.h"

namespace {

namespace fs = std::filesystem;

struct Settings {
  std::size_t mib = 1024;
  std::size_t files = 2000;
  int rounds = 5;
};

Settings read_settings(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const auto value = static_cast<std::size_t>(std::strtoull(argv[i + 1], nullptr, 10));
    if (option == "--mib") settings.mib = value;
    if (option == "--files") settings.files = value;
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

int run_benchmark(int argc, char** argv) {
  const Settings settings = read_settings(argc, argv);
  const fs::path work = fs::temp_directory_path() / ("lk-bench-verify-" + std::to_string(getpid()));
  const fs::path root = work / "game";
  fs::create_directories(work / "scratch");
  std::printf("writing %zu MiB in %zu files...\n", settings.mib, settings.files);
  const std::vector<lk::records::ManifestFileEntry> listed = write_tree(root, settings);

  const std::atomic<bool> never_cancelled{false};
  (void)lk::scan_listed_files(root, listed, never_cancelled);  // warms the page cache
  const bool passed = lk::bench::run_hashing_benchmark({
      .title = "verify (scan_listed_files)",
      .root = root,
      .files = lk::bench::files_below(root),
      .scratch = work / "scratch",
      .threads = lk::default_hash_threads(),
      .rounds = settings.rounds,
      .ours = [&]() -> std::optional<lk::bench::DigestsByPath> {
        lk::Result<std::vector<lk::LocalFileHash>> scan =
            lk::scan_listed_files(root, listed, never_cancelled);
        if (!scan) return std::nullopt;
        lk::bench::DigestsByPath digests;
        for (const lk::LocalFileHash& file : *scan)
          digests[file.path] = file.sha256;
        return digests;
      },
  });
  fs::remove_all(work);
  return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return lk::bench::with_and_without_fast_paths(argv, [&] { return run_benchmark(argc, argv); });
}
