/*
 * Compares crc32_of with zlib's crc32 over noise and text. Both take the CRC so far and return the
 * new one, so a buffer hashed in pieces has to give the same value as the whole.
 */
#include "archive/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <cstdint>
#include <vector>

#include "sample_data.h"

namespace lk::archive {
namespace {

std::uint32_t zlib_crc32(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return static_cast<std::uint32_t>(::crc32(crc, bytes.data(), static_cast<uInt>(bytes.size())));
}

// Lengths on both sides of every step of the folding (one 64-byte block, a
// 256-byte round), at every alignment, whole and continued from a split.
TEST(Crc32, AgreesWithZlibAtEveryLengthAlignmentAndSplit) {
  const std::string noise = test::noise(3 << 20, 11);
  // The longest length is 8 bytes short of the buffer, so it still fits at offset 7.
  const std::span<const std::uint8_t> all(reinterpret_cast<const std::uint8_t*>(noise.data()), noise.size());
  const std::size_t lengths[] = {
      0,   1,   15,  16,  63,  64,   65,   255,        256,           257,          319,
      320, 321, 511, 512, 513, 1000, 4096, 65536 + 13, (1 << 20) + 7, (3 << 20) - 8};
  for (const std::size_t length : lengths)
    for (const std::size_t offset : {0u, 1u, 7u}) {
      SCOPED_TRACE(length);
      SCOPED_TRACE(offset);
      const std::span<const std::uint8_t> bytes = all.subspan(offset, length);
      const std::uint32_t expected = zlib_crc32(0, bytes);
      EXPECT_EQ(crc32_of(0, bytes), expected);
      for (const std::size_t split :
           {std::size_t{1}, length / 3, length - std::min<std::size_t>(length, 300)}) {
        // For length 0 the split at 1 lies past the end, where first() is undefined. The other
        // splits may be 0, which tests an empty first piece; at length 1000 the last one is 700
        // and leaves a tail of 300.
        if (split > length) continue;
        EXPECT_EQ(crc32_of(crc32_of(0, bytes.first(split)), bytes.subspan(split)), expected) << split;
      }
    }
}

TEST(Crc32, ContinuesFromAnyStartingValue) {
  const std::string text = test::text_like(100'000, 5);
  const std::span<const std::uint8_t> bytes(reinterpret_cast<const std::uint8_t*>(text.data()), text.size());
  for (const std::uint32_t start : {0u, 1u, 0xFFFFFFFFu, 0x12345678u})
    EXPECT_EQ(crc32_of(start, bytes), zlib_crc32(start, bytes)) << start;
}

}  // namespace
}  // namespace lk::archive
