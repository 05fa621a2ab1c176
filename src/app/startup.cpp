/*
 * Connects the commands and handlers to the host before its loop runs, then fills the registry
 * from the setup hook inside that loop. The registry links the two phases: handlers and commands
 * hold it from the start but find no state until setup_app has registered one. Links from the
 * first start and from a second one take the same path through handle_web_auth_args.
 */
#include "app/startup.h"

#include <cstdio>
#include <cstdlib>

#include "app/command_table.h"
#include "auth/parse/auth_link.h"
#include "commands/window_commands.h"
#include "debug_log/debug_log.h"
#include "dispatch/dispatcher.h"
#include "dispatch/worker_pool.h"
#include "json/value.h"
#include "json/writer.h"
#include "state/create_app_state.h"

namespace lk {
namespace {

constexpr std::size_t kWorkerThreads = 8;

// The ids "show" and "quit" are what the tray handler in setup_app compares against, so change
// them in both places.
shell::TrayIcon main_tray_icon() {
  return {"main-tray", "LKLauncher", {{"show", "Show Launcher"}, {"quit", "Quit"}}};
}

}  // namespace

[[noreturn]] void fatal_stop(const Error& error) {
  std::fflush(stdout);
  std::fprintf(stderr, "%s\n", error.chain().c_str());
  std::fflush(stderr);
  // Ends the process without running destructors or exit handlers, so threads still at work are
  // not waited for. It need not flush streams either, hence the explicit flushes above.
  std::_Exit(101);
}

void show_main_window(shell::Host& host) {
  (void)host.show_window();
}

void handle_web_auth_args(shell::Host& host, const StateRegistry& registry,
                          const std::vector<std::string>& args) {
  // Before setup has registered the state there is nowhere to keep a sign-in, so the arguments are
  // ignored.
  AppState* state = registry.get();
  if (state == nullptr) return;
  const std::optional<std::string> link = find_auth_uri_arg(args);
  if (!link) return;
  Result<records::WebTokenLoginRequest> request =
      parse_auth_uri(*link, state->config.web_sso, state->config.mode);
  if (!request) {
    const std::string& text = request.error().message();
    debug_log_str(state->config, "web_auth.parse_error", text);
    (void)host.emit("web-auth-error", json::to_json(json::Value(text)));
    return;
  }
  // Stored before the event goes out, so a page that reacts to the event at once finds the
  // sign-in. The event itself carries only "true", not the request.
  store_pending_web_auth(*state, std::move(*request));
  (void)host.emit("web-auth-received", "true");
}

void on_second_instance(shell::Host& host, const StateRegistry& registry,
                        const std::vector<std::string>& args) {
  handle_web_auth_args(host, registry, args);
  show_main_window(host);
}

Result<void> setup_app(shell::Host& host, StateRegistry& registry, const ConfigSources& sources,
                       const std::vector<std::string>& start_args) {
  Result<void> tray = host.create_tray(main_tray_icon(), [&host](std::string_view item) {
    if (item == "show") show_main_window(host);
    if (item == "quit") host.exit(0);
  });
  if (!tray) return tray.error();
  (void)host.set_maximizable(false);
  Result<std::unique_ptr<AppState>> state = create_app_state(sources);
  if (!state) return state.error();
  // Must come before the start arguments are handled: without a registered state,
  // handle_web_auth_args returns without doing anything.
  registry.manage(std::move(*state));
  handle_web_auth_args(host, registry, start_args);
  return ok();
}

int run_app(shell::Host& host, AppStart start) {
  // The pool, the registry and the watchers' set live as long as the
  // process: a task that still runs when the application ends is dropped
  // with it, never joined. The watchers themselves report to the host, so
  // they are stopped and joined once its loop has ended.
  auto* pool = new WorkerPool(kWorkerThreads);
  auto* registry = new StateRegistry();
  auto* watchers = new GameWatchers();
  auto* dispatcher = new Dispatcher(launcher_commands(host, *registry, *watchers), *pool);
  host.set_invoke_handler(dispatcher->invoke_handler());
  host.set_second_instance_handler([&host, registry](std::vector<std::string> args, std::string) {
    on_second_instance(host, *registry, args);
  });
  // Alt+F4 and the taskbar's Close follow the same setting as the page's close button.
  host.set_close_request_handler([&host, registry] {
    // The null test comes first, so the setting is read only from a registered state. With no
    // state, or when window_control fails, the window is closed directly and the request is not
    // lost.
    const AppState* state = registry->get();
    if (state == nullptr || !window_control(host, state->config, "close")) (void)host.close_window();
  });
  const int code = host.run([registry, start = std::move(start)](shell::Host& running) -> Result<void> {
    Result<void> setup = setup_app(running, *registry, start.sources, start.start_args);
    if (!setup) fatal_stop(setup.error());
    return ok();
  });
  watchers->stop_all();
  return code;
}

}  // namespace lk
