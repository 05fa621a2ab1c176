// The launcher's start-up around a host: the command dispatcher and the
// second-instance handler are installed, the host's event loop runs, and the
// setup hook builds the tray, the application state and the pending web
// sign-in from the start arguments. Both programs (the desktop launcher and
// the headless tool) start through here.
#pragma once

#include <string>
#include <vector>

#include "app/state_registry.h"
#include "base/result.h"
#include "config/app_config.h"
#include "shell/host.h"

namespace lk {

struct AppStart {
  std::vector<std::string> start_args;  // the program path first
  ConfigSources sources;
};

// Runs the host until the application ends and answers its exit code, once
// the game watchers are stopped (the games themselves keep running). A
// fatal stop (the application state cannot be built, the tray cannot be
// made) prints its message to standard error and ends the process with 101.
int run_app(shell::Host& host, AppStart start);

// The setup hook: tray, window settings, application state, start arguments.
Result<void> setup_app(shell::Host& host, StateRegistry& registry, const ConfigSources& sources,
                       const std::vector<std::string>& start_args);

// Takes the first web sign-in link among the arguments: a good one becomes
// the pending web sign-in ("web-auth-received"), a bad one is logged under
// "web_auth.parse_error" and reported with "web-auth-error".
void handle_web_auth_args(shell::Host& host, const StateRegistry& registry,
                          const std::vector<std::string>& args);

// A second start: its link is handled and the window brought forward.
void on_second_instance(shell::Host& host, const StateRegistry& registry,
                        const std::vector<std::string>& args);

// Shows, restores and focuses the window "main"; failures are ignored.
void show_main_window(shell::Host& host);

// Prints the message to standard error and ends the process with 101.
[[noreturn]] void fatal_stop(const Error& error);

}  // namespace lk
