/*
 * Picks a decompressor for a zip method number and hands it out behind the common Decoder
 * interface. Stored entries are served here by a bounded copy, the compressed methods by their own
 * factories.
 */
#include "archive/decoder.h"

#include <algorithm>
#include <string>

#include "archive/zip_entry.h"

namespace lk::archive {
namespace {

// Stored entries: the data is the content.
class StoredDecoder final : public Decoder {
 public:
  Result<DecodeStep> decode(std::span<const std::uint8_t> input, bool input_ends,
                            std::span<std::uint8_t> output) override {
    std::size_t count = std::min(input.size(), output.size());
    std::copy_n(input.begin(), count, output.begin());
    // With 10 input bytes and room for 4, this reports 4 consumed, 4 produced, not finished. An
    // empty last input finishes at once.
    return DecodeStep{count, count, input_ends && count == input.size()};
  }
};

}  // namespace

Result<std::unique_ptr<Decoder>> make_decoder(std::uint16_t method) {
  switch (static_cast<CompressionMethod>(method)) {
    case CompressionMethod::stored:
      return std::unique_ptr<Decoder>(std::make_unique<StoredDecoder>());
    case CompressionMethod::deflate:
      return make_inflate_decoder();
    case CompressionMethod::bzip2:
      return make_bzip2_decoder();
    case CompressionMethod::zstd:
      return make_zstd_decoder();
    case CompressionMethod::aes:
      break;
  }
  return Error("unsupported compression method " + std::to_string(method));
}

}  // namespace lk::archive
