// The WebView2 control of the window "main": the page from the asset set
// under the app origin, the bridge, and the refusals of shell/host.h.
// windows.h (through host_state.h) comes first: the other system headers build on it.
#include "shell/win32/host_state.h"

#include <shlwapi.h>

#include <chrono>
#include <cstdio>
#include <deque>
#include <iostream>

#include "json/reader.h"
#include "json/writer.h"
#include "platform/known_folders.h"
#include "platform/os_error.h"
#include "platform/win32/wide_text.h"
#include "shell/page/app_request.h"
#include "shell/page/open_link.h"
#include "shell/page/web_message_bridge.h"
#include "text/path_text.h"

namespace lk::shell::win32 {
namespace {

using platform::win32::to_utf8;
using platform::win32::to_wide;

// The buffer has room for "0x", eight digits and the terminating null, 11 characters in all. The
// cast prints a negative HRESULT as its usual bit pattern: E_ACCESSDENIED gives "0x80070005".
std::string hresult_text(HRESULT result) {
  char text[16];
  std::snprintf(text, sizeof text, "0x%08lX", static_cast<unsigned long>(result));
  return text;
}

// What the loader answers where no runtime is installed.
Error runtime_missing(HRESULT result) {
  return Error("The Microsoft Edge WebView2 Runtime is not installed or cannot be started (error " +
               hresult_text(result) + "). Install the WebView2 Runtime and start the launcher again.");
}

Error environment_failed(const Win32Host::Impl& host, HRESULT result) {
  if (result == HRESULT_FROM_WIN32(ERROR_FILE_NOT_FOUND)) return runtime_missing(result);
  if (result == E_ACCESSDENIED) {
    return Error("WebView2 cannot use the page's data folder " + text::path_to_utf8(host.user_data_folder) +
                 " (error " + hresult_text(result) +
                 "). Check that this folder can be written and start the launcher again.");
  }
  std::string source = host.environment_source ? text::path_to_utf8(host.environment_source->path()) : "";
  return Error("The Microsoft Edge WebView2 Runtime could not be started from " + source + " (error " +
               hresult_text(result) + "). Restart the computer or repair the WebView2 Runtime.");
}

Error page_view_failed(HRESULT result) {
  return Error("WebView2 started but could not show the launcher's page (error " + hresult_text(result) +
               "). Start the launcher again; if this goes on, repair the WebView2 Runtime.");
}

Error bridge_refused(HRESULT result) {
  return Error("The launcher cannot prepare its page: WebView2 refused the page's script (error " +
               hresult_text(result) + ").");
}

// How often the page view is made anew after its browser process ended
// within the options' page_failure_window; one more failure ends the run.
constexpr std::size_t k_page_restart_limit = 3;

// A string the runtime handed over (CoTaskMemAlloc'ed), as UTF-8.
std::string take_string(LPWSTR text) {
  if (text == nullptr) return {};
  std::string utf8 = to_utf8(text);
  ::CoTaskMemFree(text);
  return utf8;
}

bool is_app_address(std::string_view address) {
  return page::app_request_path(address, k_app_origin).has_value();
}

// The result travels as JSON text inside a string, not as a nested value, so text that is not
// valid JSON cannot break the message around it. A drag sent with id 7 is answered by kind
// "answer", id 7, ok true and json "null"; a failure carries "error" in place of "json".
void answer_page(Win32Host::Impl& host, std::uint64_t id, const Result<std::string>& result) {
  json::Writer out;
  out.begin_object();
  out.key("kind");
  out.string("answer");
  out.key("id");
  out.integer(id);
  out.key("ok");
  out.boolean(result.has_value());
  out.key(result ? "json" : "error");
  out.string(result ? *result : result.error().message());
  out.end_object();
  post_to_page(host, out.take());
}

// The press that sent the message is the primary button's, still held: the
// window follows the pointer as if its title bar had been pressed.
// GetAsyncKeyState reads the physical buttons: with swapped buttons the
// primary one is the right.
void begin_window_drag(Win32Host::Impl& host) {
  int primary = ::GetSystemMetrics(SM_SWAPBUTTON) != 0 ? VK_RBUTTON : VK_LBUTTON;
  // Bit 0x8000 says that the button is down now. If it was released before the message got here,
  // no move may start: the release that ends a move has already gone by.
  if (host.window == nullptr || (::GetAsyncKeyState(primary) & 0x8000) == 0) return;
  // The press is posted, not sent: the move loop of a title bar press then runs from the message
  // queue, after this handler has returned and the page has its answer. The capture is released
  // first so that the window can take the mouse.
  POINT cursor{};
  ::GetCursorPos(&cursor);
  ::ReleaseCapture();
  ::PostMessageW(host.window, WM_NCLBUTTONDOWN, HTCAPTION, MAKELPARAM(cursor.x, cursor.y));
}

// A missing field and one that is not a string both read as empty, so a message without "kind"
// ends as "unknown bridge message".
std::string text_field(const json::Value& message, std::string_view name) {
  const json::Value* field = message.find(name);
  return field != nullptr && field->is_string() ? *field->as_string() : std::string();
}

// The checks go from the id to the origin to the kind. The id comes first because each later
// refusal is an answer that needs it. The origin comes before any kind is acted on, so a foreign
// document starts neither a drag nor a command.
void on_page_message(Win32Host::Impl& host, const std::string& source, const std::string& message_json) {
  Result<json::Value> message = json::parse(message_json);
  const json::Value* id_field = message ? message->find("id") : nullptr;
  std::optional<std::uint64_t> id = id_field != nullptr ? id_field->as_u64() : std::nullopt;
  if (!id) return;  // not the bridge's: there is nobody to answer
  auto answer_now = [&](const Result<std::string>& result) { answer_page(host, *id, result); };

  // Only the app page in the main frame may talk to the program.
  if (!is_app_address(source)) return answer_now(Error("calls are accepted from the app page only"));
  std::string kind = text_field(*message, "kind");
  if (kind == "drag") {
    begin_window_drag(host);
    return answer_now(std::string("null"));
  }
  if (kind == "open") return answer_now(page::open_link_for_page(host.host, text_field(*message, "url")));
  if (kind != "invoke") return answer_now(Error("unknown bridge message"));
  if (!host.on_invoke) return answer_now(Error("the program takes no commands"));

  // The Reply may be answered from any thread; the page gets it from the main one.
  std::shared_ptr<MainQueue> queue = host.queue;
  Win32Host::Impl* answering = &host;
  // The Reply can outlive this call, so it copies the id instead of referring to the local one,
  // and its share of the queue keeps that alive for a late answer.
  Reply page_reply([queue, answering, page_id = *id](Result<std::string> result) {
    bool posted = queue->post([answering, page_id, result] { answer_page(*answering, page_id, result); });
    (void)posted;  // after the loop has ended nobody is there to answer
  });
  host.on_invoke(
      Invocation{text_field(*message, "cmd"), text_field(*message, "args"), "main", std::move(page_reply)});
}

// Answers a request for an app address from the program's own content. Returning S_OK without
// put_Response leaves the request to the runtime's normal handling.
HRESULT serve_request(Win32Host::Impl& host, ICoreWebView2WebResourceRequestedEventArgs* args) {
  ComPtr<ICoreWebView2WebResourceRequest> request;
  if (FAILED(args->get_Request(request.put())) || !request) return S_OK;
  LPWSTR uri = nullptr;
  if (FAILED(request->get_Uri(&uri))) return S_OK;
  std::optional<std::string> path = page::app_request_path(take_string(uri), k_app_origin);
  if (!path) return S_OK;  // the filter lets nothing else through

  page::AppResponse served = page::app_response(host.context, *path);
  std::wstring headers;
  for (const auto& [name, value] : served.headers)
    headers += to_wide(name) + L": " + to_wide(value) + L"\r\n";
  // SHCreateMemStream copies the bytes, so `served` may go at the end of this function although
  // the runtime reads the stream later. The response holds its own reference to the stream, which
  // is why the one made here is released below whether or not the creation worked.
  IStream* body = ::SHCreateMemStream(reinterpret_cast<const BYTE*>(served.body->data()),
                                      static_cast<UINT>(served.body->size()));
  if (body == nullptr) return E_OUTOFMEMORY;
  ComPtr<ICoreWebView2WebResourceResponse> response;
  std::wstring reason = to_wide(served.reason);
  HRESULT made = host.environment->CreateWebResourceResponse(body, served.status, reason.c_str(),
                                                             headers.c_str(), response.put());
  body->Release();
  if (FAILED(made)) return made;
  return args->put_Response(response.get());
}

// Has to run before the navigation, because the runtime applies changed settings to documents
// loaded afterwards. Web messages carry the bridge in both directions: without them there are no
// calls, answers or events.
void configure_settings(Win32Host::Impl& host) {
  ComPtr<ICoreWebView2Settings> settings;
  if (FAILED(host.webview->get_Settings(settings.put())) || !settings) return;
  settings->put_IsWebMessageEnabled(TRUE);
  settings->put_IsStatusBarEnabled(FALSE);
  settings->put_AreDevToolsEnabled(host.options.developer_tools ? TRUE : FALSE);
  settings->put_AreDefaultContextMenusEnabled(FALSE);
  settings->put_AreHostObjectsAllowed(FALSE);
  settings->put_IsZoomControlEnabled(host.context.window.zoom_hotkeys ? TRUE : FALSE);
}

void add_event_handlers(Win32Host::Impl& host) {
  // Each registration overwrites the token, as no handler is removed singly: they go with the
  // webview. The webview also holds its own reference to each handler, so the temporaries below
  // may be dropped at once.
  EventToken token{};
  Win32Host::Impl* page_host = &host;
  host.webview->add_WebResourceRequested(
      make_handler<ICoreWebView2WebResourceRequestedEventHandler>(
          [page_host](ICoreWebView2*, ICoreWebView2WebResourceRequestedEventArgs* args) {
            return serve_request(*page_host, args);
          })
          .get(),
      &token);
  // The event is raised only for addresses that match a filter; without one, the handler above
  // would not be called. The origin ends in a slash, so the added * covers each path below it.
  std::wstring filter = to_wide(k_app_origin) + L"*";
  host.webview->AddWebResourceRequestedFilter(filter.c_str(), k_all_web_resources);

  host.webview->add_WebMessageReceived(
      make_handler<ICoreWebView2WebMessageReceivedEventHandler>(
          [page_host](ICoreWebView2*, ICoreWebView2WebMessageReceivedEventArgs* args) {
            LPWSTR source = nullptr;
            LPWSTR message = nullptr;
            if (SUCCEEDED(args->get_Source(&source)) && SUCCEEDED(args->get_WebMessageAsJson(&message))) {
              std::string source_text = take_string(source);
              on_page_message(*page_host, source_text, take_string(message));
            } else {
              ::CoTaskMemFree(source);
            }
            return S_OK;
          })
          .get(),
      &token);

  host.webview->add_NavigationStarting(
      make_handler<ICoreWebView2NavigationStartingEventHandler>(
          [page_host](ICoreWebView2*, ICoreWebView2NavigationStartingEventArgs* args) {
            LPWSTR uri = nullptr;
            // An address that cannot be read counts as foreign, and the navigation is cancelled. A
            // cancelled one leaves page_loaded alone, since the document that listens stays where
            // it is.
            bool allowed = SUCCEEDED(args->get_Uri(&uri)) && is_app_address(take_string(uri));
            if (!allowed) args->put_Cancel(TRUE);
            // The document that listened goes (a reload): the next one
            // listens once it has loaded.
            if (allowed) page_host->page_loaded = false;
            return S_OK;
          })
          .get(),
      &token);

  host.webview->add_NewWindowRequested(
      make_handler<ICoreWebView2NewWindowRequestedEventHandler>(
          [](ICoreWebView2*, ICoreWebView2NewWindowRequestedEventArgs* args) {
            args->put_Handled(TRUE);  // handled without a window: window.open() answers null
            return S_OK;
          })
          .get(),
      &token);
}

void run_setup(Win32Host::Impl& host) {
  if (host.setup_ran) return;  // a page view made anew keeps the program as it was
  // Set before the call, so a setup that fails is not run a second time.
  host.setup_ran = true;
  Result<void> ready = host.setup ? host.setup(host.host) : ok();
  if (!ready) host.fail(ready.error().chain());
}

void navigate_to_app(Win32Host::Impl& host) {
  std::wstring start = to_wide(std::string(k_app_origin) + std::string(host.context.window.start_path));
  host.webview->Navigate(start.c_str());
}

// The page listens once its document has loaded: what was emitted before
// goes to it then.
void on_page_loaded(Win32Host::Impl& host) {
  host.page_loaded = true;
  // Taking the list also empties it, so a later reload does not send the same events again. They
  // go out in the order in which they were emitted.
  std::vector<std::string> waiting = std::exchange(host.waiting_events, {});
  for (const std::string& message : waiting)
    post_to_page(host, message);
}

void restart_page_view(Win32Host::Impl& host, bool browser_ended);

void add_lifetime_handlers(Win32Host::Impl& host) {
  EventToken token{};
  Win32Host::Impl* page_host = &host;
  host.webview->add_NavigationCompleted(
      make_handler<ICoreWebView2NavigationCompletedEventHandler>(
          [page_host](ICoreWebView2*, ICoreWebView2NavigationCompletedEventArgs* args) {
            BOOL success = FALSE;
            if (SUCCEEDED(args->get_IsSuccess(&success)) && success) on_page_loaded(*page_host);
            return S_OK;
          })
          .get(),
      &token);
  host.webview->add_ProcessFailed(
      make_handler<ICoreWebView2ProcessFailedEventHandler>([page_host](
                                                               ICoreWebView2*,
                                                               ICoreWebView2ProcessFailedEventArgs* args) {
        int kind = -1;
        if (FAILED(args->get_ProcessFailedKind(&kind))) return S_OK;
        // Other kinds, such as the end of the GPU process, are left to the runtime, which starts
        // those processes again itself. A page that hangs is treated like one whose process has
        // ended.
        if (kind == k_browser_process_exited || kind == k_render_process_exited ||
            kind == k_render_process_unresponsive) {
          // Not from inside the runtime's own call.
          bool browser_ended = kind == k_browser_process_exited;
          // The restart closes the controller whose event is still being delivered here, so it has
          // to wait for a later turn of the main thread.
          page_host->host.post_to_main(
              [page_host, browser_ended] { restart_page_view(*page_host, browser_ended); });
        }
        return S_OK;
      }).get(),
      &token);
}

HRESULT on_controller_created(Win32Host::Impl& host, HRESULT result, ICoreWebView2Controller* controller) {
  // The window went while the runtime started (E_ABORT): the run ends as the window's close says.
  if (host.window == nullptr) return S_OK;
  if (FAILED(result) || controller == nullptr) {
    host.fail(page_view_failed(result).message());
    return S_OK;
  }
  host.controller = ComPtr<ICoreWebView2Controller>::share(controller);
  if (FAILED(controller->get_CoreWebView2(host.webview.put())) || !host.webview) {
    host.fail(page_view_failed(E_NOINTERFACE).message());
    return S_OK;
  }
  // Both calls do nothing while there is no controller, so a resize, minimise or hide during its
  // creation takes effect only here.
  fit_page_view(host);
  show_page_view(host, ::IsWindowVisible(host.window) != FALSE && ::IsIconic(host.window) == FALSE);
  configure_settings(host);
  add_event_handlers(host);
  add_lifetime_handlers(host);

  // The page is loaded once the bridge is in place for its first document.
  std::wstring script = to_wide(page::web_message_bridge_script(k_app_origin));
  Win32Host::Impl* page_host = &host;
  HRESULT added = host.webview->AddScriptToExecuteOnDocumentCreated(
      script.c_str(),
      make_handler<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>([page_host](
                                                                                         HRESULT script_added,
                                                                                         LPCWSTR) {
        if (FAILED(script_added)) {
          page_host->fail(bridge_refused(script_added).message());
          return S_OK;
        }
        // The page view may have been released between the request and this callback. Then there
        // is nothing to navigate, and setup is not run.
        if (!page_host->webview) return S_OK;
        navigate_to_app(*page_host);
        // Navigate only starts the load, so setup runs before the page listens; events it emits
        // wait in waiting_events until on_page_loaded sends them.
        run_setup(*page_host);
        return S_OK;
      }).get());
  if (FAILED(added)) host.fail(bridge_refused(added).message());
  return S_OK;
}

// A failure shows in one of two ways: as the result returned here, which the caller handles, or
// later in the callback, which ends the run itself. The callback comes through the main thread's
// message loop and takes a null window for a closed one, so the window has to exist before that
// loop runs.
HRESULT start_environment(Win32Host::Impl& host) {
  Win32Host::Impl* page_host = &host;
  auto on_environment = make_handler<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>(
      [page_host](HRESULT result, ICoreWebView2Environment* environment) {
        if (page_host->window == nullptr) return S_OK;  // closed while the runtime started
        if (FAILED(result) || environment == nullptr) {
          page_host->fail(environment_failed(*page_host, result).message());
          return S_OK;
        }
        page_host->environment = ComPtr<ICoreWebView2Environment>::share(environment);
        create_page_view(*page_host);
        return S_OK;
      });
  return host.environment_source->create(host.user_data_folder, on_environment.get());
}

// Drops the view but keeps the environment, which a new view can use. Clearing page_view_requested
// lets create_page_view run again, and clearing page_loaded makes new events wait for the next
// page; those already waiting stay in the list.
void release_page_view(Win32Host::Impl& host) {
  host.webview.reset();
  if (host.controller) host.controller->Close();
  host.controller.reset();
  host.page_view_requested = false;
  host.page_loaded = false;
}

// Counts a failure; true when too many lie within the window.
bool page_fails_too_often(Win32Host::Impl& host) {
  const auto now = std::chrono::steady_clock::now();
  std::deque<std::chrono::steady_clock::time_point>& failures = host.page_failures;
  // Only failures older than the window are dropped, so the deque stays in time order with the
  // oldest in front. With a window of 60 s, failures at 0, 10, 20 and 30 s leave four entries,
  // more than the limit of 3, and the result is true. Had the fourth come at 70 s, the one at 0
  // would have been dropped, leaving three.
  while (!failures.empty() && now - failures.front() > host.options.page_failure_window)
    failures.pop_front();
  failures.push_back(now);
  return failures.size() > k_page_restart_limit;
}

// A page whose process has ended stays blank: it is made anew, with a new
// environment when the browser itself has gone, unless that happens too
// often in a short time.
void restart_page_view(Win32Host::Impl& host, bool browser_ended) {
  // Without a controller there is nothing to replace: the view has already been released, by an
  // earlier queued restart for instance, or its successor is still being created.
  if (host.window == nullptr || !host.controller) return;
  release_page_view(host);
  if (page_fails_too_often(host)) {
    host.fail(
        "The launcher's page stopped again and again: WebView2's browser process keeps ending. Start the "
        "launcher again; if this goes on, repair the WebView2 Runtime.");
    return;
  }
  if (!browser_ended) return create_page_view(host);
  // The environment belonged to the browser process that has ended. The new view is not made here:
  // the callback in start_environment calls create_page_view once the new environment is there.
  host.environment.reset();
  if (HRESULT started = start_environment(host); FAILED(started)) {
    host.fail(environment_failed(host, started).message());
  }
}

// Microsoft's guidance puts WebView2's data below the local application data.
Result<std::filesystem::path> page_data_folder() {
  Result<std::filesystem::path> local = platform::known_folder(platform::KnownFolder::LocalAppData);
  if (!local) {
    return Error("The launcher cannot find the local application data folder for its page's storage.",
                 local.error());
  }
  return *local / "LKLauncher" / "webview";
}

}  // namespace

// The folder and the source are stored before start_environment, which reads both, and they stay
// for later restarts. Success means that the start is under way, not that the runtime works: a
// later failure reaches the user through fail().
Result<void> start_webview2(Win32Host::Impl& host) {
  Result<std::filesystem::path> data = page_data_folder();
  if (!data) return data.error();
  host.user_data_folder = std::move(*data);
  Result<EnvironmentSource> source =
      EnvironmentSource::load(host.options.webview2_loader, host.options.runtime_registrations);
  if (!source) return source.error();
  host.environment_source.emplace(std::move(*source));
  if (HRESULT started = start_environment(host); FAILED(started)) return environment_failed(host, started);
  return ok();
}

void create_page_view(Win32Host::Impl& host) {
  // The call that finds the window or the environment missing returns, and the later one goes on.
  // The flag covers the time until the controller arrives, while host.controller is still null:
  // without it a second call would put a second controller into the same window.
  if (!host.environment || host.window == nullptr || host.page_view_requested) return;
  host.page_view_requested = true;
  Win32Host::Impl* page_host = &host;
  HRESULT started = host.environment->CreateCoreWebView2Controller(
      host.window, make_handler<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>(
                       [page_host](HRESULT created, ICoreWebView2Controller* controller) {
                         return on_controller_created(*page_host, created, controller);
                       })
                       .get());
  if (FAILED(started)) host.fail(page_view_failed(started).message());
}

// Without a page view the message is dropped. That suits answers, as the document that asked has
// gone; events go through send_event_to_page, which keeps them.
void post_to_page(Win32Host::Impl& host, const std::string& json) {
  if (!host.webview) return;
  std::wstring text = to_wide(json);
  host.webview->PostWebMessageAsJson(text.c_str());
}

void send_event_to_page(Win32Host::Impl& host, std::string json) {
  if (host.page_loaded) return post_to_page(host, json);
  host.waiting_events.push_back(std::move(json));
}

void fit_page_view(Win32Host::Impl& host) {
  if (!host.controller || host.window == nullptr) return;
  RECT bounds{};
  ::GetClientRect(host.window, &bounds);
  host.controller->put_Bounds(bounds);
}

void show_page_view(Win32Host::Impl& host, bool visible) {
  if (host.controller) host.controller->put_IsVisible(visible ? TRUE : FALSE);
}

// The runtime does not notice moves of the parent window by itself; it needs this call to place
// its own dialogs and to report positions to accessibility tools.
void page_window_moved(Win32Host::Impl& host) {
  if (host.controller) host.controller->NotifyParentWindowPositionChanged();
}

// Goes from the inside out: the view, then the environment it was made from, then the source that
// made the environment. Each step accepts an empty member, so this also works when the start never
// got as far as a page view.
void close_page_view(Win32Host::Impl& host) {
  release_page_view(host);
  host.environment.reset();
  host.environment_source.reset();
}

}  // namespace lk::shell::win32
