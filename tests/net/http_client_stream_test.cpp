// Streamed bodies: the head before the first chunk, chunks in order, and a
// handler that stops the transfer.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "net/client_helpers.h"
#include "net/http_client.h"
#include "support/http_server.h"

namespace lk::net {
namespace {

// The point at which a row's handlers return Flow::Stop; with Never the transfer runs to its end.
enum class StopAt { Never, Head, FirstChunk };

// `delivered` is not read for a stop at the first chunk, because the size of that chunk isn't
// known beforehand; the 0 in that row is only a filler.
struct StreamCase {
  const char* name;
  test::Route route;
  std::vector<Header> headers;
  StopAt stop_at;
  int status;
  std::size_t delivered;  // body bytes handed to on_chunk
  Completion completion;
};

class HttpClientStreams : public testing::TestWithParam<StreamCase> {};

TEST_P(HttpClientStreams, DeliverTheHeadFirstAndStopWhenAsked) {
  const auto& row = GetParam();
  test::HttpServer server;
  server.serve("/file", row.route);

  // A list and not a single status, so that a second call of on_head would show as an extra entry.
  std::vector<int> head_statuses;
  std::string delivered;
  std::size_t chunks_before_head = 0;
  const StreamHandlers handlers{
      .on_head =
          [&](const ResponseHead& head) {
            head_statuses.push_back(head.status);
            return row.stop_at == StopAt::Head ? Flow::Stop : Flow::Continue;
          },
      .on_chunk =
          [&](std::string_view chunk) {
            // Counted here and checked after the transfer; a chunk that came before the head would
            // leave this above 0.
            if (head_statuses.empty()) ++chunks_before_head;
            delivered.append(chunk);
            return row.stop_at == StopAt::FirstChunk ? Flow::Stop : Flow::Continue;
          },
  };
  const auto response = make_client()->stream({.url = server.url("/file"), .headers = row.headers}, handlers);
  // Stopping is not an error: the stopped rows must also return a response, and only its
  // completion tells them from finished ones.
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->completion, row.completion);
  EXPECT_EQ(response->head.status, row.status);
  // The bytes went to on_chunk, so the response must not hold a second copy.
  EXPECT_TRUE(response->body.empty());
  EXPECT_EQ(head_statuses, std::vector<int>{row.status});
  EXPECT_EQ(chunks_before_head, 0U);
  const std::string& whole = row.route.body;
  // The 206 row asks for "bytes=40-", so its first delivered byte is byte 40 of the route's body,
  // and 4194304 - 40 = 4194264 bytes are expected.
  const std::size_t offset = row.status == 206 ? 40 : 0;
  // Only a true prefix is required here: fewer bytes than the whole, and equal to the body at the
  // same place. If the entire body came as one chunk, the first check would fail, which is why the
  // row needs a large body.
  if (row.stop_at == StopAt::FirstChunk) {
    EXPECT_LT(delivered.size(), whole.size() - offset);
    EXPECT_EQ(delivered, whole.substr(offset, delivered.size()));
  } else {
    // For a stop at the head the expected length is 0, so this also proves that no chunk followed
    // the Stop.
    EXPECT_EQ(delivered, whole.substr(offset, row.delivered));
  }
}

// Large enough to arrive in many chunks.
const std::string kLarge = sample_body(4 * 1024 * 1024);

// The 404 row shows that an error status still reaches on_head as an ordinary answer. The empty
// body finishes normally with its head reported and nothing delivered.
INSTANTIATE_TEST_SUITE_P(
    Rows, HttpClientStreams,
    testing::Values(StreamCase{"whole_body_in_order",
                               {.body = kLarge},
                               {},
                               StopAt::Never,
                               200,
                               kLarge.size(),
                               Completion::Finished},
                    StreamCase{"ranged_body",
                               {.body = kLarge},
                               {{"Range", "bytes=40-"}},
                               StopAt::Never,
                               206,
                               kLarge.size() - 40,
                               Completion::Finished},
                    StreamCase{"stopped_at_the_first_chunk",
                               {.body = kLarge},
                               {},
                               StopAt::FirstChunk,
                               200,
                               0,
                               Completion::Stopped},
                    StreamCase{"stopped_at_the_head",
                               {.body = kLarge, .status = 404},
                               {},
                               StopAt::Head,
                               404,
                               0,
                               Completion::Stopped},
                    StreamCase{"empty_body", {.body = ""}, {}, StopAt::Never, 200, 0, Completion::Finished}),
    RowName());

// An answer to HEAD carries the headers of a GET but no body, so Content-Length says 100 while no
// chunk arrives. The handlers count with the comma operator and then return Flow::Continue.
TEST(HttpClient, StreamedHeadRequestCallsOnHeadOnceWithoutChunks) {
  test::HttpServer server;
  server.serve("/file", {.body = sample_body()});
  int heads = 0;
  int chunks = 0;
  const auto response =
      make_client()->stream({.method = Method::Head, .url = server.url("/file")},
                            {.on_head = [&](const ResponseHead&) { return ++heads, Flow::Continue; },
                             .on_chunk = [&](std::string_view) { return ++chunks, Flow::Continue; }});
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(heads, 1);
  EXPECT_EQ(chunks, 0);
  EXPECT_EQ(response->head.content_length(), "100");
}

// A body cut short is an error even though its first bytes were delivered.
TEST(HttpClient, StreamedTruncatedBodyFailsAfterDeliveringWhatArrived) {
  test::HttpServer server;
  server.serve("/file", {.body = sample_body(), .truncate_after = 30});
  std::string delivered;
  // Only on_chunk is given, so the stream has to work without an on_head handler.
  const auto response = make_client()->stream(
      {.url = server.url("/file")},
      {.on_chunk = [&](std::string_view chunk) { return delivered.append(chunk), Flow::Continue; }});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), "connection closed before the whole body arrived");
  // All 30 bytes that were sent must reach the handler before the error is returned, so a caller
  // that stores chunks is left with a partial body to deal with.
  EXPECT_EQ(delivered, sample_body().substr(0, 30));
}

}  // namespace
}  // namespace lk::net
