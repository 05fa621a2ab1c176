/*
 * Keeps a libdeflate decompressor and two growing buffers for reuse, so that an entry can be
 * inflated from one buffer into the other in a single call.
 */
#include "archive/whole_inflate.h"

#include <libdeflate.h>

#include <algorithm>

namespace lk::archive {

// The allocation may give null; inflate() then returns false.
ReadBuffers::ReadBuffers() : m_decompressor(libdeflate_alloc_decompressor()) {}

ReadBuffers::~ReadBuffers() {
  libdeflate_free_decompressor(m_decompressor);
}

std::span<std::uint8_t> ReadBuffers::take(Buffer& buffer, std::uint64_t count, std::uint64_t limit) {
  if (buffer.size < count) {
    // With 100 bytes held and a limit of 1000, asking for 120 allocates 200. The count must not
    // exceed the limit, or the span would outgrow the buffer. Replacing a buffer invalidates spans
    // handed out from it earlier.
    const std::uint64_t size = std::min(limit, std::max(count, buffer.size * 2));
    buffer.bytes = std::make_unique_for_overwrite<std::uint8_t[]>(static_cast<std::size_t>(size));
    buffer.size = size;
  }
  return std::span(buffer.bytes.get(), static_cast<std::size_t>(count));
}

bool ReadBuffers::inflate(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  if (m_decompressor == nullptr) return false;
  // Without a place for the actual size, success means exactly output.size() bytes.
  return libdeflate_deflate_decompress(m_decompressor, input.data(), input.size(), output.data(),
                                       output.size(), nullptr) == LIBDEFLATE_SUCCESS;
}

}  // namespace lk::archive
