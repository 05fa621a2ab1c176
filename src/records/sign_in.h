// The sign-in records between the page and the program.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <tuple>
#include <utility>

#include "base/result.h"
#include "json/value.h"
#include "records/schema.h"

namespace lk::records {

enum class AuthProvider { quenby, larkmoor };

template <>
struct EnumSchema<AuthProvider> {
  static constexpr std::array<std::pair<AuthProvider, std::string_view>, 2> members = {{
      {AuthProvider::quenby, "quenby"},
      {AuthProvider::larkmoor, "larkmoor"},
  }};
};

// The argument "request" of "auth_login"; every field is required.
struct LoginRequest {
  std::int32_t login_platform = 0;
  std::string id;
  std::string password;
  bool auto_login = false;
};

template <>
struct Schema<LoginRequest> {
  static constexpr std::string_view name = "LoginRequest";
  static constexpr auto fields = std::tuple{
      field("loginPlatform", &LoginRequest::login_platform),
      field("id", &LoginRequest::id),
      field("password", &LoginRequest::password),
      field("autoLogin", &LoginRequest::auto_login),
  };
};

// A web sign-in ticket from a deep link; also the pending web sign-in.
struct WebTokenLoginRequest {
  std::string code;
  bool is_test = false;
  std::optional<AuthProvider> provider;  // none is treated as larkmoor by the sign-in
};

template <>
struct Schema<WebTokenLoginRequest> {
  static constexpr std::string_view name = "WebTokenLoginRequest";
  static constexpr auto fields = std::tuple{
      field("code", &WebTokenLoginRequest::code),
      field("isTest", &WebTokenLoginRequest::is_test),
      defaulted_field("provider", &WebTokenLoginRequest::provider),
  };
};

struct AuthSession {
  std::string user_id;
  std::string display_name;
  std::string token;
  std::optional<AuthProvider> provider;
};

template <>
struct Schema<AuthSession> {
  static constexpr std::string_view name = "AuthSession";
  static constexpr auto fields = std::tuple{
      field("userId", &AuthSession::user_id),
      field("displayName", &AuthSession::display_name),
      field("token", &AuthSession::token),
      field("provider", &AuthSession::provider),
  };
};

struct AuthResult {
  bool success = false;
  std::optional<std::string> user_id;
  std::optional<std::string> display_name;
  std::optional<std::string> token;
  std::optional<std::string> refresh_token;
  std::optional<std::string> error;
  std::optional<std::int32_t> code;  // the login SDK's result code
};

template <>
struct Schema<AuthResult> {
  static constexpr std::string_view name = "AuthResult";
  static constexpr auto fields = std::tuple{
      field("success", &AuthResult::success),
      field("userId", &AuthResult::user_id),
      field("displayName", &AuthResult::display_name),
      field("token", &AuthResult::token),
      field("refreshToken", &AuthResult::refresh_token),
      field("error", &AuthResult::error),
      field("code", &AuthResult::code),
  };
};

Result<LoginRequest> login_request_from_command_arg(const json::Value& args);
std::string login_request_expecting();

Result<WebTokenLoginRequest> web_token_login_request_from_command_arg(const json::Value& args);
std::string web_token_login_request_expecting();
std::string serialize_web_token_login_request(const WebTokenLoginRequest& request);

std::string serialize_auth_session(const AuthSession& session);
std::string auth_result_to_json(const AuthResult& result);
std::string serialize_auth_result_code_field(std::optional<std::int32_t> code);  // integer or null
std::string serialize_auth_provider_field(
    std::optional<AuthProvider> provider);  // "quenby", "larkmoor" or null

// null gives none; otherwise the member text, or an object with that single
// key and a null value.
Result<std::optional<AuthProvider>> auth_provider_from_value(const json::Value& value);

}  // namespace lk::records
