// A stand-in for the WebView2 runtime, written from Microsoft's public
// WebView2 reference for the host's tests under wine, where no runtime runs.
// Built twice from this file: as WebView2Loader.dll (its
// CreateCoreWebView2EnvironmentWithOptions) and as the runtime's own
// EmbeddedBrowserWebView.dll (CreateWebViewEnvironmentWithOptionsInternal).
//
// It behaves as the runtime does where the host can tell: every completion
// and event arrives later, through the message loop (a message to a window
// of its own, in order with the host's posted messages); a controller asked
// for a window that is gone completes with E_ABORT; Navigate raises
// NavigationStarting, asks the host's WebResourceRequested handler for the
// document and then raises NavigationCompleted. What it sees goes to a log
// that the tests read (stand_in_control.h), as do their requests: web
// messages from the page and the end of a process. A test that runs the
// launcher as a program of its own names a file in LK_STAND_IN_LOG: every
// line goes there too, after "attached PATH" (the library was loaded).
#include <windows.h>

#include <cwchar>
#include <deque>
#include <functional>
#include <string>
#include <utility>

#include "shell/win32/com.h"
#include "shell/win32/webview2.h"

namespace {

using namespace lk::shell::win32;

#define STAND_IN_UNUSED(name)                 \
  HRESULT STDMETHODCALLTYPE name() override { \
    return E_NOTIMPL;                         \
  }

std::string utf8(const wchar_t* text) {
  if (text == nullptr) return {};
  int size = ::WideCharToMultiByte(CP_UTF8, 0, text, -1, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size > 0 ? size - 1 : 0), '\0');
  if (size > 1) ::WideCharToMultiByte(CP_UTF8, 0, text, -1, out.data(), size, nullptr, nullptr);
  return out;
}

LPWSTR hand_over(const std::wstring& text) {
  auto* copy = static_cast<LPWSTR>(::CoTaskMemAlloc((text.size() + 1) * sizeof(wchar_t)));
  if (copy != nullptr) std::wmemcpy(copy, text.c_str(), text.size() + 1);
  return copy;
}

struct Runtime {
  std::string log;
  bool close_parent_next = false;
  HRESULT environment_failure = S_OK;  // the next environment's outcome
  HRESULT controller_failure = S_OK;   // the next controller's
  bool hold_completion = false;        // navigations wait before they complete
  std::function<void()> held_completion;
  HWND messenger = nullptr;
  std::deque<std::function<void()>> later;
};

Runtime& runtime() {
  static Runtime state;
  return state;
}

// The file LK_STAND_IN_LOG names, opened for appending; null without one.
HANDLE log_file() {
  static HANDLE file = [] {
    wchar_t path[MAX_PATH] = {};
    DWORD length = ::GetEnvironmentVariableW(L"LK_STAND_IN_LOG", path, MAX_PATH);
    if (length == 0 || length >= MAX_PATH) return INVALID_HANDLE_VALUE;
    return ::CreateFileW(path, FILE_APPEND_DATA, FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE,
                         nullptr, OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  }();
  return file;
}

void write_to_log_file(const std::string& line) {
  if (HANDLE file = log_file(); file != INVALID_HANDLE_VALUE) {
    std::string text = line + "\n";
    DWORD written = 0;
    ::WriteFile(file, text.data(), static_cast<DWORD>(text.size()), &written, nullptr);
  }
}

void note(const std::string& line) {
  runtime().log += line + "\n";
  write_to_log_file(line);
}

constexpr UINT k_run_later = WM_APP + 40;

LRESULT CALLBACK messenger_procedure(HWND window, UINT message, WPARAM wparam, LPARAM lparam) {
  if (message != k_run_later) return ::DefWindowProcW(window, message, wparam, lparam);
  Runtime& state = runtime();
  if (state.later.empty()) return 0;
  std::function<void()> work = std::move(state.later.front());
  state.later.pop_front();
  work();
  return 0;
}

// Runs `work` from the message loop, after what is already posted.
void run_later(std::function<void()> work) {
  Runtime& state = runtime();
  if (state.messenger == nullptr) {
    WNDCLASSW window_class{};
    window_class.lpfnWndProc = messenger_procedure;
    window_class.hInstance = ::GetModuleHandleW(nullptr);
    window_class.lpszClassName = L"LKStandInWebView2";
    ::RegisterClassW(&window_class);
    state.messenger = ::CreateWindowExW(0, L"LKStandInWebView2", L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr,
                                        window_class.hInstance, nullptr);
  }
  state.later.push_back(std::move(work));
  ::PostMessageW(state.messenger, k_run_later, 0, 0);
}

template <typename Interface>
using Object = lk::shell::win32::ComObject<Interface>;

template <typename Made, typename... Args>
ComPtr<Made> make(Args&&... args) {
  return ComPtr<Made>::adopt(new Made(std::forward<Args>(args)...));
}

class Settings final : public Object<ICoreWebView2Settings> {
 public:
  STAND_IN_UNUSED(unused_get_IsScriptEnabled)
  STAND_IN_UNUSED(unused_put_IsScriptEnabled)
  STAND_IN_UNUSED(unused_get_IsWebMessageEnabled)
  STAND_IN_UNUSED(unused_get_AreDefaultScriptDialogsEnabled)
  STAND_IN_UNUSED(unused_put_AreDefaultScriptDialogsEnabled)
  STAND_IN_UNUSED(unused_get_IsStatusBarEnabled)
  STAND_IN_UNUSED(unused_get_AreDevToolsEnabled)
  STAND_IN_UNUSED(unused_get_AreDefaultContextMenusEnabled)
  STAND_IN_UNUSED(unused_get_AreHostObjectsAllowed)
  STAND_IN_UNUSED(unused_get_IsZoomControlEnabled)
  HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL) override { return S_OK; }
};

