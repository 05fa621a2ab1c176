// The WinHTTP implementation of HttpClient: one session per client (WinHTTP
// keeps and shares its connections), a connection and a request handle per
// request. The proxy is the system's: the automatic proxy of the user's
// settings where the system has it, else the configured WinHTTP proxy.
#include <windows.h>

#include <winhttp.h>

#include <algorithm>
#include <memory>
#include <string>

#include "net/address_policy.h"
#include "net/http_client.h"
#include "net/url.h"
#include "platform/win32/wide_text.h"
#include "text/ascii.h"

namespace lk::net {
namespace {

using platform::win32::to_utf8;
using platform::win32::to_wide;
using std::chrono::milliseconds;

struct InternetDeleter {
  void operator()(void* handle) const { ::WinHttpCloseHandle(handle); }
};
using InternetHandle = std::unique_ptr<void, InternetDeleter>;

// WSAETIMEDOUT, which a socket wait may give instead of WinHTTP's own code.
constexpr DWORD kSocketTimedOut = 10060;

// Where a request was when it failed: the texts differ by phase.
enum class Phase { Connect, Answer, Body };

// WinHTTP's own text for its codes, else the system's.
Error transport_text(DWORD code) {
  // With FORMAT_MESSAGE_ALLOCATE_BUFFER the function stores a pointer to memory of its own here,
  // hence the cast below, and that memory has to be released with LocalFree. Inserts are ignored
  // because no arguments are passed to fill them.
  wchar_t* buffer = nullptr;
  const DWORD flags = FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_HMODULE |
                      FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS;
  const DWORD length = ::FormatMessageW(flags, ::GetModuleHandleW(L"winhttp.dll"), code, 0,
                                        reinterpret_cast<wchar_t*>(&buffer), 0, nullptr);
  std::string text = length > 0 ? to_utf8(std::wstring_view(buffer, length)) : std::string();
  if (buffer != nullptr) ::LocalFree(buffer);
  // System messages end with a full stop and a line break, which would sit badly inside a longer
  // error text.
  while (!text.empty() &&
         (text.back() == '\n' || text.back() == '\r' || text.back() == ' ' || text.back() == '.'))
    text.pop_back();
  if (text.empty()) text = "WinHTTP error";
  return Error::from_os(text, static_cast<long>(code));
}

// Cuts to whole tenths and drops a zero tenth: 1500 ms gives "1.5 s", 1250 ms gives "1.2 s" and
// 30000 ms gives "30 s".
std::string seconds_text(milliseconds duration) {
  const auto tenths = duration.count() / 100;
  std::string text = std::to_string(tenths / 10);
  if (tenths % 10 != 0) {
    text += '.';
    text += static_cast<char>('0' + tenths % 10);
  }
  return text + " s";
}

bool is_redirect_status(int status) {
  return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// WinHTTP reads 0 as no limit, so a duration of zero or less is raised to 1 ms to keep it a limit,
// and a very long one is held to what an int can carry.
int timeout_value(std::optional<milliseconds> duration) {
  if (!duration) return 0;  // no limit
  return static_cast<int>(std::clamp<long long>(duration->count(), 1, INT32_MAX));
}

std::wstring query_text(HINTERNET request, DWORD what) {
  // The first call has no buffer and is expected to fail; it serves to learn the size in bytes.
  // The size stays 0 when the header is absent, which gives an empty text.
  DWORD size = 0;
  ::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, WINHTTP_NO_OUTPUT_BUFFER, &size,
                        WINHTTP_NO_HEADER_INDEX);
  if (size == 0) return {};
  std::wstring text(size / sizeof(wchar_t) + 1, L'\0');
  if (!::WinHttpQueryHeaders(request, what, WINHTTP_HEADER_NAME_BY_INDEX, text.data(), &size,
                             WINHTTP_NO_HEADER_INDEX)) {
    return {};
  }
  // The second call sets the size to the bytes written without the terminator, so this cuts the
  // spare characters off.
  text.resize(size / sizeof(wchar_t));
  return text;
}

// The head of the final answer: status, reason and the header lines in order.
ResponseHead read_head(HINTERNET request) {
  ResponseHead head;
  DWORD status = 0;
  DWORD size = sizeof status;
  ::WinHttpQueryHeaders(request, WINHTTP_QUERY_STATUS_CODE | WINHTTP_QUERY_FLAG_NUMBER,
                        WINHTTP_HEADER_NAME_BY_INDEX, &status, &size, WINHTTP_NO_HEADER_INDEX);
  head.status = static_cast<int>(status);
  head.reason = std::string(trim_blanks(to_utf8(query_text(request, WINHTTP_QUERY_STATUS_TEXT))));
  const std::string raw = to_utf8(query_text(request, WINHTTP_QUERY_RAW_HEADERS_CRLF));
  std::string_view rest = raw;
  // The raw block opens with the status line, which has to be skipped by position: its reason
  // phrase could contain a colon and pass for a header. The blank line at the end has no colon and
  // is dropped below.
  bool status_line = true;
  while (!rest.empty()) {
    const std::size_t end = rest.find("\r\n");
    const std::string_view line = rest.substr(0, end);
    rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 2);
    if (std::exchange(status_line, false)) continue;
    const std::size_t colon = line.find(':');
    if (colon == std::string_view::npos) continue;
    head.headers.push_back(
        {std::string(trim_blanks(line.substr(0, colon))), std::string(trim_blanks(line.substr(colon + 1)))});
  }
  return head;
}

// "scheme://host[:port]" of a parsed address.
std::string origin_of(const Url& url) {
  const bool literal_v6 = url.host.find(':') != std::string::npos;
  std::string origin = url.scheme + "://" + (literal_v6 ? "[" + url.host + "]" : url.host);
  if (url.port) origin += ":" + std::to_string(*url.port);
  return origin;
}

// A Location value made absolute against the address that sent it.
std::string resolve_reference(const Url& base, std::string_view reference) {
  const std::size_t colon = reference.find(':');
  // A colon marks a scheme when it comes before any '/', '?' or '#'. In "a/b:c" the slash is
  // first, so the reference is relative. When none of the three occurs, npos is larger than any
  // colon's position and the test still holds.
  const std::size_t first_other = reference.find_first_of("/?#");
  if (colon != std::string_view::npos && colon > 0 && colon < first_other) return std::string(reference);
  if (reference.starts_with("//")) return base.scheme + ":" + std::string(reference);
  if (reference.starts_with("/")) return origin_of(base) + std::string(reference);
  // Keeps the base path up to its last slash: "/a/b.zip" gives "/a/", so "c.zip" becomes
  // "/a/c.zip". For an empty path rfind returns npos, adding 1 wraps it to 0, and the folder falls
  // back to "/".
  std::string folder = base.path.substr(0, base.path.rfind('/') + 1);
  if (folder.empty()) folder = "/";
  if (reference.starts_with("?"))
    return origin_of(base) + (base.path.empty() ? "/" : base.path) + std::string(reference);
  return origin_of(base) + folder + std::string(reference);
}

// Holds what requests have in common, the settings and the session. Everything that belongs to a
// single request lives in an Exchange made for that call.
class WinHttpClient final : public HttpClient {
 public:
  WinHttpClient(ClientSettings settings, InternetHandle session)
      : m_settings(std::move(settings)), m_session(std::move(session)) {}

