/*
 * Parses version text strictly and puts two parsed versions in order. Parsing peels the text from
 * its right end: first the build metadata, then the pre-release, and what remains must be exactly
 * three numbers. A breach at any step yields none, so a caller never gets a partly filled version.
 * Comparison relies on what parsing ensured, above all that numeric pre-release identifiers have
 * no leading zeros.
 */
#include "game/semantic_version.h"

#include <algorithm>
#include <charconv>

namespace lk {
namespace {

bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_identifier_character(char c) {
  return is_digit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '-';
}
bool all_digits(std::string_view text) {
  return std::all_of(text.begin(), text.end(), is_digit);
}

// "0" passes and "01" does not. A number above the 64-bit range makes from_chars report an error,
// so it gives none instead of wrapping.
std::optional<std::uint64_t> parse_number(std::string_view text) {
  if (text.empty() || !all_digits(text) || (text.size() > 1 && text.front() == '0')) return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, failure] = std::from_chars(text.data(), text.data() + text.size(), value);
  if (failure != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

// Keeps empty parts: "1..2" gives "1", "" and "2", and empty text gives one empty part, which the
// callers' checks then reject. The views point into `text` and must not outlive it.
std::vector<std::string_view> split(std::string_view text, char separator) {
  std::vector<std::string_view> parts;
  std::size_t start = 0;
  for (;;) {
    const std::size_t end = text.find(separator, start);
    parts.push_back(text.substr(start, end == std::string_view::npos ? std::string_view::npos : end - start));
    if (end == std::string_view::npos) return parts;
    start = end + 1;
  }
}

// Build metadata is checked with the flag off, so "+001" is accepted while "-001" is refused. A
// lone "0" and a mixed "0a" pass either way.
bool valid_identifiers(const std::vector<std::string_view>& identifiers, bool numeric_without_leading_zero) {
  for (std::string_view identifier : identifiers) {
    if (identifier.empty() || !std::all_of(identifier.begin(), identifier.end(), is_identifier_character)) {
      return false;
    }
    if (numeric_without_leading_zero && all_digits(identifier) && identifier.size() > 1 &&
        identifier[0] == '0') {
      return false;
    }
  }
  return true;
}

std::strong_ordering compare_identifier(const std::string& a, const std::string& b) {
  const bool a_numeric = all_digits(a);
  const bool b_numeric = all_digits(b);
  if (a_numeric && b_numeric) {
    // With no leading zeros the longer run of digits is the larger number, so "9" sorts before
    // "10" without conversion, and numbers too long for 64 bits still compare correctly.
    if (a.size() != b.size()) return a.size() <=> b.size();
    return a <=> b;
  }
  // A numeric identifier ranks below one with letters or hyphens: "1" comes before "alpha".
  if (a_numeric != b_numeric) return a_numeric ? std::strong_ordering::less : std::strong_ordering::greater;
  return a <=> b;
}

std::strong_ordering compare_pre_release(const std::vector<std::string>& a,
                                         const std::vector<std::string>& b) {
  // A release outranks its own pre-releases: 1.0.0-rc.1 comes before 1.0.0.
  if (a.empty() != b.empty()) return a.empty() ? std::strong_ordering::greater : std::strong_ordering::less;
  const std::size_t common = std::min(a.size(), b.size());
  for (std::size_t i = 0; i < common; ++i) {
    if (std::strong_ordering order = compare_identifier(a[i], b[i]); order != 0) return order;
  }
  // When the shared identifiers are equal, the longer list wins: "alpha" comes before "alpha.1".
  return a.size() <=> b.size();
}

}  // namespace

std::optional<SemanticVersion> parse_semantic_version(std::string_view text) {
  SemanticVersion version;
  // The "+" must be cut off before looking for "-", because build metadata may hold hyphens:
  // "1.0.0+a-b" has no pre-release. A second "+" lands in the build text and is refused there.
  if (const std::size_t plus = text.find('+'); plus != std::string_view::npos) {
    const std::string_view build = text.substr(plus + 1);
    if (!valid_identifiers(split(build, '.'), false)) return std::nullopt;
    version.build = std::string(build);
    text = text.substr(0, plus);
  }
  // Only the first "-" separates; later ones belong to identifiers, so "1.0.0-x-y" has the single
  // identifier "x-y".
  if (const std::size_t dash = text.find('-'); dash != std::string_view::npos) {
    const std::vector<std::string_view> identifiers = split(text.substr(dash + 1), '.');
    if (!valid_identifiers(identifiers, true)) return std::nullopt;
    for (std::string_view identifier : identifiers)
      version.pre_release.emplace_back(identifier);
    text = text.substr(0, dash);
  }
  const std::vector<std::string_view> core = split(text, '.');
  if (core.size() != 3) return std::nullopt;
  const std::optional<std::uint64_t> major = parse_number(core[0]);
  const std::optional<std::uint64_t> minor = parse_number(core[1]);
  const std::optional<std::uint64_t> patch = parse_number(core[2]);
  if (!major || !minor || !patch) return std::nullopt;
  version.major = *major;
  version.minor = *minor;
  version.patch = *patch;
  return version;
}

std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b) {
  if (a.major != b.major) return a.major <=> b.major;
  if (a.minor != b.minor) return a.minor <=> b.minor;
  if (a.patch != b.patch) return a.patch <=> b.patch;
  if (std::strong_ordering order = compare_pre_release(a.pre_release, b.pre_release); order != 0)
    return order;
  // Versions that differ only in build metadata are therefore not equal; one without any comes
  // first.
  return a.build <=> b.build;
}

}  // namespace lk
