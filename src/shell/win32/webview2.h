// The WebView2 COM interfaces the host uses, declared from Microsoft's public
// WebView2 Win32 reference (interface names, IIDs and the documented method
// order). Only the members the host calls are declared with their
// parameters; every slot before them keeps its place as an `unused_<member>`
// of the documented member, so the vtable layout is the runtime's.
// The entry points that create the environment are looked up at run time,
// in WebView2Loader.dll or in the installed runtime (webview2_runtime.h).
#pragma once

#include <windows.h>

#include <objidl.h>

#include <cstdint>

// COM objects are released, never deleted through an interface: their
// interfaces have no virtual destructor.
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wnon-virtual-dtor"

namespace lk::shell::win32 {

// Filled in by the add_ methods to identify one registration. It has the size and layout of the
// runtime's own 64-bit token, so the runtime can write through the pointer.
struct EventToken {
  std::int64_t value;
};

// COREWEBVIEW2_WEB_RESOURCE_CONTEXT_ALL
inline constexpr int k_all_web_resources = 0;

// COREWEBVIEW2_PROCESS_FAILED_KIND: the processes whose end leaves the page
// dead (the others, frames, GPU and utilities, come back by themselves).
inline constexpr int k_browser_process_exited = 0;
inline constexpr int k_render_process_exited = 1;
inline constexpr int k_render_process_unresponsive = 2;

// The handler interfaces below name these types before they are defined. Pointers to incomplete
// types are enough there, so the definitions can follow later.
struct ICoreWebView2;
struct ICoreWebView2Controller;
struct ICoreWebView2Environment;

// Switches for what a page and its user may do. Slots count from IUnknown's three: the first
// getter is slot 3 and put_IsWebMessageEnabled slot 6. Members after the last one needed can be
// left out, because they do not move the earlier slots; that holds only for interfaces that are
// called, not implemented. Changes made after a navigation has started apply from the next
// top-level one, so set them before Navigate.
struct ICoreWebView2Settings : IUnknown {
  // A static member takes no room in the object and no slot in the vtable, so the IID can sit
  // inside the interface without disturbing its layout.
  static constexpr GUID iid = {0xe562e4f0, 0xd7fa, 0x43ac, {0x8d, 0x71, 0xc0, 0x51, 0x50, 0x49, 0x9f, 0x00}};
  // The unused_ slots are declared without their real parameters and must not be called as they
  // stand. To use one, give it the documented signature in the same position; moving or removing
  // it would shift every slot after it.
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_IsScriptEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsWebMessageEnabled() = 0;
  // Web messages between page and host depend on this switch, in both directions: with it off,
  // add_WebMessageReceived handlers get nothing.
  virtual HRESULT STDMETHODCALLTYPE put_IsWebMessageEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_AreDefaultScriptDialogsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsStatusBarEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsStatusBarEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDevToolsEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDevToolsEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreDefaultContextMenusEnabled() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AreDefaultContextMenusEnabled(BOOL enabled) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_AreHostObjectsAllowed() = 0;
  // Governs whether page script can reach objects added through AddHostObjectToScript, whose slot
  // in ICoreWebView2 is an unused one here.
  virtual HRESULT STDMETHODCALLTYPE put_AreHostObjectsAllowed(BOOL allowed) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsZoomControlEnabled() = 0;
  // Affects zooming by the user, such as Ctrl with the mouse wheel; the controller's zoom factor
  // is a separate matter.
  virtual HRESULT STDMETHODCALLTYPE put_IsZoomControlEnabled(BOOL enabled) = 0;
};

// The request behind a WebResourceRequested event. Only the first slot after IUnknown is declared,
// so method, body and headers cannot be read through this declaration.
struct ICoreWebView2WebResourceRequest : IUnknown {
  static constexpr GUID iid = {0x97055cd4, 0x512c, 0x4264, {0x8b, 0x5f, 0xe3, 0xf4, 0x46, 0xce, 0xa6, 0xa5}};
  // The runtime allocates the string with the COM task allocator, and the caller frees it with
  // CoTaskMemFree. The same holds for the other LPWSTR* results in these interfaces.
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
};

// Made by the environment and handed back to the runtime; no member is called.
struct ICoreWebView2WebResourceResponse : IUnknown {
  static constexpr GUID iid = {0xaafcc94f, 0xfa27, 0x48fd, {0x97, 0xdf, 0x83, 0x0e, 0xf7, 0x5a, 0xae, 0xc9}};
};

// Carries one intercepted request to the handler and its answer back to the runtime.
struct ICoreWebView2WebResourceRequestedEventArgs : IUnknown {
  static constexpr GUID iid = {0x453e667f, 0x12c7, 0x49d4, {0xbe, 0x6d, 0xdd, 0xbe, 0x79, 0x56, 0xf5, 0x7a}};
  // Returns a counted reference, which the caller must release, as with every interface pointer
  // handed out through an out parameter.
  virtual HRESULT STDMETHODCALLTYPE get_Request(ICoreWebView2WebResourceRequest** request) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Response() = 0;
  // If no response is set, the runtime goes on to load the resource as usual. No deferral method
  // is declared here, so the response has to be set before Invoke returns.
  virtual HRESULT STDMETHODCALLTYPE put_Response(ICoreWebView2WebResourceResponse* response) = 0;
};

// One message posted by page script, together with the address of the document that sent it.
struct ICoreWebView2WebMessageReceivedEventArgs : IUnknown {
  static constexpr GUID iid = {0x0f99a40c, 0xe962, 0x4207, {0x9e, 0x92, 0xe3, 0xd5, 0x42, 0xef, 0xf8, 0x49}};
  // Gives the URI of the posting document, so a handler can tell which page is speaking before it
  // acts on the content.
  virtual HRESULT STDMETHODCALLTYPE get_Source(LPWSTR* source) = 0;
  // Whatever value the page posted arrives as JSON text; a posted string therefore comes with its
  // quotes and escapes.
  virtual HRESULT STDMETHODCALLTYPE get_WebMessageAsJson(LPWSTR* json) = 0;
};

// Describes a navigation before it happens, while it can still be stopped.
struct ICoreWebView2NavigationStartingEventArgs : IUnknown {
  static constexpr GUID iid = {0x5b495469, 0xe119, 0x438a, {0x9b, 0x18, 0x76, 0x04, 0xf2, 0x5f, 0x2e, 0x49}};
  virtual HRESULT STDMETHODCALLTYPE get_Uri(LPWSTR* uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsUserInitiated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsRedirected() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_RequestHeaders() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Cancel() = 0;
  // Slot 8, held in place by the four unused slots after get_Uri. It must be called during Invoke,
  // since the navigation proceeds once the handlers have returned.
  virtual HRESULT STDMETHODCALLTYPE put_Cancel(BOOL cancel) = 0;
};

// Raised when a page asks for another window, for instance through window.open or a link with a
// new target.
struct ICoreWebView2NewWindowRequestedEventArgs : IUnknown {
  static constexpr GUID iid = {0x34acb11c, 0xfc37, 0x4418, {0x91, 0x32, 0xf9, 0xc2, 0x1d, 0x1e, 0xaf, 0xb9}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_Uri() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_NewWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_NewWindow() = 0;
  // Passing TRUE without supplying a new window keeps the runtime from opening a window of its
  // own. Supplying one would need the put_NewWindow slot, which has no parameters here.
  virtual HRESULT STDMETHODCALLTYPE put_Handled(BOOL handled) = 0;
};

struct ICoreWebView2NavigationCompletedEventArgs : IUnknown {
  static constexpr GUID iid = {0x30d68b7d, 0x20d9, 0x4752, {0xa9, 0xca, 0xec, 0x84, 0x48, 0xfb, 0xb5, 0xc1}};
  virtual HRESULT STDMETHODCALLTYPE get_IsSuccess(BOOL* success) = 0;
};

struct ICoreWebView2ProcessFailedEventArgs : IUnknown {
  static constexpr GUID iid = {0x8155a9a4, 0x1474, 0x4a86, {0x8c, 0xae, 0x15, 0x1b, 0x0f, 0xa6, 0xb8, 0xca}};
  virtual HRESULT STDMETHODCALLTYPE get_ProcessFailedKind(int* kind) = 0;
};

// The options the host hands to the environment; the host implements it
// (webview2_runtime.cpp). Getters hand over CoTaskMemAlloc'ed strings.
struct ICoreWebView2EnvironmentOptions : IUnknown {
  static constexpr GUID iid = {0x2fde08a8, 0x1e9a, 0x4766, {0x8c, 0x05, 0x95, 0xa9, 0xce, 0xb9, 0xd1, 0xc5}};
  virtual HRESULT STDMETHODCALLTYPE get_AdditionalBrowserArguments(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AdditionalBrowserArguments(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_Language(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Language(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_TargetCompatibleBrowserVersion(LPWSTR* value) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_TargetCompatibleBrowserVersion(LPCWSTR value) = 0;
  virtual HRESULT STDMETHODCALLTYPE get_AllowSingleSignOnUsingOSPrimaryAccount(BOOL* allow) = 0;
  virtual HRESULT STDMETHODCALLTYPE put_AllowSingleSignOnUsingOSPrimaryAccount(BOOL allow) = 0;
};

// The handlers the host implements: each has one Invoke.
struct ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler : IUnknown {
  // The implementing object's QueryInterface should answer to this IID as well as to IUnknown's;
  // the same goes for the handler interfaces below.
  static constexpr GUID iid = {0x4e8a3389, 0xc9d8, 0x4bd2, {0xb6, 0xb5, 0x12, 0x4f, 0xee, 0x6c, 0xc1, 0x4d}};
  // The environment is usable only if result is a success code. It is borrowed for the call, so a
  // handler that keeps it must AddRef it.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Environment* environment) = 0;
};

// Second step of the asynchronous start: the environment creates a controller, and the controller
// then gives access to the web view.
struct ICoreWebView2CreateCoreWebView2ControllerCompletedHandler : IUnknown {
  static constexpr GUID iid = {0x6c4819f3, 0xc9b7, 0x4260, {0x81, 0x27, 0xc9, 0xf5, 0xbd, 0xe7, 0xf6, 0x8c}};
  // As with the environment, check result first and AddRef the controller to keep it beyond the
  // call.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, ICoreWebView2Controller* controller) = 0;
};

// Reports that a start-up script is registered. Documents created earlier do not get the script,
// so a first navigation that relies on it should wait for this call.
struct ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler : IUnknown {
  static constexpr GUID iid = {0xb99369f3, 0x9b11, 0x47b5, {0xbc, 0x6f, 0x8e, 0x78, 0x95, 0xfc, 0xea, 0x17}};
  // The id names the script for a later removal; the string belongs to the runtime and has to be
  // copied if it is kept.
  virtual HRESULT STDMETHODCALLTYPE Invoke(HRESULT result, LPCWSTR id) = 0;
};

// Called only for requests that match a filter added with AddWebResourceRequestedFilter;
// registering the handler alone brings no calls.
struct ICoreWebView2WebResourceRequestedEventHandler : IUnknown {
  static constexpr GUID iid = {0xab00b74c, 0x15f1, 0x4646, {0x80, 0xe8, 0xe7, 0x63, 0x41, 0xd2, 0x5d, 0x71}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebResourceRequestedEventArgs* args) = 0;
};

// Receives what page script sends with window.chrome.webview.postMessage.
struct ICoreWebView2WebMessageReceivedEventHandler : IUnknown {
  static constexpr GUID iid = {0x57213f19, 0x00e6, 0x49fa, {0x8e, 0x07, 0x89, 0x8e, 0xa0, 0x1e, 0xcb, 0xd2}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2WebMessageReceivedEventArgs* args) = 0;
};

// Called before a top-level navigation, redirects included; navigations inside frames have an
// event of their own.
struct ICoreWebView2NavigationStartingEventHandler : IUnknown {
  static constexpr GUID iid = {0x9adbe429, 0xf36d, 0x432b, {0x9d, 0xdc, 0xf8, 0x88, 0x1f, 0xbd, 0x76, 0xe3}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationStartingEventArgs* args) = 0;
};

// Gets its decision back through the args: the runtime looks at them after Invoke, so put_Handled
// belongs inside the call.
struct ICoreWebView2NewWindowRequestedEventHandler : IUnknown {
  static constexpr GUID iid = {0xd4c185fe, 0xc81c, 0x4989, {0x97, 0xaf, 0x2d, 0x3f, 0xa7, 0xab, 0x56, 0x51}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NewWindowRequestedEventArgs* args) = 0;
};

struct ICoreWebView2NavigationCompletedEventHandler : IUnknown {
  static constexpr GUID iid = {0xd33a35bf, 0x1c49, 0x4f98, {0x93, 0xab, 0x00, 0x6e, 0x05, 0x33, 0xfe, 0x1c}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2NavigationCompletedEventArgs* args) = 0;
};

struct ICoreWebView2ProcessFailedEventHandler : IUnknown {
  static constexpr GUID iid = {0x79e0aea4, 0x990b, 0x42d9, {0xaa, 0x1d, 0x0f, 0xcc, 0x2e, 0x5b, 0xc7, 0xf1}};
  virtual HRESULT STDMETHODCALLTYPE Invoke(ICoreWebView2* sender,
                                           ICoreWebView2ProcessFailedEventArgs* args) = 0;
};

struct ICoreWebView2 : IUnknown {
  static constexpr GUID iid = {0x76eceacb, 0x0462, 0x4d94, {0xac, 0x83, 0x42, 0x3a, 0x67, 0x93, 0x77, 0x5e}};
  virtual HRESULT STDMETHODCALLTYPE get_Settings(ICoreWebView2Settings** settings) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Source() = 0;
  virtual HRESULT STDMETHODCALLTYPE Navigate(LPCWSTR uri) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_NavigateToString() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationStarting(ICoreWebView2NavigationStartingEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ContentLoading() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_SourceChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_HistoryChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_NavigationCompleted(ICoreWebView2NavigationCompletedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationStarting() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_FrameNavigationCompleted() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ScriptDialogOpening() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_PermissionRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE add_ProcessFailed(ICoreWebView2ProcessFailedEventHandler* handler,
                                                      EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ProcessFailed() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddScriptToExecuteOnDocumentCreated(
      LPCWSTR script, ICoreWebView2AddScriptToExecuteOnDocumentCreatedCompletedHandler* handler) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_RemoveScriptToExecuteOnDocumentCreated() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_ExecuteScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CapturePreview() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_Reload() = 0;
  virtual HRESULT STDMETHODCALLTYPE PostWebMessageAsJson(LPCWSTR json) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_PostWebMessageAsString() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_WebMessageReceived(ICoreWebView2WebMessageReceivedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_WebMessageReceived() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_CallDevToolsProtocolMethod() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_BrowserProcessId() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_CanGoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GoBack() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GoForward() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_GetDevToolsProtocolEventReceiver() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_Stop() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_NewWindowRequested(ICoreWebView2NewWindowRequestedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_NewWindowRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_DocumentTitleChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_DocumentTitle() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_AddHostObjectToScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_RemoveHostObjectFromScript() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_OpenDevToolsWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ContainsFullScreenElementChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ContainsFullScreenElement() = 0;
  virtual HRESULT STDMETHODCALLTYPE
  add_WebResourceRequested(ICoreWebView2WebResourceRequestedEventHandler* handler, EventToken* token) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_WebResourceRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE AddWebResourceRequestedFilter(LPCWSTR uri, int resource_context) = 0;
};

struct ICoreWebView2Controller : IUnknown {
  static constexpr GUID iid = {0x4d00c0d1, 0x9434, 0x4eb6, {0x80, 0x78, 0x86, 0x97, 0xa5, 0x60, 0x33, 0x4f}};
  virtual HRESULT STDMETHODCALLTYPE unused_get_IsVisible() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_IsVisible(BOOL visible) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_Bounds() = 0;
  virtual HRESULT STDMETHODCALLTYPE put_Bounds(RECT bounds) = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_ZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_ZoomFactorChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_SetBoundsAndZoomFactor() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_MoveFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_MoveFocusRequested() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_GotFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_LostFocus() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_add_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_remove_AcceleratorKeyPressed() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_get_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE unused_put_ParentWindow() = 0;
  virtual HRESULT STDMETHODCALLTYPE NotifyParentWindowPositionChanged() = 0;
  virtual HRESULT STDMETHODCALLTYPE Close() = 0;
  virtual HRESULT STDMETHODCALLTYPE get_CoreWebView2(ICoreWebView2** webview) = 0;
};

// Root of the other objects: it creates the controller asynchronously and the responses
// synchronously.
struct ICoreWebView2Environment : IUnknown {
  static constexpr GUID iid = {0xb96d755e, 0x0319, 0x4e92, {0xa2, 0x96, 0x23, 0x43, 0x6f, 0x46, 0xa1, 0xfc}};
  virtual HRESULT STDMETHODCALLTYPE CreateCoreWebView2Controller(
      HWND parent, ICoreWebView2CreateCoreWebView2ControllerCompletedHandler* handler) = 0;
  // The headers form one string with a line per header. The runtime reads the body from the
  // stream, so the stream's data must be complete when the response is handed over.
  virtual HRESULT STDMETHODCALLTYPE
  CreateWebResourceResponse(IStream* content, int status_code, LPCWSTR reason, LPCWSTR headers,
                            ICoreWebView2WebResourceResponse** response) = 0;
};

// CreateCoreWebView2EnvironmentWithOptions of WebView2Loader.dll.
using CreateEnvironmentFunction = HRESULT(STDAPICALLTYPE*)(
    PCWSTR browser_folder, PCWSTR user_data_folder, ICoreWebView2EnvironmentOptions* options,
    ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);

// CreateWebViewEnvironmentWithOptionsInternal of the runtime's own
// EmbeddedBrowserWebView.dll, which the loader calls once it has found the
// runtime: whether to join a browser process already running for the same
// folder, the kind of runtime (k_installed_runtime for the Evergreen one,
// k_fixed_version_runtime for a fixed-version folder),
// the user-data folder, the options and the handler.
using CreateRuntimeEnvironmentFunction =
    HRESULT(STDAPICALLTYPE*)(bool join_running_browser, int runtime_kind, PCWSTR user_data_folder,
                             ICoreWebView2EnvironmentOptions* options,
                             ICoreWebView2CreateCoreWebView2EnvironmentCompletedHandler* handler);
inline constexpr int k_installed_runtime = 0;
inline constexpr int k_fixed_version_runtime = 1;

}  // namespace lk::shell::win32

#pragma GCC diagnostic pop
