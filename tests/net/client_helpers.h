// Helpers shared by the HTTP client tests.
#pragma once

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>

#include "net/http_client.h"

namespace lk::net {

// Bytes that repeat the alphabet, so a wrong slice shows in a comparison.
inline std::string sample_body(std::size_t size = 100) {
  std::string body;
  for (std::size_t i = 0; i < size; ++i)
    body += static_cast<char>('a' + i % 26);
  return body;
}

inline std::shared_ptr<HttpClient> make_client(const ClientSettings& settings = {}) {
  auto client = make_http_client(settings);
  EXPECT_TRUE(client) << client.error().chain();
  return client ? *client : nullptr;
}

// Seconds, as a double, since `start`.
inline double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

namespace {

// Table rows carry a `name`: test listings show it instead of the row's bytes.
template <typename Row>
requires requires(const Row& row) {
  row.name;
}
void PrintTo(const Row& row, std::ostream* out) {
  *out << row.name;
}

// Names each instantiated row after its `name`.
struct RowName {
  template <typename Row>
  std::string operator()(const testing::TestParamInfo<Row>& info) const {
    return info.param.name;
  }
};

}  // namespace
}  // namespace lk::net
