// The CRC-32 of the zip format (zlib's and libdeflate's: the reflected
// polynomial 0xEDB88320, pre- and post-inverted).
#pragma once

#include <cstdint>
#include <span>

namespace lk::archive {

// The CRC-32 of `bytes` continued from `crc` (0 to start).
std::uint32_t crc32_of(std::uint32_t crc, std::span<const std::uint8_t> bytes);

}  // namespace lk::archive