  // Null handlers tell the exchange to collect the body in the response, up to the configured
  // maximum.
  Result<Response> fetch(const Request& request) override { return perform(request, nullptr); }

  // The handlers are borrowed for the length of the call. Chunks go to them and the returned
  // response has an empty body.
  Result<Response> stream(const Request& request, const StreamHandlers& handlers) override {
    return perform(request, &handlers);
  }

 private:
  // One request, from connecting to the end of its body.
  class Exchange {
   public:
    // The deadline is fixed once, before the first hop, so redirects and the reading of the body
    // all draw on the same time. A limit in the request takes precedence over the client's.
    Exchange(const ClientSettings& settings, const Request& request, const StreamHandlers* handlers)
        : m_settings(settings), m_request(request), m_handlers(handlers) {
      const auto overall = request.overall_timeout ? request.overall_timeout : settings.overall_timeout;
      if (overall) m_deadline = std::chrono::steady_clock::now() + *overall;
    }

    // Follows redirects here rather than in WinHTTP, so that each hop is
    // checked (never from https to http) and the final address is known.
    Result<Response> run(HINTERNET session) {
      std::string address = m_request.url;
      // One turn per address. A redirect goes round again with a new address, which closes the
      // handles of the hop before it without reading its body; any other answer leaves the loop.
      // The head is overwritten on each turn, so the caller gets the last one.
      for (long hop = 0;; ++hop) {
        const Result<Url> url = parse_url(address);
        if (!url) return url.error();
        Result<OpenRequest> opened = send(session, *url);
        if (!opened) return opened.error();
        m_response.head = read_head(opened->request.get());
        m_response.head.final_url = address;
        const std::optional<std::string> location = m_response.head.header("Location");
        // With a maximum of 0, or without a Location header, a redirect answer is handed back as
        // an ordinary response.
        if (is_redirect_status(m_response.head.status) && location && m_settings.max_redirects > 0) {
          // The count is tested before following: with a maximum of 3, hops 0, 1 and 2 may
          // redirect, and a redirect answered at hop 3 is an error.
          if (hop >= m_settings.max_redirects) {
            return Error("too many redirects",
                         Error("more than " + std::to_string(m_settings.max_redirects) + " redirects"));
          }
          std::string next = resolve_reference(*url, *location);
          // The scheme is lowered for the comparison, since a Location may write it in any case.
          // From an https hop nothing but https passes the first test; the second one then covers
          // http hops.
          const std::string scheme = ascii_lower(next.substr(0, next.find(':')));
          if (url->scheme == "https" && scheme != "https")
            return Error("redirect from https to http refused", Error("Location: " + *location));
          if (scheme != "http" && scheme != "https")
            return Error("redirect to an unsupported scheme refused", Error("Location: " + *location));
          address = std::move(next);
          continue;
        }
        // The handler sees the head of the final answer, not those of redirects. Stopping here
        // counts as a success marked Stopped, and the body is not read.
        if (m_handlers != nullptr && m_handlers->on_head &&
            m_handlers->on_head(m_response.head) == Flow::Stop) {
          m_response.completion = Completion::Stopped;
          return std::move(m_response);
        }
        return read_body(opened->request.get());
      }
    }

