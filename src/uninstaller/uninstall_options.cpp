/*
 * Turns the argument list into UninstallOptions and, for the relaunch, turns those options back
 * into arguments. Each option is searched for over the whole list on its own, so the options may
 * come in any order. What temp_copy_arguments writes must stay readable by read_uninstall_options,
 * since the copy parses it.
 */
#include "uninstaller/uninstall_options.h"

#include <algorithm>
#include <charconv>

#include "game/lookup/protected_folder.h"
#include "text/path_text.h"

namespace lk::uninstaller {
namespace {

bool is_silent_switch(std::string_view argument) {
  if (argument == "--quiet") return true;
  return argument.size() == 2 && argument[0] == '/' && (argument[1] == 'S' || argument[1] == 's');
}

// The argument after the first one equal to `name`, or none when there is
// no such argument or it is the last.
std::optional<std::string> value_after(const std::vector<std::string>& arguments, std::string_view name) {
  const auto found = std::find(arguments.begin(), arguments.end(), name);
  if (found == arguments.end() || std::next(found) == arguments.end()) return std::nullopt;
  return *std::next(found);
}

std::optional<std::uint32_t> process_id(const std::optional<std::string>& text) {
  if (!text || text->empty()) return std::nullopt;
  std::uint32_t id = 0;
  const char* end = text->data() + text->size();
  const auto [stop, failure] = std::from_chars(text->data(), end, id);
  // The whole text must be one number from 1 to 4294967295: "12x" stops before the end,
  // "4294967296" is out of range, "-1" does not parse for an unsigned type, and 0 is refused.
  if (failure != std::errc() || stop != end || id == 0) return std::nullopt;
  return id;
}

std::string program_folder(const std::optional<std::filesystem::path>& program) {
  if (!program || !program->has_parent_path()) return ".";
  return text::path_to_utf8(program->parent_path());
}

}  // namespace

UninstallOptions read_uninstall_options(const std::vector<std::string>& arguments,
                                        const std::optional<std::filesystem::path>& program) {
  UninstallOptions options;
  options.silent = std::any_of(arguments.begin(), arguments.end(), is_silent_switch);
  options.from_temp = std::find(arguments.begin(), arguments.end(), "--from-temp") != arguments.end();
  options.install_dir = value_after(arguments, "--path").value_or(program_folder(program));
  options.first_instance = process_id(value_after(arguments, "--wait-pid"));
  return options;
}

bool program_lies_inside(const std::filesystem::path& program, std::string_view install_dir) {
  return path_lies_within(program, text::utf8_to_path(install_dir));
}

std::vector<std::string> temp_copy_arguments(const UninstallOptions& options, std::uint32_t first_instance) {
  // The folder is passed as already worked out, because the copy runs from the temp folder and
  // could not derive it from its own path.
  std::vector<std::string> arguments = {"--from-temp", "--path", options.install_dir};
  if (options.silent) arguments.emplace_back("/S");
  arguments.emplace_back("--wait-pid");
  arguments.push_back(std::to_string(first_instance));
  return arguments;
}

}  // namespace lk::uninstaller
