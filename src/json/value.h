// A parsed JSON value: null, boolean, number, string, array or object.
//
// Numbers keep the reader's classification: a non-negative integer is a u64,
// a negative one an i64, anything else a double, so integers survive a round
// trip exactly. An object holds each key once, in ascending byte order of the
// keys; a key repeated in a text keeps its last value.
//
//   Value request = Value::Object{};
//   request["action"] = "login";
//   request["payload"]["body"] = Value::Array{1, 2};
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <type_traits>
#include <variant>
#include <vector>

#include "json/number.h"

namespace lk::json {

class Value {
 public:
  using Array = std::vector<Value>;
  using Object = std::map<std::string, Value, std::less<>>;

  enum class Kind { null, boolean, number, string, array, object };

  Value() = default;
  Value(std::nullptr_t) {}                                     // NOLINT: implicit by design
  Value(bool value) : m_data(value) {}                         // NOLINT
  Value(double value) : m_data(value) {}                       // NOLINT
  Value(const char* text) : m_data(std::string(text)) {}       // NOLINT
  Value(std::string_view text) : m_data(std::string(text)) {}  // NOLINT
  Value(std::string text) : m_data(std::move(text)) {}         // NOLINT
  Value(Array elements) : m_data(std::move(elements)) {}       // NOLINT
  Value(Object members) : m_data(std::move(members)) {}        // NOLINT
  Value(const Number& number);                                 // NOLINT
  template <typename Integer>
  requires(std::is_integral_v<Integer> && !std::is_same_v<Integer, bool>) Value(Integer value) {  // NOLINT
    if constexpr (std::is_signed_v<Integer>) {
      if (value < 0) {
        m_data = NegativeInteger{static_cast<std::int64_t>(value)};
        return;
      }
    }
    m_data = static_cast<std::uint64_t>(value);
  }

  Kind kind() const;
  bool is_null() const { return std::holds_alternative<std::monostate>(m_data); }
  bool is_bool() const { return std::holds_alternative<bool>(m_data); }
  bool is_number() const { return kind() == Kind::number; }
  bool is_u64() const { return std::holds_alternative<std::uint64_t>(m_data); }
  bool is_i64() const;  // an integer that fits i64, like serde's as_i64
  bool is_double() const { return std::holds_alternative<double>(m_data); }
  bool is_string() const { return std::holds_alternative<std::string>(m_data); }
  bool is_array() const { return std::holds_alternative<Array>(m_data); }
  bool is_object() const { return std::holds_alternative<Object>(m_data); }

  std::optional<bool> as_bool() const;
  std::optional<std::uint64_t> as_u64() const;
  std::optional<std::int64_t> as_i64() const;
  std::optional<double> as_double() const;  // any number, integers converted
  std::optional<Number> as_number() const;
  const std::string* as_string() const { return std::get_if<std::string>(&m_data); }
  const Array* as_array() const { return std::get_if<Array>(&m_data); }
  Array* as_array() { return std::get_if<Array>(&m_data); }
  const Object* as_object() const { return std::get_if<Object>(&m_data); }
  Object* as_object() { return std::get_if<Object>(&m_data); }

  // The member `key` of an object, or nullptr (also when this is no object).
  const Value* find(std::string_view key) const;

  // Member access for building objects: a value that is no object becomes an
  // empty object first; the member is created as null when missing.
  Value& operator[](std::string_view key);
  // Appends to an array; a value that is no array becomes an empty array first.
  void push_back(Value element);

  friend bool operator==(const Value& a, const Value& b) { return a.m_data == b.m_data; }

 private:
  struct NegativeInteger {
    std::int64_t value;
    friend bool operator==(NegativeInteger, NegativeInteger) = default;
  };
  std::variant<std::monostate, bool, std::uint64_t, NegativeInteger, double, std::string, Array, Object>
      m_data;
};

}  // namespace lk::json
