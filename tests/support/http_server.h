// A scripted HTTP/1.1 server on 127.0.0.1 for integration tests.
//
//   test::HttpServer server;                       // ephemeral port, stopped on destruction
//   server.serve("/game.zip", {.body = archive, .stall_after = 40, .stall_for = 5s});
//   client->fetch({.url = server.url("/game.zip")});
//   EXPECT_EQ(server.requests_for("/game.zip").at(0).header("Range"), "bytes=40-");
//
// Every route serves a body (in memory or a file read at each request) and
// can be told to misbehave in the ways real servers and networks do: ignore
// Range, fail N times first, answer HEAD wrongly, redirect, delay, stall,
// throttle, truncate or hang up. Every request is recorded before it is
// answered. A request whose target is an absolute URI (as a client sends to
// a forward proxy) is answered from the route of its path, so a second
// server can play the proxy and show that a request went through it.
//
// One request per connection ("Connection: close"). Waits inside the server
// end at once when it stops, so a stalled answer never holds up a test.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <utility>
#include <vector>

#include "support/test_certificate.h"

namespace lk::test {

enum class RangeHandling {
  Honour,  // "bytes=N-" and "bytes=N-M": 206 with Content-Range; past the end 416
  Ignore,  // always 200 with the whole body
};

enum class HeadAnswer {
  Correct,             // the status and the body's Content-Length
  NoContentLength,     // the status, no Content-Length
  WrongContentLength,  // the status, Content-Length = wrong_head_length
  ErrorStatus,         // head_error_status with the body's Content-Length
};

using HeaderList = std::vector<std::pair<std::string, std::string>>;

struct Route {
  std::string body{};
  std::filesystem::path file{};  // when set, served instead of body
  std::string content_type = "application/octet-stream";
  int status = 200;
  HeaderList extra_headers{};
  bool announce_length = true;  // false: no Content-Length, the body ends when the connection closes
  RangeHandling ranges = RangeHandling::Honour;

  int failures = 0;  // the first N requests get failure_status
  int failure_status = 500;

  HeadAnswer head = HeadAnswer::Correct;
  std::uint64_t wrong_head_length = 0;
  int head_error_status = 500;

  std::string redirect_to{};  // when set, answer redirect_status with this Location
  int redirect_status = 302;

  bool hang_up = false;                      // close the connection without answering
  std::chrono::milliseconds delay{0};        // wait before sending anything
  std::optional<std::size_t> stall_after{};  // body bytes sent before a pause of stall_for
  std::chrono::milliseconds stall_for{0};
  std::optional<std::size_t> truncate_after{};  // body bytes sent before closing early
  std::size_t bytes_per_second = 0;             // throttle; 0 is as fast as possible
};

struct RecordedRequest {
  std::string method{};
  std::string target{};  // as written on the request line
  std::string path{};    // of the target, without the query
  HeaderList headers{};
  std::chrono::steady_clock::time_point received_at{};

  // The first header of that name (compared without regard to case).
  std::optional<std::string> header(std::string_view name) const;
};

class HttpServer {
 public:
  HttpServer();                                             // plain HTTP
  explicit HttpServer(const TestCertificate& certificate);  // HTTPS with this certificate
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;
  HttpServer& operator=(const HttpServer&) = delete;

  std::uint16_t port() const { return m_port; }
  std::string origin() const;  // "http://127.0.0.1:PORT" (https for TLS)
  std::string url(std::string_view path) const { return origin() + std::string(path); }

  // Adds or replaces the route for a path (without query). Unknown paths get 404.
  void serve(const std::string& path, Route route);

  std::vector<RecordedRequest> requests() const;
  std::vector<RecordedRequest> requests_for(std::string_view path) const;

  // What the system's socket layer hands to the request handling (see
  // http_connection.h).
  class Connection;

 private:
  struct RouteState {
    std::shared_ptr<const Route> route;  // shared with requests under way, never copied
    int failures_left = 0;
  };

  void start();
  void accept_loop();
  void handle(int fd);
  // Reads one request from the connection, records it and answers it.
  void serve_connection(Connection& connection);
  void answer(Connection& connection, const RecordedRequest& request);
  void send_body(Connection& connection, const Route& route, std::string_view body);
  std::shared_ptr<const Route> take_route(const std::string& path, bool& fail_now);
  // Waits for that long; false when the server is stopping.
  bool pause(std::chrono::milliseconds duration);
  bool stopping() const;

  struct TlsContext;
  std::unique_ptr<TlsContext> m_tls;
  int m_listen_fd = -1;
  int m_wake_fd = -1;
  std::uint16_t m_port = 0;

  mutable std::mutex m_mutex;
  std::condition_variable m_stop_signal;
  bool m_stopping = false;
  std::map<std::string, RouteState, std::less<>> m_routes;
  std::vector<RecordedRequest> m_requests;
  std::vector<int> m_open_fds;
  std::vector<std::thread> m_workers;
  std::thread m_acceptor;
};

}  // namespace lk::test
