// Decompressing a whole deflate stream held in memory by libdeflate (much
// faster than zlib).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_decompressor;

namespace lk::archive {

// The buffers and the decompressor for entries read in one piece, kept by a
// thread that reads many entries (an extraction worker) and handed to
// ZipReader::read_entry through ReadOptions. Not to be shared between
// threads. The buffers grow by doubling (at most to the limit) and are never
// cleared: a new buffer is not filled beforehand, only the pages an entry
// uses cost memory, and no entry pays for copying or clearing what an
// earlier one left.
class WholeEntryBuffers {
 public:
  WholeEntryBuffers();
  ~WholeEntryBuffers();
  WholeEntryBuffers(const WholeEntryBuffers&) = delete;
  WholeEntryBuffers& operator=(const WholeEntryBuffers&) = delete;

  std::span<std::uint8_t> input(std::uint64_t count, std::uint64_t limit) {
    return take(m_input, count, limit);
  }
  std::span<std::uint8_t> output(std::uint64_t count, std::uint64_t limit) {
    return take(m_output, count, limit);
  }

  // Inflates the raw deflate stream `input` into `output`, which it must
  // fill exactly; false when the data is damaged or its content is not
  // exactly that long.
  bool inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> output);

 private:
  struct Buffer {
    std::unique_ptr<std::uint8_t[]> bytes;
    std::uint64_t size = 0;
  };
  static std::span<std::uint8_t> take(Buffer& buffer, std::uint64_t count, std::uint64_t limit);

  Buffer m_input;
  Buffer m_output;
  libdeflate_decompressor* m_decompressor;
};

}  // namespace lk::archive
