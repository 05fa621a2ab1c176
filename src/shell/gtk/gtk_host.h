// The desktop host: GTK3 window with a WebKitGTK view serving the embedded
// page from the "lk://app/" origin, tray icon through AppIndicator, single
// instance through GtkApplication on the D-Bus session bus.
#pragma once

#include <memory>
#include <string>

#include "context/app_context.h"
#include "shell/desktop_host.h"
#include "shell/host.h"

namespace lk::shell::gtk {

struct GtkHostOptions : DesktopHostOptions {
  // The single-instance name on the session bus; tests give their own.
  std::string application_id = "com.vantor.lklauncher";
  // The windows' class (WM_CLASS), which the desktop entry names as its
  // StartupWMClass so that the desktop finds the entry of a running window.
  std::string window_class = "LKLauncher";
};

class GtkHost final : public Host {
 public:
  // `context` must outlive the host.
  GtkHost(const context::AppContext& context, GtkHostOptions options);
  ~GtkHost() override;
  GtkHost(const GtkHost&) = delete;
  GtkHost& operator=(const GtkHost&) = delete;

  void set_invoke_handler(InvokeHandler handler) override;
  void set_second_instance_handler(SecondInstanceHandler handler) override;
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

#if LK_DEVELOPMENT_BUILD
  // Hooks for the tests, which look at the real window and web view. Main
  // thread only.
  void* window_for_testing();    // GtkWindow*
  void* web_view_for_testing();  // WebKitWebView*
  // Activates the tray menu's item as a click would (Xvfb has no tray host).
  bool activate_tray_item_for_testing(std::string_view item_id);
  // Navigations and new windows refused so far.
  int refused_navigations_for_testing() const;
  // Presses in the page's drag region reported by the bridge so far.
  int drag_requests_for_testing() const;
#endif

  struct Impl;

 private:
  std::unique_ptr<Impl> m_impl;
};

}  // namespace lk::shell::gtk
