#include "platform/posix/process_table.h"

#include <dirent.h>
#include <unistd.h>

#include <algorithm>
#include <charconv>
#include <optional>
#include <string_view>

#include "platform/files.h"

namespace lk::platform::posix {

namespace {

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (error != std::errc() || end != text.data() + text.size() || text.empty()) return std::nullopt;
  return value;
}

std::string program_file_name(const std::string& folder) {
  std::string target(4096, '\0');
  const ssize_t length = ::readlink((folder + "/exe").c_str(), target.data(), target.size());
  if (length > 0) {
    target.resize(static_cast<std::size_t>(length));
    // A program replaced while it runs reads "/path/name (deleted)".
    constexpr std::string_view kDeleted = " (deleted)";
    if (target.ends_with(kDeleted)) target.resize(target.size() - kDeleted.size());
    return target.substr(target.rfind('/') + 1);
  }
  Result<std::string> comm = read_file(folder + "/comm");
  if (!comm) return {};
  if (!comm->empty() && comm->back() == '\n') comm->pop_back();
  return std::move(*comm);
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
    entry.parent_pid = static_cast<std::uint32_t>(status_number(*status, "PPid:"));
    entry.resident_kib = status_number(*status, "VmRSS:");
    entry.image_name = program_file_name(folder);
    entries.push_back(std::move(entry));
  }
  ::closedir(proc);
  std::sort(entries.begin(), entries.end(), [](const auto& a, const auto& b) { return a.pid < b.pid; });
  return entries;
}

}  // namespace lk::platform::posix
