// Little-endian fields of zip records, read from a byte span without ever
// reading past it: a short span sets `overrun` and yields zeros.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

namespace lk::archive {

// The flag is never reset and a failed take() leaves the position at the end, so a caller can read
// a run of fields and test overrun() once afterwards. The bytes are not owned: they must outlive
// the reader and the spans it hands out.
class FieldReader {
 public:
  explicit FieldReader(std::span<const std::uint8_t> bytes) : m_bytes(bytes) {}

  std::uint16_t u16() { return static_cast<std::uint16_t>(little_endian(2)); }
  std::uint32_t u32() { return static_cast<std::uint32_t>(little_endian(4)); }
  std::uint64_t u64() { return little_endian(8); }

  // The count is compared with what remains rather than added to the position, so a huge count
  // cannot wrap around.
  std::span<const std::uint8_t> take(std::size_t count) {
    if (count > remaining()) {
      m_overrun = true;
      m_position = m_bytes.size();
      return {};
    }
    std::span<const std::uint8_t> part = m_bytes.subspan(m_position, count);
    m_position += count;
    return part;
  }

  std::string text(std::size_t count) {
    std::span<const std::uint8_t> part = take(count);
    return std::string(part.begin(), part.end());
  }

  std::size_t remaining() const { return m_bytes.size() - m_position; }
  std::size_t position() const { return m_position; }
  bool overrun() const { return m_overrun; }

 private:
  // Goes from the last byte down: 50 4b at width 2 gives 0x4b, then 0x4b50. After a failed take()
  // the loop has nothing to do and the zero stays.
  std::uint64_t little_endian(std::size_t width) {
    std::span<const std::uint8_t> part = take(width);
    std::uint64_t value = 0;
    for (std::size_t i = part.size(); i > 0; --i)
      value = (value << 8) | part[i - 1];
    return value;
  }

  std::span<const std::uint8_t> m_bytes;
  std::size_t m_position = 0;
  bool m_overrun = false;
};

}  // namespace lk::archive
