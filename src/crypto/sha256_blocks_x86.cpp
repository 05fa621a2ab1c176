/*
 * Runs the SHA-256 compression in two forms that give the same states. The sixteen-lane form keeps
 * one state word of all lanes in each register, so load_words must first turn the lanes' blocks
 * into that layout; the other packs one state into two registers for the SHA instructions. Both
 * add each block's result to the state before it, and zero blocks leave the state as it was.
 */
#include "crypto/sha256_blocks.h"

#ifdef LK_SHA256_BLOCKS

// GCC 12's 512-bit intrinsics start from an "undefined" register, which its
// own flow analysis then reports as used uninitialised (GCC bug 105593).
#if defined(__GNUC__) && !defined(__clang__)
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wmaybe-uninitialized"
#include <immintrin.h>
#pragma GCC diagnostic pop
#else
#include <immintrin.h>
#endif

// These attributes enable the instruction sets for single functions, so the caller must have
// checked the processor: elsewhere the instructions fault.
#define LK_TARGET_X16 __attribute__((target("avx512f,avx512bw")))
#define LK_TARGET_SHA __attribute__((target("sha,sse4.1")))

namespace lk::crypto {
namespace {

alignas(64) constexpr std::uint32_t kRound[64] = {
    0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
    0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
    0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
    0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
    0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
    0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
    0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
    0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};

// The ternary-logic tables: a ^ b ^ c, (a & b) | (~a & c), majority.
constexpr int kXor3 = 0x96;
// Bit (a << 2 | b << 1 | c) of a table is the answer for those inputs. For a=1, b=1, c=0 that is
// bit 6, set in 0xCA because a chooses b.
constexpr int kChoose = 0xCA;
constexpr int kMajority = 0xE8;

// Word w of every lane's block, as one register per word: sixteen rows of
// sixteen words transposed, then each word's bytes put in big-endian order.
// Each step swaps one bit of the row number with that bit of the column.
LK_TARGET_X16 void load_words(const std::array<const std::uint8_t*, kSha256Lanes>& data, std::size_t offset,
                              __m512i words[16]) {
  for (std::size_t lane = 0; lane < kSha256Lanes; ++lane)
    words[lane] = _mm512_loadu_si512(data[lane] + offset);
#pragma GCC unroll 4
  for (int bit = 1; bit < 16; bit <<= 1) {
    alignas(64) std::int32_t from_low_row[16];
    alignas(64) std::int32_t from_high_row[16];
    for (int column = 0; column < 16; ++column) {
      const bool odd = (column & bit) != 0;
      // Indices from 16 up pick from the second register. For bit 1 the low row takes columns 0,
      // 16, 2, 18 and so on, the high row 1, 17, 3, 19.
      from_low_row[column] = odd ? 16 + (column & ~bit) : column;
      from_high_row[column] = odd ? 16 + column : (column | bit);
    }
    const __m512i to_low = _mm512_load_si512(from_low_row);
    const __m512i to_high = _mm512_load_si512(from_high_row);
    for (int row = 0; row < 16; ++row) {
      if ((row & bit) != 0) continue;
      // Kept aside because the high row's permutation still needs the old words[row].
      const __m512i low = _mm512_permutex2var_epi32(words[row], to_low, words[row | bit]);
      words[row | bit] = _mm512_permutex2var_epi32(words[row], to_high, words[row | bit]);
      words[row] = low;
    }
  }
  // Reverses the bytes within each 32-bit word: message bytes 80 00 00 00, loaded as 0x00000080,
  // become 0x80000000.
  const __m512i big_endian = _mm512_set4_epi32(0x0c0d0e0f, 0x08090a0b, 0x04050607, 0x00010203);
  for (int i = 0; i < 16; ++i)
    words[i] = _mm512_shuffle_epi8(words[i], big_endian);
}

}  // namespace

void Sha256LaneStates::set(std::size_t lane, const Sha256Words& state) {
  for (std::size_t i = 0; i < 8; ++i)
    word[i][lane] = state[i];
}

Sha256Words Sha256LaneStates::get(std::size_t lane) const {
  Sha256Words state;
  for (std::size_t i = 0; i < 8; ++i)
    state[i] = word[i][lane];
  return state;
}

LK_TARGET_X16 void sha256_blocks_x16(Sha256LaneStates& states,
                                     const std::array<const std::uint8_t*, kSha256Lanes>& data,
                                     std::size_t blocks) {
  __m512i state[8];
  // An aligned load, which relies on the alignas(64) of Sha256LaneStates.
  for (int i = 0; i < 8; ++i)
    state[i] = _mm512_load_si512(states.word[i]);
  for (std::size_t block = 0; block < blocks; ++block) {
    __m512i w[16];
    load_words(data, block * kSha256BlockBytes, w);
    __m512i a = state[0], b = state[1], c = state[2], d = state[3];
    __m512i e = state[4], f = state[5], g = state[6], h = state[7];
#pragma GCC unroll 64
    for (int t = 0; t < 64; ++t) {
      // w is a ring of the last sixteen schedule words. At t = 16 slot 0 still holds word 0 and is
      // overwritten with its sum with sigma0 of word 1, word 9 and sigma1 of word 14.
      if (t >= 16) {
        const __m512i w15 = w[(t - 15) & 15];
        const __m512i w2 = w[(t - 2) & 15];
        const __m512i sigma0 = _mm512_ternarylogic_epi32(_mm512_ror_epi32(w15, 7), _mm512_ror_epi32(w15, 18),
                                                         _mm512_srli_epi32(w15, 3), kXor3);
        const __m512i sigma1 = _mm512_ternarylogic_epi32(_mm512_ror_epi32(w2, 17), _mm512_ror_epi32(w2, 19),
                                                         _mm512_srli_epi32(w2, 10), kXor3);
        w[t & 15] =
            _mm512_add_epi32(_mm512_add_epi32(w[t & 15], sigma0), _mm512_add_epi32(w[(t - 7) & 15], sigma1));
      }
      const __m512i sum1 = _mm512_ternarylogic_epi32(_mm512_ror_epi32(e, 6), _mm512_ror_epi32(e, 11),
                                                     _mm512_ror_epi32(e, 25), kXor3);
      const __m512i choose = _mm512_ternarylogic_epi32(e, f, g, kChoose);
      const __m512i t1 = _mm512_add_epi32(
          _mm512_add_epi32(h, sum1),
          _mm512_add_epi32(choose,
                           _mm512_add_epi32(w[t & 15], _mm512_set1_epi32(static_cast<int>(kRound[t])))));
      const __m512i sum0 = _mm512_ternarylogic_epi32(_mm512_ror_epi32(a, 2), _mm512_ror_epi32(a, 13),
                                                     _mm512_ror_epi32(a, 22), kXor3);
      const __m512i t2 = _mm512_add_epi32(sum0, _mm512_ternarylogic_epi32(a, b, c, kMajority));
      // The order matters: each variable is copied on before it is overwritten, and e needs the
      // old d.
      h = g;
      g = f;
      f = e;
      e = _mm512_add_epi32(d, t1);
      d = c;
      c = b;
      b = a;
      a = _mm512_add_epi32(t1, t2);
    }
    const __m512i worked[8] = {a, b, c, d, e, f, g, h};
    for (int i = 0; i < 8; ++i)
      state[i] = _mm512_add_epi32(state[i], worked[i]);
  }
  for (int i = 0; i < 8; ++i)
    _mm512_store_si512(states.word[i], state[i]);
}

// The SHA extensions keep the state as ABEF and CDGH and do two rounds an
// instruction; the message schedule takes four words at a time.
LK_TARGET_SHA void sha256_blocks_one(Sha256Words& words, const std::uint8_t* data, std::size_t blocks) {
  const __m128i big_endian = _mm_set_epi64x(0x0c0d0e0f08090a0bULL, 0x0405060700010203ULL);
  // Register parts named from the highest down.
  const __m128i cdab = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&words[0])), 0xB1);
  const __m128i efgh = _mm_shuffle_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(&words[4])), 0x1B);
  __m128i abef = _mm_alignr_epi8(cdab, efgh, 8);
  __m128i cdgh = _mm_blend_epi16(efgh, cdab, 0xF0);
  for (std::size_t block = 0; block < blocks; ++block, data += kSha256BlockBytes) {
    const __m128i abef_before = abef;
    const __m128i cdgh_before = cdgh;
    __m128i message[16];
#pragma GCC unroll 16
    for (int group = 0; group < 16; ++group) {
      if (group < 4) {
        message[group] = _mm_shuffle_epi8(
            _mm_loadu_si128(reinterpret_cast<const __m128i*>(data + 16 * group)), big_endian);
      } else {
        // For group 4 (words 16 to 19) msg1 adds words 0 to 3 and sigma0 of words 1 to 4, and the
        // alignr supplies words 9 to 12. msg2 adds the sigma1 terms, two of which depend on words
        // it has just made.
        const __m128i partial = _mm_add_epi32(_mm_sha256msg1_epu32(message[group - 4], message[group - 3]),
                                              _mm_alignr_epi8(message[group - 1], message[group - 2], 4));
        message[group] = _mm_sha256msg2_epu32(partial, message[group - 1]);
      }
      __m128i rounds =
          _mm_add_epi32(message[group], _mm_load_si128(reinterpret_cast<const __m128i*>(&kRound[4 * group])));
      // Two rounds turn the old abef into the new cdgh, so the result, a new abef, can go into the
      // variable cdgh. The second call swaps the roles back, and both names are right again after
      // four rounds.
      cdgh = _mm_sha256rnds2_epu32(cdgh, abef, rounds);
      // The instruction reads the lower two words, so the upper two move down for the second pair
      // of rounds.
      rounds = _mm_shuffle_epi32(rounds, 0x0E);
      abef = _mm_sha256rnds2_epu32(abef, cdgh, rounds);
    }
    abef = _mm_add_epi32(abef, abef_before);
    cdgh = _mm_add_epi32(cdgh, cdgh_before);
  }
  // Undoes the packing: the blend gives dcba and the alignr hgfe, which store as a to d and e to h
  // in memory order.
  const __m128i feba = _mm_shuffle_epi32(abef, 0x1B);
  const __m128i dchg = _mm_shuffle_epi32(cdgh, 0xB1);
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&words[0]), _mm_blend_epi16(feba, dchg, 0xF0));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(&words[4]), _mm_alignr_epi8(dchg, feba, 8));
}

}  // namespace lk::crypto

#endif
