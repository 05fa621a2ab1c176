/*
 * Decides whether one launcher version ranks below another. Both texts are parsed, compared by
 * semantic precedence with their build metadata taken out, and only on a tie compared by that
 * metadata, identifier by identifier. The split identifiers are views into the build strings, so
 * those strings must outlive the comparison.
 */
#include "launcher_update/tasks/launcher_version_order.h"

#include <algorithm>
#include <compare>
#include <optional>
#include <string>
#include <vector>

#include "game/semantic_version.h"

namespace lk {
namespace {

// An empty text passes as well, so an empty identifier is compared as a number.
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), [](char c) { return c >= '0' && c <= '9'; });
}

// An empty build gives an empty list, not a list with one empty identifier; that is what ranks
// 2.0.14 below 2.0.14+0. "7.a" gives "7" and "a".
std::vector<std::string_view> build_identifiers(std::string_view build) {
  std::vector<std::string_view> identifiers;
  if (build.empty()) return identifiers;
  std::size_t start = 0;
  for (;;) {
    const std::size_t dot = build.find('.', start);
    identifiers.push_back(
        build.substr(start, dot == std::string_view::npos ? std::string_view::npos : dot - start));
    if (dot == std::string_view::npos) return identifiers;
    start = dot + 1;
  }
}

// Two digit strings by value, then by their count of leading zeros.
std::strong_ordering compare_numeric(std::string_view a, std::string_view b) {
  // For a text of zeros the search returns npos; the clamp to size() turns "00" into an empty
  // value instead of letting substr throw.
  const std::string_view a_value = a.substr(std::min(a.find_first_not_of('0'), a.size()));
  const std::string_view b_value = b.substr(std::min(b.find_first_not_of('0'), b.size()));
  // With leading zeros gone, the longer number is the larger: "10" beats "9" by length. No
  // conversion to an integer takes place, so identifiers of any length compare without overflow.
  if (a_value.size() != b_value.size()) return a_value.size() <=> b_value.size();
  if (const std::strong_ordering order = a_value <=> b_value; order != 0) return order;
  return a.size() <=> b.size();
}

std::strong_ordering compare_build_identifier(std::string_view a, std::string_view b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) return compare_numeric(a, b);
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

// The first differing pair decides: in 7.2 against 7.10.1 the 7s tie and 2 is below 10, so the
// lengths are not looked at. They count only when all common identifiers tie, as in 7 against 7.1.
std::strong_ordering compare_build(std::string_view a, std::string_view b) {
  const std::vector<std::string_view> a_parts = build_identifiers(a);
  const std::vector<std::string_view> b_parts = build_identifiers(b);
  const std::size_t common = std::min(a_parts.size(), b_parts.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (const std::strong_ordering order = compare_build_identifier(a_parts[i], b_parts[i]); order != 0) {
      return order;
    }
  }
  return a_parts.size() <=> b_parts.size();
}

std::strong_ordering compare_launcher_versions(SemanticVersion a, SemanticVersion b) {
  // The builds are moved out and cleared so that compare_versions sees none and cannot be swayed
  // by them; compare_build then settles ties such as 2.0.14+7 against 2.0.14+8.
  std::string a_build = std::move(a.build);
  std::string b_build = std::move(b.build);
  a.build.clear();
  b.build.clear();
  if (const std::strong_ordering order = compare_versions(a, b); order != 0) return order;
  return compare_build(a_build, b_build);
}

}  // namespace

bool is_launcher_version_older(std::string_view a, std::string_view b) {
  if (a == "0.0.0") return true;
  std::optional<SemanticVersion> older = parse_semantic_version(a);
  std::optional<SemanticVersion> newer = parse_semantic_version(b);
  if (!older || !newer) return false;
  return compare_launcher_versions(std::move(*older), std::move(*newer)) < 0;
}

}  // namespace lk
