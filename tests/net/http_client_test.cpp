/*
 * Drives the HTTP client against test servers and checks both what the client hands back and what
 * the server recorded. A table of rows runs through one shared test body, where each row gives the
 * route, the request and the expected answer. The separate tests cover a redirect chain across two
 * servers, the User-Agent header, one client shared by several threads, and the text of a status
 * error. An answer with an error status still counts as a successful fetch, so the tests first
 * assert that a response exists and only then look at its status.
 */
#include "net/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <thread>
#include <vector>

#include "net/client_helpers.h"
#include "support/http_server.h"

namespace lk::net {
namespace {

using namespace std::chrono_literals;

// One row of the table: the route served at /file, the request sent to it and the answer expected.
// In the two optional fields nullopt means that the header must be absent, which is different from
// an empty value.
struct AnswerCase {
  const char* name;
  test::Route route;
  Method method;
  std::vector<Header> headers;
  int status;
  std::string body;
  std::optional<std::string> content_length;
  std::optional<std::string> content_range;
};

class HttpClientAnswers : public testing::TestWithParam<AnswerCase> {};

TEST_P(HttpClientAnswers, GivesStatusHeadersAndBodyAsSent) {
  const auto& row = GetParam();
  test::HttpServer server;
  server.serve("/file", row.route);
  const auto response =
      make_client()->fetch({.method = row.method, .url = server.url("/file"), .headers = row.headers});
  // The rows with status 404, 500 and 503 must pass here too, because an error status is an answer
  // and not a failed fetch.
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->head.status, row.status);
  EXPECT_EQ(response->body, row.body);
  // The length is compared as text, so a header sent as "+100" must come back with its sign and
  // not as a parsed number.
  EXPECT_EQ(response->head.content_length(), row.content_length);
  EXPECT_EQ(response->head.header("Content-Range"), row.content_range);
  EXPECT_EQ(response->completion, Completion::Finished);
  const auto received = server.requests_for("/file");
  // Exactly one request shows that the client did not retry the 500 answer and did not send a HEAD
  // ahead of a GET.
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].method, row.method == Method::Head ? "HEAD" : "GET");
  for (const auto& header : row.headers)
    EXPECT_EQ(received[0].header(header.name), header.value);
}

// The rows rely on this body being 100 bytes long, as in "100" and "bytes 40-99/100".
const std::string kBody = sample_body();

// "bytes=40-" asks for byte 40 up to the end. Of 100 bytes that leaves 100 - 40 = 60, the last one
// at index 99, hence "60" and "bytes 40-99/100". A server that ignores the range answers 200 with
// all 100 bytes, so only the status tells a caller which of the two it got. The HEAD rows expect
// an empty body, while the length header comes through exactly as sent, even when it is wrong (7).
INSTANTIATE_TEST_SUITE_P(
    Rows, HttpClientAnswers,
    testing::Values(
        AnswerCase{"whole", {.body = kBody}, Method::Get, {}, 200, kBody, "100", std::nullopt},
        AnswerCase{"range_honoured",
                   {.body = kBody},
                   Method::Get,
                   {{"Range", "bytes=40-"}},
                   206,
                   kBody.substr(40),
                   "60",
                   "bytes 40-99/100"},
        AnswerCase{"range_ignored",
                   {.body = kBody, .ranges = test::RangeHandling::Ignore},
                   Method::Get,
                   {{"Range", "bytes=40-"}},
                   200,
                   kBody,
                   "100",
                   std::nullopt},
        AnswerCase{"not_found_is_an_answer",
                   {.body = "gone", .status = 404},
                   Method::Get,
                   {},
                   404,
                   "gone",
                   "4",
                   std::nullopt},
        AnswerCase{"server_error_is_an_answer",
                   {.body = "oops", .status = 500},
                   Method::Get,
                   {},
                   500,
                   "oops",
                   "4",
                   std::nullopt},
        AnswerCase{"head", {.body = kBody}, Method::Head, {}, 200, "", "100", std::nullopt},
        AnswerCase{"head_without_length",
                   {.body = kBody, .head = test::HeadAnswer::NoContentLength},
                   Method::Head,
                   {},
                   200,
                   "",
                   std::nullopt,
                   std::nullopt},
        AnswerCase{"head_wrong_length",
                   {.body = kBody, .head = test::HeadAnswer::WrongContentLength, .wrong_head_length = 7},
                   Method::Head,
                   {},
                   200,
                   "",
                   "7",
                   std::nullopt},
        AnswerCase{"head_error_status",
                   {.body = kBody, .head = test::HeadAnswer::ErrorStatus, .head_error_status = 503},
                   Method::Head,
                   {},
                   503,
                   "",
                   "100",
                   std::nullopt},
        AnswerCase{"raw_length_kept_as_sent",
                   {.body = kBody, .extra_headers = {{"Content-Length", "+100"}}, .announce_length = false},
                   Method::Head,
                   {},
                   200,
                   "",
                   "+100",
                   std::nullopt}),
    RowName());

}  // namespace
}  // namespace lk::net

