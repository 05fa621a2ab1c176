/*
 * Converts the sign-in records between JSON and C++ through shared templates, with the field names
 * taken from the Schema specialisations in the header. A changed key therefore belongs there, and
 * the functions here keep no state.
 */
#include "records/sign_in.h"

#include "records/json_form.h"

namespace lk::records {

Result<LoginRequest> login_request_from_command_arg(const json::Value& args) {
  return command_arg<LoginRequest>(args, "auth_login", "request");
}

std::string login_request_expecting() {
  return type_name<LoginRequest>();
}

Result<WebTokenLoginRequest> web_token_login_request_from_command_arg(const json::Value& args) {
  return command_arg<WebTokenLoginRequest>(args, "auth_web_token_login", "request");
}

std::string web_token_login_request_expecting() {
  return type_name<WebTokenLoginRequest>();
}

std::string serialize_web_token_login_request(const WebTokenLoginRequest& request) {
  return to_json(request);
}

std::string serialize_auth_session(const AuthSession& session) {
  return to_json(session);
}

std::string auth_result_to_json(const AuthResult& result) {
  return to_json(result);
}

std::string serialize_auth_result_code_field(std::optional<std::int32_t> code) {
  return to_json(code);
}

std::string serialize_auth_provider_field(std::optional<AuthProvider> provider) {
  return to_json(provider);
}

// Absence and failure stay apart: null is a good result holding none, while a value that cannot be
// read gives an error result.
Result<std::optional<AuthProvider>> auth_provider_from_value(const json::Value& value) {
  return from_json_value<std::optional<AuthProvider>>(value);
}

}  // namespace lk::records
