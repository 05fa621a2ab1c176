// The system proxy variables, read when the client is built.
#include <gtest/gtest.h>
#include <stdlib.h>

#include <array>
#include <optional>
#include <string>
#include <vector>

#include "net/client_helpers.h"
#include "net/http_client.h"
#include "support/http_server.h"

namespace lk::net {
namespace {

// The list decides what is cleared and restored. A variable left out would keep the value of the
// machine running the tests and could change a row's route.
constexpr std::array<const char*, 8> kProxyVariables = {"http_proxy",  "HTTP_PROXY", "https_proxy",
                                                        "HTTPS_PROXY", "all_proxy",  "ALL_PROXY",
                                                        "no_proxy",    "NO_PROXY"};

using Variables = std::vector<std::pair<std::string, std::string>>;

// Clears every proxy variable, sets the given ones, and puts the old values
// back at the end.
class ScopedProxyEnvironment {
 public:
  explicit ScopedProxyEnvironment(const Variables& values) {
    for (const char* name : kProxyVariables) {
      const char* old = getenv(name);
      // The value is copied before unsetenv, which may invalidate the pointer from getenv. nullopt
      // marks a variable that was not set, as distinct from one set to an empty string.
      m_saved.emplace_back(name, old == nullptr ? std::nullopt : std::optional<std::string>(old));
      unsetenv(name);
    }
    for (const auto& [name, value] : values)
      setenv(name.c_str(), value.c_str(), 1);
  }
  // The environment belongs to the whole process, so variables that were absent before are removed
  // again; otherwise a row's values would reach later tests.
  ~ScopedProxyEnvironment() {
    for (const auto& [name, value] : m_saved) {
      if (value) {
        setenv(name.c_str(), value->c_str(), 1);
      } else {
        unsetenv(name.c_str());
      }
    }
  }

 private:
  std::vector<std::pair<std::string, std::optional<std::string>>> m_saved;
};

struct ProxyCase {
  const char* name;
  Variables variables;  // "PROXY" in a value stands for the proxy server's origin
  bool through_proxy;
};

class HttpClientProxy : public testing::TestWithParam<ProxyCase> {};

TEST_P(HttpClientProxy, GoesThroughTheProxyTheEnvironmentNames) {
  const auto& row = GetParam();
  // Both servers serve /file with different bodies, so the body tells which one answered.
  test::HttpServer origin;
  test::HttpServer proxy;
  origin.serve("/file", {.body = "direct"});
  proxy.serve("/file", {.body = "via proxy"});

  // The proxy's origin is known only once its server exists, so the placeholder is replaced here
  // and not in the table.
  Variables variables;
  for (auto [name, value] : row.variables)
    variables.emplace_back(name, value == "PROXY" ? proxy.origin() : value);
  std::shared_ptr<HttpClient> client;
  {
    // The old environment is back before the fetch, so a client that read the variables only at
    // request time would miss the row's values.
    ScopedProxyEnvironment environment(variables);
    client = make_client();
  }
  const auto response = client->fetch({.url = origin.url("/file")});
  ASSERT_TRUE(response) << response.error().chain();
  EXPECT_EQ(response->body, row.through_proxy ? "via proxy" : "direct");
  const auto at_proxy = proxy.requests();
  if (row.through_proxy) {
    ASSERT_EQ(at_proxy.size(), 1U);
    // A proxy is asked for the full URL, where an origin server would see just the path.
    EXPECT_EQ(at_proxy[0].target, origin.url("/file"));
    EXPECT_TRUE(origin.requests().empty());
  } else {
    EXPECT_TRUE(at_proxy.empty());
  }
}

// In lower_case_wins the upper-case variable names another port, so choosing it would not reach
// the test's proxy. The origin is fetched over http, so https_proxy alone changes nothing.
INSTANTIATE_TEST_SUITE_P(
    Rows, HttpClientProxy,
    testing::Values(
        ProxyCase{"none", {}, false}, ProxyCase{"http_proxy", {{"http_proxy", "PROXY"}}, true},
        ProxyCase{"upper_case", {{"HTTP_PROXY", "PROXY"}}, true},
        ProxyCase{"all_proxy", {{"all_proxy", "PROXY"}}, true},
        ProxyCase{"other_scheme_only", {{"https_proxy", "PROXY"}}, false},
        ProxyCase{"lower_case_wins", {{"http_proxy", "PROXY"}, {"HTTP_PROXY", "http://127.0.0.1:9"}}, true},
        ProxyCase{"no_proxy_bypasses", {{"http_proxy", "PROXY"}, {"no_proxy", "127.0.0.1"}}, false},
        ProxyCase{"no_proxy_other_host", {{"http_proxy", "PROXY"}, {"NO_PROXY", "example.org"}}, true}),
    RowName());

}  // namespace
}  // namespace lk::net
