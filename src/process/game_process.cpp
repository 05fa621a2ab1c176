/*
 * Finds out whether a process runs by starting tasklist with a filter and reading its CSV output.
 * The output is searched again for the wanted name or id, because tasklist prints a message of its
 * own when nothing matches the filter. The argument builders and output readers start no process;
 * the is_..._running functions join them through run_tasklist. A tasklist that cannot be started
 * counts as "not running".
 */
#include "process/game_process.h"

#include <filesystem>

#include "game/lookup/game_folder.h"
#include "platform/process.h"
#include "platform/system_tools.h"
#include "process/tasklist_csv.h"
#include "stores/installed_games_store.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

// Lines split at line feeds, a carriage return before each dropped.
std::vector<std::string_view> split_lines(std::string_view output) {
  std::vector<std::string_view> lines;
  while (!output.empty()) {
    const std::size_t feed = output.find('\n');
    std::string_view line = output.substr(0, feed);
    if (!line.empty() && line.back() == '\r' && feed != std::string_view::npos) line.remove_suffix(1);
    lines.push_back(line);
    output = feed == std::string_view::npos ? std::string_view() : output.substr(feed + 1);
  }
  return lines;
}

// The quotes go first and the blanks inside them after, so a field of " 1234 " in quotes gives
// 1234.
std::string_view strip_quotes_and_blanks(std::string_view field) {
  while (!field.empty() && field.front() == '"')
    field.remove_prefix(1);
  while (!field.empty() && field.back() == '"')
    field.remove_suffix(1);
  return text::trim_unicode(field);
}

// `started` tells a tasklist that could not run from one that printed nothing, as both give an
// empty string. The exit code is not looked at.
std::string run_tasklist(const std::vector<std::string>& arguments, bool& started) {
  Result<platform::SystemToolOutput> outcome =
      platform::run_system_tool("tasklist", arguments, platform::kCreateNoWindow);
  started = outcome.has_value();
  return started ? text::to_valid_utf8(outcome->standard_output) : std::string();
}

// Falls back to kGameExecutableName when the record cannot be read, does not exist, or has a path
// that is empty or without a file name.
std::string recorded_image_name(const AppConfig& config) {
  Result<std::optional<records::InstalledGameInfo>> record = read_installed_game(config, kGameId);
  if (record && *record && !(*record)->executable_path.empty()) {
    const std::string name = text::path_to_utf8(text::utf8_to_path((*record)->executable_path).filename());
    if (!name.empty()) return text::to_valid_utf8(name);
  }
  return std::string(kGameExecutableName);
}

}  // namespace

std::vector<std::string> tasklist_image_arguments(std::string_view image_name) {
  // The filter is one argument although it holds blanks; quoting is left to the code that starts
  // the process. "/NH" leaves out the header row.
  return {"/FI", "IMAGENAME eq " + std::string(image_name), "/FO", "CSV", "/NH"};
}

std::vector<std::string> tasklist_pid_arguments(std::uint32_t pid) {
  return {"/FI", "PID eq " + std::to_string(pid), "/FO", "CSV", "/NH"};
}

bool tasklist_output_lists_image(std::string_view output, std::string_view image_name) {
  const std::string folded_name = text::ascii_lower(image_name);
  for (std::string_view line : split_lines(output)) {
    const std::vector<std::string> fields = tasklist_csv_fields(line);
    // Relies on tasklist_csv_fields giving at least one field for every line, also for an empty
    // one.
    if (text::ascii_lower(fields.front()) == folded_name) return true;
  }
  return false;
}

bool tasklist_output_lists_pid(std::string_view output, std::uint32_t pid) {
  const std::string wanted = std::to_string(pid);
  for (std::string_view line : split_lines(output)) {
    const std::size_t first_comma = line.find(',');
    // A line without a comma is no process row and is passed over.
    if (first_comma == std::string_view::npos) continue;
    std::string_view second = line.substr(first_comma + 1);
    second = second.substr(0, second.find(','));
    // The whole field must be equal, so 123 does not match 1234. The row
    // "game.exe","1234","Console" gives "1234" as its second field and 1234 once the quotes are
    // gone.
    if (strip_quotes_and_blanks(second) == wanted) return true;
  }
  return false;
}

bool is_image_running(std::string_view image_name) {
  if (has_tasklist_wildcard(image_name)) return false;
  bool started = false;
  const std::string output = run_tasklist(tasklist_image_arguments(image_name), started);
  return started && tasklist_output_lists_image(output, image_name);
}

bool is_pid_running(std::uint32_t pid) {
  // Id 0 belongs to the system's idle process, which tasklist lists, so it would read as running.
  if (pid == 0) return false;
  bool started = false;
  const std::string output = run_tasklist(tasklist_pid_arguments(pid), started);
  return started && tasklist_output_lists_pid(output, pid);
}

bool is_game_running(const AppConfig& config) {
  return is_image_running(recorded_image_name(config));
}

}  // namespace lk
