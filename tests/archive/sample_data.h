// Deterministic test contents: text that compresses well and noise that does not.
#pragma once

#include <cstdint>
#include <string>

namespace lk::test {

inline std::string text_like(std::size_t size, std::uint32_t seed = 1) {
  static constexpr const char* kWords[] = {"ember ", "wake ",  "launcher ", "level ",
                                           "data\n", "patch ", "0x1f "};
  std::string out;
  out.reserve(size);
  std::uint32_t state = seed;
  while (out.size() < size) {
    state = state * 1664525u + 1013904223u;
    // The top byte picks the word because the low bits of such a generator repeat after short
    // cycles.
    out += kWords[(state >> 24) % 7];
  }
  // The last word may overshoot by up to eight characters; this cuts it off.
  out.resize(size);
  return out;
}

inline std::string noise(std::size_t size, std::uint64_t seed = 1) {
  std::string out(size, '\0');
  // The added 1 turns seed 0 into state 1; a zero state would stay zero through all the shifts.
  std::uint64_t state = seed * 0x9E3779B97F4A7C15ull + 1;
  for (char& c : out) {
    state ^= state << 13;
    state ^= state >> 7;
    state ^= state << 17;
    c = static_cast<char>(state & 0xFF);
  }
  return out;
}

}  // namespace lk::test
