// libdeflate computes the CRC-32, and on an x86-64 processor with 512-bit
// carry-less multiplication (VPCLMULQDQ) the bulk of a large buffer is
// folded here first, 256 bytes a round in four registers, several times
// faster than libdeflate's 128-bit loop. The folding leaves 16 bytes whose
// CRC from a zero register is the CRC of everything folded; libdeflate
// takes it from there, and the bytes left over.
#include "archive/crc32.h"

#include <libdeflate.h>

#include "cpu/cpu_features.h"

// In the Windows build too: mingw's GCC does not align the stack for the
// 512-bit registers it spills (GCC bug 54412), and the build has the
// assembler encode every aligned vector move as an unaligned one.
#if defined(__x86_64__) && (defined(__GNUC__) || defined(__clang__))
#include <immintrin.h>
#define LK_CRC32_FOLDING 1
#endif

namespace lk::archive {
namespace {

#ifdef LK_CRC32_FOLDING

// x^exponent modulo the polynomial x^32 + ... (0x104C11DB7), bit-reflected
// into 32 bits and shifted left once, the form the reflected folding takes.
constexpr std::uint64_t reflected_power(int exponent) {
  std::uint64_t remainder = 1;
  for (int i = 0; i < exponent; ++i) {
    remainder <<= 1;
    if ((remainder >> 32) & 1) remainder ^= 0x104C11DB7;
  }
  std::uint64_t reflected = 0;
  for (int bit = 0; bit < 32; ++bit)
    reflected |= ((remainder >> bit) & 1) << (31 - bit);
  return reflected << 1;
}

// The two factors that move a 128-bit lane `bits` further on: its low half
// times the first, its high half times the second.
struct Fold {
  std::uint64_t low;
  std::uint64_t high;
};

constexpr Fold fold_by(int bits) {
  return {reflected_power(bits + 32), reflected_power(bits - 32)};
}

constexpr std::size_t kRoundBytes = 256;  // four 512-bit registers
constexpr std::size_t kBlockBytes = 64;   // one register
constexpr Fold kByRound = fold_by(kRoundBytes * 8);
constexpr Fold kByBlock = fold_by(kBlockBytes * 8);
constexpr Fold kByThreeLanes = fold_by(384);
constexpr Fold kByTwoLanes = fold_by(256);
constexpr Fold kByLane = fold_by(128);

#define LK_CRC32_TARGET __attribute__((target("avx512f,vpclmulqdq,pclmul,sse4.1")))

LK_CRC32_TARGET __m512i lanes_of(Fold fold) {
  const auto low = static_cast<long long>(fold.low);
  const auto high = static_cast<long long>(fold.high);
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// Every lane of `x` moved on by the fold of `factors`, then `next` added.
LK_CRC32_TARGET __m512i fold_lanes(__m512i x, __m512i factors, __m512i next) {
  return _mm512_ternarylogic_epi64(_mm512_clmulepi64_epi128(x, factors, 0x00),
                                   _mm512_clmulepi64_epi128(x, factors, 0x11), next, 0x96);
}

LK_CRC32_TARGET __m128i fold_lane(__m128i x, Fold fold) {
  const __m128i factors = _mm_set_epi64x(static_cast<long long>(fold.high), static_cast<long long>(fold.low));
  return _mm_xor_si128(_mm_clmulepi64_si128(x, factors, 0x00), _mm_clmulepi64_si128(x, factors, 0x11));
}

LK_CRC32_TARGET __m512i load(const std::uint8_t* bytes) {
  return _mm512_loadu_si512(bytes);
}

// The CRC of `bytes`, at least one round long and a whole number of blocks.
LK_CRC32_TARGET std::uint32_t fold_blocks(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  const std::uint8_t* at = bytes.data();
  const std::uint8_t* const end = at + bytes.size();
  // The register so far (inverted, as the format starts it) joins the first four bytes.
  __m512i x0 = _mm512_xor_si512(
      load(at), _mm512_set_epi32(0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, static_cast<int>(~crc)));
  __m512i x1 = load(at + 64);
  __m512i x2 = load(at + 128);
  __m512i x3 = load(at + 192);
  at += kRoundBytes;
  const __m512i by_round = lanes_of(kByRound);
  for (; end - at >= static_cast<std::ptrdiff_t>(kRoundBytes); at += kRoundBytes) {
    x0 = fold_lanes(x0, by_round, load(at));
    x1 = fold_lanes(x1, by_round, load(at + 64));
    x2 = fold_lanes(x2, by_round, load(at + 128));
    x3 = fold_lanes(x3, by_round, load(at + 192));
  }
  const __m512i by_block = lanes_of(kByBlock);
  __m512i x = fold_lanes(fold_lanes(fold_lanes(x0, by_block, x1), by_block, x2), by_block, x3);
  for (; at != end; at += kBlockBytes)
    x = fold_lanes(x, by_block, load(at));
  // The four lanes into the last one.
  std::uint8_t lanes[kBlockBytes];
  _mm512_storeu_si512(lanes, x);
  const auto lane = [&](int index) {
    return _mm_loadu_si128(reinterpret_cast<const __m128i*>(lanes) + index);
  };
  const __m128i folded =
      _mm_xor_si128(_mm_xor_si128(fold_lane(lane(0), kByThreeLanes), fold_lane(lane(1), kByTwoLanes)),
                    _mm_xor_si128(fold_lane(lane(2), kByLane), lane(3)));
  std::uint8_t rest[16];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(rest), folded);
  // Starting libdeflate's register at zero: its argument is the inverted start.
  return static_cast<std::uint32_t>(libdeflate_crc32(0xFFFFFFFFu, rest, sizeof rest));
}

#endif

}  // namespace

std::uint32_t crc32_of(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
#ifdef LK_CRC32_FOLDING
  if (bytes.size() >= kRoundBytes && cpu::cpu_features().crc32_folding()) {
    const std::size_t folded = bytes.size() - bytes.size() % kBlockBytes;
    crc = fold_blocks(crc, bytes.first(folded));
    bytes = bytes.subspan(folded);
  }
#endif
  return static_cast<std::uint32_t>(libdeflate_crc32(crc, bytes.data(), bytes.size()));
}

}  // namespace lk::archive
