// Hashing many files on one thread: sixteen at a time, side by side in the
// vector unit, where the processor can (sha256_blocks.h); one after
// another elsewhere. Several threads each hash their share of one
// FileHandOut this way.
//
//   FileHandOut files(threads);
//   // on each of the threads:
//   std::vector<std::uint8_t> buffer(sha256_many_files_buffer_bytes());
//   if (!sha256_many_files_hex(files, buffer, cancel)) { /* cancelled */ }
//   // meanwhile: files.add(...) for every file found, then files.finish()
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <span>

#include "crypto/file_hand_out.h"

namespace lk::crypto {

// The size of the buffer sha256_many_files_hex reads through.
std::size_t sha256_many_files_buffer_bytes();

// Hashes the files `files` hands this thread until it hands out none,
// through `buffer` (of the size above). False when `cancel` was set before
// the last one was done.
bool sha256_many_files_hex(FileHandOut& files, std::span<std::uint8_t> buffer,
                           const std::atomic<bool>& cancel);

}  // namespace lk::crypto
