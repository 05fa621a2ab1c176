// The shell: our small desktop web-view framework, seen from the launcher.
//
// A Host owns the event loop, the window "main" with the page in it, the
// bridge between the page and the program, the tray icon, the single-instance
// guard, the folder dialog and the opener. Two hosts implement it: gtk/ (the
// real desktop, GTK3 + WebKitGTK) and headless/ (JSON lines on stdin/stdout,
// for tests and tools).
//
// Bridge contract (what the page may rely on). A script injected at document
// start, in the main frame of the app origin only, defines
//
//   window.lk.invoke(cmd, args) -> Promise
//       Sends the command `cmd` with `args` (any JSON value; undefined counts
//       as {}) to the invoke handler. Resolves with the parsed JSON answer,
//       rejects with a plain string (never an Error object).
//   window.lk.listen(event, handler) -> unlisten()
//       Calls handler(payload) with the parsed JSON payload of every emitted
//       `event`; the returned function removes the handler again.
//   window.lk.open(url) -> Promise
//       Opens an http: or https: address in the user's browser; anything else
//       is refused (the promise rejects with a plain string).
//
// The shell also owns the window's drag region: a left-button press inside an
// element of class `titlebar-drag` or `header1`, and not inside one of class
// `titlebar-no-drag`, moves the window; a double click there does nothing.
// Calls are accepted only from the main frame of the app origin; navigation
// away from the origin, new windows, file drops and the context menu are
// refused. Web storage (localStorage) is kept between runs.
//
// Threads. run() runs the event loop on the calling thread, the main thread.
// Unless a method says otherwise it may be called from any thread: from a
// worker it posts the work to the main thread and waits for it there; the
// main thread never waits on a worker.
#pragma once

#include <filesystem>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "base/result.h"

namespace lk::shell {

// The one way to answer a page call. Call it once, from any thread: with the
// answer's JSON text ("null" for no value) or with an Error, whose top message
// rejects the page's promise. Later calls are ignored. A Reply dropped without
// an answer rejects the call with "command was dropped without an answer".
class Reply {
 public:
  using Sink = std::function<void(Result<std::string>)>;

  explicit Reply(Sink sink);

  void operator()(Result<std::string> answer) const;
  void resolve(std::string json) const { (*this)(Result<std::string>(std::move(json))); }
  void reject(std::string message) const { (*this)(Result<std::string>(Error(std::move(message)))); }

  // True once an answer has gone out.
  bool answered() const;

 private:
  struct State;
  std::shared_ptr<State> m_state;
};

// One call of the page: window.lk.invoke(command, args).
struct Invocation {
  std::string command;
  std::string args_json;  // the arguments as JSON text, "{}" when the page gave none
  std::string window;     // label of the calling window, always "main" here
  Reply reply;
};

using InvokeHandler = std::function<void(Invocation)>;

// A second start of the program: its arguments (program path first) and its
// working folder. Runs on the main thread of the first instance, after the
// host has raised the window "main".
using SecondInstanceHandler = std::function<void(std::vector<std::string> args, std::string cwd)>;

// The tray's menu item that was clicked, by id. Runs on the main thread.
using TrayMenuHandler = std::function<void(std::string_view item_id)>;

struct TrayItem {
  std::string id;
  std::string text;
};

struct TrayIcon {
  std::string id;       // "main-tray"
  std::string tooltip;  // "LKLauncher"
  std::vector<TrayItem> items;
};

class Host {
 public:
  virtual ~Host() = default;

  // Handlers are set before run(); the host calls them on the main thread.
  virtual void set_invoke_handler(InvokeHandler handler) = 0;
  virtual void set_second_instance_handler(SecondInstanceHandler handler) = 0;
  // The system's own close of the window "main" (Alt+F4, the taskbar's
  // Close): the handler decides on the main thread whether to hide the
  // window or close_window(). Without one the window closes. A host whose
  // system close is not told apart from close_window() keeps the default.
  virtual void set_close_request_handler(std::function<void()> handler) { (void)handler; }

  // Runs the event loop until exit() or until the last window is closed, and
  // answers the exit code. `setup` runs once on the main thread when the loop
  // is ready and the window "main" exists; its error ends the run with
  // exit code 1 after printing the error chain to standard error. A second
  // instance forwards its start to the first one and answers 0 at once.
  virtual int run(std::function<Result<void>(Host&)> setup) = 0;

  // Sends `event` with `payload_json` (valid JSON text) to the page. Fails
  // when the payload is not JSON or there is no window to send it to.
  virtual Result<void> emit(std::string_view event, std::string_view payload_json) = 0;

  // Runs `work` on the main thread soon; never waits.
  virtual void post_to_main(std::function<void()> work) = 0;

  // The window "main".
  virtual Result<void> show_window() = 0;  // visible, un-minimized, focused
  virtual Result<void> hide_window() = 0;
  virtual Result<void> minimize_window() = 0;
  virtual Result<void> close_window() = 0;  // closing the only window ends run()
  virtual bool is_window_visible() = 0;
  virtual Result<void> set_maximizable(bool maximizable) = 0;

  // The native folder dialog, opened on `start_folder` (an existing folder;
  // empty leaves it to the system). Call it from a worker thread: it blocks
  // until the user picks a folder (its path) or cancels (nullopt). One is
  // open at a time: a call while one is open answers nullopt at once.
  virtual std::optional<std::string> pick_folder(std::string_view title,
                                                 const std::filesystem::path& start_folder) = 0;

  // The opener: an http: or https: address in the browser (anything else is
  // refused with an error), a folder in the file manager.
  virtual Result<void> open_url(std::string_view url) = 0;
  virtual Result<void> open_path(const std::filesystem::path& folder) = 0;

  // The tray icon with its menu; the icon is the context's default window
  // icon. Call it from setup. Clicks on the items go to `on_item`.
  virtual Result<void> create_tray(TrayIcon tray, TrayMenuHandler on_item) = 0;

  // Ends run() with `code` once the loop gets to it.
  virtual void exit(int code) = 0;
};

}  // namespace lk::shell
