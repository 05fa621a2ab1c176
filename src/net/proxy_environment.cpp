/*
 * Works out the proxy settings through a lookup function, so they need not come from the real
 * environment. process_environment is the lookup that does read it.
 */
#include "net/proxy_environment.h"

#include <cstdlib>

#include "text/ascii.h"

namespace lk::net {
namespace {

std::string first_set(const EnvironmentLookup& lookup, std::string_view lower_name) {
  // Tries "http_proxy", then "HTTP_PROXY"; an empty first one does not hide a filled second.
  for (const auto& name : {std::string(lower_name), ascii_upper(lower_name)}) {
    auto value = lookup(name);
    if (value && !value->empty()) return *value;
  }
  return {};
}

}  // namespace

const std::string& ProxyEnvironment::proxy_for(std::string_view scheme) const {
  // Every scheme other than "https" gets the http proxy.
  return scheme == "https" ? https_proxy : http_proxy;
}

ProxyEnvironment read_proxy_environment(const EnvironmentLookup& lookup) {
  const std::string all = first_set(lookup, "all_proxy");
  ProxyEnvironment environment;
  environment.http_proxy = first_set(lookup, "http_proxy");
  environment.https_proxy = first_set(lookup, "https_proxy");
  environment.no_proxy = first_set(lookup, "no_proxy");
  // all_proxy fills only the gaps: with https_proxy also set, it serves http alone.
  if (environment.http_proxy.empty()) environment.http_proxy = all;
  if (environment.https_proxy.empty()) environment.https_proxy = all;
  return environment;
}

std::optional<std::string> process_environment(std::string_view name) {
  // getenv needs a terminated string, which a string_view does not promise.
  const char* value = std::getenv(std::string(name).c_str());
  if (value == nullptr) return std::nullopt;
  return std::string(value);
}

}  // namespace lk::net
