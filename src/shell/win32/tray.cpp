// The tray icon of the Windows host: the window's icon with the tooltip. A
// left click shows the window; a right click opens the menu of the tray's
// items. The icon is added again when the taskbar comes back (Explorer
// restarted) and tried again while the taskbar is not up yet at start.
// windows.h (through host_state.h) comes first: the other system headers build on it.
#include "shell/win32/host_state.h"

#include <shellapi.h>

#include <cwchar>

#include "platform/win32/wide_text.h"

namespace lk::shell::win32 {
namespace {

constexpr UINT k_tray_id = 1;

NOTIFYICONDATAW tray_data(HWND window) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = window;
  data.uID = k_tray_id;
  return data;
}

void show_tray_menu(Win32Host::Impl& host) {
  if (host.window == nullptr || host.tray.items.empty()) return;
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  for (std::size_t index = 0; index < host.tray.items.size(); ++index) {
    std::wstring text = platform::win32::to_wide(host.tray.items[index].text);
    ::AppendMenuW(menu, MF_STRING, index + 1, text.c_str());
  }
  POINT cursor{};
  ::GetCursorPos(&cursor);
  // The menu closes when the user clicks elsewhere only if the window is in front.
  ::SetForegroundWindow(host.window);
  auto chosen = static_cast<std::size_t>(::TrackPopupMenu(
      menu, TPM_RETURNCMD | TPM_NONOTIFY | TPM_RIGHTBUTTON, cursor.x, cursor.y, 0, host.window, nullptr));
  ::PostMessageW(host.window, WM_NULL, 0, 0);
  ::DestroyMenu(menu);
  if (chosen == 0 || chosen > host.tray.items.size() || !host.on_tray_item) return;
  std::string id = host.tray.items[chosen - 1].id;
  host.on_tray_item(id);
}

}  // namespace

Result<void> Win32Host::create_tray(TrayIcon tray, TrayMenuHandler on_item) {
  return call_on_main<void>(*m_impl->queue, [this, tray, on_item]() -> Result<void> {
    Impl& host = *m_impl;
    if (host.tray_wanted) return Error("the tray icon exists already");
    if (host.window == nullptr) return Error("there is no window");
    host.tray = tray;
    host.on_tray_item = on_item;
    host.tray_wanted = true;
    host.tray_attempts = 0;
    add_tray(host);
    return ok();
  });
}

void add_tray(Win32Host::Impl& host) {
  if (!host.tray_wanted || host.tray_window != nullptr || host.window == nullptr) return;
  NOTIFYICONDATAW data = tray_data(host.window);
  data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
  data.uCallbackMessage = k_tray_message;
  data.hIcon = host.icon;
  std::wstring tooltip = platform::win32::to_wide(host.tray.tooltip);
  std::wcsncpy(data.szTip, tooltip.c_str(), std::size(data.szTip) - 1);
  if (host.options.notify_icon(NIM_ADD, &data)) {
    host.tray_window = host.window;
    host.tray_attempts = 0;
    ::KillTimer(host.window, k_tray_retry_timer);
    return;
  }
  // The taskbar may not be up yet (a start at sign-in): try again a while.
  if (++host.tray_attempts < host.options.tray_attempts) {
    ::SetTimer(host.window, k_tray_retry_timer, static_cast<UINT>(host.options.tray_retry_pause.count()),
               nullptr);
    return;
  }
  ::KillTimer(host.window, k_tray_retry_timer);
  host.tray_attempts = 0;
  host.tell(
      "The launcher cannot put its icon in the notification area. It keeps running: when its window is "
      "hidden, start the launcher again to bring it back.");
}

void remove_tray(Win32Host::Impl& host) {
  if (host.window != nullptr) ::KillTimer(host.window, k_tray_retry_timer);
  host.tray_wanted = false;
  if (host.tray_window == nullptr) return;
  NOTIFYICONDATAW data = tray_data(host.tray_window);
  host.options.notify_icon(NIM_DELETE, &data);
  host.tray_window = nullptr;
}

void on_tray_icon_message(Win32Host::Impl& host, UINT mouse_message) {
  if (mouse_message == WM_LBUTTONUP) raise_main_window(host);
  if (mouse_message == WM_RBUTTONUP) show_tray_menu(host);
}

}  // namespace lk::shell::win32
