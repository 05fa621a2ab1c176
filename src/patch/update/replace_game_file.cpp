/*
 * Runs the download, check and move of one game file as a bounded retry loop. Each pass of
 * replace_game_file() makes a new temporary file, lets download_update_file() fill it, and
 * compares the returned digest before the move. The cancel flag is read before an attempt, on each
 * chunk and after the download, so a cancel ends the loop instead of using up an attempt.
 */
#include "patch/update/replace_game_file.h"

#include <chrono>
#include <optional>

#include "crypto/sha256.h"
#include "patch/files/update_temp_file.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

const Error kCancelled("operation cancelled");

// The listed digest may be in upper case while the computed one is lower case, so case is ignored.
bool digests_match(std::string_view actual, std::string_view expected) {
  return actual.size() == expected.size() && text::ascii_lower(actual) == text::ascii_lower(expected);
}

}  // namespace

Result<std::string> download_update_file(const UpdateTransfer& transfer, std::string_view address,
                                         UpdateTempFile& file) {
  crypto::Sha256 hash;
  // A handler can only answer Stop, so it leaves its reason here; this is read before the
  // response, whose own error would be less exact.
  std::optional<Error> failure;
  bool head_seen = false;
  net::StreamHandlers handlers;
  handlers.on_head = [&](const net::ResponseHead& head) {
    head_seen = true;
    if (head.status >= 400) {
      failure = net::status_error(head);
      return net::Flow::Stop;
    }
    return net::Flow::Continue;
  };
  handlers.on_chunk = [&](std::string_view chunk) {
    if (transfer.cancel.load()) {
      failure = kCancelled;
      return net::Flow::Stop;
    }
    if (Result<void> written = file.write(chunk); !written) {
      failure = Error("failed to write temporary update file", written.error());
      return net::Flow::Stop;
    }
    // Hashed only after the write succeeded, so the digest covers just the bytes the file
    // accepted.
    hash.update(chunk);
    return net::Flow::Continue;
  };
  Result<net::Response> response = transfer.client.stream({.url = std::string(address)}, handlers);
  if (failure) return *failure;
  if (!response) {
    // Once the head has arrived, a broken transfer is a broken body.
    if (head_seen) return Error("update file download was interrupted", response.error());
    return response.error();
  }
  // A transfer can end without an error and still be incomplete; its digest must not be returned
  // as that of a whole body.
  if (response->completion != net::Completion::Finished) return Error("update file download was interrupted");
  return hash.finish_hex();
}

Result<void> replace_game_file(const UpdateTransfer& transfer, std::string_view address,
                               const std::filesystem::path& target, std::string_view expected_sha256) {
  const std::filesystem::path folder = target.parent_path();
  // A bare name such as "game.dat" has an empty parent path and is refused before any download.
  if (folder.empty()) return Error("update file has no parent directory");
  for (int attempt = 1;; ++attempt) {
    if (transfer.cancel.load()) return kCancelled;
    Result<UpdateTempFile> file = UpdateTempFile::create_in(folder);
    if (!file) return Error("failed to create temporary update file", file.error());
    Result<std::string> digest = download_update_file(transfer, address, *file);
    // Read before the digest is used, so that a cancel neither starts a retry nor lets a matching
    // file be moved.
    if (transfer.cancel.load()) return kCancelled;
    if (digest && digests_match(*digest, expected_sha256)) {
      Result<void> moved = file->move_over(target);
      if (!moved) return Error("failed to replace installed game file", moved.error());
      return ok();
    }
    Error failure = digest ? Error("SHA-256 mismatch for update file") : std::move(digest).error();
    if (attempt == kUpdateFileAttempts) return failure;
    { UpdateTempFile dropped = std::move(*file); }
    transfer.clock.sleep_for(std::chrono::milliseconds(500) * attempt);
  }
}

}  // namespace lk
