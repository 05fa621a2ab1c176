/*
 * Decides whether a folder must be kept, by its form first and then by its place relative to the
 * known folders. reason_to_protect_folder() tests the text, resolves the path and asks
 * path_lies_within() about each known folder. Both sides go through resolved() so that links and
 * ".." are removed, where possible, before components are compared.
 */
#include "game/lookup/protected_folder.h"

#include <array>
#include <string_view>
#include <system_error>
#include <vector>

#include "base/result.h"
#include "platform/known_folders.h"
#include "platform/windows_path.h"
#include "text/ascii.h"
#include "text/path_text.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// weakly_canonical() also accepts a path whose last parts do not exist. If it fails, dots are
// still folded by text alone, but links stay unresolved.
fs::path resolved(const fs::path& path) {
  std::error_code error;
  fs::path canonical = fs::weakly_canonical(path, error);
  return error ? path.lexically_normal() : canonical;
}

// "C:\", "\\server\share\" and the like: the volume and nothing but separators.
bool is_windows_volume_root(std::string_view text) {
  const std::optional<std::string_view> volume = platform::windows_volume_prefix(text);
  if (!volume) return false;
  for (const char c : text.substr(volume->size())) {
    if (!platform::is_windows_separator(c)) return false;
  }
  return true;
}

bool same_component(const fs::path& a, const fs::path& b, bool is_root_name) {
  if (is_root_name) return equal_ignoring_ascii_case(text::path_to_utf8(a), text::path_to_utf8(b));
  return a == b;
}

std::vector<fs::path> known_folders() {
  std::vector<fs::path> folders = {resolved(platform::temp_folder())};
  constexpr std::array kinds = {platform::KnownFolder::Profile, platform::KnownFolder::RoamingAppData,
                                platform::KnownFolder::LocalAppData, platform::KnownFolder::LocalLow};
  for (platform::KnownFolder kind : kinds) {
    // A folder that the platform cannot name is left out, so the list holds between one and five
    // entries.
    if (Result<fs::path> folder = platform::known_folder(kind)) folders.push_back(resolved(*folder));
  }
  return folders;
}

}  // namespace

bool path_lies_within(const fs::path& inner, const fs::path& outer) {
  const bool outer_has_root_name = outer.has_root_name();
  auto inner_it = inner.begin();
  bool first = true;
  // Whole components are compared, so "/data/game2" does not lie within "/data/game". An `inner`
  // that runs out first is not within `outer` either.
  for (const fs::path& part : outer) {
    const bool is_root_name = first && outer_has_root_name;
    first = false;
    if (part.empty()) continue;  // the empty last component of a trailing separator
    if (inner_it == inner.end() || !same_component(*inner_it, part, is_root_name)) return false;
    ++inner_it;
  }
  return true;
}

std::optional<std::string> reason_to_protect_folder(const fs::path& folder) {
  // This comes before the absolute test because "C:\" is a relative name on a host other than
  // Windows and would get the wrong reason there.
  if (is_windows_volume_root(text::path_to_utf8(folder))) return "a drive root";
  if (!folder.is_absolute()) return "not an absolute path";
  const fs::path target = resolved(folder);
  // Some roots show only after resolving, such as "/games/..".
  if (!target.has_relative_path()) return "a drive root";
  for (const fs::path& known : known_folders()) {
    // The known folder is the inner one: with a profile at "/home/player", "/home" is refused,
    // while a game folder below the profile is not refused on that account.
    if (path_lies_within(known, target))
      return "a system folder or one that holds it (" + text::path_to_utf8(known) + ")";
  }
  return std::nullopt;
}

}  // namespace lk
