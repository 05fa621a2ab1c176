/*
 * Turns the text of one request into a scripted answer. serve_connection parses the head, stores a
 * record and passes it to answer, which looks up the route by path, applies its faults in a fixed
 * order and leaves the body to send_body. Routes, failure counts, records and the stop flag share
 * one mutex. It is not held during waits and writes, so a slow answer does not block other
 * connections.
 */
#include "support/http_server.h"

#include "support/http_connection.h"
#include "text/path_text.h"

#include <algorithm>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace lk::test {
namespace {

char lower(char c) {
  return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

bool same_name(std::string_view a, std::string_view b) {
  return a.size() == b.size() &&
         std::equal(a.begin(), a.end(), b.begin(), [](char x, char y) { return lower(x) == lower(y); });
}

std::string_view trim(std::string_view text) {
  while (!text.empty() && (text.front() == ' ' || text.front() == '\t'))
    text.remove_prefix(1);
  // The carriage return is trimmed at the back because std::getline removes only the line feed of
  // each CRLF.
  while (!text.empty() && (text.back() == ' ' || text.back() == '\t' || text.back() == '\r'))
    text.remove_suffix(1);
  return text;
}

const char* reason_phrase(int status) {
  switch (status) {
    case 200:
      return "OK";
    case 206:
      return "Partial Content";
    case 301:
      return "Moved Permanently";
    case 302:
      return "Found";
    case 303:
      return "See Other";
    case 307:
      return "Temporary Redirect";
    case 308:
      return "Permanent Redirect";
    case 400:
      return "Bad Request";
    case 403:
      return "Forbidden";
    case 404:
      return "Not Found";
    case 416:
      return "Range Not Satisfiable";
    case 500:
      return "Internal Server Error";
    case 502:
      return "Bad Gateway";
    case 503:
      return "Service Unavailable";
    default:
      return "Status";
  }
}

std::string read_file(const std::filesystem::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) throw std::runtime_error("test server: cannot read " + text::path_to_utf8(path));
  std::ostringstream content;
  content << in.rdbuf();
  return content.str();
}

// The path of a request target: origin form "/a?b" or absolute form "http://h:p/a?b".
std::string path_of(std::string_view target) {
  if (const auto scheme_end = target.find("://");
      scheme_end != std::string_view::npos && !target.starts_with("/")) {
    const auto path_start = target.find('/', scheme_end + 3);
    target = path_start == std::string_view::npos ? std::string_view("/") : target.substr(path_start);
  }
  return std::string(target.substr(0, target.find_first_of("?#")));
}

// Reads "bytes=N-" or "bytes=N-M" against a body of `size` bytes.
struct ByteRange {
  // Both offsets are inclusive, as in the header.
  std::size_t first = 0;
  std::size_t last = 0;
  bool satisfiable = false;
};
// An empty result means the header is ignored and the whole body is sent, while a range that is
// not satisfiable leads to 416. The size must not be 0, since size - 1 would wrap around; answer
// checks that first.
std::optional<ByteRange> parse_range(std::string_view value, std::size_t size) {
  value = trim(value);
  if (!value.starts_with("bytes=")) return std::nullopt;
  value.remove_prefix(6);
  const auto dash = value.find('-');
  // A suffix range such as "bytes=-5" has its dash at 0 and is treated as not understood.
  if (dash == std::string_view::npos || dash == 0) return std::nullopt;
  try {
    ByteRange range;
    range.first = std::stoull(std::string(value.substr(0, dash)));
    const auto last_text = value.substr(dash + 1);
    // With 100 bytes, "40-" gives 40 to 99 and "90-500" is cut to 90 to 99.
    range.last =
        last_text.empty() ? size - 1 : std::min<std::size_t>(std::stoull(std::string(last_text)), size - 1);
    // With 100 bytes, "100-" fails the first test and "20-10" the second.
    range.satisfiable = range.first < size && range.first <= range.last;
    return range;
  } catch (const std::exception&) {
    // std::stoull throws on text without leading digits and on numbers too large for it.
    return std::nullopt;
  }
}

}  // namespace

