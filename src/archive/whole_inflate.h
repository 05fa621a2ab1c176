// Decompressing a whole deflate stream held in memory, and the CRC-32 of
// the zip format, both by libdeflate (much faster than zlib's).
#pragma once

#include <cstdint>
#include <span>

namespace lk::archive {

// Inflates the raw deflate stream `input` into `output`, which it must fill
// exactly; false when the data is damaged or its content is not exactly
// that long.
bool inflate_whole(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

// The CRC-32 of `bytes` continued from `crc` (0 to start).
std::uint32_t crc32_of(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace lk::archive