   private:
    // Members are destroyed in reverse order, so the request handle closes before the connection
    // it was opened on.
    struct OpenRequest {
      InternetHandle connection;
      InternetHandle request;
    };

    // Sends the request to the address and waits for the head of its answer.
    Result<OpenRequest> send(HINTERNET session, const Url& url) {
      const bool secure = url.scheme == "https";
      const INTERNET_PORT port =
          url.port ? *url.port : (secure ? INTERNET_DEFAULT_HTTPS_PORT : INTERNET_DEFAULT_HTTP_PORT);
      OpenRequest opened;
      // This creates a handle and does not yet reach the server. Connecting happens in
      // WinHttpSendRequest, whose failures therefore also count as Phase::Connect.
      opened.connection.reset(::WinHttpConnect(session, to_wide(url.host).c_str(), port, 0));
      if (!opened.connection) return failure(Phase::Connect, ::GetLastError());
      // The request line needs a path, so an empty one is sent as "/". The fragment is not sent.
      std::string object = url.path.empty() ? "/" : url.path;
      if (url.query) object += "?" + *url.query;
      const wchar_t* verb = m_request.method == Method::Head ? L"HEAD" : L"GET";
      opened.request.reset(::WinHttpOpenRequest(opened.connection.get(), verb, to_wide(object).c_str(),
                                                nullptr, WINHTTP_NO_REFERER, WINHTTP_DEFAULT_ACCEPT_TYPES,
                                                secure ? WINHTTP_FLAG_SECURE : 0));
      HINTERNET request = opened.request.get();
      if (request == nullptr) return failure(Phase::Connect, ::GetLastError());
      // Must come before limit_wait, which replaces some of these limits with shorter ones when
      // there is a deadline.
      configure(request);
      // ADD with REPLACE sets a header whether or not it is there already, so of two entries with
      // the same name in the request the later one wins.
      for (const Header& header : m_request.headers) {
        const std::wstring line = to_wide(header.name + ": " + header.value);
        if (!::WinHttpAddRequestHeaders(request, line.c_str(), static_cast<DWORD>(line.size()),
                                        WINHTTP_ADDREQ_FLAG_ADD | WINHTTP_ADDREQ_FLAG_REPLACE)) {
          return failure(Phase::Connect, ::GetLastError());
        }
      }
      // The remaining time is worked out anew before each blocking call, because the call before
      // it has used some of it up.
      if (!limit_wait(request)) return overall_expired();
      if (!::WinHttpSendRequest(request, WINHTTP_NO_ADDITIONAL_HEADERS, 0, WINHTTP_NO_REQUEST_DATA, 0, 0, 0))
        return failure(Phase::Connect, ::GetLastError());
      if (!limit_wait(request)) return overall_expired();
      if (!::WinHttpReceiveResponse(request, nullptr)) return failure(Phase::Answer, ::GetLastError());
      return opened;
    }

