/*
 * Checks how proxy settings are chosen from environment variables, by feeding a table of made-up
 * variables to the reader and comparing the result for each scheme.
 */
#include "net/proxy_environment.h"

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

namespace lk::net {
namespace {

TEST(ReadProxyEnvironment, PrefersLowerCaseSkipsEmptyAndFallsBackToAllProxy) {
  struct Row {
    const char* name;
    std::map<std::string, std::string> variables;
    std::string http;
    std::string https;
    std::string no_proxy;
  };
  // In "all_fills_gaps" https has a value of its own, so only http falls back to "all". In
  // "empty_counts_as_unset" the empty lower-case variable does not hide the upper-case one.
  const std::vector<Row> rows = {
      {"nothing", {}, "", "", ""},
      {"per_scheme", {{"http_proxy", "h:1"}, {"HTTPS_PROXY", "s:2"}}, "h:1", "s:2", ""},
      {"lower_wins", {{"http_proxy", "low"}, {"HTTP_PROXY", "up"}}, "low", "", ""},
      {"empty_counts_as_unset", {{"http_proxy", ""}, {"HTTP_PROXY", "up"}}, "up", "", ""},
      {"all_fills_gaps", {{"ALL_PROXY", "all"}, {"https_proxy", "s"}}, "all", "s", ""},
      {"no_proxy", {{"NO_PROXY", "localhost,.corp"}}, "", "", "localhost,.corp"},
  };
  for (const auto& row : rows) {
    // The lookup reads the row's map, so the variables of the machine running the test play no
    // part. It returns nullopt for a missing name and an empty string for one set to nothing.
    const auto environment = read_proxy_environment([&](std::string_view name) -> std::optional<std::string> {
      const auto found = row.variables.find(std::string(name));
      if (found == row.variables.end()) return std::nullopt;
      return found->second;
    });
    EXPECT_EQ(environment.proxy_for("http"), row.http) << row.name;
    EXPECT_EQ(environment.proxy_for("https"), row.https) << row.name;
    EXPECT_EQ(environment.no_proxy, row.no_proxy) << row.name;
  }
}

}  // namespace
}  // namespace lk::net
