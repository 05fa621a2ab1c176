/*
 * Splits a Content-Range value at its first dash and first slash and reads each piece as a whole
 * number. A piece that does not parse in full makes the entire value give none, so a caller never
 * gets a half-filled range.
 */
#include "net/content_range.h"

#include <charconv>

#include "text/ascii.h"

namespace lk::net {
namespace {

// Reads all of `text` as decimal digits.
std::optional<std::uint64_t> read_number(std::string_view text) {
  if (text.empty() || text.front() < '0' || text.front() > '9') return std::nullopt;
  std::uint64_t value = 0;
  const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
  // Catches both a number too large for 64 bits and trailing text such as "12x".
  if (error != std::errc() || end != text.data() + text.size()) return std::nullopt;
  return value;
}

}  // namespace

std::optional<ContentRange> parse_content_range(std::string_view value) {
  value = trim_blanks(value);
  constexpr std::string_view kUnit = "bytes ";
  if (!value.starts_with(kUnit)) return std::nullopt;
  value.remove_prefix(kUnit.size());
  const auto dash = value.find('-');
  const auto slash = value.find('/');
  // The slash must follow the dash, or the length slash - dash - 1 below would wrap round.
  if (dash == std::string_view::npos || slash == std::string_view::npos || slash < dash) return std::nullopt;

  ContentRange range;
  const auto first = read_number(value.substr(0, dash));
  const auto last = read_number(value.substr(dash + 1, slash - dash - 1));
  if (!first || !last || *last < *first) return std::nullopt;
  range.first = *first;
  range.last = *last;
  const auto total_text = value.substr(slash + 1);
  if (total_text != "*") {
    range.total = read_number(total_text);
    // Positions count from 0: "bytes 0-99/100" is accepted, "bytes 0-100/100" is not.
    if (!range.total || *range.total <= range.last) return std::nullopt;
  }
  return range;
}

}  // namespace lk::net
