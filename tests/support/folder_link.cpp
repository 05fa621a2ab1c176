#include "support/folder_link.h"

#include <chrono>
#include <stdexcept>
#include <thread>

#include "platform/files.h"
#include "platform/process.h"
#include "text/path_text.h"

namespace lk::test {

namespace fs = std::filesystem;

void make_symbolic_link(const fs::path& target, const fs::path& link) {
#ifdef _WIN32
  // Wine starts a program of the host (its Z: drive is the host's root) as
  // it is; the link is made relative to the working folder.
  const platform::ProcessOptions options{
      .program = "Z:\\bin\\ln",
      .arguments = {"-s", text::generic_path_to_utf8(target), text::path_to_utf8(link.filename())},
      .working_folder = link.parent_path()};
  (void)platform::run_process(options, {});
  // Wine does not wait for a program of the host: the link comes when ln
  // has run.
  for (int wait = 0; wait < 500 && !platform::path_exists(link); ++wait)
    std::this_thread::sleep_for(std::chrono::milliseconds(10));
#else
  fs::create_symlink(target, link);
#endif
  if (!platform::is_symbolic_link(link) && !platform::path_exists(link))
    throw std::runtime_error("no symbolic link could be made at " + text::path_to_utf8(link));
}

}  // namespace lk::test
