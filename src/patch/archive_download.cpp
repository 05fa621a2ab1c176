#include "patch/archive_download.h"

#include <algorithm>
#include <atomic>
#include <charconv>
#include <chrono>
#include <cmath>
#include <limits>
#include <optional>
#include <system_error>

#include "net/content_range.h"
#include "patch/files/partial_file.h"
#include "platform/files.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

// Limits the HEAD request; the GET that follows sets no overall limit of its own.
constexpr std::chrono::seconds kHeadTimeout{25};
constexpr std::uint64_t kMaxU64 = std::numeric_limits<std::uint64_t>::max();

Error system_error(const std::error_code& failure) {
  return Error::from_os(failure.message(), failure.value());
}

std::uint64_t seconds_left(std::uint64_t present, std::uint64_t total, double speed) {
  // An unknown total gives 0. Written as a negation, the speed test also catches NaN.
  if (total <= present || !(speed > 0.0)) return 0;
  const double seconds = std::floor(static_cast<double>(total - present) / speed);
  // As a double, the largest 64-bit value rounds up to 2^64. Converting that much or more back
  // would be undefined, hence the equal sign. In the usual case 60 bytes left at 25 bytes per
  // second give 2.4, cut to 2.
  if (seconds >= static_cast<double>(kMaxU64)) return kMaxU64;
  return static_cast<std::uint64_t>(seconds);
}

// How one GET of the download ended, as its head and body decided.
enum class Outcome { body_ended, already_complete, start_again };

// One GET from `present` on, written into the partial file.
class Transfer {
 public:
  Transfer(const GameService& service, const ArchiveDownload& download, OperationEvents& events,
           std::uint64_t present, std::uint64_t total)
      : m_service(service), m_download(download), m_events(events), m_present(present), m_total(total) {}

  // Runs the request and then settles which result counts. The callbacks record theirs in
  // m_failure and m_outcome, as they can tell the client no more than to stop.
  Result<Outcome> run() {
    net::Request request;
    request.url = m_download.address;
    if (m_present != 0) request.headers.push_back({"Range", "bytes=" + std::to_string(m_present) + "-"});
    // A copy, because m_present changes while the answer is handled and on_head has to compare
    // with the offset that was asked for.
    const std::uint64_t requested_offset = m_present;

    net::StreamHandlers handlers;
    handlers.on_head = [&](const net::ResponseHead& head) { return on_head(head, requested_offset); };
    handlers.on_chunk = [&](std::string_view chunk) { return on_chunk(chunk); };
    Result<net::Response> response = m_service.client->stream(request, handlers);

    // The file is closed before any error is returned. A failure recorded by a callback comes
    // first, since a stopped stream can come back as a success; a failed close comes last, so it
    // does not hide the cause of a broken transfer.
    Result<void> closed = m_file ? m_file->close() : ok();
    if (m_failure) return *m_failure;
    if (!response) return response.error();
    if (!closed) return closed.error();
    return m_outcome;
  }

  std::uint64_t present() const { return m_present; }

 private:
  net::Flow stop(Error failure) {
    m_failure = std::move(failure);
    return net::Flow::Stop;
  }

  net::Flow on_head(const net::ResponseHead& head, std::uint64_t requested_offset) {
    const bool ranged = requested_offset != 0;
    // The offset lies at or past the end of the archive. With 1000 bytes present and a total of
    // 1000 the file is complete; with another total, or an unknown one, the bytes on disk cannot
    // be relied on. No file is opened in either case.
    if (head.status == 416 && ranged) {
      m_outcome =
          (m_total != 0 && requested_offset == m_total) ? Outcome::already_complete : Outcome::start_again;
      return net::Flow::Stop;
    }
    if (head.status >= 400) return stop(net::status_error(head));
    PartialFile::Open how = PartialFile::Open::create_empty;
    if (head.status == 206) {
      // A part of the archive: it must be the part asked for.
      const std::optional<std::string> range_header = head.header("Content-Range");
      const std::optional<net::ContentRange> range =
          range_header ? net::parse_content_range(*range_header) : std::nullopt;
      // Appending a range that starts elsewhere would corrupt the archive without changing its
      // look, so the first byte has to match exactly.
      if (!range || range->first != requested_offset) {
        return stop(Error("the archive download did not resume at byte " + std::to_string(requested_offset)));
      }
      if (ranged) how = PartialFile::Open::append_existing;
    } else {
      // The server ignored the range, so the count restarts and the file is opened empty.
      m_present = 0;  // the whole archive again: never appended to the bytes already there
    }
    Result<PartialFile> file = PartialFile::open(m_download.partial_path, how);
    if (!file) return stop(std::move(file).error());
    m_file.emplace(std::move(*file));
    // Taken once the head has arrived, so the wait for the server does not count as transfer time.
    m_started = m_events.clock().steady_now();
    return net::Flow::Continue;
  }

  net::Flow on_chunk(std::string_view chunk) {
    if (m_service.cancel_flag->load()) return stop(Error("operation cancelled"));
    if (Result<void> written = m_file->append(chunk); !written) return stop(std::move(written).error());
    m_present += chunk.size();
    m_received += chunk.size();
    // This request's bytes over this request's time: the bytes that were
    // already there count for the percentage, not for the speed.
    const std::chrono::duration<double> elapsed = m_events.clock().steady_now() - m_started;
    const double speed = static_cast<double>(m_received) / std::max(elapsed.count(), 0.001);
    m_events.progress(download_progress(m_download.zip_file_name, m_present, m_total, speed,
                                        seconds_left(m_present, m_total, speed)));
    return net::Flow::Continue;
  }

