#include "game/lookup/game_folder.h"

#include <filesystem>
#include <system_error>

#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

std::string path_text(const fs::path& path) {
  return text::to_valid_utf8(text::path_to_utf8(path));
}

bool is_existing_regular_file(const fs::path& path) {
  std::error_code failure;
  return fs::is_regular_file(path, failure);
}

bool is_family_program(const fs::path& entry) {
  if (entry.extension() != ".exe") return false;
  const std::string stem = text::path_to_utf8(entry.stem());
  // A name that is not valid UTF-8 is passed over before the text search looks at it.
  if (!text::is_valid_utf8(stem)) return false;
  return text::ascii_lower(stem).find("embercore") != std::string::npos;
}

bool holds_data_folder(std::string_view folder) {
  std::error_code failure;
  return fs::exists(text::utf8_to_path(folder) / kGameDataFolderName, failure);
}

}  // namespace

std::optional<std::string> find_game_executable(std::string_view folder) {
  const fs::path base = text::utf8_to_path(folder);
  for (std::string_view name : kGameProgramNames) {
    const fs::path candidate = base / name;
    if (is_existing_regular_file(candidate)) return path_text(candidate);
  }
  std::error_code failure;
  fs::directory_iterator entries(base, failure);
  if (failure) return std::nullopt;
  for (const fs::directory_iterator end; entries != end; entries.increment(failure)) {
    if (failure) return std::nullopt;
    if (is_family_program(entries->path().filename())) return path_text(entries->path());
  }
  return std::nullopt;
}

bool is_game_folder_mark(std::string_view name) {
  return name == kGameExecutableName || name == "EmberwakeH2.exe" || name == kGameDataFolderName ||
         is_family_program(text::utf8_to_path(name));
}

bool is_game_folder(std::string_view folder) {
  return find_game_executable(folder) || holds_data_folder(folder);
}

bool holds_the_game_itself(std::string_view folder) {
  const fs::path base = text::utf8_to_path(folder);
  for (std::string_view name : kGameProgramNames) {
    if (is_existing_regular_file(base / name)) return true;
  }
  return holds_data_folder(folder);
}

}  // namespace lk
