// Positioned reads from an archive's bytes, wherever they live.
//
// A ByteSource is shared by every reader of one archive; read_at keeps no
// cursor, so several threads may read different entries at once.
#pragma once

#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <span>
#include <vector>

#include "base/result.h"

namespace lk::archive {

class ByteSource {
 public:
  virtual ~ByteSource() = default;

  // Total number of bytes.
  virtual std::uint64_t size() const = 0;

  // Fills `out` from `offset` on. Fails when the range passes the end or
  // the underlying read fails; never returns fewer bytes than asked.
  virtual Result<void> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const = 0;
};

// Opens a file for positioned reads; the file stays open while the source lives.
Result<std::shared_ptr<const ByteSource>> open_file_source(const std::filesystem::path& path);

// A source over bytes held in memory (archives built in memory, fuzzing).
std::shared_ptr<const ByteSource> make_memory_source(std::vector<std::uint8_t> bytes);

}  // namespace lk::archive
