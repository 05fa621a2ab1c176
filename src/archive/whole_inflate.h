// The buffers an entry is read through, and decompressing a whole deflate
// stream held in memory by libdeflate (much faster than zlib).
#pragma once

#include <cstdint>
#include <memory>
#include <span>

struct libdeflate_decompressor;

namespace lk::archive {

// The buffers of entries read in one piece and of streamed entries' chunks,
// and the decompressor of the former, kept by a thread that reads many
// entries (an extraction worker) and handed to ZipReader::read_entry through
// ReadOptions. Not to be shared between threads. The buffers grow by
// doubling (at most to the limit) and are never cleared: a new buffer is not
// filled beforehand, only the pages an entry uses cost memory, and no entry
// pays for copying or clearing what an earlier one left.
class ReadBuffers {
 public:
  ReadBuffers();
  ~ReadBuffers();
  ReadBuffers(const ReadBuffers&) = delete;
  ReadBuffers& operator=(const ReadBuffers&) = delete;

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
