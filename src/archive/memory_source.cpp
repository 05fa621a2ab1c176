/*
 * Serves an archive held in memory as a ByteSource, whose bytes never change after construction,
 * so concurrent reads need no lock.
 */
#include <algorithm>
#include <utility>

#include "archive/byte_source.h"

namespace lk::archive {
namespace {

class MemorySource final : public ByteSource {
 public:
  explicit MemorySource(std::vector<std::uint8_t> bytes) : m_bytes(std::move(bytes)) {}

  std::uint64_t size() const override { return m_bytes.size(); }

  Result<void> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // Testing the offset first keeps the subtraction from wrapping. Of 10 bytes, 3 at offset 8
    // fail since 2 are left, while none at offset 10 succeed.
    if (offset > m_bytes.size() || out.size() > m_bytes.size() - offset) {
      return Error("read past the end of the archive");
    }
    std::copy_n(m_bytes.begin() + static_cast<std::ptrdiff_t>(offset), out.size(), out.begin());
    return ok();
  }

 private:
  std::vector<std::uint8_t> m_bytes;
};

}  // namespace

std::shared_ptr<const ByteSource> make_memory_source(std::vector<std::uint8_t> bytes) {
  return std::make_shared<MemorySource>(std::move(bytes));
}

}  // namespace lk::archive
