// What the parts of the GTK host share. Main thread only, except where a
// member says otherwise.
#pragma once

#include <gtk/gtk.h>
#include <webkit2/webkit2.h>

#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>

#include "context/app_context.h"
#include "shell/gtk/gtk_host.h"
#include "shell/main_queue.h"

namespace lk::shell::gtk {

// The origin the page is served from; nothing else may talk to the program.
inline constexpr std::string_view k_app_scheme = "lk";
inline constexpr std::string_view k_app_origin = "lk://app/";

struct ButtonPress {
  guint button = 0;
  double x_root = 0;
  double y_root = 0;
  guint32 time = 0;
};

struct GtkHost::Impl {
  Impl(GtkHost& owner, const context::AppContext& app_context, GtkHostOptions host_options)
      : host(owner), context(app_context), options(std::move(host_options)) {}

  GtkHost& host;
  const context::AppContext& context;
  GtkHostOptions options;
  std::shared_ptr<MainQueue> queue = std::make_shared<MainQueue>();  // any thread
  guint queue_source = 0;  // the idle source that runs the queue; under the queue's lock

  InvokeHandler on_invoke;
  SecondInstanceHandler on_second_instance;
  std::function<Result<void>(Host&)> setup;

  GtkApplication* application = nullptr;
  GtkWindow* window = nullptr;
  WebKitWebView* view = nullptr;
  std::atomic<bool> window_alive{false};  // any thread
  bool maximizable = true;
  std::optional<int> exit_code;
  std::atomic<int> refused_navigations{0};  // any thread
  ButtonPress last_press;
  int drag_requests = 0;  // presses the page reported in its drag region
  bool folder_dialog_open = false;

  GObject* tray_indicator = nullptr;
  GtkWidget* tray_menu = nullptr;
  std::map<std::string, GtkWidget*, std::less<>> tray_items;
  TrayMenuHandler on_tray_item;
};

}  // namespace lk::shell::gtk
