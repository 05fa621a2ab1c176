/*
 * Opens folders and web addresses by starting xdg-open detached, with the target as its single
 * argument. Success means that the opener was started, not that it opened anything, since its
 * result is not waited for.
 */
#include "platform/desktop.h"

#include "platform/known_folders.h"
#include "platform/process.h"

namespace lk::platform {

namespace {

Result<void> start_opener(std::string argument) {
  Result<std::uint32_t> started = start_detached({.program = "xdg-open", .arguments = {std::move(argument)}});
  if (!started) return started.error();
  return ok();
}

}  // namespace

Result<void> open_folder(const std::filesystem::path& folder) {
  // An absolute path never reads as an option of the opener.
  const Result<std::filesystem::path> absolute = absolute_from_current_folder(folder);
  if (!absolute) return absolute.error();
  return start_opener(absolute->string());
}

Result<void> open_web_address(std::string_view address) {
  // Checked before a process is started, so a refused address reaches no opener.
  if (!is_openable_web_address(address)) return Error("only http and https addresses can be opened");
  return start_opener(std::string(address));
}

}  // namespace lk::platform
