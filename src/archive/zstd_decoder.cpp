// Zstandard entries, decompressed by libzstd; an entry may hold several frames.
#include <zstd.h>

#include "archive/decoder.h"

namespace lk::archive {
namespace {

// Runs compressed chunks through one libzstd streaming context and reports what each call
// consumed, what it wrote and whether the content is complete. The end counts only on a frame
// boundary once the caller has no more input, so frames in a row decode as one content.
class ZstdDecoder final : public Decoder {
 public:
  ZstdDecoder() : m_context(ZSTD_createDStream()) {}
  ZstdDecoder(const ZstdDecoder&) = delete;
  ZstdDecoder& operator=(const ZstdDecoder&) = delete;
  ~ZstdDecoder() override { ZSTD_freeDStream(m_context); }

  bool started() const { return m_context != nullptr; }

  Result<DecodeStep> decode(std::span<const std::uint8_t> input, bool input_ends,
                            std::span<std::uint8_t> output) override {
    // The last frame can end before the caller knows its input is over; another libzstd call would
    // then wait for a new frame.
    if (input.empty() && input_ends && m_frame_done) return DecodeStep{0, 0, true};
    ZSTD_inBuffer in{input.data(), input.size(), 0};
    ZSTD_outBuffer out{output.data(), output.size(), 0};
    std::size_t hint = ZSTD_decompressStream(m_context, &out, &in);
    if (ZSTD_isError(hint) != 0) return Error("damaged zstd data");
    DecodeStep step{in.pos, out.pos, false};
    // Zero means the frame is fully decoded and flushed.
    m_frame_done = hint == 0;
    if (m_frame_done && input_ends && in.pos == input.size()) {
      step.finished = true;
    } else if (input_ends && in.pos == input.size() && out.pos == 0 && !m_frame_done) {
      // With output still coming, running out of input is no error yet.
      return Error("zstd data ends early");
    }
    return step;
  }

 private:
  ZSTD_DStream* m_context;
  bool m_frame_done = false;
};

}  // namespace

Result<std::unique_ptr<Decoder>> make_zstd_decoder() {
  auto decoder = std::make_unique<ZstdDecoder>();
  if (!decoder->started()) return Error("failed to start zstd decompression");
  return std::unique_ptr<Decoder>(std::move(decoder));
}

}  // namespace lk::archive
