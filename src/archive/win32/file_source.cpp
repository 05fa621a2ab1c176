// The file-backed ByteSource: one handle, read at explicit offsets so that
// concurrent readers never share a file position.
#include <windows.h>

#include "archive/byte_source.h"
#include "platform/os_error.h"
#include "platform/win32/unique_handle.h"
#include "platform/win32/wide_text.h"
#include "text/path_text.h"

namespace lk::archive {
namespace {

using platform::last_os_error;
using platform::win32::UniqueHandle;

class FileSource final : public ByteSource {
 public:
  FileSource(UniqueHandle file, std::uint64_t size) : m_file(std::move(file)), m_size(size) {}

  std::uint64_t size() const override { return m_size; }

  Result<void> read_at(std::uint64_t offset, std::span<std::uint8_t> out) const override {
    // Testing the offset first keeps the subtraction from wrapping, which makes the check hold for
    // offsets near the 64-bit maximum too.
    if (offset > m_size || out.size() > m_size - offset) return Error("read past the end of the archive");
    std::size_t done = 0;
    while (done < out.size()) {
      const std::uint64_t at = offset + done;
      // The 64-bit offset travels in two halves: 0x100000010 becomes OffsetHigh 1 and Offset 0x10.
      // The handle is opened without FILE_FLAG_OVERLAPPED, so ReadFile still waits for the data.
      OVERLAPPED position{};
      position.Offset = static_cast<DWORD>(at & 0xFFFFFFFFu);
      position.OffsetHigh = static_cast<DWORD>(at >> 32);
      // ReadFile counts in a DWORD, which a size_t may exceed. Pieces are at most 16 MB, so 40 MB
      // are read as 16, 16 and 8.
      const DWORD piece = static_cast<DWORD>(std::min<std::size_t>(out.size() - done, 1 << 24));
      DWORD got = 0;
      if (!::ReadFile(m_file.get(), out.data() + done, piece, &got, &position)) {
        // Given an explicit offset at or past the end, ReadFile fails with this code instead of
        // returning zero bytes.
        if (::GetLastError() == ERROR_HANDLE_EOF) return Error("the archive file shrank while it was read");
        return Error("failed to read the archive", last_os_error());
      }
      // Without this return a read that gets nothing would be repeated forever.
      if (got == 0) return Error("the archive file shrank while it was read");
      done += got;
    }
    return ok();
  }

 private:
  UniqueHandle m_file;
  std::uint64_t m_size;
};

}  // namespace

Result<std::shared_ptr<const ByteSource>> open_file_source(const std::filesystem::path& path) {
  // A folder cannot be opened as a file at all; it is told apart first.
  const DWORD attributes = ::GetFileAttributesW(path.c_str());
  // INVALID_FILE_ATTRIBUTES has every bit set and would pass for a folder. A missing path goes on
  // to CreateFileW, whose error gives the reason.
  if (attributes != INVALID_FILE_ATTRIBUTES && (attributes & FILE_ATTRIBUTE_DIRECTORY) != 0)
    return Error("failed to open " + text::path_to_utf8(path) + ": not a regular file");
  // Others may read, rename or delete the file meanwhile, but cannot open it for writing while
  // this handle is open.
  UniqueHandle file(::CreateFileW(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, nullptr,
                                  OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr));
  if (!file.valid()) return Error("failed to open " + text::path_to_utf8(path), last_os_error());
  BY_HANDLE_FILE_INFORMATION info{};
  if (!::GetFileInformationByHandle(file.get(), &info))
    return Error("failed to open " + text::path_to_utf8(path), last_os_error());
  // Asked again of the open handle, since the path may have changed since the first test.
  // GetFileType turns away what is not a disk file, such as a console.
  if ((info.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 || ::GetFileType(file.get()) != FILE_TYPE_DISK)
    return Error("failed to open " + text::path_to_utf8(path) + ": not a regular file");
  // Widened before the shift, as shifting a 32-bit value by 32 is undefined. High 1 and low 5 give
  // 4294967301.
  const std::uint64_t size = (static_cast<std::uint64_t>(info.nFileSizeHigh) << 32) | info.nFileSizeLow;
  return std::shared_ptr<const ByteSource>(std::make_shared<FileSource>(std::move(file), size));
}

}  // namespace lk::archive
