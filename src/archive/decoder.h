// Decompressors of entry data, one per compression method, all driven the
// same way: feed input, drain into a bounded output span, repeat.
#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>

#include "base/result.h"

namespace lk::archive {

struct DecodeStep {
  std::size_t consumed = 0;  // input bytes used
  std::size_t produced = 0;  // output bytes written
  bool finished = false;     // the compressed stream has ended
};

class Decoder {
 public:
  virtual ~Decoder() = default;
  // `input_ends` tells that no input follows `input`. Errors describe the
  // damage ("damaged deflate data").
  virtual Result<DecodeStep> decode(std::span<const std::uint8_t> input, bool input_ends,
                                    std::span<std::uint8_t> output) = 0;
};

// A decoder for a zip compression method, or an error naming the method.
Result<std::unique_ptr<Decoder>> make_decoder(std::uint16_t method);

Result<std::unique_ptr<Decoder>> make_inflate_decoder();
Result<std::unique_ptr<Decoder>> make_bzip2_decoder();
Result<std::unique_ptr<Decoder>> make_zstd_decoder();

}  // namespace lk::archive
