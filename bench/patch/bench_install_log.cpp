// Measures the install log's cost against the size of an installation: the
// log written whole once per operation (what install, verify and update do,
// InstallLogBook::add with all the operation's entries) against the log
// rewritten whole after each file, for the same entries, in the same run.
// The entries are those of a log-less folder's first verify, the worst case
// for the log's size: every file exists already, outside the game's data
// folder (which a first log names whole), so each is named itself.
//
//   bench_install_log [--files N]
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "common/measure.h"
#include "config/app_config.h"
#include "patch/install_log_book.h"
#include "support/temp_dir.h"

namespace {

namespace fs = std::filesystem;

std::vector<std::vector<std::string>> game_entries(std::size_t files) {
  std::vector<std::vector<std::string>> entries;
  for (std::size_t i = 0; i < files; ++i)
    entries.push_back(
        {"StreamingAssets", "bundle_" + std::to_string(i / 100), "part_" + std::to_string(i) + ".dat"});
  return entries;
}

// The folder as the entries' files would leave it.
void make_files(const fs::path& folder, const std::vector<std::vector<std::string>>& entries) {
  for (const std::vector<std::string>& entry : entries) {
    fs::path path = folder;
    for (const std::string& component : entry)
      path /= component;
    fs::create_directories(path.parent_path());
    std::FILE* file = std::fopen(path.c_str(), "wb");
    if (file) std::fclose(file);
  }
}

double seconds_for(const lk::AppConfig& config, const fs::path& folder,
                   const std::vector<std::vector<std::string>>& entries, bool one_add_per_file) {
  fs::remove(folder / "install-log.json");
  const lk::bench::Clock::time_point start = lk::bench::Clock::now();
  lk::InstallLogBook book = lk::InstallLogBook::open(config, folder, false);
  if (one_add_per_file) {
    for (const std::vector<std::string>& entry : entries) {
      if (!book.add({entry})) std::exit(1);
    }
  } else if (!book.add(entries)) {
    std::exit(1);
  }
  return lk::bench::seconds_since(start);
}

}  // namespace

int main(int argc, char** argv) {
  std::size_t files = 20000;
  for (int i = 1; i + 1 < argc; ++i) {
    if (std::string(argv[i]) == "--files") files = std::strtoul(argv[i + 1], nullptr, 10);
  }
  lk::test::TempDir temp;
  lk::AppConfig config;
  config.data_dir = temp.path() / "data";
  fs::create_directories(config.data_dir);
  for (const std::size_t count : {files / 10, files / 2, files}) {
    const fs::path folder = temp.path() / ("game-" + std::to_string(count));
    const std::vector<std::vector<std::string>> entries = game_entries(count);
    make_files(folder, entries);
    const double once = seconds_for(config, folder, entries, false);
    const double per_file = seconds_for(config, folder, entries, true);
    std::printf("%7zu files: log written once %8.4f s, after each file %9.4f s, ratio %.1f, log %ju bytes\n",
                count, once, per_file, per_file / once,
                static_cast<std::uintmax_t>(fs::file_size(folder / "install-log.json")));
  }
  return 0;
}
