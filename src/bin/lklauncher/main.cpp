// lklauncher: the desktop launcher on the desktop host of its system.
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "app/startup.h"
#include "config/process_arguments.h"
#include "context/app_context.h"
#include "debug_log/debug_log.h"
#include "platform/thread.h"
#include "shell/desktop_host.h"

namespace {

// The application context, built on a thread of its own with an 8 MiB
// stack (more than the system's default on Windows) and waited for at once,
// so that its large tables never sit on the main thread's stack.
lk::context::AppContext build_context() {
  std::optional<lk::Result<lk::context::AppContext>> built;
  const lk::Result<void> ran = lk::platform::run_on_sized_thread("lk-app-context", 8u << 20, [&built] {
    built.emplace(lk::context::app_context(lk::context::AssetSet(lk::context::embedded_assets())));
  });
  if (!ran) {
    std::fputs("unable to create thread with 8MiB stack\n", stderr);
    std::_Exit(101);
  }
  if (!*built) {
    std::fprintf(stderr, "the generated Vellum `Context` panicked during creation\n%s\n",
                 built->error().chain().c_str());
    std::_Exit(101);
  }
  return std::move(**built);
}

}  // namespace

int main(int argc, char** argv) {
  std::vector<std::string> args(argv, argv + argc);
  lk::record_process_arguments(args);

  const lk::context::AppContext context = build_context();
  lk::AppStart start{args, lk::system_config_sources()};

  lk::shell::DesktopHostOptions options;
  options.args = args;
  options.developer_tools = lk::debug_switch_given();
  if (start.sources.roaming_app_data) options.data_folder = *start.sources.roaming_app_data / "LKLauncher";
  const std::unique_ptr<lk::shell::Host> host = lk::shell::make_desktop_host(context, std::move(options));
  const int code = lk::run_app(*host, std::move(start));
  std::fflush(nullptr);
  std::_Exit(code);
}