class Request final : public Object<ICoreWebView2WebResourceRequest> {
 public:
  explicit Request(std::wstring uri) : m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = hand_over(m_uri);
    return S_OK;
  }

 private:
  std::wstring m_uri;
};

class Response final : public Object<ICoreWebView2WebResourceResponse> {
 public:
  Response(IStream* body, int code, std::wstring lines)
      : content(ComPtr<IStream>::share(body)), status(code), headers(std::move(lines)) {}
  ComPtr<IStream> content;
  int status;
  std::wstring headers;
};

class ResourceArgs final : public Object<ICoreWebView2WebResourceRequestedEventArgs> {
 public:
  explicit ResourceArgs(std::wstring uri) : m_request(make<Request>(std::move(uri))) {}
  HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) override {
    *request = m_request.get();
    m_request->AddRef();
    return S_OK;
  }
  STAND_IN_UNUSED(unused_get_Response)
  HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) override {
    m_response = ComPtr<ICoreWebView2WebResourceResponse>::share(response);
    return S_OK;
  }
  Response* response() const { return static_cast<Response*>(m_response.get()); }

 private:
  ComPtr<Request> m_request;
  ComPtr<ICoreWebView2WebResourceResponse> m_response;
};

class StartingArgs final : public Object<ICoreWebView2NavigationStartingEventArgs> {
 public:
  explicit StartingArgs(std::wstring uri) : m_uri(std::move(uri)) {}
  HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) override {
    *uri = hand_over(m_uri);
    return S_OK;
  }
  STAND_IN_UNUSED(unused_get_IsUserInitiated)
  STAND_IN_UNUSED(unused_get_IsRedirected)
  STAND_IN_UNUSED(unused_get_RequestHeaders)
  STAND_IN_UNUSED(unused_get_Cancel)
  HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) override {
    cancelled = cancel != FALSE;
    return S_OK;
  }
  bool cancelled = false;

 private:
  std::wstring m_uri;
};

class CompletedArgs final : public Object<ICoreWebView2NavigationCompletedEventArgs> {
 public:
  explicit CompletedArgs(bool success) : m_success(success) {}
  HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) override {
    *success = m_success ? TRUE : FALSE;
    return S_OK;
  }

 private:
  bool m_success;
};

class MessageArgs final : public Object<ICoreWebView2WebMessageReceivedEventArgs> {
 public:
  MessageArgs(std::wstring source, std::wstring json)
      : m_source(std::move(source)), m_json(std::move(json)) {}
  HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) override {
    *source = hand_over(m_source);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) override {
    *json = hand_over(m_json);
    return S_OK;
  }

 private:
  std::wstring m_source;
  std::wstring m_json;
};

class FailedArgs final : public Object<ICoreWebView2ProcessFailedEventArgs> {
 public:
  explicit FailedArgs(int kind) : m_kind(kind) {}
  HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) override {
    *kind = m_kind;
    return S_OK;
  }

 private:
  int m_kind;
};

