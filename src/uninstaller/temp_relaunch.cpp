#include "uninstaller/temp_relaunch.h"

#include <cstdio>
#include <cstdlib>
#include <random>
#include <system_error>
#include <thread>

#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/process.h"
#include "platform/program_files.h"

namespace lk::uninstaller {
namespace {

namespace fs = std::filesystem;

constexpr int kNameAttempts = 100;

std::string random_suffix() {
  static constexpr std::string_view kCharacters = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::random_device source;
  std::uniform_int_distribution<std::size_t> pick(0, kCharacters.size() - 1);
  std::string suffix;
  for (int i = 0; i < 12; ++i)
    suffix += kCharacters[pick(source)];
  return suffix;
}

}  // namespace

Result<fs::path> create_fresh_temp_folder() {
  const fs::path temp = platform::temp_folder();
  std::error_code failure;
  fs::create_directories(temp, failure);
  if (failure) return platform::os_error(failure.value());
  for (int attempt = 0; attempt < kNameAttempts; ++attempt) {
    const fs::path folder = temp / ("lklauncher-purgewell-" + random_suffix());
    // create_directory() answers false, without an error, for a name that
    // is already there: only a folder made here and now is taken.
    if (!fs::create_directory(folder, failure)) {
      if (failure) return platform::os_error(failure.value());
      continue;
    }
    fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, failure);
    if (failure) return platform::os_error(failure.value());
    return folder;
  }
  return Error("no fresh temporary folder could be made in " + temp.string());
}

std::string relaunch_from_temp(const UninstallOptions& options) {
  Result<fs::path> program = platform::current_program_path();
  if (!program) return program.error().chain();
  Result<fs::path> folder = create_fresh_temp_folder();
  if (!folder) return folder.error().chain();
  const fs::path copy = *folder / platform::program_file_name("uninstall");
  std::error_code failure;
  fs::copy_file(*program, copy, failure);
  if (failure) return platform::os_error(failure.value()).chain();
  Result<std::uint32_t> started = platform::start_detached(
      {.program = copy, .arguments = temp_copy_arguments(options, platform::current_process_id())});
  if (!started) return started.error().chain();
  std::fflush(nullptr);
  std::_Exit(0);
}

void wait_for_first_instance(std::uint32_t id, std::chrono::milliseconds limit) {
  constexpr std::chrono::milliseconds kStep{50};
  for (std::chrono::milliseconds waited{0}; waited < limit && platform::is_process_alive(id); waited += kStep)
    std::this_thread::sleep_for(kStep);
}

}  // namespace lk::uninstaller
