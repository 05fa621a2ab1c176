// Finding and decoding an archive's central directory: the end record (and
// its zip64 form), then every entry header.
#pragma once

#include <cstdint>
#include <vector>

#include "archive/byte_source.h"
#include "archive/zip_entry.h"
#include "base/result.h"

namespace lk::archive {

struct CentralDirectory {
  std::vector<ZipEntry> entries;
  // For each entry, the first byte it may not reach: the next entry's local
  // header or the central directory. Entries never share bytes, which keeps
  // overlapping-entry zip bombs out.
  std::vector<std::uint64_t> data_limits;
};

// Archives whose central directory is larger than this are refused, so that a
// lying end record cannot make the reader allocate without bound.
inline constexpr std::uint64_t kMaxCentralDirectoryBytes = 64ull << 20;

Result<CentralDirectory> read_central_directory(const ByteSource& source);

}  // namespace lk::archive
