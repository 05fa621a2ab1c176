#include "platform/posix/process_table.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/files.h"

namespace lk::platform::posix {

using emulation::ProcessEntry;

namespace {

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string base_name(std::string_view path) {
  return std::string(path.substr(path.rfind('/') + 1));
}

std::string link_target(const std::string& link) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink(link.c_str(), target.data(), target.size());
  if (length <= 0) return {};
  target.resize(static_cast<std::size_t>(length));
  // A program replaced while it runs reads "/path/name (deleted)".
  constexpr std::string_view kDeleted = " (deleted)";
  if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
  return target;
}

// The file name of the program that was started, as Windows names a
// process's image. That is the program file's name, except for a script:
// there the kernel runs the interpreter but names the process (comm, cut
// to 15 bytes) after the script, whose path is among the first arguments.
std::string image_name(const std::string& folder) {
  Result<std::string> comm = read_file(folder + "/comm");
  if (comm && !comm->empty() && comm->back() == '\n') comm->pop_back();
  const std::string program = base_name(link_target(folder + "/exe"));
  if (!comm || comm->empty()) return program;
  if (program.substr(0, comm->size()) == *comm) return program;
  Result<std::string> command_line = read_file(folder + "/cmdline");
  if (command_line) {
    std::string_view rest = *command_line;
    for (int argument = 0; argument < 2 && !rest.empty(); ++argument) {
      const std::string name = base_name(rest.substr(0, rest.find('\0')));
      if (name.starts_with(*comm)) return name;
      rest.remove_prefix(std::min(rest.size(), rest.find('\0') + 1));
    }
  }
  return program.empty() ? std::move(*comm) : program;
}

// The value of a "Name:   value kB" line of /proc/<pid>/status.
std::uint64_t status_number(const std::string& status, std::string_view field) {
  const std::size_t start = status.find(field);
  if (start == std::string::npos) return 0;
  std::size_t digits = start + field.size();
  while (digits < status.size() && (status[digits] == ' ' || status[digits] == '\t'))
    ++digits;
  std::uint64_t value = 0;
  std::from_chars(status.data() + digits, status.data() + status.size(), value);
  return value;
}

}  // namespace

std::vector<ProcessEntry> list_processes() {
  std::vector<ProcessEntry> entries;
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return entries;
  while (const dirent* item = ::readdir(proc)) {
    const std::optional<std::uint32_t> pid = parse_pid(item->d_name);
    if (!pid) continue;
    const std::string folder = std::string("/proc/") + item->d_name;
    Result<std::string> status = read_file(folder + "/status");
    // An ended process that its parent has not reaped is no longer running.
    if (!status || status->find("\nState:\tZ") != std::string::npos) continue;
    ProcessEntry entry;
    entry.pid = *pid;
    entry.resident_kib = status_number(*status, "VmRSS:");
    entry.image_name = image_name(folder);
    entries.push_back(std::move(entry));
  }
  ::closedir(proc);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return entries;
}

}  // namespace lk::platform::posix
