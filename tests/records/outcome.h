// Reading helpers for table-driven record tests: each answers the record
// written back as compact JSON, or "error: " and the error text.
#pragma once

#include <string>
#include <string_view>

#include "json/reader.h"
#include "records/json_form.h"

namespace lk::records::testing {

using Outcome = std::string (*)(std::string_view);

template <typename T>
std::string text_outcome(std::string_view text) {
  auto read = from_json_text<T>(text);
  return read ? to_json(*read) : "error: " + read.error().message();
}

// Parses the text to a value first (it must be valid JSON), then reads that.
template <typename T>
std::string value_outcome(std::string_view text) {
  auto value = json::parse(text);
  if (!value) return "not JSON: " + value.error().message();
  auto read = from_json_value<T>(*value);
  return read ? to_json(*read) : "error: " + read.error().message();
}

struct ReadCase {
  const char* name;
  Outcome read;
  std::string text;
  std::string expected;
};

}  // namespace lk::records::testing
