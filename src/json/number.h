// A JSON number as the reader classifies it.
#pragma once

#include <cstdint>

namespace lk::json {

// Non-negative integers are kept as u64 and negative ones as i64, exactly.
// Everything else is a double: a fraction, an exponent, an integer beyond the
// 64-bit ranges, and "-0" (which has no integer form of its own).
struct Number {
  enum class Kind { unsigned_integer, negative_integer, floating };

  Kind kind = Kind::unsigned_integer;
  std::uint64_t unsigned_value = 0;  // kind unsigned_integer
  std::int64_t negative_value = 0;   // kind negative_integer, always below 0
  double floating_value = 0.0;       // kind floating

  static Number of_unsigned(std::uint64_t value) { return {Kind::unsigned_integer, value, 0, 0.0}; }
  static Number of_negative(std::int64_t value) { return {Kind::negative_integer, 0, value, 0.0}; }
  static Number of_floating(double value) { return {Kind::floating, 0, 0, value}; }
};

}  // namespace lk::json
