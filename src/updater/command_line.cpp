/*
 * Turns the argument list into checked option values. Lookups search from the front for an exact
 * match, so the first occurrence of a repeated flag decides. Failures travel up as Result errors,
 * and archive_options builds its struct only once all three reads have succeeded.
 */
#include "updater/command_line.h"

#include <algorithm>

namespace lk::updater {

Result<std::string> arg_value(const std::vector<std::string>& arguments, std::string_view flag) {
  const auto found = std::find(arguments.begin(), arguments.end(), flag);
  if (found == arguments.end()) return Error("missing " + std::string(flag));
  if (std::next(found) == arguments.end()) return Error("missing value for " + std::string(flag));
  return *std::next(found);
}

bool has_flag(const std::vector<std::string>& arguments, std::string_view flag) {
  return std::find(arguments.begin(), arguments.end(), flag) != arguments.end();
}

std::optional<std::uint32_t> parse_pid(std::string_view text) {
  // A lone "+" is empty after this and refused by the next check; in "++5" the second sign fails
  // the digit test.
  if (text.starts_with('+')) text.remove_prefix(1);
  if (text.empty()) return std::nullopt;
  std::uint64_t value = 0;
  for (char c : text) {
    if (c < '0' || c > '9') return std::nullopt;
    value = value * 10 + static_cast<std::uint64_t>(c - '0');
    // Tested after every digit, so the 64-bit value stays at or below 42949672959 and cannot wrap:
    // "4294967296" is refused at its tenth digit, whatever follows.
    if (value > UINT32_MAX) return std::nullopt;
  }
  return static_cast<std::uint32_t>(value);
}

Result<std::uint32_t> pid_option(const std::vector<std::string>& arguments) {
  Result<std::string> text = arg_value(arguments, "--pid");
  if (!text) return text.error();
  const std::optional<std::uint32_t> pid = parse_pid(*text);
  if (!pid) return Error(std::string(kInvalidPidMessage));
  return *pid;
}

Result<ArchiveOptions> archive_options(const std::vector<std::string>& arguments) {
  Result<std::string> zip = arg_value(arguments, "--zip");
  if (!zip) return zip.error();
  Result<std::string> target = arg_value(arguments, "--target");
  if (!target) return target.error();
  Result<std::uint32_t> pid = pid_option(arguments);
  if (!pid) return pid.error();
  return ArchiveOptions{std::move(*zip), std::move(*target), *pid};
}

}  // namespace lk::updater
