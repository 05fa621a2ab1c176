/*
 * Holds the codec bodies for booleans and free JSON values, and the range checks that the integer
 * codecs in the header share. A number comes from the pull reader or, for a parsed value, from
 * number_of_value; a range check then returns it in 64 bits or builds the error, and the header's
 * convert narrows it.
 */
#include "records/codec.h"

namespace lk::records {

Result<void> Codec<bool>::read_text(json::Reader& reader, bool& out) {
  auto value = reader.read_bool("a boolean");
  if (!value) return value.error();
  out = *value;
  return ok();
}

Result<void> Codec<bool>::read_value(const json::Value& value, bool& out) {
  auto flag = value.as_bool();
  if (!flag) return Error(json::invalid_type(json::describe_value(value), "a boolean"));
  out = *flag;
  return ok();
}

Result<std::int64_t> signed_in_range(const json::Number& number, std::int64_t minimum, std::int64_t maximum,
                                     std::string_view expected) {
  switch (number.kind) {
    case json::Number::Kind::unsigned_integer:
      // The maximum is cast to unsigned, so it must not be negative. For an i32, 2147483648
      // exceeds 2147483647 and falls to the invalid-value error below.
      if (number.unsigned_value <= static_cast<std::uint64_t>(maximum)) {
        return static_cast<std::int64_t>(number.unsigned_value);
      }
      break;
    case json::Number::Kind::negative_integer:
      if (number.negative_value >= minimum) return number.negative_value;
      break;
    case json::Number::Kind::floating:
      return Error(json::invalid_type(json::describe_number(number), expected));
  }
  return Error(json::invalid_value(json::describe_number(number), expected));
}

Result<std::uint64_t> unsigned_in_range(const json::Number& number, std::uint64_t maximum,
                                        std::string_view expected) {
  if (number.kind == json::Number::Kind::floating) {
    return Error(json::invalid_type(json::describe_number(number), expected));
  }
  // A negative integer fails here whatever its size, with the same invalid-value error that 256
  // gets for a u8.
  if (number.kind == json::Number::Kind::unsigned_integer && number.unsigned_value <= maximum) {
    return number.unsigned_value;
  }
  return Error(json::invalid_value(json::describe_number(number), expected));
}

Result<json::Number> number_of_value(const json::Value& value, std::string_view expected) {
  auto number = value.as_number();
  if (!number) return Error(json::invalid_type(json::describe_value(value), expected));
  return *number;
}

Result<void> Codec<json::Value>::read_text(json::Reader& reader, json::Value& out) {
  auto value = reader.read_value();
  if (!value) return value.error();
  out = std::move(*value);
  return ok();
}

}  // namespace lk::records
