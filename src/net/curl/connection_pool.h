// A libcurl share handle: the connection cache, DNS cache and TLS sessions
// that every request of one client reuses, locked for use from many threads.
#pragma once

#include <curl/curl.h>

#include <array>
#include <memory>
#include <mutex>

#include "base/result.h"

namespace lk::net::curl {

class ConnectionPool {
 public:
  static Result<std::unique_ptr<ConnectionPool>> create();
  ~ConnectionPool();
  ConnectionPool(const ConnectionPool&) = delete;
  ConnectionPool& operator=(const ConnectionPool&) = delete;

  CURLSH* handle() const { return m_share; }

 private:
  ConnectionPool() = default;
  static void lock(CURL* easy, curl_lock_data data, curl_lock_access access, void* self);
  static void unlock(CURL* easy, curl_lock_data data, void* self);

  CURLSH* m_share = nullptr;
  // One lock per kind of shared data, as libcurl may hold two kinds at once.
  std::array<std::mutex, CURL_LOCK_DATA_LAST> m_locks;
};

}  // namespace lk::net::curl
