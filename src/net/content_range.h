// Reading the Content-Range header of a 206 answer.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace lk::net {

struct ContentRange {
  std::uint64_t first = 0;
  std::uint64_t last = 0;              // inclusive
  std::optional<std::uint64_t> total;  // none for "*"
};

// Reads "bytes first-last/total" (total may be "*"). Anything else, a range
// whose last byte comes before its first, or one that ends at or past the
// total gives none. The unsatisfied form "bytes */total" gives none too.
std::optional<ContentRange> parse_content_range(std::string_view value);

}  // namespace lk::net
