// The checks a downloaded launcher package passes before it is handed to
// the updater: a sound zip archive with safe entry names, and its SHA-256.
#pragma once

#include <filesystem>
#include <string_view>

#include "base/result.h"

namespace lk {

// Reads the whole archive and writes nothing. Fails with the system's text
// when the file cannot be opened, "invalid launcher zip" when it is not a
// zip archive, "zip path traversal detected" for an entry name holding ".."
// anywhere (a..b too), the entry-name check's text for any other unsafe
// name (absolute, a drive or ":", a device name, with either separator),
// and the zip reader's text for an entry that cannot be read, is
// compressed in an unknown way or fails its CRC-32. Each entry is streamed
// through the CRC check, never held in memory whole. An archive without
// entries is valid.
Result<void> validate_launcher_zip(const std::filesystem::path& package);

// The file's SHA-256 (read in pieces of 64 KiB) against `expected`, in
// either letter case. Fails with the system's text when the file cannot be
// read, "launcher ZIP SHA-256 mismatch" when the digest differs (also for an
// expected text of another length).
Result<void> verify_launcher_zip_sha256(const std::filesystem::path& package, std::string_view expected);

}  // namespace lk
