// The tray icon of the Windows host: the window's icon with the tooltip, and
// a popup menu of the tray's items on a click.
// windows.h (through host_state.h) comes first: the other system headers build on it.
#include "shell/win32/host_state.h"

#include <shellapi.h>

#include <cwchar>

#include "platform/win32/wide_text.h"

namespace lk::shell::win32 {
namespace {

constexpr UINT k_tray_id = 1;

NOTIFYICONDATAW tray_data(const Win32Host::Impl& host) {
  NOTIFYICONDATAW data{};
  data.cbSize = sizeof data;
  data.hWnd = host.window;
  data.uID = k_tray_id;
  return data;
}

}  // namespace

Result<void> Win32Host::create_tray(TrayIcon tray, TrayMenuHandler on_item) {
  return call_on_main<void>(*m_impl->queue, [this, tray, on_item]() -> Result<void> {
    Impl& host = *m_impl;
    if (host.tray_shown) return Error("the tray icon exists already");
    if (host.window == nullptr) return Error("there is no window");
    NOTIFYICONDATAW data = tray_data(host);
    data.uFlags = NIF_ICON | NIF_MESSAGE | NIF_TIP;
    data.uCallbackMessage = k_tray_message;
    data.hIcon = host.icon;
    std::wstring tooltip = platform::win32::to_wide(tray.tooltip);
    std::wcsncpy(data.szTip, tooltip.c_str(), std::size(data.szTip) - 1);
    if (!::Shell_NotifyIconW(NIM_ADD, &data)) return Error("cannot add the tray icon");
    host.tray_shown = true;
    host.tray_items = tray.items;
    host.on_tray_item = on_item;
    return ok();
  });
}

void show_tray_menu(Win32Host::Impl& host) {
  if (host.window == nullptr || host.tray_items.empty()) return;
  HMENU menu = ::CreatePopupMenu();
  if (menu == nullptr) return;
  for (std::size_t index = 0; index < host.tray_items.size(); ++index) {
    std::wstring text = platform::win32::to_wide(host.tray_items[index].text);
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
  if (chosen == 0 || chosen > host.tray_items.size() || !host.on_tray_item) return;
  std::string id = host.tray_items[chosen - 1].id;
  host.on_tray_item(id);
}

void remove_tray(Win32Host::Impl& host) {
  if (!host.tray_shown) return;
  NOTIFYICONDATAW data = tray_data(host);
  ::Shell_NotifyIconW(NIM_DELETE, &data);
  host.tray_shown = false;
}

}  // namespace lk::shell::win32
