// The demo's login bridge: stands in for the login SDK's bridge program so a
// newcomer can sign in without the maker's SDK. It reads one request from
// standard input and answers one bridge response on standard output, as the
// real bridge does. Only the demo account signs in:
//
//   identifier "demo", password "emberwake"
//
// It keeps nothing: no tokens are stored and no refresh token is handed out,
// so the launcher stores no credentials and every start shows the sign-in
// screen again. It writes nothing but its answer; the password never leaves
// this process.
#include <cstdio>
#include <iostream>
#include <iterator>
#include <string>
#include <string_view>

#include "json/reader.h"
#include "json/value.h"
#include "json/writer.h"

namespace {

using lk::json::Value;

constexpr std::string_view kDemoId = "demo";
constexpr std::string_view kDemoPassword = "emberwake";

Value answer(bool success, Value data, std::string_view error = {}) {
  Value response = Value::Object{};
  response["success"] = success;
  response["data"] = std::move(data);
  response["error"] = error.empty() ? Value() : Value(error);
  return response;
}

std::string text_member(const Value* object, std::string_view name) {
  const Value* member = object != nullptr ? object->find(name) : nullptr;
  return member != nullptr && member->as_string() != nullptr ? *member->as_string() : "";
}

Value login(const Value* body) {
  if (text_member(body, "id") != kDemoId || text_member(body, "password") != kDemoPassword)
    return answer(false, Value::Object{}, "Wrong ID or password. The demo account is demo / emberwake.");
  Value data = Value::Object{};
  data["userId"] = kDemoId;
  data["displayName"] = "Demo Player";
  data["token"] = "demo-session-token";
  return answer(true, std::move(data));
}

Value respond(const Value& request) {
  const std::string action = text_member(&request, "action");
  const Value* payload = request.find("payload");
  const Value* body = payload != nullptr ? payload->find("body") : nullptr;
  if (action == "init_sdk" || action == "clear_stored_tokens") return answer(true, Value::Object{});
  if (action == "login") return login(body);
  if (action == "get_stored_tokens") return answer(false, Value(), "The demo keeps no stored sign-in");
  if (action == "refresh_token" || action == "token_login")
    return answer(false, Value(), "The demo signs in with its account only");
  return answer(false, Value(), "unknown action: " + action);
}

}  // namespace

int main() {
  const std::string input{std::istreambuf_iterator<char>(std::cin), std::istreambuf_iterator<char>()};
  lk::Result<Value> request = lk::json::parse(input);
  if (!request) {
    std::fprintf(stderr, "demo bridge: the request is not JSON: %s\n", request.error().message().c_str());
    return 1;
  }
  std::cout << lk::json::to_json(respond(*request)) << std::flush;
  return 0;
}
