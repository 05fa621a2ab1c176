// The Windows desktop host: a Win32 window with a WebView2 control serving
// the embedded page from the virtual origin "https://lklauncher.example/",
// the tray icon through Shell_NotifyIconW, and one instance a user session
// (single_instance.h). The page's storage lies below the local application
// data ("LKLauncher\webview"), where WebView2 wants it; data_folder is not used.
#pragma once

#include <windows.h>

#include <shellapi.h>

#include <chrono>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>

#include "context/app_context.h"
#include "shell/desktop_host.h"
#include "shell/host.h"
#include "shell/win32/webview2_runtime.h"

namespace lk::shell::win32 {

struct Win32HostOptions : DesktopHostOptions {
  // The single-instance name; tests give their own.
  std::string instance_name = "com.vantor.lklauncher";
  // WebView2Loader.dll; empty for the one beside the program, or the
  // installed runtime when there is none.
  std::filesystem::path webview2_loader;
  // Where the installed runtime is looked for; empty for the documented places.
  std::vector<RuntimeRegistration> runtime_registrations;
  // Where the host tells the user what went wrong; a message box when empty.
  std::function<void(std::string_view message)> report_failure;
  // Shell_NotifyIconW; tests watch the tray through their own.
  std::function<BOOL(DWORD message, NOTIFYICONDATAW* data)> notify_icon = ::Shell_NotifyIconW;
  // ChangeWindowMessageFilterEx; tests watch what the window lets in through their own.
  std::function<BOOL(HWND window, UINT message, DWORD action, CHANGEFILTERSTRUCT* status)>
      change_message_filter = ::ChangeWindowMessageFilterEx;
  // How often and how far apart the tray icon is tried while the taskbar is not up.
  int tray_attempts = 10;
  std::chrono::milliseconds tray_retry_pause{1000};
  // Ends of the page's processes count against the restart limit for this long.
  std::chrono::milliseconds page_failure_window{std::chrono::minutes(5)};
  // How long a second start waits for the first instance to take its start.
  std::chrono::milliseconds forward_timeout{10000};
};

class Win32Host final : public Host {
 public:
  // `context` must outlive the host.
  Win32Host(const context::AppContext& context, Win32HostOptions options);
  ~Win32Host() override;
  Win32Host(const Win32Host&) = delete;
  Win32Host& operator=(const Win32Host&) = delete;

  void set_invoke_handler(InvokeHandler handler) override;
  void set_second_instance_handler(SecondInstanceHandler handler) override;
  void set_close_request_handler(std::function<void()> handler) override;
  int run(std::function<Result<void>(Host&)> setup) override;
  Result<void> emit(std::string_view event, std::string_view payload_json) override;
  void post_to_main(std::function<void()> work) override;
  Result<void> show_window() override;
  Result<void> hide_window() override;
  Result<void> minimize_window() override;
  Result<void> close_window() override;
  bool is_window_visible() override;
  Result<void> set_maximizable(bool maximizable) override;
  std::optional<std::string> pick_folder(std::string_view title,
                                         const std::filesystem::path& start_folder) override;
  Result<void> open_url(std::string_view url) override;
  Result<void> open_path(const std::filesystem::path& folder) override;
  Result<void> create_tray(TrayIcon tray, TrayMenuHandler on_item) override;
  void exit(int code) override;

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace lk::shell::win32
