// One accepted connection of the test server, as the system's socket layer
// (posix/ or win32/ beside this file) gives it to the request handling.
#pragma once

#include <chrono>
#include <cstddef>
#include <optional>
#include <string>
#include <string_view>

#include "support/http_server.h"

namespace lk::test {

inline constexpr std::size_t kMaxRequestHead = 64 * 1024;
inline constexpr auto kReadTimeout = std::chrono::seconds(10);

class HttpServer::Connection {
 public:
  virtual ~Connection() = default;
  // Reads until the blank line that ends the request head.
  virtual std::optional<std::string> read_head() = 0;
  virtual bool write(std::string_view data) = 0;
};

}  // namespace lk::test
