#include "stores/game_folder_normalization.h"

#include <filesystem>

#include "game/lookup/game_folder.h"
#include "text/path_text.h"
#include "text/unicode_text.h"

namespace lk {

std::string normalize_game_folder(std::string_view folder) {
  const std::string trimmed(text::trim_unicode(folder));
  if (trimmed.empty()) return trimmed;
  if (is_game_folder(trimmed)) return trimmed;
  std::string_view without_trailing = trimmed;
  while (without_trailing.size() > 1 && (without_trailing.back() == '/' || without_trailing.back() == '\\'))
    without_trailing.remove_suffix(1);
  const std::filesystem::path path = text::utf8_to_path(without_trailing);
  if (!path.has_parent_path() || path.parent_path() == path) return trimmed;
  const std::string parent = text::to_valid_utf8(text::path_to_utf8(path.parent_path()));
  if (parent.empty()) return trimmed;
  return holds_the_game_itself(parent) ? parent : trimmed;
}

}  // namespace lk
