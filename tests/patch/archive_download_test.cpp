/*
 * Runs download_archive_with_resume against a local HTTP server and checks the requests it sends,
 * the files it leaves and the progress events it reports. The fixture pairs a temporary game
 * folder with the server: a test writes a partial file when it wants a resume, serves a route at
 * kPath, then runs the download. The partial file's length becomes the offset in the Range header,
 * and on success only the finished archive remains. Expected sizes and percentages follow from the
 * fixed 300 000-byte body, with 70 percent as the end of the download phase. A last test covers
 * parse_content_length alone.
 */
#include "patch/archive_download.h"

#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <random>
#include <string>
#include <vector>

#include "json/reader.h"
#include "patch/recorded_events.h"
#include "platform/clock.h"
#include "platform/files.h"
#include "support/game_test_home.h"
#include "support/http_server.h"
#include "support/links.h"

namespace lk {
namespace {

namespace fs = std::filesystem;

const std::string kPath = "/ewake/game/emberwake/live/Game.zip";

// The engine's sequence is fixed by the standard, so a seed gives the same bytes on each run. A
// partial file made with another seed does not match the start of kBody, so keeping its bytes
// would spoil the final comparison.
std::string random_bytes(std::size_t size, unsigned seed) {
  std::mt19937 engine(seed);
  std::string bytes(size, '\0');
  for (char& byte : bytes)
    byte = static_cast<char>(engine() & 0xFF);
  return bytes;
}

// The Content-Range headers, announced sizes and event totals below are written out for exactly
// 300 000 bytes; a new size here means changing them too.
const std::string kBody = random_bytes(300'000, 7);

struct DownloadCase {
  std::string name;
  test::Route route;
  std::optional<std::string> partial;  // present before the run
  std::optional<std::string> range;    // the Range header the first GET must carry, none for no header
  std::string failure;                 // empty: the download succeeds with the archive equal to kBody
  // The default lets a row leave this out, which for a failing row demands that no partial file
  // remains.
  std::optional<std::size_t> partial_after_failure{};  // the partial file's size; none: no partial file
};

class ArchiveDownloadTest : public testing::Test {
 protected:
  fs::path folder() const { return home.root() / "Game"; }
  // Built anew at each call from the fixture's paths, so a test can ask for partial_path or
  // archive_path before and after the run and get the same places.
  ArchiveDownload download() const {
    return {server.url(kPath), folder() / "Game.zip", folder() / "Game.zip_v1.0.0.partial", "Game.zip"};
  }

  test::GameTestHome home;
  test::HttpServer server;
};

TEST_F(ArchiveDownloadTest, ResumeRules) {
  // A 206 whose header says it starts at byte 0 although bytes=1000- was asked. Appending it would
  // put the archive's start after the first 1000 bytes, so the download must fail and keep those
  // 1000.
  test::Route wrong_offset{.body = kBody, .status = 206, .ranges = test::RangeHandling::Ignore};
  wrong_offset.extra_headers = {{"Content-Range", "bytes 0-299999/300000"}};
  // The opposite mismatch: nothing was asked for, yet the answer claims to start at byte 100.
  // Accepting it would leave the first 100 bytes out of the archive.
  test::Route wrong_offset_from_start = wrong_offset;
  wrong_offset_from_start.extra_headers = {{"Content-Range", "bytes 100-299999/300000"}};
  // A known size decides early: 400 000 bytes on disk exceed 300 000, so the first GET has no
  // Range. Without a size from HEAD the same partial file is tried with bytes=400000-, and the run
  // must still end with the whole archive. A complete partial file asks for bytes=300000-, one
  // past the last byte 299 999, and succeeds too. In the failing rows with a size in last place,
  // the bytes received so far stay for a later resume, such as 100 000 after an early close.
  const std::vector<DownloadCase> cases = {
      {"fresh download", {.body = kBody}, std::nullopt, std::nullopt, ""},
      {"resume after 1000 bytes", {.body = kBody}, kBody.substr(0, 1000), "bytes=1000-", ""},
      {"server ignores the range",
       {.body = kBody, .ranges = test::RangeHandling::Ignore},
       random_bytes(1000, 9),
       "bytes=1000-",
       ""},
      {"206 at another offset", wrong_offset, kBody.substr(0, 1000), "bytes=1000-",
       "the archive download did not resume at byte 1000", 1000},
      {"unasked part of the archive", wrong_offset_from_start, std::nullopt, std::nullopt,
       "the archive download did not resume at byte 0"},
      {"partial larger than the archive", {.body = kBody}, random_bytes(400'000, 3), std::nullopt, ""},
      {"partial already complete", {.body = kBody}, kBody, "bytes=300000-", ""},
      {"partial larger than an archive of unknown size",
       {.body = kBody, .head = test::HeadAnswer::NoContentLength},
       random_bytes(400'000, 5),
       "bytes=400000-",
       ""},
      {"range refused with unknown size",
       {.body = kBody, .failures = 2, .failure_status = 416},
       random_bytes(1000, 4),
       "bytes=1000-",
       ""},
      {"head size from an error answer ignored",
       {.body = kBody, .head = test::HeadAnswer::ErrorStatus},
       std::nullopt,
       std::nullopt,
       ""},
      {"announced size differs",
       {.body = kBody, .head = test::HeadAnswer::WrongContentLength, .wrong_head_length = 300'005},
       std::nullopt,
       std::nullopt,
       "the downloaded archive holds 300000 bytes instead of 300005",
       300'000},
      {"connection closed early",
       {.body = kBody, .truncate_after = 100'000},
       std::nullopt,
       std::nullopt,
       "connection closed before the whole body arrived",
       100'000},
      {"error status",
       {.body = kBody, .status = 500},
       kBody.substr(0, 10),
       "bytes=10-",
       "HTTP status 500 Internal Server Error for " + server.url(kPath),
       10},
  };
  for (const DownloadCase& row : cases) {
    // A finished archive or partial file from the previous row would otherwise change the next
    // row's Range header or satisfy its checks.
    fs::remove_all(folder());
    fs::create_directories(folder());
    if (row.partial) {
      ASSERT_TRUE(platform::write_file_atomically(download().partial_path, *row.partial));
    }
    server.serve(kPath, row.route);
    // The server's list still holds the requests of earlier rows, so the search below starts at
    // this index.
    const std::size_t seen_before = server.requests_for(kPath).size();
    test::RecordedEvents events;

    Result<void> done =
        download_archive_with_resume(home.service(server.origin()), download(), events.sink());

    std::optional<test::RecordedRequest> first_get;
    const std::vector<test::RecordedRequest> requests = server.requests_for(kPath);
    // Other methods, such as a HEAD asking for the size, are passed over. Only the first GET shows
    // what was decided from the partial file; later ones may be retries.
    for (std::size_t i = seen_before; i < requests.size(); ++i) {
      if (requests[i].method == "GET") {
        first_get = requests[i];
        break;
      }
    }
    ASSERT_TRUE(first_get) << row.name;
    // Both sides are optional: a row without a range requires the header to be absent, not merely
    // empty.
    EXPECT_EQ(first_get->header("Range"), row.range) << row.name;
    if (row.failure.empty()) {
      ASSERT_TRUE(done) << row.name << ": " << done.error().chain();
      // Comparing to a bool keeps 300 000 random bytes out of the message when the check fails.
      EXPECT_EQ(platform::read_file(download().archive_path).value_or("") == kBody, true) << row.name;
      EXPECT_FALSE(fs::exists(download().partial_path)) << row.name;
      const test::RecordedEvent last = events.list().back();
      // The download fills the first 70 percent of the operation's progress; extraction goes on
      // from there to 100.
      EXPECT_EQ(last.number("percentage"), 70.0) << row.name;
      EXPECT_EQ(last.number("downloadedBytes"), 300'000.0) << row.name;
      EXPECT_EQ(last.number("totalBytes"), 300'000.0) << row.name;
      EXPECT_EQ(last.number("speedBps"), 0.0) << row.name;
    } else {
      ASSERT_FALSE(done) << row.name;
      EXPECT_EQ(done.error().message(), row.failure) << row.name;
      EXPECT_FALSE(fs::exists(download().archive_path)) << row.name;
      if (row.partial_after_failure) {
        EXPECT_EQ(fs::file_size(download().partial_path), *row.partial_after_failure) << row.name;
      } else {
        EXPECT_FALSE(fs::exists(download().partial_path)) << row.name;
      }
    }
  }
}

// The counts in the events include what was on disk: the first one comes after some new bytes, so
// it lies above 1000.
TEST_F(ArchiveDownloadTest, ResumedEventsCountTheBytesAlreadyThere) {
  fs::create_directories(folder());
  ASSERT_TRUE(platform::write_file_atomically(download().partial_path, kBody.substr(0, 1000)));
  server.serve(kPath, {.body = kBody});
  test::RecordedEvents events(std::chrono::milliseconds(0));
  ASSERT_TRUE(download_archive_with_resume(home.service(server.origin()), download(), events.sink()));
  const std::vector<test::RecordedEvent> list = events.list();
  ASSERT_GE(list.size(), 2u);
  EXPECT_GT(list.front().number("downloadedBytes"), 1000.0);
  EXPECT_EQ(list.front().text("currentFile"), "Game.zip");
  EXPECT_EQ(list.front().number("totalFiles"), 1.0);
  EXPECT_EQ(list.front().text("phase"), "downloading");
  EXPECT_EQ(list.front().text("operationType"), "install");
  for (const test::RecordedEvent& event : list)
    EXPECT_LE(event.number("percentage"), 70.0);
}

// The speed is this request's bytes over this request's time: the bytes
// already on disk drive the percentage, never the speed, so a resumed
// download shows the server's rate and a time left that is not zero.
TEST_F(ArchiveDownloadTest, ResumedSpeedIsTheServersRate) {
  // 240 000 of 300 000 bytes is 80 percent of the archive, or 56 on the scale that ends at 70; the
  // last check below needs more than that.
  constexpr std::size_t kPresent = 240'000;
  constexpr double kRate = 40'000;  // bytes a second: the last 60 000 bytes take 1.5 s
  fs::create_directories(folder());
  ASSERT_TRUE(platform::write_file_atomically(download().partial_path, kBody.substr(0, kPresent)));
  server.serve(kPath, {.body = kBody, .bytes_per_second = static_cast<std::size_t>(kRate)});
  std::vector<json::Value> chunks;
  const platform::SystemClock clock;
  OperationEvents events(
      [&](std::string_view, const std::string& payload) {
        json::Value event = json::parse(payload).value_or(json::Value());
        const json::Value* bytes = event.find("downloadedBytes");
        // Events that report the full size are left out, since the closing one gives a speed of 0
        // and would not show the rate.
        if (bytes && bytes->as_double().value_or(0) < static_cast<double>(kBody.size()))
          chunks.push_back(std::move(event));
      },
      clock, std::chrono::milliseconds(0));
  ASSERT_TRUE(download_archive_with_resume(home.service(server.origin()), download(), events));
  ASSERT_GE(chunks.size(), 5u);
  // Halfway, once the first piece's burst no longer counts much.
  const json::Value& halfway = chunks[chunks.size() / 2];
  const double speed = halfway.find("speedBps")->as_double().value_or(-1);
  // The accepted range is wide because timing varies: about 13 333 to 60 000 bytes a second for a
  // server that sends 40 000.
  EXPECT_GT(speed, kRate / 3) << "speed " << speed;
  EXPECT_LT(speed, kRate * 1.5) << "speed " << speed << ", the server sends " << kRate;
  const double left =
      static_cast<double>(kBody.size()) - halfway.find("downloadedBytes")->as_double().value_or(0);
  const double eta = halfway.find("etaSeconds")->as_double().value_or(-1);
  // The bound is the time the remaining bytes take at the fastest accepted speed, rounded down to
  // whole seconds. A value that is not a number reads as -1 and fails.
  EXPECT_GE(eta, std::floor(left / (kRate * 1.5))) << "time left for " << left << " bytes";
  EXPECT_GT(halfway.find("percentage")->as_double().value_or(0),
            70.0 * kPresent / static_cast<double>(kBody.size()));
}

// Neither HEAD nor GET gives a length here, so there is no total to work out a share or a time
// left from; both stay 0 until the body has ended.
TEST_F(ArchiveDownloadTest, UnknownSizeReportsZeroPercentUntilTheEnd) {
  fs::create_directories(folder());
  server.serve(kPath, {.body = kBody, .announce_length = false, .head = test::HeadAnswer::NoContentLength});
  test::RecordedEvents events(std::chrono::milliseconds(0));
  ASSERT_TRUE(download_archive_with_resume(home.service(server.origin()), download(), events.sink()));
  const std::vector<test::RecordedEvent> list = events.list();
  // Stops one short of the end, because the last event is the one that jumps to 70 percent.
  for (std::size_t i = 0; i + 1 < list.size(); ++i) {
    EXPECT_EQ(list[i].number("percentage"), 0.0);
    EXPECT_EQ(list[i].number("etaSeconds"), 0.0);
  }
  EXPECT_EQ(list.back().number("percentage"), 70.0);
  EXPECT_EQ(list.back().number("downloadedBytes"), 300'000.0);
}

TEST_F(ArchiveDownloadTest, CancelKeepsTheBytesAlreadyThere) {
  fs::create_directories(folder());
  ASSERT_TRUE(platform::write_file_atomically(download().partial_path, kBody.substr(0, 1000)));
  server.serve(kPath, {.body = kBody});
  GameService service = home.service(server.origin());
  // Raised before the run and on the very service passed to it, so the download stops with no
  // event sent and the 1000 bytes untouched.
  service.cancel_flag->store(true);
  test::RecordedEvents events;
  Result<void> done = download_archive_with_resume(service, download(), events.sink());
  ASSERT_FALSE(done);
  EXPECT_EQ(done.error().message(), "operation cancelled");
  EXPECT_EQ(fs::file_size(download().partial_path), 1000u);
  EXPECT_TRUE(events.list().empty());
}

TEST_F(ArchiveDownloadTest, NeverAppendsThroughALink) {
  fs::create_directories(folder());
  const fs::path sentinel = home.root() / "sentinel";
  // The link's target holds the archive's true first 1000 bytes, so it looks like a partial file
  // worth resuming. Following the link would make the target grow.
  ASSERT_TRUE(platform::write_file_atomically(sentinel, kBody.substr(0, 1000)));
  LK_LINK_OR_SKIP(sentinel, download().partial_path);
  server.serve(kPath, {.body = kBody});
  test::RecordedEvents events;
  EXPECT_FALSE(download_archive_with_resume(home.service(server.origin()), download(), events.sink()));
  EXPECT_EQ(platform::read_file(sentinel).value_or(""), kBody.substr(0, 1000));
}

// Text that is not a plain number gives 0, the same result as a real "0". One leading plus is
// accepted. The largest 64-bit value passes, and one more overflows to 0 instead of wrapping.
TEST(ContentLengthTest, OnlyPlainDecimalNumbers) {
  const std::vector<std::pair<std::string, std::uint64_t>> cases = {
      {"300", 300},
      {"+300", 300},
      {"0", 0},
      {"18446744073709551615", 18446744073709551615u},
      {"18446744073709551616", 0},
      {"-1", 0},
      {"3 00", 0},
      {"0x10", 0},
      {"", 0},
      {"+", 0},
      {"1e3", 0},
  };
  for (const auto& [text, length] : cases)
    EXPECT_EQ(parse_content_length(text), length) << text;
}

}  // namespace
}  // namespace lk