    void configure(HINTERNET request) const {
      // WinHTTP would otherwise follow redirects itself, and run would not see the intermediate
      // answers it has to check.
      DWORD policy = WINHTTP_OPTION_REDIRECT_POLICY_NEVER;
      ::WinHttpSetOption(request, WINHTTP_OPTION_REDIRECT_POLICY, &policy, sizeof policy);
      const int connect = timeout_value(m_settings.connect_timeout);
      const int idle = timeout_value(m_settings.idle_timeout);
      ::WinHttpSetTimeouts(request, 0, connect, idle, idle);
      // The wait for the answer's head has a limit of its own.
      if (idle > 0) {
        DWORD value = static_cast<DWORD>(idle);
        ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &value, sizeof value);
      }
    }

    // The receive limit of the next wait: the idle limit, shortened to what
    // is left of the overall deadline. False once the deadline has passed.
    bool limit_wait(HINTERNET request) {
      // Without a deadline the limits set by configure stay in force.
      if (!m_deadline) return true;
      const auto left =
          std::chrono::duration_cast<milliseconds>(*m_deadline - std::chrono::steady_clock::now());
      // Anything under a full millisecond is cut to 0 and counts as expired.
      if (left.count() <= 0) return false;
      milliseconds wait = left;
      // The shorter limit wins: with an idle limit of 30 s, 40 s left gives a wait of 30 s and 10
      // s left gives one of 10 s.
      if (m_settings.idle_timeout && *m_settings.idle_timeout < wait) wait = *m_settings.idle_timeout;
      // A value of 0 would switch the limit off, so the wait is at least 1 ms.
      DWORD value = static_cast<DWORD>(std::max<long long>(wait.count(), 1));
      ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_TIMEOUT, &value, sizeof value);
      ::WinHttpSetOption(request, WINHTTP_OPTION_SEND_TIMEOUT, &value, sizeof value);
      ::WinHttpSetOption(request, WINHTTP_OPTION_RECEIVE_RESPONSE_TIMEOUT, &value, sizeof value);
      return true;
    }

    Result<Response> read_body(HINTERNET request) {
      // 64 KiB, reused for each read. A larger piece is taken in several rounds, and a chunk
      // passed to a handler is overwritten by the next read.
      std::string buffer(1 << 16, '\0');
      std::uint64_t received = 0;
      for (;;) {
        if (!limit_wait(request)) return overall_expired();
        // Waits for the next piece, whatever its size, rather than for a full buffer.
        DWORD available = 0;
        if (!::WinHttpQueryDataAvailable(request, &available)) return failure(Phase::Body, ::GetLastError());
        // Zero bytes available after a successful call means the end of the body.
        if (available == 0) break;
        DWORD count = 0;
        const DWORD wanted = std::min<DWORD>(available, static_cast<DWORD>(buffer.size()));
        if (!::WinHttpReadData(request, buffer.data(), wanted, &count))
          return failure(Phase::Body, ::GetLastError());
        if (count == 0) break;
        received += count;
        const std::string_view chunk(buffer.data(), count);
        // Streamed chunks are not stored, so neither the response's body nor the size limit below
        // applies to them.
        if (m_handlers != nullptr) {
          if (m_handlers->on_chunk && m_handlers->on_chunk(chunk) == Flow::Stop) {
            m_response.completion = Completion::Stopped;
            return std::move(m_response);
          }
          continue;
        }
        const auto& cap = m_settings.max_body_bytes;
        // Tested before appending, so the stored body never exceeds the limit; a body of exactly
        // that size is accepted.
        if (cap && m_response.body.size() + chunk.size() > *cap) {
          return Error("response body too large: more than " + std::to_string(*cap) + " bytes",
                       Error("the body went on past " + std::to_string(*cap) + " bytes"));
        }
        m_response.body.append(chunk);
      }
      // WinHTTP ends a body cut short by the server as if it were whole.
      const std::optional<std::string> length = m_response.head.content_length();
      // A HEAD answer, a 204 and a 304 have no body even when they state a length, so they are
      // left out of the comparison. Without a stated length there is nothing to compare. A body
      // stopped by a handler has returned earlier and does not get here.
      if (m_request.method == Method::Get && length && std::to_string(received) != *length &&
          m_response.head.status != 204 && m_response.head.status != 304) {
        return Error(
            "connection closed before the whole body arrived",
            Error("the connection ended after " + std::to_string(received) + " of " + *length + " bytes"));
      }
      return std::move(m_response);
    }

