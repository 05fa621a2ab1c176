/*
 * Maps editions to their words and program file names, and goes the other way from a file name to
 * an edition, with the registry as the fallback when the name does not settle it.
 */
#include "migration/app_mode.h"

#include "platform/program_files.h"
#include "text/unicode_text.h"

namespace lk::migration {

std::string_view app_mode_word(AppMode mode) {
  switch (mode) {
    case AppMode::live:
      return "live";
    case AppMode::review:
      return "review";
    case AppMode::dev:
      return "dev";
  }
  return "live";
}

std::string launcher_file_name(AppMode mode) {
  switch (mode) {
    case AppMode::live:
      return platform::program_file_name("LKLauncher");
    case AppMode::review:
      return platform::program_file_name("LKLauncher_review");
    case AppMode::dev:
      return platform::program_file_name("LKLauncher_dev");
  }
  return platform::program_file_name("LKLauncher");
}

AppMode mode_from_exe_name(std::string_view file_name) {
  // A name that is not valid UTF-8 becomes empty, matches no test below and so ends at the
  // registry.
  const std::string name = text::is_valid_utf8(file_name) ? text::ascii_lower(file_name) : std::string();
  if (name.find("_dev") != std::string::npos) return AppMode::dev;
  if (name.find("_review") != std::string::npos) return AppMode::review;
  // This must stand before the prefix test, which would otherwise take the plain "lklauncher"
  // program name as live without asking the registry. The literals are lower case because name
  // already is.
  if (name == platform::program_file_name("shiftover") || name == platform::program_file_name("lklauncher"))
    return probe_registry_mode();
  if (name.starts_with("lklauncher") && name.find('_') == std::string::npos) return AppMode::live;
  return probe_registry_mode();
}

}  // namespace lk::migration
