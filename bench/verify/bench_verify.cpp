// Measures the verification's local side, scan_listed_files with the
// threads the verification uses, on generated installed trees of both
// shapes (common/shapes.h: 2000 files in 1 GiB, 15 files in 960 MiB), against
// one `sha256sum` process, N parallel `openssl dgst -sha256` (N = our
// threads) and the all-core ideal, in rotated rounds on a warm page cache.
// The digests must agree.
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
#include "common/shapes.h"
#include "patch/update/local_file_scan.h"

namespace {

namespace fs = std::filesystem;

int read_rounds(int argc, char** argv) {
  int rounds = 5;
  for (int i = 1; i + 1 < argc; i += 2)
    if (std::string_view(argv[i]) == "--rounds") rounds = std::atoi(argv[i + 1]);
  return rounds;
}

// Files of spread sizes in a few dozen folders; the list names each one.
std::vector<lk::records::ManifestFileEntry> write_tree(const fs::path& root,
                                                       const lk::bench::TreeShape& shape) {
  const std::size_t mean = shape.mib * 1024 * 1024 / shape.files;
  std::mt19937_64 random(7);
  std::vector<lk::records::ManifestFileEntry> listed;
  std::string content;
  for (std::size_t i = 0; i < shape.files; ++i) {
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

bool run_shape(const lk::bench::TreeShape& shape, int rounds) {
  const fs::path work = fs::temp_directory_path() / ("lk-bench-verify-" + std::to_string(getpid()));
  const fs::path root = work / "game";
  fs::create_directories(work / "scratch");
  std::printf("\nwriting %zu MiB in %zu files...\n", shape.mib, shape.files);
  const std::vector<lk::records::ManifestFileEntry> listed = write_tree(root, shape);

  const std::atomic<bool> never_cancelled{false};
  (void)lk::scan_listed_files(root, listed, never_cancelled);  // warms the page cache
  const bool passed = lk::bench::run_hashing_benchmark({
      .title = "verify (scan_listed_files), " + shape.name,
      .root = root,
      .files = lk::bench::files_below(root),
      .scratch = work / "scratch",
      .threads = lk::default_hash_threads(),
      .rounds = rounds,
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
  return passed;
}

int run_benchmark(int argc, char** argv) {
  const int rounds = read_rounds(argc, argv);
  bool passed = true;
  for (const lk::bench::TreeShape& shape : lk::bench::shapes_from_arguments(argc, argv))
    passed = run_shape(shape, rounds) && passed;
  return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  return lk::bench::with_and_without_fast_paths(argv, [&] { return run_benchmark(argc, argv); });
}
