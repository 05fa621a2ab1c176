// The proxy the system environment asks for, per URL scheme.
//
// Read from http_proxy, https_proxy, all_proxy and no_proxy, each also in
// upper case; the lower-case name wins, and an empty value counts as unset.
// all_proxy serves a scheme that has no variable of its own.
#pragma once

#include <functional>
#include <optional>
#include <string>
#include <string_view>

namespace lk::net {

using EnvironmentLookup = std::function<std::optional<std::string>(std::string_view name)>;

struct ProxyEnvironment {
  std::string http_proxy;   // empty: none
  std::string https_proxy;  // empty: none
  std::string no_proxy;     // comma-separated hosts that bypass the proxy

  // The proxy for a request of that scheme ("http" or "https"), or empty.
  const std::string& proxy_for(std::string_view scheme) const;
};

ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup);

// Looks a name up in this process's environment.
std::optional<std::string> process_environment(std::string_view name);

}  // namespace lk::net
