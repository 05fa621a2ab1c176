// The game archive's download into its partial file, resumed with a byte
// range when part of it is already there, and renamed to the archive's name
// when complete. Progress covers 0 to 70 % of the installation.
//
// The rules that keep a resumed file sound: a size counts only from a 2xx
// answer to HEAD; a partial file larger than that size starts again from
// zero; a ranged request answered 200 starts again from zero; a 206 must
// start exactly at the requested offset; a 416 completes the download only
// when the partial file already holds exactly the announced size (otherwise
// the download starts again from zero); a known size that differs from what
// arrived fails and keeps the partial file. The body has no overall deadline:
// only the client's connect and idle limits bound it.
#pragma once

#include <cstdint>
#include <filesystem>
#include <string>

#include "base/result.h"
#include "game/game_service.h"
#include "net/http_client.h"
#include "patch/operation_events.h"
#include "records/progress.h"

namespace lk {

struct ArchiveDownload {
  std::string address;
  std::filesystem::path archive_path;
  std::filesystem::path partial_path;
  std::string zip_file_name;  // the events' currentFile
};

// The Content-Length of a 2xx answer to HEAD (overall time-out 25 s); 0 for
// any other status or a missing or malformed value. Fails when no answer
// arrives.
Result<std::uint64_t> fetch_content_length(net::HttpClient& client, const std::string& address);

// Reads a Content-Length value: an optional "+" and decimal digits that fit
// in 64 bits; anything else gives 0.
std::uint64_t parse_content_length(std::string_view value);

// The download's progress record: 0 to 70 % of the installation.
records::OperationProgress download_progress(const std::string& zip_file_name, std::uint64_t present,
                                             std::uint64_t total, double speed, std::uint64_t eta_seconds);

// The event of an archive that is already complete (70 %, no byte counts).
records::OperationProgress archive_complete_progress(const std::string& zip_file_name);

Result<void> download_archive_with_resume(const GameService& service, const ArchiveDownload& download,
                                          OperationEvents& events);

}  // namespace lk
