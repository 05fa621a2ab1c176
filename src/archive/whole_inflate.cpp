#include "archive/whole_inflate.h"

#include <libdeflate.h>

#include <cstdlib>
#include <memory>

namespace lk::archive {
namespace {

struct DecompressorDeleter {
  void operator()(libdeflate_decompressor* decompressor) const { libdeflate_free_decompressor(decompressor); }
};

// One per thread: a decompressor is not to be shared, and allocating one
// per entry costs more than inflating a small entry.
libdeflate_decompressor* thread_decompressor() {
  thread_local std::unique_ptr<libdeflate_decompressor, DecompressorDeleter> decompressor(
      libdeflate_alloc_decompressor());
  return decompressor.get();
}

}  // namespace

bool inflate_whole(std::span<const std::uint8_t> input, std::span<std::uint8_t> output) {
  libdeflate_decompressor* decompressor = thread_decompressor();
  if (decompressor == nullptr) return false;
  // Without a place for the actual size, success means exactly output.size() bytes.
  return libdeflate_deflate_decompress(decompressor, input.data(), input.size(), output.data(), output.size(),
                                       nullptr) == LIBDEFLATE_SUCCESS;
}

std::uint32_t crc32_of(std::uint32_t crc, std::span<const std::uint8_t> bytes) {
  return libdeflate_crc32(crc, bytes.data(), bytes.size());
}

}  // namespace lk::archive
