/*
 * Builds the table as closures that borrow the host, the registry and the watchers, so those three
 * must outlive it. Most entries go through with_state, which finds the application state at call
 * time and hands it to the body. A body with arguments reads them first and returns at once on a
 * bad one, then calls the function that does the work and turns the outcome into JSON text.
 * Entries that need no state, or need it late, are pushed onto the table directly.
 */
#include "app/command_table.h"

#include "app/command_arguments.h"
#include "auth/sign_in/sign_in_commands.h"
#include "commands/folder_commands.h"
#include "commands/game_commands.h"
#include "commands/homepage_content.h"
#include "commands/settings_commands.h"
#include "commands/window_commands.h"
#include "game/game_info.h"
#include "game/game_state.h"
#include "game/traces/game_language.h"
#include "launcher_update/tasks/apply_launcher_update.h"
#include "launcher_update/tasks/check_launcher_update.h"
#include "patch/install_game.h"
#include "patch/update/game_update_task.h"
#include "platform/clock.h"

namespace lk {
namespace {

using StateBody = std::function<Result<std::string>(AppState&, const CommandCall&)>;

// A command that takes the registered state first.
Command with_state(std::string_view name, CommandKind kind, const StateRegistry& registry, StateBody body) {
  // The registry is asked on every call, not when the table is built, so the table can exist
  // before the state does. Until the state is registered, the caller gets the registry's error and
  // the body does not run.
  return {name, kind, [&registry, body = std::move(body)](const CommandCall& call) -> Result<std::string> {
            Result<AppState*> state = registry.require(call.name);
            if (!state) return state.error();
            // The first star opens the Result, the second follows the pointer it holds.
            return body(**state, call);
          }};
}

// For functions that can fail and return a value: the error passes on unchanged, and the value is
// read only after a success.
template <typename Value>
Result<std::string> answer_result(Result<Value> result) {
  if (!result) return result.error();
  return answer(*result);
}

// For functions that can fail but have nothing to return: success becomes the JSON text null,
// since a command must answer with some text.
Result<std::string> answer_done(Result<void> result) {
  if (!result) return result.error();
  return answer_null();
}

}  // namespace

std::vector<Command> launcher_commands(shell::Host& host, const StateRegistry& registry,
                                       GameWatchers& watchers) {
  constexpr CommandKind sync = CommandKind::Synchronous;
  constexpr CommandKind task = CommandKind::Task;
  std::vector<Command> table;
  // Capturing locals by reference works because this lambda is used only while the table is being
  // filled. The command that with_state makes refers to the registry itself, not to this lambda,
  // so it stays valid after the return.
  const auto add = [&](std::string_view name, CommandKind kind, StateBody body) {
    table.push_back(with_state(name, kind, registry, std::move(body)));
  };

  add("cancel_game_operation", sync, [](AppState& state, const CommandCall&) {
    cancel_game_operation(state);
    return answer_null();
  });
  // Answers null when no sign-in is waiting, so an empty result is not an error for the page.
  add("consume_pending_web_auth", sync,
      [](AppState& state, const CommandCall&) { return answer_optional(take_pending_web_auth(state)); });
  add("get_app_mode", sync, [](AppState& state, const CommandCall&) { return answer(state.config.mode); });
  add("get_build_identity", sync,
      [](AppState& state, const CommandCall&) { return answer(get_build_identity(state.config)); });
  add("get_config", sync,
      [](AppState& state, const CommandCall&) { return answer_result(get_config(state.config)); });
  add("get_debug_status", sync,
      [](AppState& state, const CommandCall&) { return answer(get_debug_status(state.config)); });
  add("get_launcher_version", sync,
      [](AppState& state, const CommandCall&) { return answer(state.config.version); });
  add("get_operation_state", sync,
      [](AppState& state, const CommandCall&) { return answer(operation_state_snapshot(state)); });
  add("get_session", sync,
      [](AppState& state, const CommandCall&) { return answer_optional(current_session(state.auth)); });
  add("has_pending_web_auth", sync,
      [](AppState& state, const CommandCall&) { return answer(pending_web_auth_exists(state)); });
  add("set_config", sync, [](AppState& state, const CommandCall& call) -> Result<std::string> {
    Result<records::LauncherConfig> settings = argument<records::LauncherConfig>(call, "config");
    // A config that cannot be read ends the command before set_config is reached.
    if (!settings) return settings.error();
    return answer_done(set_config(state.config, *settings));
  });
  add("set_debug_enabled", sync, [](AppState& state, const CommandCall& call) -> Result<std::string> {
    Result<bool> enabled = argument<bool>(call, "enabled");
    if (!enabled) return enabled.error();
    // Unlike "set_config", this answers with the value the call returns, not with null.
    return answer_result(set_debug_enabled(state.config, *enabled));
  });

  add("init_sdk", task,
      [](AppState& state, const CommandCall&) { return answer_result(sign_in::init_sdk(state.auth)); });
  add("auth_login", task, [](AppState& state, const CommandCall& call) -> Result<std::string> {
    Result<records::LoginRequest> request = argument<records::LoginRequest>(call, "request");
    if (!request) return request.error();
    return answer_result(sign_in::auth_login(state.auth, *request));
  });
  add("auth_auto_login", task, [](AppState& state, const CommandCall&) {
    return answer_result(sign_in::auth_auto_login(state.auth));
  });
  add("auth_logout", task, [](AppState& state, const CommandCall&) {
    sign_in::auth_logout(state.auth);
    return answer_null();
  });
  add("auth_web_token_login", task, [](AppState& state, const CommandCall& call) -> Result<std::string> {
    Result<records::WebTokenLoginRequest> request = argument<records::WebTokenLoginRequest>(call, "request");
    if (!request) return request.error();
    // The login takes the current time as whole seconds since the epoch. The floor rounds down, so
    // 1700000000.9 is passed as 1700000000.
    const auto now = std::chrono::floor<std::chrono::seconds>(platform::SystemClock().system_now());
    return answer_result(sign_in::auth_web_token_login(state.auth, *request, now.time_since_epoch().count()));
  });
  add("fetch_homepage_content", task, [](AppState& state, const CommandCall& call) -> Result<std::string> {
    Result<std::string> game_id = argument<std::string>(call, "gameId");
    if (!game_id) return game_id.error();
    return answer_result(homepage::fetch_homepage_content(state, *game_id));
  });
  add("fetch_game_info", task,
      [](AppState& state, const CommandCall&) { return answer_result(request_game_info(state.game)); });
  add("check_game_state", task, [](AppState& state, const CommandCall&) -> Result<std::string> {
    // The info is requested on each call and handed to the evaluation. If the request fails, the
    // command ends with that error and nothing is evaluated.
    Result<records::GameInfo> info = request_game_info(state.game);
    if (!info) return info.error();
    return answer_result(evaluate_game_state(state.game, *info));
  });
  add("install_game", task, [&host](AppState& state, const CommandCall& call) -> Result<std::string> {
    Result<records::InstallGameRequest> request = argument<records::InstallGameRequest>(call, "request");
    if (!request) return request.error();
    // Made on the first call and kept until the process ends, so the clock outlives the local
    // `events` that is built with it.
    static platform::SystemClock clock;
    // One object per call, alive until install_game returns. The result of emit is dropped, so an
    // event that cannot be delivered does not by itself fail the install.
    OperationEvents events(
        [&host](std::string_view event, const std::string& payload) { (void)host.emit(event, payload); },
        clock);
    return answer_result(install_game(state, *request, events));
  });
  // Both names run the same task with the same inputs; the body ignores the call, so the task is
  // not told which name was used. There is a single lambda expression here, so the two commands
  // also share its static clock.
  for (std::string_view name : {"verify_game", "update_game"}) {
    add(name, task, [&host](AppState& state, const CommandCall&) {
      static platform::SystemClock clock;
      OperationEvents events(
          [&host](std::string_view event, const std::string& payload) { (void)host.emit(event, payload); },
          clock);
      return answer_result(update_game_task(state, events, clock));
    });
  }
  // The watchers come from the caller and outlive the call, so what the launch puts there can go
  // on after the command has answered.
  add("launch_game", task, [&host, &watchers](AppState& state, const CommandCall&) {
    static platform::SystemClock clock;
    return answer_done(launch_game_command(host, state, watchers, GameWatchTiming{}, clock));
  });
  // The body does not use the state, but because it goes through with_state it still answers with
  // an error until the state is registered.
  add("get_game_language", sync,
      [](AppState&, const CommandCall&) { return answer(std::string(kGameLanguage)); });
  add("set_game_language", sync, [](AppState& state, const CommandCall& call) -> Result<std::string> {
    Result<std::string> language = argument<std::string>(call, "language");
    if (!language) return language.error();
    return answer_done(set_game_language(state.config));
  });
  // This command and the next take no state, so they skip with_state and can answer before it is
  // registered.
  table.push_back({"get_os_drive", sync, [](const CommandCall&) { return answer_result(get_os_drive()); }});
  table.push_back({"get_disk_free_space", sync, [](const CommandCall& call) -> Result<std::string> {
                     Result<std::string> path = argument<std::string>(call, "path");
                     if (!path) return path.error();
                     return answer_result(get_disk_free_space(*path));
                   }});
  add("open_game_folder", sync, [&host](AppState& state, const CommandCall&) {
    return answer_done(open_game_folder(host, state.config));
  });
  add("open_launcher_folder", sync, [&host](AppState& state, const CommandCall&) {
    return answer_done(open_launcher_folder(host, state.config));
  });
  add("check_launcher_update", task, [](AppState& state, const CommandCall&) {
    return answer(check_launcher_update(state.launcher_update));
  });
  // A successful update ends the launcher, so its answer may never arrive.
  add("apply_launcher_update", task,
      [&host](AppState& state, const CommandCall& call) -> Result<std::string> {
        Result<records::LauncherUpdateCheckResult> check =
            argument<records::LauncherUpdateCheckResult>(call, "check");
        // A missing or unreadable check stops the command before apply_launcher_update can begin.
        if (!check) return check.error();
        return answer_done(apply_launcher_update(host, state, *check));
      });
  // The removal of the game folder may take long: it runs on the pool.
  add("uninstall_game", task,
      [](AppState& state, const CommandCall&) { return answer_result(uninstall_game(state)); });
  add("uninstall_launcher", sync,
      [](AppState& state, const CommandCall&) { return answer_done(uninstall_launcher(state.config)); });
  // "window_control" reads its action before it takes the state.
  table.push_back(
      {"window_control", task, [&host, &registry](const CommandCall& call) -> Result<std::string> {
         Result<std::string> action = argument<std::string>(call, "action");
         if (!action) return action.error();
         // The same lookup as in with_state, made by hand. Through with_state a missing state
         // would be reported first; here a call that lacks both the action and the state gets the
         // argument's error.
         Result<AppState*> state = registry.require(call.name);
         if (!state) return state.error();
         return answer_done(window_control(host, (*state)->config, *action));
       }});
  table.push_back({"choose_install_path", task, [&host](const CommandCall& call) -> Result<std::string> {
                     // The path may be left out or null, and both become the empty string below. A
                     // value that cannot be read as a string is still an error.
                     Result<std::optional<std::string>> current =
                         optional_argument<std::string>(call, "currentPath");
                     if (!current) return current.error();
                     // An empty optional is answered as null, which the page can tell apart from a
                     // path and from an error.
                     return answer_optional(choose_install_path(host, current->value_or("")));
                   }});
  return table;
}

}  // namespace lk
