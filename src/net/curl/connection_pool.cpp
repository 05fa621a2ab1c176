/*
 * Sets up a libcurl share handle and lends it this object's mutexes. libcurl calls lock and unlock
 * around each use of shared data, passing back the pool's address.
 */
#include "net/curl/connection_pool.h"

namespace lk::net::curl {

Result<std::unique_ptr<ConnectionPool>> ConnectionPool::create() {
  std::unique_ptr<ConnectionPool> pool(new ConnectionPool());
  pool->m_share = curl_share_init();
  if (pool->m_share == nullptr) return Error("failed to create the connection pool");
  const auto share = [&](curl_lock_data data) {
    return curl_share_setopt(pool->m_share, CURLSHOPT_SHARE, data) == CURLSHE_OK;
  };
  // The address given as user data must stay valid, so the pool lives on the heap and is never
  // copied.
  const bool configured =
      curl_share_setopt(pool->m_share, CURLSHOPT_LOCKFUNC, &ConnectionPool::lock) == CURLSHE_OK &&
      curl_share_setopt(pool->m_share, CURLSHOPT_UNLOCKFUNC, &ConnectionPool::unlock) == CURLSHE_OK &&
      curl_share_setopt(pool->m_share, CURLSHOPT_USERDATA, pool.get()) == CURLSHE_OK &&
      share(CURL_LOCK_DATA_CONNECT) && share(CURL_LOCK_DATA_DNS) && share(CURL_LOCK_DATA_SSL_SESSION);
  // Returning here destroys the pool, which also releases the share handle.
  if (!configured) return Error("failed to configure the connection pool");
  return pool;
}

ConnectionPool::~ConnectionPool() {
  // Runs before the mutexes are destroyed, as libcurl may still call lock and unlock during
  // cleanup.
  if (m_share != nullptr) curl_share_cleanup(m_share);
}

void ConnectionPool::lock(CURL* /*easy*/, curl_lock_data data, curl_lock_access /*access*/, void* self) {
  static_cast<ConnectionPool*>(self)->m_locks.at(static_cast<std::size_t>(data)).lock();
}

void ConnectionPool::unlock(CURL* /*easy*/, curl_lock_data data, void* self) {
  static_cast<ConnectionPool*>(self)->m_locks.at(static_cast<std::size_t>(data)).unlock();
}

}  // namespace lk::net::curl
