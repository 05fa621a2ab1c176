// How the client fails: transport errors, limits and each time-out.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/client_helpers.h"
#include "net/http_client.h"
#include "support/http_server.h"

namespace lk::net {
namespace {

using namespace std::chrono_literals;

// One way for a fetch to fail: what the server does, the client's limits and the exact message
// expected. `name` becomes part of the test's name through RowName, so it must be unique within
// the suite and hold only letters, digits and underscores.
struct FailureCase {
  const char* name;
  test::Route route;
  ClientSettings settings;
  std::string message;
};

class HttpClientFailures : public testing::TestWithParam<FailureCase> {};

// The outer message is compared word for word. The cause only has to exist and carry some text, so
// its wording may change without breaking a row.
TEST_P(HttpClientFailures, FailWithAClearMessageAndTheTransportTextAsCause) {
  const auto& row = GetParam();
  test::HttpServer server;
  server.serve("/file", row.route);
  const auto response = make_client(row.settings)->fetch({.url = server.url("/file")});
  ASSERT_FALSE(response) << "status " << response->head.status;
  EXPECT_EQ(response.error().message(), row.message);
  ASSERT_NE(response.error().cause(), nullptr);
  EXPECT_FALSE(response.error().cause()->message().empty());
}

// The sample body has 100 bytes: truncated_body sends 30 of them, and body_over_cap sets the cap
// one byte too low. In redirect_loop /file points to itself, so no number of redirects would reach
// an answer and the limit of 3 must end it.
INSTANTIATE_TEST_SUITE_P(
    Rows, HttpClientFailures,
    testing::Values(
        FailureCase{"truncated_body",
                    {.body = sample_body(), .truncate_after = 30},
                    {},
                    "connection closed before the whole body arrived"},
        FailureCase{"hang_up", {.hang_up = true}, {}, "server closed the connection without answering"},
        FailureCase{"body_over_cap",
                    {.body = sample_body()},
                    {.max_body_bytes = 99},
                    "response body too large: more than 99 bytes"},
        FailureCase{"redirect_loop", {.redirect_to = "/file"}, {.max_redirects = 3}, "too many redirects"}),
    RowName());

// The counterpart of body_over_cap: 100 bytes against a cap of 100 pass, so the cap itself is
// still allowed.
TEST(HttpClient, BodyExactlyAtTheCapIsAccepted) {
  test::HttpServer server;
  server.serve("/file", {.body = sample_body()});
  const auto response = make_client({.max_body_bytes = 100})->fetch({.url = server.url("/file")});
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->body, sample_body());
}

TEST(HttpClient, RefusesAddressesThatAreNotAbsoluteHttp) {
  const auto client = make_client();
  for (const char* url :
       {"", "not a url", "ftp://127.0.0.1/x", "http:///x", "/relative", "http://127.0.0.1:99999/"}) {
    const auto response = client->fetch({.url = url});
    ASSERT_FALSE(response) << url;
    EXPECT_TRUE(response.error().message().starts_with("invalid URL"))
        << url << ": " << response.error().message();
  }
}

// The two deadlines limit the whole operation, one set on the client and one on the single
// request; the idle limit concerns only gaps between data. An empty optional passes no value for
// that limit.
struct TimeoutCase {
  const char* name;
  test::Route route;
  std::optional<std::chrono::milliseconds> idle_limit;
  std::optional<std::chrono::milliseconds> client_deadline;
  std::optional<std::chrono::milliseconds> request_deadline;
  std::string message;
};

class HttpClientTimeouts : public testing::TestWithParam<TimeoutCase> {};

// Each limit is set to 2 s; it must fire about then (checked about once a
// second), not at the server's 30 s stall and not at once.
TEST_P(HttpClientTimeouts, FireNearTheirSetting) {
  const auto& row = GetParam();
  test::HttpServer server;
  server.serve("/file", row.route);
  const auto client = make_client({.idle_timeout = row.idle_limit, .overall_timeout = row.client_deadline});
  // Taken after the server and the client are set up, so that only the fetch is timed.
  const auto start = std::chrono::steady_clock::now();
  const auto response = client->fetch({.url = server.url("/file"), .overall_timeout = row.request_deadline});
  const double elapsed = seconds_since(start);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), row.message);
  // The upper bound leaves room for a check that comes a second late, yet stays well below the ten
  // seconds the slow body needs.
  EXPECT_GE(elapsed, 1.5);
  EXPECT_LE(elapsed, 4.0);
}

// 20 000 bytes at 2 000 bytes a second: ten seconds of steady data.
const test::Route kSlowBody{.body = sample_body(20000), .bytes_per_second = 2000};
constexpr std::optional<std::chrono::milliseconds> kNone;

// The idle rows go silent, either before the answer or after 10 bytes. The slow body keeps
// sending, so only a deadline can end it early. In the last row the client's 30 s would let the
// body finish; failing near 2 s shows that the request's own value wins.
INSTANTIATE_TEST_SUITE_P(
    Rows, HttpClientTimeouts,
    testing::Values(TimeoutCase{"idle_before_the_answer",
                                {.body = sample_body(), .delay = 30s},
                                2s,
                                kNone,
                                kNone,
                                "read timed out: no data for 2 s"},
                    TimeoutCase{"idle_inside_the_body",
                                {.body = sample_body(), .stall_after = 10, .stall_for = 30s},
                                2s,
                                kNone,
                                kNone,
                                "read timed out: no data for 2 s"},
                    TimeoutCase{"client_deadline", kSlowBody, kNone, 2s, kNone, "operation timed out"},
                    TimeoutCase{"request_deadline", kSlowBody, kNone, kNone, 2s, "operation timed out"},
                    TimeoutCase{"request_deadline_overrides_client", kSlowBody, kNone, 30s, 2s,
                                "operation timed out"}),
    RowName());

// Without an overall deadline a slow but steady body completes: only the
// idle limit watches it, and every piece restarts that.
TEST(HttpClient, SteadySlowBodyOutlastsTheIdleLimit) {
  // 3000 bytes at 1500 a second take about 2 s, twice the idle limit, so a limit that didn't
  // restart with new data would fail here.
  test::HttpServer server;
  server.serve("/file", {.body = sample_body(3000), .bytes_per_second = 1500});
  const auto response = make_client({.idle_timeout = 1s})->fetch({.url = server.url("/file")});
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->body, sample_body(3000));
}

}  // namespace
}  // namespace lk::net
