#include "migration/migration_files.h"

#include <cerrno>
#include <fstream>
#include <vector>

#include "platform/files.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk::migration {

namespace fs = std::filesystem;

namespace {

Result<void> write_two_lines(const fs::path& path, std::string_view first, std::string_view second) {
  std::string content;
  content.append(first).append("\n").append(second).append("\n");
  return platform::write_fresh_file_atomically(path, content);
}

// Text after the last line feed is left out: "failed\r\nno space\r\nx" gives "failed" and "no
// space". The views point into the caller's text, which has to outlive them.
std::vector<std::string_view> complete_lines(std::string_view text) {
  std::vector<std::string_view> lines;
  while (!text.empty()) {
    const std::size_t end = text.find('\n');
    if (end == std::string_view::npos) break;
    std::string_view line = text.substr(0, end);
    if (line.ends_with('\r')) line.remove_suffix(1);
    lines.push_back(line);
    text.remove_prefix(end + 1);
  }
  return lines;
}

}  // namespace

fs::path migration_status_path(const fs::path& folder) {
  return folder / kStatusFileName;
}

fs::path migration_marker_path(const fs::path& folder) {
  return folder / kMarkerFileName;
}

Result<std::string> read_migration_status(const fs::path& path) {
  std::ifstream file(path, std::ios::binary);
  if (!file) return platform::os_error(ENOENT);
  std::string text(kStatusReadBytes, '\0');
  file.read(text.data(), static_cast<std::streamsize>(text.size()));
  if (file.bad()) return platform::os_error(EIO);
  text.resize(static_cast<std::size_t>(file.gcount()));
  const std::size_t first = text.find('\n');
  const std::size_t second = first == std::string::npos ? first : text.find('\n', first + 1);
  if (second != std::string::npos) text.resize(second + 1);
  return text;
}

Result<void> write_migration_status(const fs::path& folder, std::string_view state,
                                    std::string_view message) {
  return write_two_lines(migration_status_path(folder), state, message);
}

Result<void> write_migration_marker(const fs::path& folder, AppMode mode, const fs::path& install_folder) {
  return write_two_lines(migration_marker_path(folder), app_mode_word(mode),
                         text::path_to_utf8(install_folder));
}

std::optional<InstallerReport> installer_report_from_status(std::string_view text) {
  // This also turns away empty text, so lines.front() below has a line to return.
  if (!text.ends_with('\n')) return std::nullopt;
  const std::vector<std::string_view> lines = complete_lines(text);
  const std::string_view state = text::trim_unicode(lines.front());
  if (equal_ignoring_ascii_case(state, "success")) return InstallerReport{InstallerResult::success, {}};
  if (!equal_ignoring_ascii_case(state, "failed")) return std::nullopt;
  // "failed\n" has one line and gets the fallback, while "failed\n\n" has an empty second line and
  // keeps an empty message.
  const std::string_view message = lines.size() > 1 ? lines[1] : kInstallerFailedFallback;
  return InstallerReport{InstallerResult::failed, std::string(message)};
}

}  // namespace lk::migration
