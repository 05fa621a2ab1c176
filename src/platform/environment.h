// Reads and changes the process environment.
//
// Values are UTF-8 text. A variable that is set but holds bytes that are not
// UTF-8 is told apart from one that is not set, because some callers treat
// the two alike ("counts as unset") and others do not.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "base/result.h"

namespace lk::platform {

enum class EnvironmentStatus { NotSet, NotUnicode, Set };

struct EnvironmentValue {
  EnvironmentStatus status = EnvironmentStatus::NotSet;
  // The raw bytes when set (also when they are not UTF-8); empty otherwise.
  std::string bytes;
};

// The variable's state and raw value.
EnvironmentValue read_environment(std::string_view name);

// The value when the variable is set and valid UTF-8; nullopt otherwise.
std::optional<std::string> environment_text(std::string_view name);

// Changes this process's environment (inherited by children started later).
// Not safe while other threads read the environment; meant for start-up and
// tests. Child-only changes go through ProcessOptions::environment instead.
Result<void> set_environment(std::string_view name, std::string_view value);
Result<void> unset_environment(std::string_view name);

}  // namespace lk::platform
