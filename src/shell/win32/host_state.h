// What the parts of the Windows host share. Main thread only, except where a
// member says otherwise.
#pragma once

#include <windows.h>

#include <atomic>
#include <chrono>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "context/app_context.h"
#include "shell/main_queue.h"
#include "shell/win32/com.h"
#include "shell/win32/webview2.h"
#include "shell/win32/webview2_runtime.h"
#include "shell/win32/win32_host.h"

namespace lk::shell::win32 {

// The origin the page is served from; nothing else may talk to the program.
inline constexpr std::string_view k_app_origin = "https://lklauncher.example/";

// The window messages of the host's own.
inline constexpr UINT k_run_queue_message = WM_APP + 1;
inline constexpr UINT k_tray_message = WM_APP + 2;
// The timer that adds the tray icon again while the taskbar is not up yet.
inline constexpr UINT_PTR k_tray_retry_timer = 1;

struct Win32Host::Impl {
  Impl(Win32Host& owner, const context::AppContext& app_context, Win32HostOptions host_options)
      : host(owner), context(app_context), options(std::move(host_options)) {}

  Win32Host& host;
  const context::AppContext& context;
  Win32HostOptions options;
  std::shared_ptr<MainQueue> queue = std::make_shared<MainQueue>();  // any thread

  InvokeHandler on_invoke;
  SecondInstanceHandler on_second_instance;
  std::function<void()> on_close_request;
  std::function<Result<void>(Host&)> setup;
  bool setup_ran = false;

  HWND window = nullptr;
  std::atomic<bool> window_alive{false};  // any thread
  HICON icon = nullptr;
  bool maximizable = true;
  std::optional<int> exit_code;
  bool closing = false;  // close_window() asked: the next WM_CLOSE closes

  std::optional<EnvironmentSource> environment_source;
  std::filesystem::path user_data_folder;
  ComPtr<ICoreWebView2Environment> environment;
  bool page_view_requested = false;
  ComPtr<ICoreWebView2Controller> controller;
  ComPtr<ICoreWebView2> webview;
  bool page_loaded = false;                                         // the app page's navigation has completed
  std::vector<std::string> waiting_events;                          // emitted before it had
  std::deque<std::chrono::steady_clock::time_point> page_failures;  // the recent ends of its processes

  TrayIcon tray;
  TrayMenuHandler on_tray_item;
  bool tray_wanted = false;
  HWND tray_window = nullptr;  // the window the icon was added with; null when not shown
  int tray_attempts = 0;
  UINT taskbar_created = 0;  // Explorer's "TaskbarCreated", after a restart of the taskbar

  // Tells the user (report_failure, else a message box) and goes on.
  void tell(const std::string& message);
  // Ends the run with `code` after telling the user why.
  void fail(const std::string& message, int code = 1);
};

// win32_host.cpp: shows, un-minimises and focuses the window.
void raise_main_window(Win32Host::Impl& host);

// page_view.cpp: loads WebView2 and starts its environment, before there is
// a window, so that a machine without the runtime gets the error alone.
Result<void> start_webview2(Win32Host::Impl& host);
// Sends an event message to the page once it has loaded; until then it waits.
void send_event_to_page(Win32Host::Impl& host, std::string json);
// The page view follows the window: hidden while minimised or hidden,
// told when the window moves.
void show_page_view(Win32Host::Impl& host, bool visible);
void page_window_moved(Win32Host::Impl& host);
// Creates the page in the window once the window and the environment are
// there (whichever comes last calls it); setup runs once the page view exists.
void create_page_view(Win32Host::Impl& host);
// Sends `json` to the page's bridge.
void post_to_page(Win32Host::Impl& host, const std::string& json);
// The controller follows the window's client area.
void fit_page_view(Win32Host::Impl& host);
// Releases the page view and the loader.
void close_page_view(Win32Host::Impl& host);

// tray.cpp
void on_tray_icon_message(Win32Host::Impl& host, UINT mouse_message);
// Adds the icon when it is wanted and not there (at start, on the retry
// timer, and after the taskbar has come back).
void add_tray(Win32Host::Impl& host);
void remove_tray(Win32Host::Impl& host);

}  // namespace lk::shell::win32
