// Measures selfrenew applying a launcher package, in one run on the same
// files, against the reference: `cp -a` of the unpacked tree into a fresh
// folder followed by `sync`. selfrenew does more (it unpacks, backs up every
// file it replaces, journals, flushes the file system before and after the
// renames), so the ratio says what crash safety costs. The apply ends when
// the restarted launcher begins (selfrenew frees the old files' space after
// that; its exit is printed too). Rounds with the order of the two steps
// rotated, the install folder made anew and `sync` before each; minimum and
// median. Also the peak resident memory of selfrenew.
//
//   bench_selfrenew [--mib N] [--files N] [--rounds N]
//
// The install folder holds an older file of the same size under every name
// of the package, as a real older launcher does, so every file is replaced
// and backed up.
#include <spawn.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "archive/extract_all.h"
#include "common/measure.h"
#include "records/update_payload.h"
#include "sample_data.h"
#include "support/machine_info.h"
#include "support/zip_writer.h"
#include "text/base64.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;
using lk::bench::Clock;
using lk::bench::seconds_since;

struct Settings {
  std::size_t mib = 200;
  std::size_t files = 2000;
  std::size_t rounds = 5;
};

struct Finished {
  int status = -1;  // the exit status, or -1
  long peak_rss_kib = -1;
};

// Runs a program with `environment_extra` added and waits for it.
Finished run_program(const std::vector<std::string>& arguments,
                     const std::vector<std::string>& environment_extra = {}) {
  std::vector<char*> argv;
  for (const std::string& argument : arguments)
    argv.push_back(const_cast<char*>(argument.c_str()));
  argv.push_back(nullptr);
  std::vector<char*> envp;
  for (const std::string& entry : environment_extra)
    envp.push_back(const_cast<char*>(entry.c_str()));
  for (char** entry = environ; *entry; ++entry)
    envp.push_back(*entry);
  envp.push_back(nullptr);
  pid_t child = 0;
  if (posix_spawnp(&child, argv[0], nullptr, nullptr, argv.data(), envp.data()) != 0) return {};
  int status = 0;
  rusage usage{};
  if (wait4(child, &status, 0, &usage) < 0) return {};
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, usage.ru_maxrss};
}

std::string file_name(std::size_t index) {
  return "bin/data" + std::to_string(index % 23) + "/file" + std::to_string(index) + ".bin";
}

// Half text-like, half noise, sizes spread around the mean; the restart
// program first.
void write_package(const fs::path& path, const Settings& settings) {
  const std::size_t mean = settings.mib * 1024 * 1024 / settings.files;
  std::mt19937_64 random(7);
  std::ofstream out(path, std::ios::binary);
  lk::test::ZipWriter writer(out);
  writer.add({.name = "lklauncher",
              .content = "#!/bin/sh\ndate +%s%N > \"$LK_BENCH_STARTED\".new && mv \"$LK_BENCH_STARTED\".new "
                         "\"$LK_BENCH_STARTED\"\n",
              .unix_mode = 0100755});
  for (std::size_t i = 1; i < settings.files; ++i) {
    const std::size_t size = mean / 4 + random() % (mean * 3 / 2);
    std::string content = i % 2 == 0 ? lk::test::text_like(size, static_cast<std::uint32_t>(i))
                                     : lk::test::noise(size, static_cast<std::uint64_t>(i));
    writer.add({.name = file_name(i), .content = std::move(content)});
  }
  writer.finish();
}

// Every file of the unpacked tree, at its size, with other bytes.
void write_older_install(const fs::path& install, const fs::path& tree) {
  for (const fs::directory_entry& entry : fs::recursive_directory_iterator(tree)) {
    const fs::path path = install / entry.path().lexically_relative(tree);
    if (entry.is_directory()) {
      fs::create_directories(path);
      continue;
    }
    std::string older(entry.file_size(), 'o');
    std::ofstream(path, std::ios::binary).write(older.data(), static_cast<std::streamsize>(older.size()));
    fs::permissions(path, entry.status().permissions());
  }
}

// In a child of its own: the writer keeps every entry until the end, and a
// process started later from a large parent would count the parent's
// memory as its own peak.
bool write_package_in_child(const fs::path& path, const Settings& settings) {
  const pid_t child = fork();
  if (child == 0) {
    write_package(path, settings);
    _exit(0);
  }
  int status = 0;
  return child > 0 && waitpid(child, &status, 0) == child && WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

std::uint32_t ended_pid() {
  const pid_t child = fork();
  if (child == 0) _exit(0);
  waitpid(child, nullptr, 0);
  return static_cast<std::uint32_t>(child);
}

Settings parse(int argc, char** argv) {
  Settings settings;
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string option = argv[i];
    const std::size_t value = std::strtoull(argv[i + 1], nullptr, 10);
    if (option == "--mib") settings.mib = value;
    if (option == "--files") settings.files = value;
    if (option == "--rounds") settings.rounds = std::max<std::size_t>(1, value);
  }
  return settings;
}

}  // namespace

// The minimum and the median of the readings.
struct Spread {
  double minimum = 0;
  double median = 0;
};

Spread spread_of(std::vector<double> readings) {
  std::sort(readings.begin(), readings.end());
  return {readings.front(), readings[readings.size() / 2]};
}

