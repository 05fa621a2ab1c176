// The libcurl implementation of HttpClient: one easy handle per request,
// all of a client's requests sharing one connection pool.
#include <curl/curl.h>

#include <memory>
#include <mutex>

#include "net/address_policy.h"
#include "net/curl/connection_pool.h"
#include "net/curl/transfer.h"
#include "net/http_client.h"
#include "net/proxy_environment.h"
#include "net/url.h"

namespace lk::net {
namespace {

struct EasyDeleter {
  void operator()(CURL* easy) const { curl_easy_cleanup(easy); }
};
struct HeaderListDeleter {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using EasyHandle = std::unique_ptr<CURL, EasyDeleter>;
using HeaderList = std::unique_ptr<curl_slist, HeaderListDeleter>;

// curl_global_init runs once per process, even when several threads build clients together. Its
// result is kept, so after a failure later calls report the same error without trying again.
Result<void> initialise_curl_once() {
  static std::once_flag once;
  static CURLcode result = CURLE_OK;
  std::call_once(once, [] { result = curl_global_init(CURL_GLOBAL_DEFAULT); });
  if (result != CURLE_OK) return Error("failed to initialise libcurl", Error(curl_easy_strerror(result)));
  return ok();
}

// libcurl reads its timeout options as a long from a variable argument list, so the exact type
// passed matters.
long milliseconds(std::chrono::milliseconds duration) {
  return static_cast<long>(duration.count());
}

// Holds only what its requests have in common. Each call to perform has its own easy handle,
// header list and Transfer on the stack, so calls on several threads meet only in the pool, which
// does its own locking.
class CurlHttpClient final : public HttpClient {
 public:
  CurlHttpClient(ClientSettings settings, ProxyEnvironment proxies,
                 std::unique_ptr<curl::ConnectionPool> pool)
      : m_settings(std::move(settings)), m_proxies(std::move(proxies)), m_pool(std::move(pool)) {}

  Result<Response> fetch(const Request& request) override { return perform(request, nullptr); }

  Result<Response> stream(const Request& request, const StreamHandlers& handlers) override {
    return perform(request, &handlers);
  }

 private:
  Result<Response> perform(const Request& request, const StreamHandlers* handlers) {
    // Comes before any handle exists, so a refused address causes no network traffic.
    if (Result<void> address = check_request_address(request.url); !address) return address.error();
    const auto url = parse_url(request.url);
    if (!url) return url.error();

    EasyHandle easy(curl_easy_init());
    if (!easy) return Error("failed to start the request");
    // libcurl does not copy this list, so it has to live until curl_easy_perform has returned.
    HeaderList headers;
    for (const auto& header : request.headers) {
      const std::string line = header.name + ": " + header.value;
      curl_slist* extended = curl_slist_append(headers.get(), line.c_str());
      // A failed append leaves the earlier list intact, and the HeaderList still owns and frees
      // it.
      if (extended == nullptr) return Error("failed to start the request");
      if (!headers) headers.reset(extended);  // later appends keep the same head
    }
    char error_text[CURL_ERROR_SIZE] = {};
    configure(easy.get(), request, url->scheme, headers.get(), error_text);
    // A streamed body is usually large (the game archive): libcurl's largest
    // receive buffer means 32 times fewer reads and callbacks than its default.
    if (handlers != nullptr)
      curl_easy_setopt(easy.get(), CURLOPT_BUFFERSIZE, static_cast<long>(CURL_MAX_READ_SIZE));

    // The transfer is handed to libcurl by address and keeps references to the settings and
    // handlers, so it must stay in place until finish.
    curl::Transfer transfer(easy.get(), m_settings, handlers);
    transfer.attach();
    const CURLcode code = curl_easy_perform(easy.get());
    return transfer.finish(code, error_text);
  }

  // Sets the options that do not depend on how the body is received; Transfer::attach adds the
  // callbacks. libcurl copies the strings given here, except for the error buffer, which it writes
  // to during the transfer.
  void configure(CURL* easy, const Request& request, const std::string& scheme, curl_slist* headers,
                 char* error_text) const {
    curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str());
    curl_easy_setopt(easy, CURLOPT_SHARE, m_pool->handle());
    // Keeps libcurl from using signals for timeouts, which is unsafe with requests on several
    // threads.
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(easy, CURLOPT_ERRORBUFFER, error_text);
    curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "http,https");
    // After https only https; the header callback also checks each hop.
    curl_easy_setopt(easy, CURLOPT_REDIR_PROTOCOLS_STR, scheme == "https" ? "https" : "http,https");
    curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(easy, CURLOPT_MAXREDIRS, m_settings.max_redirects);
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYPEER, 1L);
    // 2 requires the certificate to match the host name, on top of the chain check above.
    curl_easy_setopt(easy, CURLOPT_SSL_VERIFYHOST, 2L);
#if LK_DEVELOPMENT_BUILD
    if (!m_settings.ca_file_for_testing.empty()) {
      curl_easy_setopt(easy, CURLOPT_CAINFO, m_settings.ca_file_for_testing.c_str());
    }
#endif
    // An explicit proxy (or "" for none) keeps libcurl from reading the
    // environment on its own, whose rules differ from ours.
    curl_easy_setopt(easy, CURLOPT_PROXY, m_proxies.proxy_for(scheme).c_str());
    // Set even when empty, so that libcurl does not fall back to the environment's own no_proxy.
    curl_easy_setopt(easy, CURLOPT_NOPROXY, m_proxies.no_proxy.c_str());
    // Otherwise a proxy's answer to CONNECT would reach the header callback and be read as an
    // answer from the server.
    curl_easy_setopt(easy, CURLOPT_SUPPRESS_CONNECT_HEADERS, 1L);
    if (!m_settings.user_agent.empty())
      curl_easy_setopt(easy, CURLOPT_USERAGENT, m_settings.user_agent.c_str());
    if (m_settings.connect_timeout) {
      curl_easy_setopt(easy, CURLOPT_CONNECTTIMEOUT_MS, milliseconds(*m_settings.connect_timeout));
    }
    // The request's own deadline replaces the client's, even when it is longer. With neither set,
    // no overall limit applies.
    const auto overall = request.overall_timeout ? request.overall_timeout : m_settings.overall_timeout;
    if (overall) curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds(*overall));
    // Makes libcurl send HEAD and not wait for a body, whatever Content-Length the answer states.
    if (request.method == Method::Head) curl_easy_setopt(easy, CURLOPT_NOBODY, 1L);
    if (headers != nullptr) curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers);
  }

  ClientSettings m_settings;
  ProxyEnvironment m_proxies;
  std::unique_ptr<curl::ConnectionPool> m_pool;
};

}  // namespace

// libcurl's global setup must succeed before the pool makes its first share handle. The proxy
// variables are read here once, so later changes to the environment do not affect this client.
Result<std::shared_ptr<HttpClient>> make_http_client(const ClientSettings& settings) {
  if (auto started = initialise_curl_once(); !started) return std::move(started).error();
  auto pool = curl::ConnectionPool::create();
  if (!pool) return pool.error();
  return std::shared_ptr<HttpClient>(std::make_shared<CurlHttpClient>(
      settings, read_proxy_environment(process_environment), std::move(*pool)));
}

}  // namespace lk::net
