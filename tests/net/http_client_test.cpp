#include "net/http_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "support/http_server.h"

namespace lk::net {
namespace {

using namespace std::chrono_literals;

// 100 distinct-looking bytes, so a wrong slice shows in the comparison.
std::string sample_body() {
  std::string body;
  for (int i = 0; i < 100; ++i)
    body += static_cast<char>('a' + i % 26);
  return body;
}

std::shared_ptr<HttpClient> make_client(const ClientSettings& settings = {}) {
  auto client = make_http_client(settings);
  EXPECT_TRUE(client) << client.error().chain();
  return *client;
}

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
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->head.status, row.status);
  EXPECT_EQ(response->body, row.body);
  EXPECT_EQ(response->head.content_length(), row.content_length);
  EXPECT_EQ(response->head.header("Content-Range"), row.content_range);
  EXPECT_EQ(response->completion, Completion::Finished);
  const auto received = server.requests_for("/file");
  ASSERT_EQ(received.size(), 1U);
  EXPECT_EQ(received[0].method, row.method == Method::Head ? "HEAD" : "GET");
  for (const auto& header : row.headers)
    EXPECT_EQ(received[0].header(header.name), header.value);
}

const std::string kBody = sample_body();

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
    [](const auto& row) { return std::string(row.param.name); });

}  // namespace
}  // namespace lk::net
