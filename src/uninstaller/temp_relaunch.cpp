#include "uninstaller/temp_relaunch.h"

#include <cstdio>
#include <cstdlib>
#include <system_error>
#include <thread>

#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/private_copy.h"
#include "platform/process.h"
#include "platform/program_files.h"

namespace lk::uninstaller {

namespace fs = std::filesystem;

std::string relaunch_from_temp(const UninstallOptions& options) {
  Result<fs::path> program = platform::current_program_path();
  if (!program) return program.error().chain();
  const fs::path temp = platform::temp_folder();
  std::error_code failure;
  fs::create_directories(temp, failure);
  if (failure) return platform::os_error(failure.value()).chain();
  Result<fs::path> copy = platform::copy_into_fixed_private_folder(*program, temp / kTempCopyFolderName,
                                                                   platform::program_file_name("uninstall"));
  if (!copy) return copy.error().chain();
  Result<std::uint32_t> started = platform::start_detached(
      {.program = *copy, .arguments = temp_copy_arguments(options, platform::current_process_id())});
  if (!started) return started.error().chain();
  std::fflush(nullptr);
  std::_Exit(0);
}

void wait_for_first_instance(std::uint32_t id, std::chrono::milliseconds limit) {
  constexpr std::chrono::milliseconds kStep{50};
  // The sum of the sleeps is measured, not the clock: a limit of 30 seconds gives at most 600
  // sleeps of 50 ms, and a process already gone gives none.
  for (std::chrono::milliseconds waited{0}; waited < limit && platform::is_process_alive(id); waited += kStep)
    std::this_thread::sleep_for(kStep);
}

}  // namespace lk::uninstaller
