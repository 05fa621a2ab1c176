// A self-check of the scripted test server, through a raw socket client so
// that each fault mode is seen byte for byte, independent of HttpClient.
#include "support/http_server.h"

#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <chrono>
#include <string>
#include <vector>

namespace lk::test {
namespace {

using namespace std::chrono_literals;
using Clock = std::chrono::steady_clock;

// The letters repeat every 26 bytes, so a slice taken at a slightly wrong offset does not compare
// equal: offset 40 holds 'o' (40 % 26 = 14), offset 41 holds 'p'.
std::string sample_body() {
  std::string body;
  for (int i = 0; i < 100; ++i)
    body += static_cast<char>('a' + i % 26);
  return body;
}

struct RawAnswer {
  std::string head;  // status line and headers, without the blank line
  std::string body;
  // The totals are cumulative and include the head, so a limit on body bytes must add the length
  // of the head and its blank line.
  std::vector<std::pair<Clock::time_point, std::size_t>> arrivals;  // when the total reached that many bytes
  Clock::time_point sent_at;

  // In "HTTP/1.1 206 ..." the code takes characters 9 to 11, so at least 12 are needed. An empty
  // answer gives 0.
  int status() const { return head.size() >= 12 ? std::stoi(head.substr(9, 3)) : 0; }
  bool has_header(const std::string& line) const {
    // The whole line has to match up to its carriage return, so "Content-Length: 10" is not found
    // in "Content-Length: 100". The last header has no line end in `head`, hence the second test.
    return head.find("\r\n" + line + "\r") != std::string::npos || head.ends_with("\r\n" + line);
  }
  // How long the answer took to grow past `bytes` (head included).
  double seconds_until_more_than(std::size_t bytes) const {
    for (const auto& [time, total] : arrivals) {
      if (total > bytes) return std::chrono::duration<double>(time - sent_at).count();
    }
    // Negative when the answer never grew that far, which fails the checks for a minimum time.
    return -1;
  }
};

// Sends one request and reads the answer until the server closes.
RawAnswer send_request(std::uint16_t port, const std::string& request_head) {
  const int fd = socket(AF_INET, SOCK_STREAM, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  EXPECT_EQ(connect(fd, reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
  // Callers pass the request line and headers without the final line end; this adds it together
  // with the blank line.
  const std::string request = request_head + "\r\n\r\n";
  RawAnswer answer;
  // Taken before sending, so the measured times include the whole of the server's wait and cannot
  // come out shorter than it.
  answer.sent_at = Clock::now();
  // MSG_NOSIGNAL makes a send on a closed connection return an error instead of raising SIGPIPE,
  // which would end the test program.
  EXPECT_EQ(send(fd, request.data(), request.size(), MSG_NOSIGNAL), static_cast<ssize_t>(request.size()));
  std::string raw;
  while (true) {
    pollfd entry{fd, POLLIN, 0};
    // The ten seconds count anew for each wait, so a slow answer that keeps sending is not cut
    // off.
    if (poll(&entry, 1, 10000) <= 0) break;  // a safety net, never reached when the server works
    char buffer[4096];
    const ssize_t received = recv(fd, buffer, sizeof buffer, 0);
    // 0 means that the server closed the connection, the normal end of an answer here; a negative
    // result is an error and ends the reading too.
    if (received <= 0) break;
    raw.append(buffer, static_cast<std::size_t>(received));
    answer.arrivals.emplace_back(Clock::now(), raw.size());
  }
  close(fd);
  // Without a blank line `end` is npos, so all that was received counts as the head and the body
  // stays empty.
  const auto end = raw.find("\r\n\r\n");
  answer.head = raw.substr(0, end);
  if (end != std::string::npos) answer.body = raw.substr(end + 4);
  return answer;
}

std::string get(const std::string& target, const std::string& extra = {}) {
  // `extra` holds complete header lines joined by "\r\n", without a line end after the last one,
  // as send_request adds that.
  return "GET " + target + " HTTP/1.1\r\nHost: 127.0.0.1" + (extra.empty() ? "" : "\r\n" + extra);
}

// One row of the table below: a route, the request sent to it and what must come back. The status
// and the body must match exactly, while headers are only checked for the listed lines and names.
struct ModeCase {
  const char* name;
  Route route;
  std::string request;
  int status;
  std::vector<std::string> header_lines;  // each must appear in the answer
  std::vector<std::string> absent_headers;
  std::string body;
};

// GoogleTest finds this by argument-dependent lookup and prints the row's name instead of the raw
// bytes of the struct.
void PrintTo(const ModeCase& row, std::ostream* out) {
  *out << row.name;
}

class HttpServerModes : public testing::TestWithParam<ModeCase> {};

TEST_P(HttpServerModes, AnswerAsConfigured) {
  const auto& row = GetParam();
  // A new server for each row, so no route or failure count carries over. The route always sits at
  // "/file"; a row reaches another path only through its request.
  HttpServer server;
  server.serve("/file", row.route);
  const auto answer = send_request(server.port(), row.request);
  EXPECT_EQ(answer.status(), row.status) << answer.head;
  for (const auto& line : row.header_lines)
    EXPECT_TRUE(answer.has_header(line)) << line << "\n" << answer.head;
  // The colon makes this a search for a header name, whatever its value.
  for (const auto& name : row.absent_headers)
    EXPECT_EQ(answer.head.find(name + ":"), std::string::npos) << name;
  EXPECT_EQ(answer.body, row.body);
}

// Shared by the rows, which expect slices of it: substr(40) is the 60 bytes from 40 to 99 that
// "bytes=40-" asks for.
const std::string kBody = sample_body();

// The range rows count from 0, so with 100 bytes offset 100 is the first one past the end. The
// truncated row announces 100 bytes but receives 30. HEAD rows expect an empty body even where a
// length is announced. The names become part of the test names, so they must be unique and use
// only letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(
    Rows, HttpServerModes,
    testing::Values(
        ModeCase{
            "whole", {.body = kBody}, get("/file"), 200, {"Content-Length: 100"}, {"Content-Range"}, kBody},
        ModeCase{"open_range",
                 {.body = kBody},
                 get("/file", "Range: bytes=40-"),
                 206,
                 {"Content-Range: bytes 40-99/100", "Content-Length: 60"},
                 {},
                 kBody.substr(40)},
        ModeCase{"closed_range",
                 {.body = kBody},
                 get("/file", "Range: bytes=10-19"),
                 206,
                 {"Content-Range: bytes 10-19/100"},
                 {},
                 kBody.substr(10, 10)},
        ModeCase{"range_past_the_end",
                 {.body = kBody},
                 get("/file", "Range: bytes=100-"),
                 416,
                 {"Content-Range: bytes */100"},
                 {},
                 ""},
        ModeCase{"range_ignored",
                 {.body = kBody, .ranges = RangeHandling::Ignore},
                 get("/file", "Range: bytes=40-"),
                 200,
                 {"Content-Length: 100"},
                 {"Content-Range"},
                 kBody},
        ModeCase{"truncated",
                 {.body = kBody, .truncate_after = 30},
                 get("/file"),
                 200,
                 {"Content-Length: 100"},
                 {},
                 kBody.substr(0, 30)},
        ModeCase{"no_length",
                 {.body = kBody, .announce_length = false},
                 get("/file"),
                 200,
                 {},
                 {"Content-Length"},
                 kBody},
        ModeCase{"fixed_status",
                 {.body = "gone", .status = 404},
                 get("/file"),
                 404,
                 {"Content-Length: 4"},
                 {},
                 "gone"},
        ModeCase{"unknown_path", {.body = kBody}, get("/other"), 404, {}, {}, ""},
        ModeCase{"query_ignored_for_routing", {.body = kBody}, get("/file?x=1"), 200, {}, {}, kBody},
        ModeCase{"absolute_target_as_a_proxy",
                 {.body = kBody},
                 get("http://elsewhere.test:81/file?x"),
                 200,
                 {},
                 {},
                 kBody},
        ModeCase{"redirect",
                 {.redirect_to = "/next", .redirect_status = 307},
                 get("/file"),
                 307,
                 {"Location: /next"},
                 {},
                 ""},
        ModeCase{"extra_headers",
                 {.body = "x", .extra_headers = {{"ETag", "\"v1\""}}},
                 get("/file"),
                 200,
                 {"ETag: \"v1\""},
                 {},
                 "x"},
        ModeCase{"file_by_path",
                 {.file = LK_FIXTURES_DIR "/net/served-file.txt"},
                 get("/file"),
                 200,
                 {"Content-Length: 27"},
                 {},
                 "served from a file on disk\n"},
        ModeCase{"head", {.body = kBody}, "HEAD /file HTTP/1.1", 200, {"Content-Length: 100"}, {}, ""},
        ModeCase{"head_without_length",
                 {.body = kBody, .head = HeadAnswer::NoContentLength},
                 "HEAD /file HTTP/1.1",
                 200,
                 {},
                 {"Content-Length"},
                 ""},
        ModeCase{"head_wrong_length",
                 {.body = kBody, .head = HeadAnswer::WrongContentLength, .wrong_head_length = 7},
                 "HEAD /file HTTP/1.1",
                 200,
                 {"Content-Length: 7"},
                 {},
                 ""},
        ModeCase{"head_error_status",
                 {.body = kBody, .head = HeadAnswer::ErrorStatus, .head_error_status = 503},
                 "HEAD /file HTTP/1.1",
                 503,
                 {"Content-Length: 100"},
                 {},
                 ""}),
    [](const auto& row) { return std::string(row.param.name); });

TEST(HttpServer, FailsTheGivenNumberOfTimesThenSucceeds) {
  HttpServer server;
  server.serve("/file", {.body = "fine", .failures = 2, .failure_status = 503});
  std::vector<int> statuses;
  // Each call returns only after its connection has ended, so the requests arrive one by one: the
  // count goes from 2 to 1 to 0 and the third request gets the route's own answer.
  for (int i = 0; i < 3; ++i)
    statuses.push_back(send_request(server.port(), get("/file")).status());
  EXPECT_EQ(statuses, (std::vector<int>{503, 503, 200}));
}

TEST(HttpServer, HangsUpWithoutAnAnswer) {
  HttpServer server;
  server.serve("/file", {.body = "never", .hang_up = true});
  const auto answer = send_request(server.port(), get("/file"));
  // Nothing at all may arrive, not even a status line. The request is counted all the same,
  // because it is recorded before the route is looked up.
  EXPECT_TRUE(answer.head.empty());
  EXPECT_EQ(server.requests_for("/file").size(), 1U);
}

TEST(HttpServer, RecordsEveryRequestAsReceived) {
  HttpServer server;
  server.serve("/file", {.body = "x"});
  // The server stamps requests with the same steady clock, so the two times can be compared.
  const auto before = Clock::now();
  send_request(server.port(), get("/file?a=1", "Range: bytes=40-\r\nUser-Agent: probe"));
  // An absolute target, as sent to a proxy. The record keeps it unchanged as `target`, while
  // `path` is cut down to "/file", so requests_for finds both requests.
  send_request(server.port(), "HEAD http://127.0.0.1:1/file HTTP/1.1");
  const auto received = server.requests();
  ASSERT_EQ(received.size(), 2U);
  EXPECT_EQ(received[0].method, "GET");
  EXPECT_EQ(received[0].target, "/file?a=1");
  EXPECT_EQ(received[0].path, "/file");
  // The header was sent as "Range"; asking for "range" shows that the lookup ignores case.
  EXPECT_EQ(received[0].header("range"), "bytes=40-");
  EXPECT_EQ(received[0].header("User-Agent"), "probe");
  EXPECT_GE(received[0].received_at, before);
  EXPECT_EQ(received[1].method, "HEAD");
  EXPECT_EQ(received[1].target, "http://127.0.0.1:1/file");
  EXPECT_EQ(server.requests_for("/file").size(), 2U);
}

// The waits are lower bounds only: the server must not send early.
TEST(HttpServer, DelaysStallsAndThrottlesAsConfigured) {
  HttpServer server;
  server.serve("/delayed", {.body = sample_body(), .delay = 1s});
  server.serve("/stalled", {.body = sample_body(), .stall_after = 10, .stall_for = 1s});
  server.serve("/throttled", {.body = std::string(2000, 't'), .bytes_per_second = 1000});

  const auto delayed = send_request(server.port(), get("/delayed"));
  EXPECT_EQ(delayed.body, sample_body());
  // More than 0 bytes means the first byte of the head, since the delay comes before anything is
  // sent. The limit of 0.9 lies slightly below the configured second.
  EXPECT_GE(delayed.seconds_until_more_than(0), 0.9);

  const auto stalled = send_request(server.port(), get("/stalled"));
  EXPECT_EQ(stalled.body, sample_body());
  // The 4 is the blank line's "\r\n\r\n", which `head` leaves out but the arrival totals include.
  const std::size_t head_size = stalled.head.size() + 4;
  // More than 9 body bytes means that the tenth has arrived, the last one before the stall. The
  // next check waits for the eleventh, which may come only after it.
  EXPECT_LT(stalled.seconds_until_more_than(head_size + 9), 0.9);
  EXPECT_GE(stalled.seconds_until_more_than(head_size + 10), 0.9);

  const auto throttled = send_request(server.port(), get("/throttled"));
  EXPECT_EQ(throttled.body, std::string(2000, 't'));
  // At 1000 bytes per second the server sends pieces of 100, so 2000 bytes take 20 pieces. The
  // last byte comes after 19 pauses of 0.1 s, about 1.9 s, well above the 1.5 asked for.
  EXPECT_GE(throttled.seconds_until_more_than(throttled.head.size() + 4 + 1999), 1.5);
}

// A stalled answer must not hold up the end of a test.
TEST(HttpServer, StopsAtOnceWhileAnAnswerIsStalled) {
  // Held by pointer so that the server can be destroyed in the middle of the test, while the
  // client is still reading.
  auto server = std::make_unique<HttpServer>();
  server->serve("/file", {.body = sample_body(), .stall_after = 10, .stall_for = 60s});
  // The port is copied into the thread, which therefore never touches the server object that is
  // destroyed below.
  std::thread client([port = server->port()] { send_request(port, get("/file")); });
  // Waits until the request has been recorded; otherwise the server could stop before it had
  // anything to answer.
  while (server->requests().empty())
    std::this_thread::yield();
  const auto start = Clock::now();
  // Runs the destructor, which is what is being timed: waiting out the stall would take 60
  // seconds, far over the limit of 5.
  server.reset();
  EXPECT_LT(std::chrono::duration<double>(Clock::now() - start).count(), 5.0);
  // Needed before `client` goes out of scope, since destroying a thread that is still joinable
  // ends the program.
  client.join();
}

}  // namespace
}  // namespace lk::test
