#include "archive/zip_entry.h"

#include "archive/entry_name.h"

namespace lk::archive {
namespace {

constexpr std::uint16_t kFlagEncrypted = 1u << 0;
constexpr std::uint16_t kFlagStrongEncryption = 1u << 6;
constexpr std::uint16_t kFlagMaskedHeaders = 1u << 13;
constexpr unsigned kHostUnix = 3;
constexpr unsigned kHostMacOs = 19;
constexpr std::uint32_t kFileTypeMask = 0170000;
constexpr std::uint32_t kSymlinkType = 0120000;

}  // namespace

bool ZipEntry::is_folder() const {
  return names_folder(name);
}

bool ZipEntry::is_encrypted() const {
  // The method is tested too, so an AES entry counts as encrypted even with its flag bits clear.
  return (flags & (kFlagEncrypted | kFlagStrongEncryption | kFlagMaskedHeaders)) != 0 ||
         method == static_cast<std::uint16_t>(CompressionMethod::aes);
}

std::optional<std::uint32_t> ZipEntry::unix_mode() const {
  // The high byte names the host: 0x031E is host 3, Unix. A zero mode counts as none recorded.
  unsigned host = made_by >> 8;
  std::uint32_t mode = external_attributes >> 16;
  if ((host != kHostUnix && host != kHostMacOs) || mode == 0) return std::nullopt;
  return mode;
}

bool ZipEntry::is_symbolic_link() const {
  std::optional<std::uint32_t> mode = unix_mode();
  return mode && (*mode & kFileTypeMask) == kSymlinkType;
}

}  // namespace lk::archive
