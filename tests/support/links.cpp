#include "support/links.h"

#include <chrono>
#include <stdexcept>
#include <system_error>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "text/path_text.h"

namespace lk::test {

namespace fs = std::filesystem;

namespace {

#ifdef _WIN32
// Wine starts a program of the host (its Z: drive is the host's root) as it
// is; a Windows system has no such program.
const fs::path kHostShell = "Z:\\bin\\sh";

bool make_host_link(const fs::path& target, const fs::path& link, std::string& failure) {
  // The host resolves the target from the link's real folder, so an
  // absolute Windows path is given as the way from there.
  const fs::path relative = target.is_absolute() ? target.lexically_relative(link.parent_path()) : target;
  if (relative.empty()) {
    failure = "the target is on another drive than the link";
    return false;
  }
  // Wine does not wait for a program of the host, and a link to nothing
  // does not show on the Windows side: the host writes down when ln has
  // run, in a file beside the link. The paths are arguments, never script.
  const fs::path report = link.parent_path() / (text::path_to_utf8(link.filename()) + ".host-ln");
  const platform::ProcessOptions options{
      .program = kHostShell,
      .arguments = {"-c", "if ln -s -- \"$1\" \"$2\"; then echo made; else echo failed; fi >\"$2.host-ln\"",
                    "sh", text::generic_path_to_utf8(relative), text::path_to_utf8(link.filename())},
      .working_folder = link.parent_path()};
  (void)platform::run_process(options, {});
  // On a busy machine the host's programs take a while.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::minutes(2);
  std::string answer;
  while ((answer = platform::read_file(report).value_or("")).find('\n') == std::string::npos) {
    if (std::chrono::steady_clock::now() > deadline) {
      failure = "the host never ran ln for " + text::path_to_utf8(link);
      return false;
    }
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  std::error_code ignored;
  fs::remove(report, ignored);
  if (answer != "made\n") failure = "the host's ln made no link at " + text::path_to_utf8(link);
  return answer == "made\n";
}
#endif

}  // namespace

bool make_link(const fs::path& target, const fs::path& link, std::string& failure) {
#ifdef _WIN32
  if (platform::path_exists(kHostShell)) return make_host_link(target, link, failure);
  // On Windows itself the kind of link follows the target's.
  std::error_code error;
  const fs::path resolved = target.is_absolute() ? target : link.parent_path() / target;
  if (fs::is_directory(resolved))
    fs::create_directory_symlink(target, link, error);
  else
    fs::create_symlink(target, link, error);
#else
  std::error_code error;
  fs::create_symlink(target, link, error);
#endif
  if (error) failure = error.message();
  return !error;
}

bool make_link_seen_as_link(const fs::path& target, const fs::path& link, std::string& failure) {
  if (!make_link(target, link, failure)) return false;
  if (platform::is_symbolic_link(link)) return true;
  failure = "the system shows the link at " + text::path_to_utf8(link) + " as what it points to";
  return false;
}

void make_symbolic_link(const fs::path& target, const fs::path& link) {
  std::string failure;
  if (!make_link(target, link, failure))
    throw std::runtime_error("no symbolic link could be made at " + text::path_to_utf8(link) + ": " +
                             failure);
}

}  // namespace lk::test
