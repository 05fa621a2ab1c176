#include "updater/update_fault.h"

#if LK_DEVELOPMENT_BUILD
#include <atomic>
#include <cerrno>
#include <charconv>
#include <cstdlib>
#include <optional>
#include <string>

#include "platform/environment.h"
#include "platform/os_error.h"
#endif

namespace lk::updater {

#if LK_DEVELOPMENT_BUILD
namespace {

struct Fault {
  std::string kind;
  std::size_t file = 0;
};

// Splits the text at its first '@', so "kill@3" gives kind "kill" and file 3. Without an '@', or
// when no number can be parsed after it, there is no fault at all.
std::optional<Fault> fault_from_environment() {
  const std::optional<std::string> text = platform::environment_text(kUpdateFaultVariableForTesting);
  if (!text) return std::nullopt;
  const std::size_t at = text->find('@');
  if (at == std::string::npos) return std::nullopt;
  Fault fault{text->substr(0, at)};
  const std::string_view number = std::string_view(*text).substr(at + 1);
  if (std::from_chars(number.data(), number.data() + number.size(), fault.file).ec != std::errc())
    return std::nullopt;
  return fault;
}

const std::optional<Fault>& configured_fault() {
  // Initialised once, even when several threads arrive together, so a change to the environment
  // after the first call has no effect.
  static const std::optional<Fault> fault = fault_from_environment();
  return fault;
}

}  // namespace

Result<void> injected_fault_before_file(std::size_t number) {
  const std::optional<Fault>& fault = configured_fault();
  if (fault && fault->file == number) {
    if (fault->kind == "error") return platform::os_error(EIO);
    if (fault->kind == "kill") std::_Exit(137);
  }
  return ok();
}

void injected_fault_inside_file(std::size_t number) {
  const std::optional<Fault>& fault = configured_fault();
  if (fault && fault->file == number && fault->kind == "kill-inside") std::_Exit(137);
}

void injected_fault_before_put_back() {
  static std::atomic<std::size_t> put_back = 0;
  const std::optional<Fault>& fault = configured_fault();
  if (fault && fault->kind == "kill-undo" && ++put_back == fault->file) std::_Exit(137);
}
#else
Result<void> injected_fault_before_file(std::size_t /*number*/) {
  return ok();
}

void injected_fault_inside_file(std::size_t /*number*/) {}

void injected_fault_before_put_back() {}
#endif

}  // namespace lk::updater
