// Record signatures and fixed sizes of the zip format.
#pragma once

#include <cstdint>

namespace lk::archive {

// Signatures are compared as little-endian numbers: 0x04034b50 lies in the file as 50 4b 03 04.
inline constexpr std::uint32_t kLocalHeaderSignature = 0x04034b50;
inline constexpr std::uint32_t kCentralHeaderSignature = 0x02014b50;
inline constexpr std::uint32_t kEndRecordSignature = 0x06054b50;
inline constexpr std::uint32_t kZip64EndRecordSignature = 0x06064b50;
inline constexpr std::uint32_t kZip64LocatorSignature = 0x07064b50;
inline constexpr std::uint32_t kDataDescriptorSignature = 0x08074b50;

// Sizes include the signature but not the variable parts, such as names and extra fields, which
// come on top.
inline constexpr std::uint64_t kLocalHeaderSize = 30;
inline constexpr std::uint64_t kCentralHeaderSize = 46;
inline constexpr std::uint64_t kEndRecordSize = 22;
inline constexpr std::uint64_t kZip64EndRecordSize = 56;
inline constexpr std::uint64_t kZip64LocatorSize = 20;

// Marks the extra field holding 64-bit values for header fields too narrow for them.
inline constexpr std::uint16_t kZip64ExtraId = 0x0001;

}  // namespace lk::archive
