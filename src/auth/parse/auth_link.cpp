/*
 * Finds a sign-in link among the process arguments and turns it into a web sign-in request.
 * parse_auth_uri splits the link with parse_link_url, then checks scheme, target and parameters in
 * that order, and the first failed check decides the error. The request is filled in after the
 * checks have passed, so a caller gets either a complete request or a fixed error text.
 */
#include "auth/parse/auth_link.h"

#include <map>

#include "auth/parse/link_url.h"
#include "net/url.h"
#include "text/ascii.h"
#include "text/unicode_text.h"

namespace lk {
namespace {

bool starts_with(std::string_view text, std::string_view prefix) {
  return text.size() >= prefix.size() && text.substr(0, prefix.size()) == prefix;
}

std::string_view strip_slashes(std::string_view path) {
  while (!path.empty() && path.front() == '/')
    path.remove_prefix(1);
  while (!path.empty() && path.back() == '/')
    path.remove_suffix(1);
  return path;
}

bool is_code_character(char c) {
  return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '-' || c == '_';
}

bool is_valid_code(std::string_view code) {
  // The limit is inclusive and counts bytes, so a code of 2048 characters passes and one of 2049
  // does not. The alphabet is that of URL-safe base64 without the '=' padding.
  if (code.empty() || code.size() > kWebAuthCodeMaxLength) return false;
  for (char c : code) {
    if (!is_code_character(c)) return false;
  }
  return true;
}

}  // namespace

std::optional<std::string> find_auth_uri_arg(const std::vector<std::string>& args) {
  for (const std::string& arg : args) {
    // Each prefix ends in a colon, so "lklauncher-dev:" is not taken for "lklauncher:". The
    // argument is returned whole; whether its scheme suits the mode is decided in parse_auth_uri.
    for (std::string_view prefix : {"lklauncher:", "lklauncher-review:", "lklauncher-dev:"}) {
      if (starts_with(arg, prefix)) return arg;
    }
  }
  return std::nullopt;
}

std::string_view auth_uri_scheme_for_mode(std::string_view mode) {
  if (mode == "live") return "lklauncher";
  if (mode == "dev") return "lklauncher-dev";
  // Every mode other than the exact texts "live" and "dev" gets the review scheme, the empty text
  // included.
  return "lklauncher-review";
}

Result<records::WebTokenLoginRequest> parse_auth_uri(std::string_view link, bool web_sso,
                                                     std::string_view mode) {
  if (!web_sso) return Error("web auth uri is disabled in native auth mode");
  Result<LinkUrl> url = parse_link_url(link);
  if (!url) return Error("invalid auth uri");
  // parse_link_url has already lower-cased the scheme, so an exact comparison is enough.
  if (url->scheme != auth_uri_scheme_for_mode(mode)) return Error("unsupported auth uri scheme");

  const std::string host = url->host.value_or("");
  const std::string_view path = strip_slashes(url->path);
  const bool is_test =
      equal_ignoring_ascii_case(host, "test-auth") || equal_ignoring_ascii_case(path, "test-auth");
  const bool is_production =
      equal_ignoring_ascii_case(host, "auth") || equal_ignoring_ascii_case(path, "auth");
  // A link such as "lklauncher:?version=1&code=abc" names no target; it is accepted and is_test
  // stays false.
  const bool bare_query = host.empty() && path.empty() && url->query.has_value();
  if (!is_test && !is_production && !bare_query) return Error("auth uri host must be auth or test-auth");

  std::map<std::string, std::string> values;
  for (auto& [raw_name, raw_value] : net::decode_form(url->query.value_or(""))) {
    std::string name = text::to_valid_utf8(raw_name);
    std::string value = text::to_valid_utf8(raw_value);
    if (name != "code" && name != "version" && name != "launch")
      return Error("unsupported auth uri parameter");
    // emplace does not overwrite, so a second "code" is reported here and cannot replace the
    // first.
    if (!values.emplace(name, std::move(value)).second) return Error("duplicate auth uri parameter");
  }
  const auto version = values.find("version");
  if (version == values.end() || version->second != "1") return Error("unsupported auth uri version");
  const auto code = values.find("code");
  if (code == values.end()) return Error("auth uri missing code");
  if (!is_valid_code(code->second)) return Error("auth uri code is invalid");

  const auto launch = values.find("launch");
  // A missing or different launch value is no error; it selects larkmoor.
  const bool quenby =
      launch != values.end() && text::ascii_lower(text::trim_unicode(launch->second)) == "quenby";
  records::WebTokenLoginRequest request;
  request.code = code->second;
  request.is_test = is_test;
  request.provider = quenby ? records::AuthProvider::quenby : records::AuthProvider::larkmoor;
  return request;
}

}  // namespace lk
