// Deflate entries: raw deflate streams (no zlib header), inflated by zlib.
#include <zlib.h>

#include "archive/decoder.h"

namespace lk::archive {
namespace {

class InflateDecoder final : public Decoder {
 public:
  InflateDecoder() = default;
  InflateDecoder(const InflateDecoder&) = delete;
  InflateDecoder& operator=(const InflateDecoder&) = delete;
  // inflateEnd may only follow a successful inflateInit2, which m_started records.
  ~InflateDecoder() override {
    if (m_started) inflateEnd(&m_stream);
  }

  Result<void> start() {
    // Negative window bits ask zlib for a raw stream, and MAX_WBITS allows the largest window
    // deflate can use.
    if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK) return Error("failed to start inflating");
    m_started = true;
    return ok();
  }

  Result<DecodeStep> decode(std::span<const std::uint8_t> input, bool input_ends,
                            std::span<std::uint8_t> output) override {
    m_stream.next_in = const_cast<Bytef*>(input.data());
    // The span sizes are narrowed to uInt here, so callers must pass spans that fit one.
    m_stream.avail_in = static_cast<uInt>(input.size());
    m_stream.next_out = output.data();
    m_stream.avail_out = static_cast<uInt>(output.size());
    int status = inflate(&m_stream, Z_NO_FLUSH);
    DecodeStep step;
    // zlib counts avail_in and avail_out down: 100 bytes given and 30 left means 70 consumed.
    step.consumed = input.size() - m_stream.avail_in;
    step.produced = output.size() - m_stream.avail_out;
    if (status == Z_STREAM_END) {
      step.finished = true;
    } else if (status == Z_BUF_ERROR) {
      // Z_BUF_ERROR says that no progress was possible, which is no damage in itself, as more
      // input or room may help. With the last input used up and nothing produced, nothing can help
      // any more.
      if (input_ends && step.consumed == input.size() && step.produced == 0) {
        return Error("deflate data ends early");
      }
    } else if (status != Z_OK) {
      return Error("damaged deflate data");
    }
    return step;
  }

 private:
  z_stream m_stream{};
  bool m_started = false;
};

}  // namespace

// The decoder is started in its final place on the heap, because zlib's state points back at the
// z_stream, which therefore must not move or be copied.
Result<std::unique_ptr<Decoder>> make_inflate_decoder() {
  auto decoder = std::make_unique<InflateDecoder>();
  Result<void> started = decoder->start();
  if (!started) return std::move(started).error();
  return std::unique_ptr<Decoder>(std::move(decoder));
}

}  // namespace lk::archive
