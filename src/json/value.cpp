/*
 * Builds, reads and edits one JSON value held in a variant. The alternative stored in m_data is
 * the sole record of the kind, and the as_ readers answer nullopt when it does not suit them.
 * Numbers are spread over three alternatives, so the number readers test them one by one.
 * operator[] and push_back may replace the stored alternative to get the container they need.
 */
#include "json/value.h"

#include <limits>

namespace lk::json {

Value::Value(const Number& number) {
  switch (number.kind) {
    case Number::Kind::unsigned_integer:
      m_data = number.unsigned_value;
      break;
    case Number::Kind::negative_integer:
      m_data = NegativeInteger{number.negative_value};
      break;
    case Number::Kind::floating:
      m_data = number.floating_value;
      break;
  }
}

Value::Kind Value::kind() const {
  // The cases follow the order of the alternatives in m_data's declaration, so adding or moving
  // one means changing this switch too. Indexes 2, 3 and 4 are u64, NegativeInteger and double.
  switch (m_data.index()) {
    case 0:
      return Kind::null;
    case 1:
      return Kind::boolean;
    case 2:
    case 3:
    case 4:
      return Kind::number;
    case 5:
      return Kind::string;
    case 6:
      return Kind::array;
    default:
      return Kind::object;
  }
}

bool Value::is_i64() const {
  return as_i64().has_value();
}

std::optional<bool> Value::as_bool() const {
  if (const bool* value = std::get_if<bool>(&m_data)) return *value;
  return std::nullopt;
}

std::optional<std::uint64_t> Value::as_u64() const {
  if (const std::uint64_t* value = std::get_if<std::uint64_t>(&m_data)) return *value;
  return std::nullopt;
}

std::optional<std::int64_t> Value::as_i64() const {
  if (const NegativeInteger* negative = std::get_if<NegativeInteger>(&m_data)) return negative->value;
  if (const std::uint64_t* value = std::get_if<std::uint64_t>(&m_data)) {
    // The range is tested before the cast: 9223372036854775807 is answered, while
    // 9223372036854775808 gives nullopt instead of turning negative.
    if (*value <= static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) {
      return static_cast<std::int64_t>(*value);
    }
  }
  return std::nullopt;
}

std::optional<double> Value::as_double() const {
  if (const double* value = std::get_if<double>(&m_data)) return *value;
  // Integers above 2^53 may be rounded here: 9007199254740993 becomes 9007199254740992.0.
  if (const std::uint64_t* value = std::get_if<std::uint64_t>(&m_data)) return static_cast<double>(*value);
  if (const NegativeInteger* negative = std::get_if<NegativeInteger>(&m_data)) {
    return static_cast<double>(negative->value);
  }
  return std::nullopt;
}

std::optional<Number> Value::as_number() const {
  if (const double* value = std::get_if<double>(&m_data)) return Number::of_floating(*value);
  if (const std::uint64_t* value = std::get_if<std::uint64_t>(&m_data)) return Number::of_unsigned(*value);
  if (const NegativeInteger* negative = std::get_if<NegativeInteger>(&m_data)) {
    return Number::of_negative(negative->value);
  }
  return std::nullopt;
}

const Value* Value::find(std::string_view key) const {
  const Object* members = as_object();
  if (members == nullptr) return nullptr;
  auto found = members->find(key);
  return found == members->end() ? nullptr : &found->second;
}

Value& Value::operator[](std::string_view key) {
  // Whatever else the value held is dropped: ["a"] on the number 5 leaves an object whose member
  // "a" is null until the caller assigns it.
  if (!is_object()) m_data = Object{};
  Object& members = std::get<Object>(m_data);
  auto found = members.find(key);
  if (found == members.end()) found = members.emplace(std::string(key), Value()).first;
  return found->second;
}

void Value::push_back(Value element) {
  // The element was taken by value, so appending a copy of this value or of one of its own
  // elements works although the storage is replaced or reallocated.
  if (!is_array()) m_data = Array{};
  std::get<Array>(m_data).push_back(std::move(element));
}

}  // namespace lk::json