    Error overall_expired() const {
      return Error("operation timed out", Error("the request's deadline passed"));
    }

    // Turns a WinHTTP code into the message for the caller, with the system's text kept as the
    // cause. The phase matters where one code can arise at several stages. Codes without a case
    // give "request failed".
    Error failure(Phase phase, DWORD code) const {
      Error cause = transport_text(code);
      const char* message = "request failed";
      switch (code) {
        case ERROR_WINHTTP_TIMEOUT:
        case ERROR_TIMEOUT:
        case kSocketTimedOut:
          // Asked first, because limit_wait shortens the waits to the time left: a timeout at the
          // deadline belongs to the whole request and not to the idle limit.
          if (m_deadline && std::chrono::steady_clock::now() >= *m_deadline)
            return Error("operation timed out", cause);
          if (phase == Phase::Connect) return Error("connect timed out", cause);
          if (m_settings.idle_timeout)
            return Error("read timed out: no data for " + seconds_text(*m_settings.idle_timeout), cause);
          message = "operation timed out";
          break;
        case ERROR_WINHTTP_CANNOT_CONNECT:
          message = "connection refused";
          break;
        case ERROR_WINHTTP_NAME_NOT_RESOLVED:
          message = "could not resolve host";
          break;
        case ERROR_WINHTTP_SECURE_FAILURE:
        case ERROR_WINHTTP_SECURE_INVALID_CA:
        case ERROR_WINHTTP_SECURE_INVALID_CERT:
        case ERROR_WINHTTP_SECURE_CERT_CN_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_DATE_INVALID:
        case ERROR_WINHTTP_SECURE_CERT_REVOKED:
          message = "certificate verification failed";
          break;
        case ERROR_WINHTTP_SECURE_CHANNEL_ERROR:
          message = "TLS handshake failed";
          break;
        case ERROR_WINHTTP_INVALID_SERVER_RESPONSE:
          // A server that closes at once leaves no status line to read.
          message = phase == Phase::Answer ? "server closed the connection without answering"
                                           : "invalid answer from server";
          break;
        case ERROR_WINHTTP_CONNECTION_ERROR:
          message = phase == Phase::Body     ? "connection closed before the whole body arrived"
                    : phase == Phase::Answer ? "server closed the connection without answering"
                                             : "connection lost";
          break;
        default:
          break;
      }
      return Error(message, cause);
    }

    // The settings, request and handlers are borrowed, so an Exchange must not outlive the call
    // that made it.
    const ClientSettings& m_settings;
    const Request& m_request;
    const StreamHandlers* m_handlers;
    std::optional<std::chrono::steady_clock::time_point> m_deadline;
    Response m_response;
  };

  Result<Response> perform(const Request& request, const StreamHandlers* handlers) {
    // The address is checked before the exchange starts, so a refused one causes no connection.
    if (Result<void> address = check_request_address(request.url); !address) return address.error();
    return Exchange(m_settings, request, handlers).run(m_session.get());
  }

  ClientSettings m_settings;
  InternetHandle m_session;
};

}  // namespace

Result<std::shared_ptr<HttpClient>> make_http_client(const ClientSettings& settings) {
  const std::wstring agent = to_wide(settings.user_agent);
  // The pointer refers to the text in agent, which has to live until both attempts to open a
  // session are over. An empty agent is passed as null.
  const wchar_t* agent_text = agent.empty() ? nullptr : agent.c_str();
  InternetHandle session(::WinHttpOpen(agent_text, WINHTTP_ACCESS_TYPE_AUTOMATIC_PROXY, WINHTTP_NO_PROXY_NAME,
                                       WINHTTP_NO_PROXY_BYPASS, 0));
  // Systems before Windows 8.1 have no automatic proxy access type.
  if (!session) {
    session.reset(::WinHttpOpen(agent_text, WINHTTP_ACCESS_TYPE_DEFAULT_PROXY, WINHTTP_NO_PROXY_NAME,
                                WINHTTP_NO_PROXY_BYPASS, 0));
  }
  if (!session) return Error("failed to start WinHTTP", transport_text(::GetLastError()));
  return std::shared_ptr<HttpClient>(std::make_shared<WinHttpClient>(settings, std::move(session)));
}

}  // namespace lk::net
