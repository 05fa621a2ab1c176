// The test server's sockets on Linux: plain or OpenSSL-wrapped connections,
// an eventfd that wakes the accepting thread when the server stops.
#include <arpa/inet.h>
#include <netinet/in.h>
#include <openssl/err.h>
#include <openssl/pem.h>
#include <openssl/ssl.h>
#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <csignal>
#include <functional>
#include <mutex>
#include <stdexcept>

#include "support/http_connection.h"
#include "support/http_server.h"

namespace lk::test {
namespace {

// Plain sends pass MSG_NOSIGNAL, but SSL_write has no such flag, so a client that hangs up early
// would otherwise end the whole test process with SIGPIPE. The setting is process-wide.
void ignore_broken_pipes() {
  static std::once_flag once;
  std::call_once(once, [] { std::signal(SIGPIPE, SIG_IGN); });
}

}  // namespace

// Owns the SSL_CTX. A null context is fine to free, so the constructor may throw at any point
// after making this object.
struct HttpServer::TlsContext {
  SSL_CTX* context = nullptr;
  ~TlsContext() { SSL_CTX_free(context); }
};

namespace {

// One accepted socket, plain or wrapped in TLS.
class SocketConnection final : public HttpServer::Connection {
 public:
  // Keeps a reference to `stopping`, so the callable must outlive the connection. It takes over
  // `ssl` but not `fd`, which handle() closes.
  SocketConnection(const std::function<bool()>& stopping, int fd, SSL* ssl)
      : m_stopping(stopping), m_fd(fd), m_ssl(ssl) {}
  ~SocketConnection() override {
    if (m_ssl != nullptr) {
      SSL_shutdown(m_ssl);
      SSL_free(m_ssl);
    }
  }

  std::optional<std::string> read_head() override {
    std::string data;
    const auto deadline = std::chrono::steady_clock::now() + kReadTimeout;
    while (data.find("\r\n\r\n") == std::string::npos) {
      // Checked before each read, so the data can pass the limit by up to one buffer, and a head
      // completed by that last read is still accepted.
      if (data.size() > kMaxRequestHead || std::chrono::steady_clock::now() > deadline || m_stopping()) {
        return std::nullopt;
      }
      // Bytes that OpenSSL has already decrypted no longer show up in poll() on the socket;
      // waiting for them there would stall although data is at hand.
      if (m_ssl == nullptr || SSL_pending(m_ssl) == 0) {
        pollfd entry{m_fd, POLLIN, 0};
        // Waits in slices of 100 ms, so that the deadline and the stop flag are looked at again
        // even when the client sends nothing.
        if (poll(&entry, 1, 100) <= 0) continue;
      }
      char buffer[4096];
      const long received = m_ssl != nullptr ? SSL_read(m_ssl, buffer, sizeof buffer)
                                             : static_cast<long>(recv(m_fd, buffer, sizeof buffer, 0));
      if (received <= 0) return std::nullopt;
      data.append(buffer, static_cast<std::size_t>(received));
    }
    // Drops the blank line and whatever came after it: "GET / HTTP/1.1\r\nHost: a\r\n\r\nxyz"
    // gives "GET / HTTP/1.1\r\nHost: a", and "xyz" is lost.
    return data.substr(0, data.find("\r\n\r\n"));
  }

  bool write(std::string_view data) override {
    while (!data.empty()) {
      const long sent = m_ssl != nullptr
                            ? SSL_write(m_ssl, data.data(), static_cast<int>(data.size()))
                            : static_cast<long>(send(m_fd, data.data(), data.size(), MSG_NOSIGNAL));
      if (sent <= 0) return false;
      // One call may take only part of the data: if 4096 of 10000 bytes went out, the next round
      // offers the other 5904.
      data.remove_prefix(static_cast<std::size_t>(sent));
    }
    return true;
  }

