// Measures the installation's archive path against the machine's tools, in
// one run on the same files, with the installer's settings (extract_all on
// every core, the reader's own chunk and whole-entry sizes):
//   (a) unpacking a deflate archive (half text, half noise) of each shape
//       (common/shapes.h: 2000 files in 1 GiB, 15 files in 960 MiB)
//       against `bsdtar -x` and against N parallel `cp -r` of the unpacked
//       tree (N = the threads we use): the write-bound limit;
//   (b) the SHA-256 of that tree as the verification computes it, against
//       `sha256sum`, N parallel `openssl dgst` and the all-core ideal.
// Rotated rounds, outputs removed and `sync` before each timed step. Our
// unpacking is timed in this process, as the installer runs it, and again
// in a child process of its own, start and end included, which reports its
// peak resident memory. Our tree must equal bsdtar's byte for byte.
//
//   bench_archive [--mib N] [--files N] [--threads N] [--rounds N] [--whole-entry-bytes N] [--hashing 0]
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "archive/extract_all.h"
#include "common/fast_paths.h"
#include "common/hashing_rounds.h"
#include "common/machine_limits.h"
#include "common/measure.h"
#include "common/programs.h"
#include "common/rounds.h"
#include "common/shapes.h"
#include "patch/update/local_file_scan.h"
#include "sample_data.h"
#include "support/machine_info.h"
#include "support/zip_writer.h"

namespace {

namespace fs = std::filesystem;
namespace bench = lk::bench;

struct Settings {
  std::vector<bench::TreeShape> shapes;
  std::size_t threads = std::max(1u, std::thread::hardware_concurrency());  // extract_all's default
  int rounds = 5;
  std::uint64_t whole_entry_bytes = lk::archive::ReadOptions{}.whole_entry_bytes;
  bool hashing = true;  // --hashing 0 measures the extraction alone
};

Settings parse(int argc, char** argv) {
  Settings settings;
  settings.shapes = bench::shapes_from_arguments(argc, argv);
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string_view option = argv[i];
    const std::uint64_t value = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--threads") settings.threads = value;
    if (option == "--rounds") settings.rounds = static_cast<int>(value);
    if (option == "--whole-entry-bytes") settings.whole_entry_bytes = value;
    if (option == "--hashing") settings.hashing = value != 0;
  }
  return settings;
}

// Half text-like, half noise, sizes spread around the mean, all deflate.
void write_archive(const fs::path& path, const bench::TreeShape& shape) {
  const std::size_t mean = shape.mib * 1024 * 1024 / shape.files;
  std::mt19937_64 random(42);
  std::ofstream out(path, std::ios::binary);
  lk::test::ZipWriter writer(out);
  for (std::size_t i = 0; i < shape.files; ++i) {
    const std::size_t size = mean / 4 + random() % (mean * 3 / 2);
    const std::string name = "Game/Data" + std::to_string(i % 37) + "/file" + std::to_string(i) + ".bin";
    const std::string content = i % 2 == 0 ? lk::test::text_like(size, static_cast<std::uint32_t>(i))
                                           : lk::test::noise(size, static_cast<std::uint64_t>(i));
    writer.add({.name = name, .content = content, .method = lk::archive::CompressionMethod::deflate});
  }
  writer.finish();
}

// Our unpacking as the installer runs it; false (and the error told) on failure.
bool extract(const fs::path& archive, const fs::path& target, std::size_t threads,
             std::uint64_t whole_entry_bytes) {
  lk::Result<lk::archive::ZipReader> zip = lk::archive::ZipReader::open_file(archive);
  lk::Result<void> done =
      zip ? lk::archive::extract_all(*zip, target,
                                     {.threads = threads, .read = {.whole_entry_bytes = whole_entry_bytes}})
          : lk::Result<void>(zip.error());
  if (!done) std::fprintf(stderr, "%s\n", done.error().chain().c_str());
  return static_cast<bool>(done);
}

// The child side of our timed step: unpack, write the peak resident set, exit.
int extract_only(char** argv) {
  if (!extract(argv[2], argv[3], std::strtoull(argv[4], nullptr, 10), std::strtoull(argv[5], nullptr, 10)))
    return 1;
  std::ofstream(argv[6]) << bench::peak_rss_kib();
  return 0;
}

std::optional<bench::DigestsByPath> hash_as_the_verification_does(
    const fs::path& root, const std::vector<lk::records::ManifestFileEntry>& listed) {
  const std::atomic<bool> never_cancelled{false};
  lk::Result<std::vector<lk::LocalFileHash>> scan = lk::scan_listed_files(root, listed, never_cancelled);
  if (!scan) return std::nullopt;
  bench::DigestsByPath digests;
  for (const lk::LocalFileHash& file : *scan)
    digests[file.path] = file.sha256;
  return digests;
}

