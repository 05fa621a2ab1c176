// The client against a port where nothing listens.
#include <winsock2.h>
#include <ws2tcpip.h>

#include <gtest/gtest.h>

#include <string>

#include "net/client_helpers.h"
#include "net/http_client.h"

namespace lk::net {
namespace {

// A fresh ephemeral loopback port, free again when this returns.
std::uint16_t unused_port() {
  WSADATA data{};
  ::WSAStartup(MAKEWORD(2, 2), &data);
  const SOCKET socket = ::socket(AF_INET, SOCK_STREAM, IPPROTO_TCP);
  sockaddr_in address{};
  address.sin_family = AF_INET;
  address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
  int length = sizeof address;
  ::bind(socket, reinterpret_cast<sockaddr*>(&address), sizeof address);
  ::getsockname(socket, reinterpret_cast<sockaddr*>(&address), &length);
  ::closesocket(socket);
  return ntohs(address.sin_port);
}

TEST(HttpClient, ReportsARefusedConnection) {
  const auto response =
      make_client()->fetch({.url = "http://127.0.0.1:" + std::to_string(unused_port()) + "/x"});
  ASSERT_FALSE(response);
  EXPECT_EQ(response.error().message(), "connection refused");
}

}  // namespace
}  // namespace lk::net