std::optional<std::string> RecordedRequest::header(std::string_view name) const {
  for (const auto& [header_name, value] : headers) {
    if (same_name(header_name, name)) return value;
  }
  return std::nullopt;
}

std::string HttpServer::origin() const {
  return std::string(m_tls ? "https" : "http") + "://127.0.0.1:" + std::to_string(m_port);
}

void HttpServer::serve(const std::string& path, Route route) {
  std::lock_guard lock(m_mutex);
  // Taken out before the route is moved away. Serving a path again also starts its failure count
  // anew, while answers under way keep the old route through their shared pointer.
  const int failures = route.failures;
  m_routes[path] = RouteState{std::make_shared<const Route>(std::move(route)), failures};
}

std::vector<RecordedRequest> HttpServer::requests() const {
  std::lock_guard lock(m_mutex);
  return m_requests;
}

std::vector<RecordedRequest> HttpServer::requests_for(std::string_view path) const {
  std::vector<RecordedRequest> matching;
  // requests() returns a copy made under the lock, so moving entries out of it leaves the server's
  // record intact.
  for (auto& request : requests()) {
    if (request.path == path) matching.push_back(std::move(request));
  }
  return matching;
}

bool HttpServer::stopping() const {
  std::lock_guard lock(m_mutex);
  return m_stopping;
}

bool HttpServer::pause(std::chrono::milliseconds duration) {
  std::unique_lock lock(m_mutex);
  // wait_for gives the value of the predicate, true once the server is stopping, hence the
  // negation. It releases the mutex while it waits, and the predicate guards against spurious
  // wake-ups.
  return !m_stop_signal.wait_for(lock, duration, [this] { return m_stopping; });
}

void HttpServer::serve_connection(Connection& connection) {
  const auto head = connection.read_head();
  if (!head) return;
  RecordedRequest request;
  request.received_at = std::chrono::steady_clock::now();
  std::istringstream lines(*head);
  std::string line;
  std::getline(lines, line);
  std::istringstream request_line(line);
  // Extraction stops at white space, so the HTTP version and the carriage return are left unread.
  request_line >> request.method >> request.target;
  request.path = path_of(request.target);
  while (std::getline(lines, line)) {
    const auto colon = line.find(':');
    if (colon == std::string::npos) continue;
    request.headers.emplace_back(std::string(trim(std::string_view(line).substr(0, colon))),
                                 std::string(trim(std::string_view(line).substr(colon + 1))));
  }
  {
    // The block ends the lock before answer runs, because take_route locks the same mutex, which
    // is not recursive.
    std::lock_guard lock(m_mutex);
    m_requests.push_back(request);
  }
  answer(connection, request);
}

std::shared_ptr<const Route> HttpServer::take_route(const std::string& path, bool& fail_now) {
  std::lock_guard lock(m_mutex);
  const auto found = m_routes.find(path);
  if (found == m_routes.end()) return nullptr;
  // Testing and lowering the count under one lock keeps two simultaneous requests from using up
  // the same failure.
  fail_now = found->second.failures_left > 0;
  if (fail_now) --found->second.failures_left;
  return found->second.route;
}