  const GameService& m_service;
  const ArchiveDownload& m_download;
  OperationEvents& m_events;
  std::uint64_t m_present;
  std::uint64_t m_received = 0;  // by this request
  const std::uint64_t m_total;
  std::optional<PartialFile> m_file;
  std::optional<Error> m_failure;
  Outcome m_outcome = Outcome::body_ended;
  std::chrono::steady_clock::time_point m_started{};
};

Result<std::uint64_t> existing_size(const fs::path& path) {
  const Result<platform::EntryKind> kind = platform::entry_kind(path);
  if (!kind || *kind == platform::EntryKind::Missing) return std::uint64_t{0};
  std::error_code failure;
  const std::uintmax_t size = fs::file_size(path, failure);
  if (failure) return system_error(failure);
  return static_cast<std::uint64_t>(size);
}

Result<void> move_into_place(const ArchiveDownload& download) {
  std::error_code failure;
  if (platform::entry_kind(download.archive_path).value_or(platform::EntryKind::Missing) !=
      platform::EntryKind::Missing) {
    fs::remove(download.archive_path, failure);
    if (failure) return system_error(failure);
  }
  fs::rename(download.partial_path, download.archive_path, failure);
  if (failure) return system_error(failure);
  return ok();
}

}  // namespace

std::uint64_t parse_content_length(std::string_view value) {
  // from_chars does not accept a leading '+', so it is taken off here: "+12" gives 12. Empty,
  // signed, non-numeric and overflowing values all give 0, which callers read as unknown.
  if (!value.empty() && value.front() == '+') value.remove_prefix(1);
  if (value.empty() ||
      !std::all_of(value.begin(), value.end(), [](char c) { return c >= '0' && c <= '9'; })) {
    return 0;
  }
  std::uint64_t length = 0;
  const auto [end, failure] = std::from_chars(value.data(), value.data() + value.size(), length);
  if (failure != std::errc() || end != value.data() + value.size()) return 0;
  return length;
}

Result<std::uint64_t> fetch_content_length(net::HttpClient& client, const std::string& address) {
  net::Request request;
  request.method = net::Method::Head;
  request.url = address;
  request.overall_timeout = kHeadTimeout;
  Result<net::Response> response = client.fetch(request);
  if (!response) return response.error();
  // A server that refuses HEAD may still serve the GET, so an error status means an unknown length
  // and not a failure.
  if (!response->head.is_success()) return std::uint64_t{0};
  const std::optional<std::string> length = response->head.content_length();
  return length ? parse_content_length(*length) : 0;
}

records::OperationProgress download_progress(const std::string& zip_file_name, std::uint64_t present,
                                             std::uint64_t total, double speed, std::uint64_t eta_seconds) {
  records::OperationProgress progress;
  progress.phase = records::OperationPhase::downloading;
  // The download fills the range from 0 to 70 percent: 50 of 200 bytes give 17.5. An unknown total
  // stays at 0.
  progress.percentage = total == 0 ? 0.0 : static_cast<double>(present) / static_cast<double>(total) * 70.0;
  progress.current_file = zip_file_name;
  progress.total_files = 1;
  progress.downloaded_bytes = present;
  progress.total_bytes = total;
  progress.speed_bps = speed;
  progress.eta_seconds = eta_seconds;
  progress.operation_type = "install";
  return progress;
}

records::OperationProgress archive_complete_progress(const std::string& zip_file_name) {
  records::OperationProgress progress = download_progress(zip_file_name, 0, 0, 0.0, 0);
  // Set by hand, because a total of 0 makes download_progress report 0 percent.
  progress.percentage = 70.0;
  return progress;
}

Result<void> download_archive_with_resume(const GameService& service, const ArchiveDownload& download,
                                          OperationEvents& events) {
  Result<std::uint64_t> present = existing_size(download.partial_path);
  if (!present) return present.error();
  // A failed HEAD request does not end the download; the total is then unknown and the size check
  // below is skipped.
  const std::uint64_t total = fetch_content_length(*service.client, download.address).value_or(0);
  // More bytes than the archive has cannot be its beginning. From 0 no range is sent and the
  // partial file is emptied on opening.
  if (total != 0 && *present > total) *present = 0;

  // Transfer has reference and const members and cannot be assigned, so the optional lets a second
  // one be built in its place.
  std::optional<Transfer> transfer;
  transfer.emplace(service, download, events, *present, total);
  Result<Outcome> outcome = transfer->run();
  // Tried once more at most. The second run sends no range, so a 416 is then reported as an
  // ordinary status error.
  if (outcome && *outcome == Outcome::start_again) {
    transfer.emplace(service, download, events, 0, total);
    outcome = transfer->run();
  }
  if (!outcome) return outcome.error();
  if (*outcome == Outcome::start_again) return Error("the server refused the archive download's byte range");

  const std::uint64_t received = *outcome == Outcome::already_complete ? total : transfer->present();
  // A short or overlong file is refused before the move, so an existing archive is not replaced by
  // it.
  if (total != 0 && received != total) {
    return Error("the downloaded archive holds " + std::to_string(received) + " bytes instead of " +
                 std::to_string(total));
  }
  if (Result<void> moved = move_into_place(download); !moved) return moved;
  const std::uint64_t size = total != 0 ? total : received;
  records::OperationProgress end = download_progress(download.zip_file_name, size, size, 0.0, 0);
  end.percentage = size == 0 ? 0.0 : 70.0;
  events.progress(end, Delivery::always);
  return ok();
}

}  // namespace lk
