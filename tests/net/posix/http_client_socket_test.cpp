// The client against sockets that no test server gives: a closed port and
// a listener whose queue is full.
#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "net/client_helpers.h"
#include "net/http_client.h"

namespace lk::net {
namespace {

using namespace std::chrono_literals;

sockaddr_in loopback_address(std::uint16_t port) {
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  address.sin_port = htons(port);
  return address;
}

// A loopback socket bound to a fresh ephemeral port; its port, and its fd
// for whoever goes on using it.
std::pair<int, std::uint16_t> bind_ephemeral(int type) {
  const int fd = socket(AF_INET, type, 0);
  sockaddr_in address = loopback_address(0);
  socklen_t length = sizeof address;
  bind(fd, reinterpret_cast<sockaddr*>(&address), sizeof address);
  getsockname(fd, reinterpret_cast<sockaddr*>(&address), &length);
  return {fd, ntohs(address.sin_port)};
}

TEST(HttpClient, ReportsARefusedConnection) {
  const auto [fd, port] = bind_ephemeral(SOCK_STREAM);
  close(fd);  // nothing listens there now
  const auto response = make_client()->fetch({.url = "http://127.0.0.1:" + std::to_string(port) + "/x"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), "connection refused");
}

// A listening socket whose accept queue is full and never drained: the
// kernel drops further connection attempts, so connecting hangs.
class FullBacklogListener {
 public:
  FullBacklogListener() {
    std::tie(m_listen_fd, m_port) = bind_ephemeral(SOCK_STREAM);
    listen(m_listen_fd, 0);
    const sockaddr_in address = loopback_address(m_port);
    for (int i = 0; i < 4; ++i) {
      const int filler = socket(AF_INET, SOCK_STREAM | SOCK_NONBLOCK, 0);
      connect(filler, reinterpret_cast<const sockaddr*>(&address), sizeof address);
      m_fillers.push_back(filler);
    }
  }
  ~FullBacklogListener() {
    for (int fd : m_fillers)
      close(fd);
    close(m_listen_fd);
  }
  std::uint16_t port() const { return m_port; }

 private:
  int m_listen_fd = -1;
  std::uint16_t m_port = 0;
  std::vector<int> m_fillers;
};

TEST(HttpClient, ConnectTimeoutFiresNearItsSetting) {
  FullBacklogListener listener;
  const auto client = make_client({.connect_timeout = 2s, .idle_timeout = 30s});
  const auto start = std::chrono::steady_clock::now();
  const auto response = client->fetch({.url = "http://127.0.0.1:" + std::to_string(listener.port()) + "/x"});
  const double elapsed = seconds_since(start);
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), "connect timed out");
  EXPECT_GE(elapsed, 1.5);
  EXPECT_LE(elapsed, 4.0);
}

}  // namespace
}  // namespace lk::net
