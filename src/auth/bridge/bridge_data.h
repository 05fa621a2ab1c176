// Reading the loosely keyed "data" of a login-SDK answer, and writing the
// parts of an answer that the sign-in's debug-log lines may show: key
// lists and error texts, never values.
#pragma once

#include <array>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "json/value.h"

namespace lk::bridge {

inline constexpr std::array<std::string_view, 4> kTokenKeys = {"token", "Token", "accessToken",
                                                               "AccessToken"};
inline constexpr std::array<std::string_view, 3> kRefreshTokenKeys = {"refreshToken", "RefreshToken",
                                                                      "refresh_token"};
inline constexpr std::array<std::string_view, 5> kUserIdKeys = {"userId", "UserId", "UserID", "id", "ID"};
inline constexpr std::array<std::string_view, 4> kDisplayNameKeys = {"displayName", "DisplayName", "name",
                                                                     "Name"};

// The first key that holds a JSON string decides: its text, or none when
// that text is empty. Keys holding other values are passed over; a value
// that is no object has no keys.
std::optional<std::string> first_string_field(const json::Value& value,
                                              std::span<const std::string_view> keys);

// An object's keys joined with "," (in the object's ascending order); the
// type name ("null", "bool", "number", "string", "array") of anything else.
std::string describe_data_keys(const json::Value& value);

// None, or Some("text") with quote, backslash and control characters
// escaped: how the log lines write an optional text.
std::string debug_optional_text(const std::optional<std::string>& text);

}  // namespace lk::bridge