namespace lk::net {
namespace {

TEST(HttpClient, FollowsRedirectsAndReportsTheFinalAddress) {
  test::HttpServer origin;
  test::HttpServer target;
  target.serve("/new", {.body = "moved here"});
  // The target is relative, so the client has to resolve it against the origin server. The next
  // hop is absolute and leads to the other server, which makes the chain /old, /hop, /new.
  origin.serve("/old", {.redirect_to = "/hop", .redirect_status = 301});
  origin.serve("/hop", {.redirect_to = target.url("/new"), .redirect_status = 307});
  const auto response = make_client()->fetch({.url = origin.url("/old")});
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->head.status, 200);
  EXPECT_EQ(response->body, "moved here");
  EXPECT_EQ(response->head.final_url, target.url("/new"));
  EXPECT_EQ(target.requests_for("/new").size(), 1U);
}

TEST(HttpClient, SendsTheUserAgentOnlyWhenOneIsSet) {
  test::HttpServer server;
  server.serve("/file", {.body = "x"});
  ASSERT_TRUE(make_client({.user_agent = "LKLauncher/1.0"})->fetch({.url = server.url("/file")}));
  ASSERT_TRUE(make_client()->fetch({.url = server.url("/file")}));
  const auto received = server.requests_for("/file");
  ASSERT_EQ(received.size(), 2U);
  EXPECT_EQ(received[0].header("User-Agent"), "LKLauncher/1.0");
  // No header at all may be sent here, neither an empty one nor a default of the HTTP library.
  EXPECT_EQ(received[1].header("User-Agent"), std::nullopt);
}

TEST(HttpClient, ServesRequestsFromManyThreadsAtOnce) {
  constexpr std::size_t kThreads = 8;
  test::HttpServer server;
  const auto path = [](std::size_t i) { return "/file" + std::to_string(i); };
  // Each path gets a body of its own length, 1000 to 1007 bytes, so an answer that reaches the
  // wrong thread shows up as a mismatch.
  for (std::size_t i = 0; i < kThreads; ++i)
    server.serve(path(i), {.body = sample_body(1000 + i)});
  const auto client = make_client();
  // Sized before the threads start and not resized afterwards. Each thread writes only its own
  // element, so no lock is needed.
  std::vector<std::string> bodies(kThreads);
  std::vector<std::thread> threads;
  for (std::size_t i = 0; i < kThreads; ++i) {
    // The index is captured by value because the loop changes it while the thread runs. The rest
    // is captured by reference and outlives the threads, which are joined below.
    threads.emplace_back([&, i] {
      for (int round = 0; round < 5; ++round) {
        auto response = client->fetch({.url = server.url(path(i))});
        // A failed fetch stores its error chain in place of the body, so the comparison after the
        // join fails and prints the reason.
        bodies[i] = response ? response->body : response.error().chain();
      }
    });
  }
  for (auto& thread : threads)
    thread.join();
  for (std::size_t i = 0; i < kThreads; ++i)
    EXPECT_EQ(bodies[i], sample_body(1000 + i));
  // Eight threads with five rounds each make 40 requests; a retry would raise the count.
  EXPECT_EQ(server.requests().size(), kThreads * 5);
}

TEST(HttpClient, StatusErrorNamesStatusAndAddress) {
  test::HttpServer server;
  server.serve("/file", {.status = 404});
  const auto response = make_client()->fetch({.url = server.url("/file")});
  ASSERT_TRUE(response);
  EXPECT_EQ(status_error(response->head).message(), "HTTP status 404 Not Found for " + server.url("/file"));
}

}  // namespace
}  // namespace lk::net