std::string content_type(const std::wstring& headers) {
  std::string text = utf8(headers.c_str());
  std::size_t at = text.find("Content-Type: ");
  if (at == std::string::npos) return "none";
  std::size_t end = text.find("\r\n", at);
  return text.substr(at + 14, end == std::string::npos ? std::string::npos : end - at - 14);
}

std::size_t stream_size(IStream* stream) {
  STATSTG stat{};
  if (stream == nullptr || FAILED(stream->Stat(&stat, STATFLAG_NONAME))) return 0;
  return static_cast<std::size_t>(stat.cbSize.QuadPart);
}

class WebView final : public Object<ICoreWebView2> {
 public:
  HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) override {
    *settings = new Settings();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) override {
    std::wstring address(uri);
    ComPtr<WebView> self = ComPtr<WebView>::share(this);
    run_later([self, address] { self->navigate(address); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler,
                                                   EventToken*) override {
    m_starting = ComPtr<ICoreWebView2NavigationStartingEventHandler>::share(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler,
                                                    EventToken*) override {
    m_completed = ComPtr<ICoreWebView2NavigationCompletedEventHandler>::share(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                              EventToken*) override {
    m_failed = ComPtr<ICoreWebView2ProcessFailedEventHandler>::share(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) override {
    auto done = ComPtr<ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler>::share(handler);
    run_later([done] { done->Invoke(S_OK, L"1"); });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) override {
    note(std::string("to-page loaded=") + (m_loaded ? "1 " : "0 ") + utf8(json));
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler,
                                                   EventToken*) override {
    m_messages = ComPtr<ICoreWebView2WebMessageReceivedEventHandler>::share(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler*,
                                                   EventToken*) override {
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler,
                                                     EventToken*) override {
    m_resources = ComPtr<ICoreWebView2WebResourceRequestedEventHandler>::share(handler);
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR, int) override { return S_OK; }
  STAND_IN_UNUSED(unused_get_Source)
  STAND_IN_UNUSED(unused_NavigateToString)
  STAND_IN_UNUSED(unused_remove_NavigationStarting)
  STAND_IN_UNUSED(unused_add_ContentLoading)
  STAND_IN_UNUSED(unused_remove_ContentLoading)
  STAND_IN_UNUSED(unused_add_SourceChanged)
  STAND_IN_UNUSED(unused_remove_SourceChanged)
  STAND_IN_UNUSED(unused_add_HistoryChanged)
  STAND_IN_UNUSED(unused_remove_HistoryChanged)
  STAND_IN_UNUSED(unused_remove_NavigationCompleted)
  STAND_IN_UNUSED(unused_add_FrameNavigationStarting)
  STAND_IN_UNUSED(unused_remove_FrameNavigationStarting)
  STAND_IN_UNUSED(unused_add_FrameNavigationCompleted)
  STAND_IN_UNUSED(unused_remove_FrameNavigationCompleted)
  STAND_IN_UNUSED(unused_add_ScriptDialogOpening)
  STAND_IN_UNUSED(unused_remove_ScriptDialogOpening)
  STAND_IN_UNUSED(unused_add_PermissionRequested)
  STAND_IN_UNUSED(unused_remove_PermissionRequested)
  STAND_IN_UNUSED(unused_remove_ProcessFailed)
  STAND_IN_UNUSED(unused_RemoveScriptToExecuteOnDocumentCreated)
  STAND_IN_UNUSED(unused_ExecuteScript)
  STAND_IN_UNUSED(unused_CapturePreview)
  STAND_IN_UNUSED(unused_Reload)
  STAND_IN_UNUSED(unused_PostWebMessageAsString)
  STAND_IN_UNUSED(unused_remove_WebMessageReceived)
  STAND_IN_UNUSED(unused_CallDevToolsProtocolMethod)
  STAND_IN_UNUSED(unused_get_BrowserProcessId)
  STAND_IN_UNUSED(unused_get_CanGoBack)
  STAND_IN_UNUSED(unused_get_CanGoForward)
  STAND_IN_UNUSED(unused_GoBack)
  STAND_IN_UNUSED(unused_GoForward)
  STAND_IN_UNUSED(unused_GetDevToolsProtocolEventReceiver)
  STAND_IN_UNUSED(unused_Stop)
  STAND_IN_UNUSED(unused_remove_NewWindowRequested)
  STAND_IN_UNUSED(unused_add_DocumentTitleChanged)
  STAND_IN_UNUSED(unused_remove_DocumentTitleChanged)
  STAND_IN_UNUSED(unused_get_DocumentTitle)
  STAND_IN_UNUSED(unused_AddHostObjectToScript)
  STAND_IN_UNUSED(unused_RemoveHostObjectFromScript)
  STAND_IN_UNUSED(unused_OpenDevToolsWindow)
  STAND_IN_UNUSED(unused_add_ContainsFullScreenElementChanged)
  STAND_IN_UNUSED(unused_remove_ContainsFullScreenElementChanged)
  STAND_IN_UNUSED(unused_get_ContainsFullScreenElement)
  STAND_IN_UNUSED(unused_remove_WebResourceRequested)

  // The page's own reload (location.reload(), F5).
  void reload() { Navigate(m_address.c_str()); }
  void page_message(const std::wstring& source, const std::wstring& json) {
    if (m_messages) m_messages->Invoke(this, make<MessageArgs>(source, json).get());
  }
  void fail(int kind) {
    if (m_failed) m_failed->Invoke(this, make<FailedArgs>(kind).get());
  }
  // The controller's Close: no event after it.
  void close() {
    m_starting.reset();
    m_completed.reset();
    m_failed.reset();
    m_messages.reset();
    m_resources.reset();
  }

 private:
  void navigate(const std::wstring& address) {
    m_address = address;
    m_loaded = false;  // the old document goes
    if (!m_starting) return;
    auto starting = make<StartingArgs>(address);
    m_starting->Invoke(this, starting.get());
    if (starting->cancelled) return note("cancelled " + utf8(address.c_str()));
    auto resource = make<ResourceArgs>(address);
    if (m_resources) m_resources->Invoke(this, resource.get());
    Response* response = resource->response();
    int status = response != nullptr ? response->status : 0;
    if (response != nullptr) {
      note("served " + std::to_string(status) + " " + std::to_string(stream_size(response->content.get())) +
           " " + content_type(response->headers));
    }
    ComPtr<WebView> self = ComPtr<WebView>::share(this);
    auto complete = [self, success = status == 200] {
      self->m_loaded = success;
      if (success) note("loaded");
      if (self->m_completed) self->m_completed->Invoke(self.get(), make<CompletedArgs>(success).get());
    };
    if (runtime().hold_completion) {
      runtime().held_completion = complete;
    } else {
      complete();
    }
  }

  bool m_loaded = false;
  std::wstring m_address;
  ComPtr<ICoreWebView2NavigationStartingEventHandler> m_starting;
  ComPtr<ICoreWebView2NavigationCompletedEventHandler> m_completed;
  ComPtr<ICoreWebView2ProcessFailedEventHandler> m_failed;
  ComPtr<ICoreWebView2WebMessageReceivedEventHandler> m_messages;
  ComPtr<ICoreWebView2WebResourceRequestedEventHandler> m_resources;
};

// The web view that the tests' requests go to: the newest one.
ComPtr<WebView>& current_view() {
  static ComPtr<WebView> view;
  return view;
}

class Controller final : public Object<ICoreWebView2Controller> {
 public:
  Controller() : m_view(make<WebView>()) { current_view() = m_view; }
  STAND_IN_UNUSED(unused_get_IsVisible)
  STAND_IN_UNUSED(unused_get_Bounds)
  STAND_IN_UNUSED(unused_get_ZoomFactor)
  STAND_IN_UNUSED(unused_put_ZoomFactor)
  STAND_IN_UNUSED(unused_add_ZoomFactorChanged)
  STAND_IN_UNUSED(unused_remove_ZoomFactorChanged)
  STAND_IN_UNUSED(unused_SetBoundsAndZoomFactor)
  STAND_IN_UNUSED(unused_MoveFocus)
  STAND_IN_UNUSED(unused_add_MoveFocusRequested)
  STAND_IN_UNUSED(unused_remove_MoveFocusRequested)
  STAND_IN_UNUSED(unused_add_GotFocus)
  STAND_IN_UNUSED(unused_remove_GotFocus)
  STAND_IN_UNUSED(unused_add_LostFocus)
  STAND_IN_UNUSED(unused_remove_LostFocus)
  STAND_IN_UNUSED(unused_add_AcceleratorKeyPressed)
  STAND_IN_UNUSED(unused_remove_AcceleratorKeyPressed)
  STAND_IN_UNUSED(unused_get_ParentWindow)
  STAND_IN_UNUSED(unused_put_ParentWindow)
  HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) override {
    if (visible != m_visible) note(visible ? "visible 1" : "visible 0");
    m_visible = visible;
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE put_Bounds(RECT) override { return S_OK; }
  HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() override {
    note("moved");
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE Close() override {
    note("closed");
    m_view->close();
    if (current_view().get() == m_view.get()) current_view().reset();
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) override {
    *webview = m_view.get();
    m_view->AddRef();
    return S_OK;
  }

 private:
  BOOL m_visible = -1;
  ComPtr<WebView> m_view;
};

class Environment final : public Object<ICoreWebView2Environment> {
 public:
  HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) override {
    auto done = ComPtr<ICoreWebView2CreateCoreWebView2ControllerCompletedHandler>::share(handler);
    if (std::exchange(runtime().close_parent_next, false)) ::PostMessageW(parent, WM_CLOSE, 0, 0);
    HRESULT failure = std::exchange(runtime().controller_failure, S_OK);
    run_later([done, parent, failure] {
      if (FAILED(failure)) {
        done->Invoke(failure, nullptr);
        return;
      }
      if (::IsWindow(parent) == FALSE) {
        note("controller aborted");
        done->Invoke(E_ABORT, nullptr);
        return;
      }
      note("controller");
      auto controller = make<Controller>();
      done->Invoke(S_OK, controller.get());
    });
    return S_OK;
  }
  HRESULT STDMETHODCALLTYPE CreateWebResourceResponse(IStream* content, int status, LPCWSTR, LPCWSTR headers,
                                                      ICoreWebView2WebResourceResponse** response) override {
    *response = new Response(content, status, headers != nullptr ? headers : L"");
    return S_OK;
  }
};

HRESULT create_environment(const std::string& how, PCWSTR user_data_folder,
                           ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  note("environment " + how + " data=" + utf8(user_data_folder));
  auto done = ComPtr<ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler>::share(handler);
  HRESULT failure = std::exchange(runtime().environment_failure, S_OK);
  run_later(
      [done, failure] { done->Invoke(failure, FAILED(failure) ? nullptr : make<Environment>().get()); });
  return S_OK;
}

std::string target_version(ICoreWebView2EnvironmentOptions* options) {
  LPWSTR version = nullptr;
  if (options == nullptr || FAILED(options->get_TargetCompatibleBrowserVersion(&version))) return "none";
  std::string text = utf8(version);
  ::CoTaskMemFree(version);
  return text;
}

}  // namespace

extern "C" {

BOOL WINAPI DllMain(HINSTANCE library, DWORD reason, LPVOID) {
  if (reason != DLL_PROCESS_ATTACH) return TRUE;
  wchar_t path[MAX_PATH] = {};
  ::GetModuleFileNameW(library, path, MAX_PATH);
  write_to_log_file("attached " + utf8(path));
  return TRUE;
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateCoreWebView2EnvironmentWithOptions(
    PCWSTR, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions*,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  return create_environment("loader", user_data_folder, handler);
}

__declspec(dllexport) HRESULT STDAPICALLTYPE CreateWebViewEnvironmentWithOptionsInternal(
    bool, int runtime_kind, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler) {
  if (runtime_kind != k_installed_runtime && runtime_kind != k_fixed_version_runtime) return E_INVALIDARG;
  std::string how = runtime_kind == k_installed_runtime ? "runtime" : "fixed-version runtime";
  return create_environment(how + " version=" + target_version(options), user_data_folder, handler);
}

__declspec(dllexport) const char* lk_stand_in_log() {
  return runtime().log.c_str();
}

__declspec(dllexport) void lk_stand_in_close_parent_on_controller_request() {
  runtime().close_parent_next = true;
}

__declspec(dllexport) void lk_stand_in_fail_next(const char* step, HRESULT failure) {
  (std::string(step) == "environment" ? runtime().environment_failure : runtime().controller_failure) =
      failure;
}

__declspec(dllexport) void lk_stand_in_reload() {
  if (ComPtr<WebView> view = current_view()) view->reload();
}

__declspec(dllexport) void lk_stand_in_hold_completion(int hold) {
  runtime().hold_completion = hold != 0;
  if (hold == 0 && runtime().held_completion) run_later(std::exchange(runtime().held_completion, {}));
}

__declspec(dllexport) void lk_stand_in_page_message(const wchar_t* source, const wchar_t* json) {
  if (current_view()) current_view()->page_message(source, json);
}

__declspec(dllexport) void lk_stand_in_fail_process(int kind) {
  if (ComPtr<WebView> view = current_view()) run_later([view, kind] { view->fail(kind); });
}

}  // extern "C"
