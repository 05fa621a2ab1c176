// The HTTP client every network call of the launcher goes through.
//
//   auto client = net::make_http_client({.user_agent = "LKLauncher/1.0",
//                                        .connect_timeout = std::chrono::seconds(10),
//                                        .idle_timeout = std::chrono::seconds(25)});
//   if (!client) return Error("failed to build HTTP client", client.error());
//   auto response = (*client)->fetch({.url = address});
//
// An answer with any status (404 and 500 included) is a Response, not an
// Error; callers decide which statuses fail (see status_error). An Error
// means no complete answer arrived: its message names the kind of failure
// ("operation timed out", "connection refused", ...) and its cause holds the
// transport's own text. Installed builds refuse plain http before sending
// anything (development builds allow it, for local test and demo servers).
// TLS peers are always verified. The system proxy
// variables are read when the client is built. Redirects are followed up to
// a limit, but never from https to http. One client may serve any number of
// requests at once from several threads; copies of the shared_ptr share one
// connection pool.
#pragma once

#include <chrono>
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::net {

struct Header {
  std::string name{};
  std::string value{};
};

enum class Method { Get, Head };

struct Request {
  Method method = Method::Get;
  std::string url{};
  std::vector<Header> headers{};  // e.g. {"Range", "bytes=40-"}
  // Deadline from the start of the request to the end of its body. When
  // unset, the client's overall_timeout applies (which may be unset too).
  std::optional<std::chrono::milliseconds> overall_timeout{};
};

struct ResponseHead {
  int status = 0;
  std::string reason{};           // the status line's reason phrase, possibly empty
  std::string final_url{};        // after redirects
  std::vector<Header> headers{};  // of the final answer, in order received

  // The first header of that name (compared without regard to case), with
  // surrounding blanks removed but otherwise exactly as sent.
  std::optional<std::string> header(std::string_view name) const;
  // The raw Content-Length value as sent, unparsed.
  std::optional<std::string> content_length() const { return header("Content-Length"); }
  bool is_success() const { return status >= 200 && status <= 299; }
};

// How a request that got an answer ended.
enum class Completion {
  Finished,  // the whole body arrived
  Stopped,   // a handler asked to stop; the body is incomplete by choice
};

struct Response {
  ResponseHead head;
  std::string body{};  // filled by fetch() only
  Completion completion = Completion::Finished;
};

enum class Flow { Continue, Stop };

// Receives a streamed answer. on_head runs once, before the first chunk (or
// at the end when the answer has no body); on_chunk runs for every piece of
// the body as it arrives. Either may return Flow::Stop to end the transfer.
struct StreamHandlers {
  std::function<Flow(const ResponseHead&)> on_head{};
  std::function<Flow(std::string_view chunk)> on_chunk{};
};

struct ClientSettings {
  std::string user_agent{};  // empty: no User-Agent header
  std::optional<std::chrono::milliseconds> connect_timeout{};
  // Fails the request when no byte arrives for this long, counted from the
  // start of the request and restarted by every header line and body chunk.
  // Checked about once a second.
  std::optional<std::chrono::milliseconds> idle_timeout{};
  // The default deadline of every request (see Request::overall_timeout).
  std::optional<std::chrono::milliseconds> overall_timeout{};
  // Largest body fetch() accepts; a longer one fails the request.
  std::optional<std::uint64_t> max_body_bytes{};
  long max_redirects = 10;
#if LK_DEVELOPMENT_BUILD
  // A PEM file of the certificates to trust instead of the system store
  // (a test server's own certificate).
  std::filesystem::path ca_file_for_testing{};
#endif
};

class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Sends the request and reads the whole body (up to max_body_bytes).
  virtual Result<Response> fetch(const Request& request) = 0;

  // Sends the request and hands the body to the handlers as it arrives;
  // Response::body stays empty.
  virtual Result<Response> stream(const Request& request, const StreamHandlers& handlers) = 0;
};

// Builds the platform's client. Fails only when the transport cannot start.
Result<std::shared_ptr<HttpClient>> make_http_client(const ClientSettings& settings);

// The error for an answer whose status the caller treats as a failure, e.g.
// "HTTP status 404 Not Found for http://host/path".
Error status_error(const ResponseHead& head);

}  // namespace lk::net
