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
  unsigned long file = 0;
};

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

std::atomic<unsigned long> g_files_begun{0};

}  // namespace

Result<void> injected_update_fault(FaultPlace place) {
  static const std::optional<Fault> fault = fault_from_environment();
  const unsigned long file = place == FaultPlace::before_file ? ++g_files_begun : g_files_begun.load();
  if (!fault || fault->file != file) return ok();
  if (place == FaultPlace::before_file) {
    if (fault->kind == "error") return platform::os_error(EIO);
    if (fault->kind == "kill") std::_Exit(137);
  } else if (fault->kind == "kill-inside") {
    std::_Exit(137);
  }
  return ok();
}
#else
Result<void> injected_update_fault(FaultPlace /*place*/) {
  return ok();
}
#endif

}  // namespace lk::updater