void HttpServer::answer(Connection& connection, const RecordedRequest& request) {
  bool fail_now = false;
  // The route is taken before the checks below, so even a request that is then hung up on uses up
  // one failure. Hanging up comes first, then the delay, the failure status and the redirect.
  const auto route = take_route(request.path, fail_now);
  const auto simple = [&](int status, const std::string& extra = {}) {
    connection.write("HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n" + extra +
                     "Content-Length: 0\r\nConnection: close\r\n\r\n");
  };
  if (!route) return simple(404);
  if (route->hang_up) return;
  if (route->delay.count() > 0 && !pause(route->delay)) return;
  if (fail_now) return simple(route->failure_status);
  if (!route->redirect_to.empty())
    return simple(route->redirect_status, "Location: " + route->redirect_to + "\r\n");

  // An in-memory body is served from the route itself: a large archive is not
  // copied for every request, HEAD included.
  const std::string from_file = route->file.empty() ? std::string() : read_file(route->file);
  // `whole` only views the bytes. They belong to `from_file` or to the route held by `route`, and
  // both live until send_body has returned.
  const std::string_view whole = route->file.empty() ? std::string_view(route->body) : from_file;
  std::string_view body = whole;
  int status = route->status;
  std::string headers = "Content-Type: " + route->content_type + "\r\n";
  for (const auto& [name, value] : route->extra_headers)
    headers += name + ": " + value + "\r\n";

  const auto range_header = request.header("Range");
  if (range_header && status == 200 && route->ranges == RangeHandling::Honour && !whole.empty()) {
    if (const auto range = parse_range(*range_header, whole.size())) {
      if (!range->satisfiable)
        return simple(416, "Content-Range: bytes */" + std::to_string(whole.size()) + "\r\n");
      status = 206;
      // For "bytes=10-19" this takes 19 - 10 + 1 = 10 bytes from offset 10.
      body = body.substr(range->first, range->last - range->first + 1);
      headers += "Content-Range: bytes " + std::to_string(range->first) + "-" + std::to_string(range->last) +
                 "/" + std::to_string(whole.size()) + "\r\n";
    }
  }

  std::string length_header = "Content-Length: " + std::to_string(body.size()) + "\r\n";
  if (!route->announce_length) length_header.clear();
  if (request.method == "HEAD") {
    // The range was handled above, so this status replaces even a 206.
    if (route->head == HeadAnswer::ErrorStatus) status = route->head_error_status;
    if (route->head == HeadAnswer::NoContentLength) length_header.clear();
    if (route->head == HeadAnswer::WrongContentLength) {
      length_header = "Content-Length: " + std::to_string(route->wrong_head_length) + "\r\n";
    }
  }
  const std::string head_text = "HTTP/1.1 " + std::to_string(status) + " " + reason_phrase(status) + "\r\n" +
                                headers + length_header + "Connection: close\r\n\r\n";
  if (!connection.write(head_text) || request.method == "HEAD") return;
  send_body(connection, *route, body);
}

void HttpServer::send_body(Connection& connection, const Route& route, std::string_view body) {
  // Truncation limits only what is sent; the announced length still counts the full body, which is
  // how the client can notice the loss.
  const std::size_t limit = std::min(body.size(), route.truncate_after.value_or(body.size()));
  // A tenth of a second's worth per piece, at least 1 so that rates below 10 still make progress.
  const std::size_t throttle_piece = std::max<std::size_t>(1, route.bytes_per_second / 10);
  // True means that no stall lies ahead, which is also the case when none was configured.
  bool stalled = !route.stall_after.has_value();
  std::size_t sent = 0;
  while (true) {
    // Tested before the limit, so a stall placed exactly at the end still delays the closing of
    // the connection, and one at 0 comes right after the headers.
    if (!stalled && sent >= *route.stall_after) {
      stalled = true;
      if (!pause(route.stall_for)) return;
    }
    if (sent >= limit) return;
    std::size_t piece = limit - sent;
    // Cuts the piece so that exactly `stall_after` bytes are out before the pause. `sent` is still
    // below that mark here, so the subtraction cannot wrap.
    if (!stalled) piece = std::min(piece, *route.stall_after - sent);
    if (route.bytes_per_second > 0) piece = std::min(piece, throttle_piece);
    if (!connection.write(body.substr(sent, piece))) return;
    sent += piece;
    if (route.bytes_per_second > 0 && !pause(std::chrono::milliseconds(100))) return;
  }
}

}  // namespace lk::test
