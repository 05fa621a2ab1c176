/*
 * One blocking libcurl transfer whose write callback discards the body, so time measured around
 * the call includes no file writing.
 */
#include "loopback_limit.h"

#include <curl/curl.h>

namespace lk::bench {
namespace {

// Reporting fewer bytes than were handed over would make libcurl abort the transfer with a write
// error.
std::size_t drop(char*, std::size_t size, std::size_t count, void*) {
  return size * count;
}

}  // namespace

bool fetch_and_drop(const std::string& url) {
  CURL* easy = curl_easy_init();
  if (easy == nullptr) return false;
  curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
  curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &drop);
  curl_easy_setopt(easy, CURLOPT_BUFFERSIZE, static_cast<long>(CURL_MAX_READ_SIZE));
  curl_easy_setopt(easy, CURLOPT_FAILONERROR, 1L);
  curl_easy_setopt(easy, CURLOPT_PROXY, "");
  const CURLcode code = curl_easy_perform(easy);
  curl_easy_cleanup(easy);
  return code == CURLE_OK;
}

}  // namespace lk::bench
