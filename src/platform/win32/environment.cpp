/*
 * Reads and changes environment variables through Windows' wide-character calls, with UTF-8 on the
 * caller's side. Reads ask the process environment directly, while changes go through the C
 * runtime as well, so both copies must be kept in step.
 */
#include "platform/environment.h"

#include <windows.h>

#include <cstdlib>
#include <string>

#include "platform/os_error.h"
#include "platform/win32/wide_text.h"
#include "text/utf8.h"

namespace lk::platform {

namespace {

// '=' separates name from value, and a null character would cut the name short at c_str().
bool is_valid_name(std::string_view name) {
  return !name.empty() && name.find('=') == std::string_view::npos &&
         name.find('\0') == std::string_view::npos;
}

// The C runtime's copy and the process's own environment both change, so
// getenv() and children see the same values.
Result<void> put_environment(std::string_view name, const std::wstring& value) {
  if (!is_valid_name(name)) return os_error(ERROR_INVALID_PARAMETER);
  const std::wstring key = win32::to_wide(name);
  if (::_wputenv_s(key.c_str(), value.c_str()) != 0) return os_error(ERROR_INVALID_PARAMETER);
  // _wputenv_s takes an empty value as a removal; the process's own copy
  // keeps the variable, empty, as Linux does.
  if (value.empty() && !::SetEnvironmentVariableW(key.c_str(), L"")) return last_os_error();
  return ok();
}

}  // namespace

EnvironmentValue read_environment(std::string_view name) {
  if (!is_valid_name(name)) return {};
  const std::wstring key = win32::to_wide(name);
  std::wstring value(256, L'\0');
  for (;;) {
    ::SetLastError(ERROR_SUCCESS);
    const DWORD length =
        ::GetEnvironmentVariableW(key.c_str(), value.data(), static_cast<DWORD>(value.size()));
    // A length of 0 also stands for an empty variable; only the error code, cleared before the
    // call, tells the two apart.
    if (length == 0 && ::GetLastError() == ERROR_ENVVAR_NOT_FOUND) return {};
    if (length < value.size()) {
      value.resize(length);
      break;
    }
    // When the buffer is too small, the length includes the terminating null: 300 characters
    // answer 301, and the next round answers 300 and fits. The loop also covers a value that grows
    // between calls.
    value.resize(length);
  }
  // Text without an exact conversion is still returned, marked NotUnicode; environment_text()
  // answers nullopt for it.
  if (std::optional<std::string> text = win32::to_utf8_exact(value)) return {EnvironmentStatus::Set, *text};
  return {EnvironmentStatus::NotUnicode, win32::to_utf8(value)};
}

std::optional<std::string> environment_text(std::string_view name) {
  EnvironmentValue value = read_environment(name);
  if (value.status != EnvironmentStatus::Set) return std::nullopt;
  return std::move(value.bytes);
}

Result<void> set_environment(std::string_view name, std::string_view value) {
  if (!is_valid_utf8(value)) return os_error(ERROR_NO_UNICODE_TRANSLATION);
  return put_environment(name, win32::to_wide(value));
}

Result<void> unset_environment(std::string_view name) {
  if (!is_valid_name(name)) return os_error(ERROR_INVALID_PARAMETER);
  const std::wstring key = win32::to_wide(name);
  ::_wputenv_s(key.c_str(), L"");
  // The runtime call may already have removed the variable, so "not found" counts as success.
  if (!::SetEnvironmentVariableW(key.c_str(), nullptr) && ::GetLastError() != ERROR_ENVVAR_NOT_FOUND)
    return last_os_error();
  return ok();
}

}  // namespace lk::platform
