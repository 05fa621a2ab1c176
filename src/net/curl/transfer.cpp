/*
 * Follows one request through libcurl's callbacks and turns the result into a Response or an
 * Error. Header lines build up the head, which is delivered just before the first body chunk, or
 * in finish when there was none. Chunks then go to the handlers or are collected in the body. A
 * callback can end the transfer only by returning a value libcurl takes as failure, so it first
 * sets a flag with the true reason. finish and describe_failure read those flags before they
 * consider libcurl's own code.
 */
#include "net/curl/transfer.h"

#include <algorithm>
#include <cerrno>

#include "net/url.h"
#include "text/ascii.h"

namespace lk::net::curl {
namespace {

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// The scheme of a Location value, or none for a relative reference.
std::optional<std::string> scheme_of(std::string_view reference) {
  // A colon alone does not prove a scheme: in "/a:b" the slash before it is no scheme character,
  // so the value counts as relative. The result is in lower case, so "HTTPS:" compares equal to
  // "https".
  const auto colon = reference.find(':');
  if (colon == std::string_view::npos || colon == 0) return std::nullopt;
  std::string scheme;
  for (char c : reference.substr(0, colon)) {
    const bool letter = (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
    const bool other = (c >= '0' && c <= '9') || c == '+' || c == '-' || c == '.';
    if (!letter && !(other && !scheme.empty())) return std::nullopt;
    scheme += ascii_lower(c);
  }
  return scheme;
}

std::string seconds_text(std::chrono::milliseconds duration) {
  const auto tenths = duration.count() / 100;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
  }
  text += " s";
  return text;
}

}  // namespace

// The idle clock starts here, so a server that never sends anything is caught as well.
Transfer::Transfer(CURL* easy, const ClientSettings& settings, const StreamHandlers* handlers)
    : m_easy(easy),
      m_settings(settings),
      m_handlers(handlers),
      m_last_activity(std::chrono::steady_clock::now()) {}

void Transfer::attach() {
  curl_easy_setopt(m_easy, CURLOPT_HEADERFUNCTION, &Transfer::on_header);
  curl_easy_setopt(m_easy, CURLOPT_HEADERDATA, this);
  curl_easy_setopt(m_easy, CURLOPT_WRITEFUNCTION, &Transfer::on_body);
  curl_easy_setopt(m_easy, CURLOPT_WRITEDATA, this);
  curl_easy_setopt(m_easy, CURLOPT_XFERINFOFUNCTION, &Transfer::on_progress);
  curl_easy_setopt(m_easy, CURLOPT_XFERINFODATA, this);
  // libcurl calls the progress function only when NOPROGRESS is off, and the idle watch depends on
  // it.
  curl_easy_setopt(m_easy, CURLOPT_NOPROGRESS, 0L);
}

std::size_t Transfer::on_header(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->take_header_line(std::string_view(data, size * count));
}

std::size_t Transfer::on_body(char* data, std::size_t size, std::size_t count, void* self) {
  return static_cast<Transfer*>(self)->take_chunk(std::string_view(data, size * count));
}

// libcurl also calls this while nothing arrives, which lets it notice silence that the other
// callbacks cannot see.
int Transfer::on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t) {
  auto& transfer = *static_cast<Transfer*>(self);
  const auto now = std::chrono::steady_clock::now();
  // Compares for any difference, not for growth, since the count can start again from a lower
  // value after a redirect.
  if (received != transfer.m_received) {
    transfer.m_received = received;
    transfer.m_last_activity = now;
  }
  const auto& idle = transfer.m_settings.idle_timeout;
  if (idle && now - transfer.m_last_activity >= *idle) {
    transfer.m_idle_expired = true;
    // A nonzero result makes libcurl abort the transfer.
    return 1;
  }
  return 0;
}

std::size_t Transfer::take_header_line(std::string_view line) {
  // Taken before trimming: libcurl treats a count other than the full line, line ending included,
  // as an error.
  const std::size_t consumed = line.size();
  m_last_activity = std::chrono::steady_clock::now();
  auto& head = m_response.head;
  const auto text = trim_blanks(line);
  if (text.starts_with("HTTP/")) {
    // A new answer begins (after a redirect or an interim answer).
    head.headers.clear();
    head.reason.clear();
    // Stays 0 unless three digits follow the first space.
    head.status = 0;
    const auto space = text.find(' ');
    const auto code = space == std::string_view::npos ? std::string_view() : text.substr(space + 1, 3);
    if (code.size() == 3 &&
        std::all_of(code.begin(), code.end(), [](char c) { return c >= '0' && c <= '9'; })) {
      head.status = (code[0] - '0') * 100 + (code[1] - '0') * 10 + (code[2] - '0');
      // In "HTTP/1.1 404 Not Found" the space is at 8, the code at 9 to 11 and the reason starts
      // at 13, which is space + 5. "HTTP/2 200" ends before that point and leaves the reason
      // empty.
      if (text.size() > space + 5) head.reason = std::string(trim_blanks(text.substr(space + 5)));
    }
    return consumed;
  }
  const auto colon = text.find(':');
  // Skips the blank line that ends the headers, along with any other line without a colon.
  if (colon == std::string_view::npos) return consumed;
  Header header{std::string(trim_blanks(text.substr(0, colon))),
                std::string(trim_blanks(text.substr(colon + 1)))};
  if (is_redirect_status(head.status) && equal_ignoring_ascii_case(header.name, "Location") &&
      redirect_leaves_https(header.value)) {
    m_insecure_redirect = true;
    // Returning 0 for a line that is not empty stops libcurl before it follows the redirect.
    return 0;
  }
  head.headers.push_back(std::move(header));
  return consumed;
}

