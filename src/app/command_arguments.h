// Reading a command's JSON arguments and writing its answer, in the records'
// JSON forms.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"
#include "dispatch/dispatcher.h"
#include "records/json_form.h"

namespace lk {

// The argument `key` of the call, or the framework's invalid-argument error.
template <typename T>
Result<T> argument(const CommandCall& call, std::string_view key) {
  return records::command_arg<T>(call.args, call.name, key);
}

// The argument `key` when the call has it and it is not null, else none.
template <typename T>
Result<std::optional<T>> optional_argument(const CommandCall& call, std::string_view key) {
  if (call.args.find(key) == nullptr) return std::optional<T>();
  return argument<std::optional<T>>(call, key);
}

template <typename T>
Result<std::string> answer(const T& value) {
  return records::to_json(value);
}

// The value's JSON form, or null for none.
template <typename T>
Result<std::string> answer_optional(const std::optional<T>& value) {
  if (!value) return std::string("null");
  return records::to_json(*value);
}

inline Result<std::string> answer_null() {
  return std::string("null");
}

}  // namespace lk
