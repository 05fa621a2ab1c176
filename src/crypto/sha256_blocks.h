// SHA-256's compression of whole 64-byte blocks with the processor's own
// instructions: sixteen messages side by side in 512-bit registers
// (AVX-512), or one message with the SHA extensions. Padding and the
// message length are the caller's; cpu::cpu_features().sha256_lanes() says
// whether this processor and system run them. Built for x86-64 with GCC or clang
// (on Windows, mingw's GCC does not align the stack for the 512-bit
// registers it spills, GCC bug 54412, so the build has the assembler encode
// every aligned vector move as an unaligned one); elsewhere
// LK_SHA256_BLOCKS is not defined.
#pragma once

#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#define LK_SHA256_BLOCKS 1
#endif

#ifdef LK_SHA256_BLOCKS

#include <array>
#include <cstddef>
#include <cstdint>

namespace lk::crypto {

inline constexpr std::size_t kSha256Lanes = 16;
inline constexpr std::size_t kSha256BlockBytes = 64;

// The eight state words.
using Sha256Words = std::array<std::uint32_t, 8>;
inline constexpr Sha256Words kSha256Start = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a,
                                             0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};

// Sixteen states, word by word: word[i][lane], as the registers hold them.
struct alignas(64) Sha256LaneStates {
  std::uint32_t word[8][kSha256Lanes];

  void set(std::size_t lane, const Sha256Words& state);
  Sha256Words get(std::size_t lane) const;
};

// Moves every lane's state on by `blocks` blocks read from data[lane], each
// of which must hold that many. A lane whose answer is not wanted may point
// at any other lane's data.
void sha256_blocks_x16(Sha256LaneStates& states, const std::array<const std::uint8_t*, kSha256Lanes>& data,
                       std::size_t blocks);

// Moves one state on by `blocks` blocks.
void sha256_blocks_one(Sha256Words& state, const std::uint8_t* data, std::size_t blocks);

}  // namespace lk::crypto

#endif
