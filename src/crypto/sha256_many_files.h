// Hashing many files on one thread: sixteen at a time, side by side in the
// vector unit, where the processor can (sha256_blocks.h); one after
// another elsewhere. Several threads each hash their own share this way.
//
//   auto next = [&](std::size_t open) -> std::optional<FileDigestJob> { ... };
//   std::vector<std::uint8_t> buffer(sha256_many_files_buffer_bytes());
//   if (!sha256_many_files_hex(next, buffer, cancel)) { /* cancelled */ }
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace lk::crypto {

// A file to hash and where its digest goes: 64 lower-case hexadecimal
// digits once the whole file was read, nothing when it cannot be opened or
// read.
struct FileDigestJob {
  std::filesystem::path path;
  std::string* sha256 = nullptr;
};

// The next file to hash, for a thread already hashing `open` files. With
// none open, the answer may wait for a file to come, and none means there
// are no more. With some open, it is given at once, and none means not now:
// the thread asks again once one of its files is done. That way a few
// large files are spread over the threads instead of all going side by side
// into the first thread's lanes.
using NextFileDigestJob = std::function<std::optional<FileDigestJob>(std::size_t open)>;

// The size of the buffer sha256_many_files_hex reads through.
std::size_t sha256_many_files_buffer_bytes();

// Hashes every file `next` hands out, through `buffer` (of the size above).
// False when `cancel` was set before the last one was done.
bool sha256_many_files_hex(const NextFileDigestJob& next, std::span<std::uint8_t> buffer,
                           const std::atomic<bool>& cancel);

}  // namespace lk::crypto
