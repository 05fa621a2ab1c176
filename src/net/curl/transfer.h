// The state of one request while libcurl runs it, and the callbacks that
// fill it: the final answer's head, the body (collected or streamed), the
// idle watch and the reasons a callback ended the transfer.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <cstdint>
#include <optional>
#include <string>

#include "net/http_client.h"

namespace lk::net::curl {

class Transfer {
 public:
  // Without handlers the body is collected, up to max_body_bytes.
  Transfer(CURL* easy, const ClientSettings& settings, const StreamHandlers* handlers);

  // Points the easy handle's callbacks at this transfer.
  void attach();

  // Turns the result of curl_easy_perform into the request's outcome.
  Result<Response> finish(CURLcode code, const char* error_text);

 private:
  static std::size_t on_header(char* data, std::size_t size, std::size_t count, void* self);
  static std::size_t on_body(char* data, std::size_t size, std::size_t count, void* self);
  static int on_progress(void* self, curl_off_t, curl_off_t received, curl_off_t, curl_off_t);

  std::size_t take_header_line(std::string_view line);
  std::size_t take_chunk(std::string_view chunk);
  // Runs on_head once; false when it asks to stop.
  bool deliver_head();
  bool redirect_leaves_https(std::string_view location) const;
  std::string current_url() const;
  Error describe_failure(CURLcode code, const char* error_text) const;

  CURL* m_easy;
  const ClientSettings& m_settings;
  const StreamHandlers* m_handlers;
  Response m_response;
  bool m_head_delivered = false;

  std::chrono::steady_clock::time_point m_last_activity;
  curl_off_t m_received = 0;

  bool m_stopped = false;
  bool m_idle_expired = false;
  bool m_body_too_large = false;
  bool m_insecure_redirect = false;
};

}  // namespace lk::net::curl