 private:
  const std::function<bool()>& m_stopping;
  int m_fd;
  SSL* m_ssl;
};

}  // namespace

HttpServer::HttpServer() {
  start();
}

HttpServer::HttpServer(const TestCertificate& certificate) : m_tls(std::make_unique<TlsContext>()) {
  m_tls->context = SSL_CTX_new(TLS_server_method());
  if (m_tls->context == nullptr) throw std::runtime_error("test server: SSL_CTX_new failed");
  BIO* cert_bio = BIO_new_mem_buf(certificate.certificate_pem.data(),
                                  static_cast<int>(certificate.certificate_pem.size()));
  BIO* key_bio = BIO_new_mem_buf(certificate.private_key_pem.data(),
                                 static_cast<int>(certificate.private_key_pem.size()));
  X509* cert = PEM_read_bio_X509(cert_bio, nullptr, nullptr, nullptr);
  EVP_PKEY* key = PEM_read_bio_PrivateKey(key_bio, nullptr, nullptr, nullptr);
  const bool loaded = cert != nullptr && key != nullptr &&
                      SSL_CTX_use_certificate(m_tls->context, cert) == 1 &&
                      SSL_CTX_use_PrivateKey(m_tls->context, key) == 1;
  // The context holds its own references to the certificate and key, so the local ones are
  // released on success and failure alike; these free functions accept null.
  X509_free(cert);
  EVP_PKEY_free(key);
  BIO_free(cert_bio);
  BIO_free(key_bio);
  if (!loaded) throw std::runtime_error("test server: cannot load the certificate");
  start();
}

// Binds to port 0, which lets the kernel pick a free port, and reads the choice back with
// getsockname(). The socket listens before the thread starts, so a client may connect as soon as
// the constructor returns and waits in the backlog.
void HttpServer::start() {
  ignore_broken_pipes();
  m_listen_fd = socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = 0;
  socklen_t length = sizeof address;
  if (m_listen_fd < 0 || bind(m_listen_fd, reinterpret_cast<sockaddr*>(&address), sizeof address) != 0 ||
      listen(m_listen_fd, 64) != 0 ||
      getsockname(m_listen_fd, reinterpret_cast<sockaddr*>(&address), &length) != 0) {
    throw std::runtime_error("test server: cannot listen on 127.0.0.1");
  }
  m_port = ntohs(address.sin_port);
  m_wake_fd = eventfd(0, EFD_CLOEXEC);
  m_acceptor = std::thread([this] { accept_loop(); });
}

// Order matters: the flag and the shutdowns come first, under the mutex, to unblock workers
// waiting on their sockets. The acceptor is joined before the workers because it alone adds to
// m_workers; the loop over them needs no lock after that. The descriptors it polls are closed
// last.
HttpServer::~HttpServer() {
  {
    std::lock_guard lock(m_mutex);
    m_stopping = true;
    for (int fd : m_open_fds)
      shutdown(fd, SHUT_RDWR);
  }
  m_stop_signal.notify_all();
  const std::uint64_t one = 1;
  static_cast<void>(::write(m_wake_fd, &one, sizeof one));
  m_acceptor.join();
  for (auto& worker : m_workers)
    worker.join();
  close(m_listen_fd);
  close(m_wake_fd);
}

void HttpServer::accept_loop() {
  while (true) {
    pollfd entries[2] = {{m_listen_fd, POLLIN, 0}, {m_wake_fd, POLLIN, 0}};
    if (poll(entries, 2, -1) < 0) continue;
    // The eventfd is never read, so it stays readable once written and a stop cannot be missed,
    // even if a client arrives at the same moment.
    if ((entries[1].revents & POLLIN) != 0) return;
    const int fd = accept4(m_listen_fd, nullptr, nullptr, SOCK_CLOEXEC);
    if (fd < 0) continue;
    // Held from the check to the registration: a new socket is either in m_open_fds before the
    // destructor shuts them down, or sees m_stopping here and is closed.
    std::lock_guard lock(m_mutex);
    if (m_stopping) {
      close(fd);
      return;
    }
    m_open_fds.push_back(fd);
    m_workers.emplace_back([this, fd] { handle(fd); });
  }
}

// Runs on a worker thread, handshake included, so a slow client does not hold up accepting. After
// a failed handshake nothing is served, but the socket is still unregistered and closed.
void HttpServer::handle(int fd) {
  SSL* ssl = nullptr;
  if (m_tls) {
    ssl = SSL_new(m_tls->context);
    SSL_set_fd(ssl, fd);
    if (SSL_accept(ssl) != 1) {
      SSL_free(ssl);
      ssl = nullptr;
      ERR_clear_error();
    }
  }
  if (!m_tls || ssl != nullptr) {
    const std::function<bool()> stopping = [this] { return this->stopping(); };
    SocketConnection connection(stopping, fd, ssl);
    serve_connection(connection);
  }
  // Removal and close share one lock. Otherwise the kernel could reuse the number while it is
  // still listed, and the destructor would shut down a stranger's descriptor.
  std::lock_guard lock(m_mutex);
  m_open_fds.erase(std::remove(m_open_fds.begin(), m_open_fds.end(), fd), m_open_fds.end());
  close(fd);
}

}  // namespace lk::test
