#include "platform/elevation.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>

#include "platform/process.h"
#include "platform/windows_command_line.h"

namespace lk::platform {

namespace {

// What ShellExecute answers here on success; any value above 32 means success.
constexpr std::intptr_t kStarted = 42;
constexpr std::intptr_t kFileNotFound = 2;
constexpr std::intptr_t kPathNotFound = 3;
constexpr std::intptr_t kAccessDenied = 5;
constexpr std::intptr_t kOutOfResources = 0;

// The ShellExecute code for a program that cannot be started, or nullopt.
std::optional<std::intptr_t> start_problem(const std::filesystem::path& program) {
  struct stat status {};
  if (::stat(program.c_str(), &status) != 0) return errno == ENOTDIR ? kPathNotFound : kFileNotFound;
  if (!S_ISREG(status.st_mode) || ::access(program.c_str(), X_OK) != 0) return kAccessDenied;
  return std::nullopt;
}

}  // namespace

std::intptr_t run_elevated(const std::filesystem::path& program, std::string_view parameters) {
  return run_elevated(program, split_windows_arguments(parameters), parameters);
}

std::intptr_t run_elevated(const std::filesystem::path& program, const std::vector<std::string>& arguments,
                           std::string_view /*parameters*/) {
  // ShellExecute takes a path here, never a name to look up in PATH.
  if (!program.has_parent_path()) return kFileNotFound;
  if (const std::optional<std::intptr_t> problem = start_problem(program)) return *problem;
  const Result<std::uint32_t> started = start_detached({.program = program, .arguments = arguments});
  return started ? kStarted : kOutOfResources;
}

}  // namespace lk::platform
