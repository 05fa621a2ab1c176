// Semantic versions (2.0.0): "MAJOR.MINOR.PATCH", numbers without leading
// zeros, an optional pre-release after "-" and build metadata after "+".
#pragma once

#include <compare>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace lk {

struct SemanticVersion {
  std::uint64_t major = 0;
  std::uint64_t minor = 0;
  std::uint64_t patch = 0;
  std::vector<std::string> pre_release;  // dot-separated identifiers
  std::string build;                     // compared last, byte for byte
};

// None for anything that is not exactly a semantic version (a leading "v",
// blanks, missing parts, leading zeros, empty identifiers).
std::optional<SemanticVersion> parse_semantic_version(std::string_view text);

// Precedence by the 2.0.0 rules, then the build metadata as the last key.
std::strong_ordering compare_versions(const SemanticVersion& a, const SemanticVersion& b);

}  // namespace lk