// Judges against the URL of the current hop, not the one first requested. A relative Location has
// no scheme of its own and stays on https, so it passes.
bool Transfer::redirect_leaves_https(std::string_view location) const {
  const auto current = parse_url(current_url());
  if (!current || current->scheme != "https") return false;
  const auto target = scheme_of(location);
  return target && *target != "https";
}

std::string Transfer::current_url() const {
  char* url = nullptr;
  curl_easy_getinfo(m_easy, CURLINFO_EFFECTIVE_URL, &url);
  return url == nullptr ? std::string() : std::string(url);
}

bool Transfer::deliver_head() {
  if (m_head_delivered) return true;
  // Set before the handler runs, so on_head cannot be called twice.
  m_head_delivered = true;
  // The final URL is known only now, once the redirects are behind.
  m_response.head.final_url = current_url();
  if (m_handlers != nullptr && m_handlers->on_head && m_handlers->on_head(m_response.head) == Flow::Stop) {
    m_stopped = true;
    return false;
  }
  return true;
}

std::size_t Transfer::take_chunk(std::string_view chunk) {
  m_last_activity = std::chrono::steady_clock::now();
  if (!deliver_head()) return 0;
  if (m_handlers != nullptr) {
    const bool stop = m_handlers->on_chunk && m_handlers->on_chunk(chunk) == Flow::Stop;
    // Time the handler spends (writing to disk, say) is not the server's silence.
    m_last_activity = std::chrono::steady_clock::now();
    if (stop) {
      m_stopped = true;
      return 0;
    }
    return chunk.size();
  }
  const auto& cap = m_settings.max_body_bytes;
  // A body may reach the cap exactly: with a cap of 10 and 8 bytes held, a chunk of 2 is kept and
  // a chunk of 3 fails the request.
  if (cap && m_response.body.size() + chunk.size() > *cap) {
    m_body_too_large = true;
    return 0;
  }
  m_response.body.append(chunk);
  return chunk.size();
}

Result<Response> Transfer::finish(CURLcode code, const char* error_text) {
  if (code == CURLE_OK) {
    long status = 0;
    curl_easy_getinfo(m_easy, CURLINFO_RESPONSE_CODE, &status);
    m_response.head.status = static_cast<int>(status);
    // Does nothing if a chunk already delivered the head. For an answer without a body, on_head
    // may still ask to stop here, which is why m_stopped is read afterwards.
    deliver_head();
  }
  if (m_stopped) m_response.completion = Completion::Stopped;
  // A stop asked for by a handler makes libcurl report an error, yet it counts as an answer here.
  if (code == CURLE_OK || m_stopped) return std::move(m_response);
  return describe_failure(code, error_text);
}

Error Transfer::describe_failure(CURLcode code, const char* error_text) const {
  // The buffer's text is more detailed but can be empty, in which case libcurl's general text for
  // the code is used.
  Error cause((error_text != nullptr && *error_text != '\0') ? error_text : curl_easy_strerror(code));
  // The flags come first because libcurl's code says only that a callback ended the transfer.
  if (m_idle_expired) {
    return Error("read timed out: no data for " + seconds_text(*m_settings.idle_timeout), std::move(cause));
  }
  if (m_body_too_large) {
    return Error(
        "response body too large: more than " + std::to_string(*m_settings.max_body_bytes) + " bytes",
        std::move(cause));
  }
  if (m_insecure_redirect) return Error("redirect from https to http refused", std::move(cause));

  long os_error = 0;
  curl_easy_getinfo(m_easy, CURLINFO_OS_ERRNO, &os_error);
  curl_off_t connected_at = 0;
  curl_easy_getinfo(m_easy, CURLINFO_APPCONNECT_TIME_T, &connected_at);
  // APPCONNECT is the time the TLS handshake finished, and it stays 0 for plain http, so the TCP
  // connect time stands in there. For https, a 0 means the handshake never completed, even if TCP
  // had connected.
  if (connected_at == 0 && !current_url().starts_with("https:")) {
    curl_easy_getinfo(m_easy, CURLINFO_CONNECT_TIME_T, &connected_at);
  }
  const char* message = "request failed";
  switch (code) {
    case CURLE_OPERATION_TIMEDOUT:
      // A handshake that stalls until the deadline therefore reads as "connect timed out".
      message = connected_at == 0 ? "connect timed out" : "operation timed out";
      break;
    case CURLE_COULDNT_CONNECT:
      message = os_error == ECONNREFUSED ? "connection refused" : "failed to connect";
      break;
    case CURLE_COULDNT_RESOLVE_HOST:
      message = "could not resolve host";
      break;
    case CURLE_COULDNT_RESOLVE_PROXY:
      message = "could not resolve proxy";
      break;
    case CURLE_PEER_FAILED_VERIFICATION:
      message = "certificate verification failed";
      break;
    case CURLE_SSL_CONNECT_ERROR:
      message = "TLS handshake failed";
      break;
    case CURLE_TOO_MANY_REDIRECTS:
      message = "too many redirects";
      break;
    case CURLE_UNSUPPORTED_PROTOCOL:
      message = "redirect to an unsupported scheme refused";
      break;
    case CURLE_PARTIAL_FILE:
      message = "connection closed before the whole body arrived";
      break;
    case CURLE_GOT_NOTHING:
      message = "server closed the connection without answering";
      break;
    case CURLE_RECV_ERROR:
    case CURLE_SEND_ERROR:
      message = "connection lost";
      break;
    case CURLE_WEIRD_SERVER_REPLY:
      message = "invalid answer from server";
      break;
    default:
      break;
  }
  return Error(message, std::move(cause));
}

}  // namespace lk::net::curl