int main(int argc, char** argv) {
  const Settings settings = parse(argc, argv);
  std::string pattern = (fs::temp_directory_path() / "lk-bench-selfrenew-XXXXXX").string();
  if (mkdtemp(pattern.data()) == nullptr) return 1;
  const fs::path work = pattern;
  const fs::path pristine = work / "pristine.zip";
  const fs::path package = work / "Launcher.zip";
  const fs::path install = work / "install";
  const fs::path reference_tree = work / "tree";
  const fs::path copy = work / "copy";
  const fs::path temp = work / "tmp";
  fs::create_directories(temp);

  Clock::time_point start = Clock::now();
  if (!write_package_in_child(pristine, settings)) return 1;
  std::printf("package: %zu files, %zu MiB (%.0f MiB compressed), made in %.1f s\n", settings.files,
              settings.mib, static_cast<double>(fs::file_size(pristine)) / (1 << 20), seconds_since(start));
  lk::Result<lk::archive::ZipReader> zip = lk::archive::ZipReader::open_file(pristine);
  if (!zip || !lk::archive::extract_all(*zip, reference_tree, {})) return 1;

  const auto reference_step = [&]() -> double {
    fs::remove_all(copy);
    run_program({"sync"});
    const Clock::time_point began = Clock::now();
    const Finished copied =
        run_program({"sh", "-c", "cp -a \"$0\" \"$1\" && sync", reference_tree.string(), copy.string()});
    const double taken = seconds_since(began);
    return copied.status == 0 ? taken : -1;
  };
  long peak_kib = 0;
  double last_exit = 0;
  const fs::path started_marker = work / "started";
  const auto our_step = [&]() -> double {
    fs::remove_all(install);
    fs::create_directories(install);
    write_older_install(install, reference_tree);
    fs::copy_file(pristine, package, fs::copy_options::overwrite_existing);
    run_program({"sync"});
    const lk::records::UpdatePayload payload{
        package.string(), install.string(), ended_pid(), (install / "lklauncher").string(), {}};
    const std::string encoded =
        lk::text::base64_encode(lk::records::update_payload_to_json(payload),
                                lk::text::Base64Alphabet::standard, lk::text::Base64Padding::required);
    fs::remove(started_marker);
    const auto began_wall = std::chrono::system_clock::now();
    const Clock::time_point began = Clock::now();
    const Finished updated =
        run_program({LK_SELFRENEW, "--elevated", "--payload", encoded},
                    {"TMPDIR=" + temp.string(), "LK_BENCH_STARTED=" + started_marker.string()});
    // selfrenew waits 500 ms after the launcher is gone; that pause is no work.
    last_exit = seconds_since(began) - 0.5;
    peak_kib = std::max(peak_kib, updated.peak_rss_kib);
    if (updated.status != 0) return -1;
    // The restarted launcher writes when it began (nanoseconds since the epoch).
    std::string stamp;
    for (int wait = 0; wait < 1000 && stamp.empty(); ++wait) {
      std::ifstream(started_marker) >> stamp;
      if (stamp.empty()) usleep(10000);
    }
    if (stamp.empty()) return -1;
    const auto launched =
        std::chrono::system_clock::time_point(std::chrono::duration_cast<std::chrono::system_clock::duration>(
            std::chrono::nanoseconds(std::strtoll(stamp.c_str(), nullptr, 10))));
    const double taken = std::chrono::duration<double>(launched - began_wall).count() - 0.5;
    return run_program({"diff", "-r", "-q", reference_tree.string(), install.string()}).status == 0 ? taken
                                                                                                    : -1;
  };

  std::vector<double> ours;
  std::vector<double> ours_to_exit;
  std::vector<double> reference;
  for (std::size_t round = 0; round < settings.rounds; ++round) {
    const bool ours_first = round % 2 == 0;
    const double first = ours_first ? our_step() : reference_step();
    const double second = ours_first ? reference_step() : our_step();
    const double mine = ours_first ? first : second;
    const double theirs = ours_first ? second : first;
    if (mine < 0 || theirs < 0) {
      std::fprintf(stderr, "failed in round %zu: selfrenew %s, cp -a + sync %s\n", round + 1,
                   mine < 0 ? "failed or trees differ" : "ok", theirs < 0 ? "failed" : "ok");
      fs::remove_all(work);
      return 1;
    }
    ours.push_back(mine);
    ours_to_exit.push_back(last_exit);
    reference.push_back(theirs);
  }
  lk::bench::print_machine_info();
  const Spread our_spread = spread_of(ours);
  const Spread reference_spread = spread_of(reference);
  std::printf(
      "apply over older files of the same sizes, to the launcher's start, %zu rounds, min / median: "
      "selfrenew "
      "%.2f / %.2f s (checked copy of the package, unpack, backup, journal, two file-system flushes), cp -a "
      "+ "
      "sync %.2f / %.2f s, ratio %.2fx / %.2fx\n",
      settings.rounds, our_spread.minimum, our_spread.median, reference_spread.minimum,
      reference_spread.median, our_spread.minimum / reference_spread.minimum,
      our_spread.median / reference_spread.median);
  const Spread exit_spread = spread_of(ours_to_exit);
  std::printf("selfrenew's exit, once the working files and the old files' space are freed: %.2f / %.2f s\n",
              exit_spread.minimum, exit_spread.median);
  std::printf("peak resident memory of selfrenew: %.1f MiB\n", static_cast<double>(peak_kib) / 1024);
  fs::remove_all(work);
  return 0;
}
