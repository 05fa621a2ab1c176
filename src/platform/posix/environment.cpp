/*
 * Wraps the C environment calls. Names and values come in as views, which need not end in a null
 * character, so each is copied into a string before the call. Reading tells a missing variable
 * from one whose bytes are not UTF-8.
 */
#include "platform/environment.h"

#include <cstdlib>
#include <string>

#include "platform/os_error.h"
#include "text/utf8.h"

namespace lk::platform {

EnvironmentValue read_environment(std::string_view name) {
  const std::string key(name);
  const char* value = std::getenv(key.c_str());
  if (value == nullptr) return {};
  std::string bytes(value);
  const EnvironmentStatus status =
      is_valid_utf8(bytes) ? EnvironmentStatus::Set : EnvironmentStatus::NotUnicode;
  return {status, std::move(bytes)};
}

std::optional<std::string> environment_text(std::string_view name) {
  EnvironmentValue value = read_environment(name);
  // A value that is not UTF-8 is treated like a missing one here; read_environment still hands out
  // its bytes.
  if (value.status != EnvironmentStatus::Set) return std::nullopt;
  return std::move(value.bytes);
}

Result<void> set_environment(std::string_view name, std::string_view value) {
  const std::string key(name);
  const std::string text(value);
  if (::setenv(key.c_str(), text.c_str(), 1) != 0) return last_os_error();
  return ok();
}

Result<void> unset_environment(std::string_view name) {
  const std::string key(name);
  if (::unsetenv(key.c_str()) != 0) return last_os_error();
  return ok();
}

}  // namespace lk::platform
