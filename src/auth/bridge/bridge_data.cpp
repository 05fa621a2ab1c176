/*
 * Picks a text out of JSON whose member names vary, and turns JSON shapes and optional texts into
 * short strings for the log.
 */
#include "auth/bridge/bridge_data.h"

#include <cstdio>

namespace lk::bridge {

std::optional<std::string> first_string_field(const json::Value& value,
                                              std::span<const std::string_view> keys) {
  // The order of `keys` decides, not that of the members. With token 5 and Token "abc" the number
  // is passed over and "abc" returned; with token "" and Token "abc" the empty text ends the
  // search with none.
  for (std::string_view key : keys) {
    const json::Value* member = value.find(key);
    const std::string* text = member != nullptr ? member->as_string() : nullptr;
    if (text == nullptr) continue;
    if (text->empty()) return std::nullopt;
    return *text;
  }
  return std::nullopt;
}

std::string describe_data_keys(const json::Value& value) {
  switch (value.kind()) {
    case json::Value::Kind::null:
      return "null";
    case json::Value::Kind::boolean:
      return "bool";
    case json::Value::Kind::number:
      return "number";
    case json::Value::Kind::string:
      return "string";
    case json::Value::Kind::array:
      return "array";
    case json::Value::Kind::object:
      break;
  }
  std::string keys;
  // Only objects get here, so as_object has a value to give; an empty object yields an empty text.
  for (const auto& [key, member] : *value.as_object()) {
    if (!keys.empty()) keys += ',';
    keys += key;
  }
  return keys;
}

std::string debug_optional_text(const std::optional<std::string>& text) {
  if (!text) return "None";
  std::string out = "Some(\"";
  for (const char c : *text) {
    switch (c) {
      case '"':
        out += "\\\"";
        break;
      case '\\':
        out += "\\\\";
        break;
      case '\n':
        out += "\\n";
        break;
      case '\r':
        out += "\\r";
        break;
      case '\t':
        out += "\\t";
        break;
      default:
        if (static_cast<unsigned char>(c) < 0x20 || c == 0x7F) {
          char escaped[12];
          std::snprintf(escaped, sizeof escaped, "\\u{%x}",
                        static_cast<unsigned>(static_cast<unsigned char>(c)));
          out += escaped;
        } else {
          out += c;
        }
    }
  }
  out += "\")";
  return out;
}

}  // namespace lk::bridge
