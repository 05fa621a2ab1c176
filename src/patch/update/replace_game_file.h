// Replacing one game file by its listed version: the whole file is
// downloaded into a temporary file beside it, hashed while it streams in,
// and moved over the old file only when its SHA-256 matches. A failed
// download or a wrong digest is tried again, up to three attempts in all,
// with a wait of 500 ms after the first and 1000 ms after the second.
#pragma once

#include <atomic>
#include <filesystem>
#include <string>
#include <string_view>

#include "base/result.h"
#include "net/http_client.h"
#include "platform/clock.h"

namespace lk {

inline constexpr int kUpdateFileAttempts = 3;

// What one file's replacement uses: the game requests' client, the cancel
// flag, and the clock whose sleep makes the waits between attempts.
struct UpdateTransfer {
  net::HttpClient& client;
  const std::atomic<bool>& cancel;
  platform::Clock& clock;
};

class UpdateTempFile;

// One attempt's download into `file`: the digest of the whole body as 64
// lower-case hexadecimal digits. Fails with the client's error text (a
// status of 400 or more included), "operation cancelled", "update file
// download was interrupted" or "failed to write temporary update file".
Result<std::string> download_update_file(const UpdateTransfer& transfer, std::string_view address,
                                         UpdateTempFile& file);

// Succeeds once the target holds the checked content. Fails with the last
// attempt's text, or at once with "operation cancelled", "failed to create
// temporary update file", "failed to replace installed game file" or
// "update file has no parent directory". The target is changed only by the
// final move; the temporary file is gone in every case.
Result<void> replace_game_file(const UpdateTransfer& transfer, std::string_view address,
                               const std::filesystem::path& target, std::string_view expected_sha256);

}  // namespace lk