bool run_shape(const bench::TreeShape& shape, const Settings& settings) {
  const fs::path work = fs::temp_directory_path() / ("lk-bench-archive-" + std::to_string(getpid()));
  const fs::path archive = work / "game.zip";
  const fs::path reference = work / "reference";
  const fs::path output = work / "output";
  fs::create_directories(reference);
  fs::create_directories(work / "scratch");

  std::printf("\nwriting the archive (%s)...\n", shape.name.c_str());
  write_archive(archive, shape);
  bench::read_through(archive);
  if (!bench::run_program(
          {.arguments = {"bsdtar", "-x", "-f", archive.string(), "-C", reference.string()}})) {
    std::fprintf(stderr, "bsdtar failed\n");
    return false;
  }
  const std::vector<bench::TreeFile> tree = bench::files_below(reference);
  const std::uint64_t tree_bytes = bench::total_bytes(tree);

  const std::string self = fs::canonical("/proc/self/exe").string();
  const std::string peak_file = (work / "peak.txt").string();
  long peak_kib = -1;
  // As the installer runs it, in its own process.
  const auto ours = [&] { return extract(archive, output, settings.threads, settings.whole_entry_bytes); };
  // The same in a child process, its start and end included, which also
  // tells its peak resident memory.
  const auto ours_in_a_child = [&] {
    const bool done =
        bench::run_program({.arguments = {self, "--extract-only", archive.string(), output.string(),
                                          std::to_string(settings.threads),
                                          std::to_string(settings.whole_entry_bytes), peak_file}});
    long peak = -1;
    std::ifstream(peak_file) >> peak;
    peak_kib = std::max(peak_kib, peak);
    return done;
  };
  const std::vector<bench::Program> copies = bench::parallel_copy(reference, tree, output, settings.threads);
  const std::string copy_name = std::to_string(settings.threads) + " x cp -r";
  const std::vector<bench::TimedStep> steps = {
      {"ours (extract_all, " + std::to_string(settings.threads) + " threads)", ours},
      {"ours in a child process", ours_in_a_child},
      {"bsdtar -x",
       [&] {
         return bench::run_program(
             {.arguments = {"bsdtar", "-x", "-f", archive.string(), "-C", output.string()}});
       }},
      {copy_name + " of the unpacked tree",
       [&] {
         bench::make_folders_of(tree, output);
         return bench::run_programs(copies);
       }},
  };
  const auto remove_output = [&] {
    fs::remove_all(output);
    fs::create_directories(output);
  };
  const std::optional<std::vector<bench::StepTimes>> times =
      bench::run_rotated(steps, settings.rounds, remove_output);
  if (!times) return false;
  // One more untimed run of ours, compared with bsdtar's tree.
  const bool unpacked = ours();
  const std::string difference =
      unpacked ? bench::tree_difference(output, reference) : "our extraction failed";
  remove_output();

  std::vector<lk::records::ManifestFileEntry> listed;
  for (const bench::TreeFile& file : tree)
    listed.push_back({file.relative, "", file.size, false});
  const bool hashed =
      !settings.hashing || bench::run_hashing_benchmark({
                               .title = "SHA-256 of the unpacked tree (scan_listed_files), " + shape.name,
                               .root = reference,
                               .files = tree,
                               .scratch = work / "scratch",
                               .threads = lk::default_hash_threads(),
                               .rounds = settings.rounds,
                               .ours = [&] { return hash_as_the_verification_does(reference, listed); },
                           });

  const std::vector<bench::StepTimes>& t = *times;
  std::printf(
      "\nextraction, %s: %zu files, %.0f MiB unpacked from a %.0f MiB deflate archive, %zu threads,\n",
      shape.name.c_str(), tree.size(), bench::mib(tree_bytes), bench::mib(fs::file_size(archive)),
      settings.threads);
  std::printf(
      "  entries up to %.1f MiB decompressed whole, %d rounds (order rotated, outputs removed and sync "
      "before each step)\n",
      bench::mib(settings.whole_entry_bytes), settings.rounds);
  bench::print_machine_info();
  bench::print_times(t);
  bench::print_ratio("speed-up over bsdtar", t[2], t[0], "today's ratio");
  bench::print_ratio("ours / " + copy_name, t[0], t[3], "goal: at most 1.30");
  bench::print_ratio("ours in a child / " + copy_name, t[1], t[3], "its start and end included");
  std::printf("  peak resident memory of our extraction: %.1f MiB\n", static_cast<double>(peak_kib) / 1024);
  std::printf("  contents: %s\n", difference.empty() ? "byte-identical to bsdtar's" : difference.c_str());
  fs::remove_all(work);
  return hashed && difference.empty();
}

int run_benchmark(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  bool passed = true;
  for (const bench::TreeShape& shape : settings.shapes)
    passed = run_shape(shape, settings) && passed;
  return passed ? 0 : 1;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc == 7 && std::string_view(argv[1]) == "--extract-only") return extract_only(argv);
  return lk::bench::with_and_without_fast_paths(argv, [&] { return run_benchmark(argc, argv); });
}
