// The test server's sockets on Windows (winsock). Plain HTTP only: the TLS
// server needs OpenSSL, which the Windows build does not have. The accepting
// thread is woken for the end by a connection of the server to itself.
// Socket handles are kept in the server's int fields: winsock hands out small
// handle values, far below INT_MAX.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <algorithm>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "support/http_connection.h"
#include "support/http_server.h"

namespace lk::test {

struct HttpServer::TlsContext {};

namespace {

SOCKET as_socket(int fd) {
  return static_cast<SOCKET>(fd);
}

void start_winsock() {
  static std::once_flag once;
  std::call_once(once, [] {
    WSADATA data{};
    if (::WSAStartup(MAKEWORD(2, 2), &data) != 0) throw std::runtime_error("test server: WSAStartup failed");
  });
}

class SocketConnection final : public HttpServer::Connection {
 public:
  SocketConnection(const std::function<bool()>& stopping, int fd) : m_stopping(stopping), m_fd(fd) {}

  std::optional<std::string> read_head() override {
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
    while (data.find("\r\n\r\n") == std::string::npos) {
      if (data.size() > kMaxRequestHead || std::chrono::steady_clock::now() > deadline || m_stopping()) {
        return std::nullopt;
      }
      WSAPOLLFD entry{as_socket(m_fd), POLLRDNORM, 0};
      if (::WSAPoll(&entry, 1, 100) <= 0) continue;
      char buffer[4096];
      const int received = ::recv(as_socket(m_fd), buffer, sizeof buffer, 0);
      if (received <= 0) return std::nullopt;
      data.append(buffer, static_cast<std::size_t>(received));
    }
    return data.substr(0, data.find("\r\n\r\n"));
  }

  // Sends only once the socket takes more, so that a client that stopped
  // reading cannot keep the server from stopping: under wine a shutdown does
  // not end a send that is blocked.
  bool write(std::string_view data) override {
    while (!data.empty()) {
      if (m_stopping()) return false;
      WSAPOLLFD entry{as_socket(m_fd), POLLWRNORM, 0};
      if (::WSAPoll(&entry, 1, 100) <= 0) continue;
      const int piece = static_cast<int>(std::min<std::size_t>(data.size(), 1 << 16));
      const int sent = ::send(as_socket(m_fd), data.data(), piece, 0);
      if (sent <= 0) return false;
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

 private:
  const std::function<bool()>& m_stopping;
  int m_fd;
};

sockaddr_in loopback(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

}  // namespace

HttpServer::HttpServer() {
  start();
}

HttpServer::HttpServer(const TestCertificate&) {
  throw std::runtime_error("test server: no TLS in the Windows build");
}

void HttpServer::start() {
  start_winsock();
  const SOCKET listener = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  if (listener == INVALID_SOCKET) throw std::runtime_error("test server: cannot make a socket");
  m_listen_fd = static_cast<int>(listener);
  sockaddr_in address = loopback(0);
  int length = sizeof address;
  if (::bind(listener, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      ::listen(listener, 64) != 0 ||
      ::getsockname(listener, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  }
  m_port = ntohs(address.sin_port);
  m_acceptor = std::thread([this] { accept_loop(); });
}

HttpServer::~HttpServer() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    for (int fd : m_open_fds)
      ::shutdown(as_socket(fd), SD_BOTH);
  }
  m_stop_signal.notify_all();
  const SOCKET waker = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  const sockaddr_in address = loopback(m_port);
  ::connect(waker, reinterpret_cast<const sockaddr*>(&address), sizeof address);
  m_acceptor.join();
  ::closesocket(waker);
  for (auto& worker : m_workers)
    worker.join();
  ::closesocket(as_socket(m_listen_fd));
}

void HttpServer::accept_loop() {
  while (true) {
    const SOCKET accepted = ::accept(as_socket(m_listen_fd), nullptr, nullptr);
    if (accepted == INVALID_SOCKET) continue;
    const int fd = static_cast<int>(accepted);
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      ::closesocket(accepted);
      return;
    }
    m_open_fds.push_back(fd);
    m_workers.emplace_back([this, fd] { handle(fd); });
  }
}

void HttpServer::handle(int fd) {
  {
    const std::function<bool()> stopping = [this] { return this->stopping(); };
    SocketConnection connection(stopping, fd);
    serve_connection(connection);
  }
  std::lock_guard lock(m_mutex);
  m_open_fds.erase(std::remove(m_open_fds.begin(), m_open_fds.end(), fd), m_open_fds.end());
  ::closesocket(as_socket(fd));
}

}  // namespace lk::test
