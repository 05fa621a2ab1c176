// Bzip2 entries, decompressed by libbz2.
#include <bzlib.h>

#include "archive/decoder.h"

namespace lk::archive {
namespace {

// Owns one libbz2 stream. start() must succeed before decode() is called. Copying is off because
// libbz2's internal state points back to its bz_stream.
class Bzip2Decoder final : public Decoder {
 public:
  Bzip2Decoder() = default;
  Bzip2Decoder(const Bzip2Decoder&) = delete;
  Bzip2Decoder& operator=(const Bzip2Decoder&) = delete;
  ~Bzip2Decoder() override {
    // Only a stream whose initialisation succeeded has memory to release.
    if (m_started) BZ2_bzDecompressEnd(&m_stream);
  }

  Result<void> start() {
    if (BZ2_bzDecompressInit(&m_stream, 0, 0) != BZ_OK) return Error("failed to start bzip2 decompression");
    m_started = true;
    return ok();
  }

  Result<DecodeStep> decode(std::span<const std::uint8_t> input, bool input_ends,
                            std::span<std::uint8_t> output) override {
    // libbz2 takes non-const pointers but never writes through next_in.
    m_stream.next_in = const_cast<char*>(reinterpret_cast<const char*>(input.data()));
    // libbz2 counts in unsigned int, so both spans must be small enough for that type.
    m_stream.avail_in = static_cast<unsigned>(input.size());
    m_stream.next_out = reinterpret_cast<char*>(output.data());
    m_stream.avail_out = static_cast<unsigned>(output.size());
    int status = BZ2_bzDecompress(&m_stream);
    DecodeStep step;
    // libbz2 counts avail_in down: of 100 bytes given with 30 left, 70 were consumed.
    step.consumed = input.size() - m_stream.avail_in;
    step.produced = output.size() - m_stream.avail_out;
    if (status == BZ_STREAM_END) {
      step.finished = true;
    } else if (status != BZ_OK) {
      return Error("damaged bzip2 data");
    } else if (input_ends && step.consumed == input.size() && step.produced == 0) {
      // Reported only when no input is left or to come and this call produced nothing. While
      // output still appears, the caller may call again to drain the rest.
      return Error("bzip2 data ends early");
    }
    return step;
  }

 private:
  bz_stream m_stream{};
  bool m_started = false;
};

}  // namespace

Result<std::unique_ptr<Decoder>> make_bzip2_decoder() {
  auto decoder = std::make_unique<Bzip2Decoder>();
  Result<void> started = decoder->start();
  if (!started) return std::move(started).error();
  return std::unique_ptr<Decoder>(std::move(decoder));
}

}  // namespace lk::archive
