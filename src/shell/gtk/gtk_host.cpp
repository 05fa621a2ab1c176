#include "shell/gtk/gtk_host.h"

#include <iostream>

#include "json/reader.h"
#include "shell/gtk/host_state.h"
#include "shell/gtk/page_view.h"
#include "shell/gtk/window_icons.h"

namespace lk::shell::gtk {
namespace {

Error no_window() {
  return Error("there is no window");
}

// GTK has no "not maximizable" flag; the window manager is asked not to offer
// maximizing, and a window that gets maximized anyway is restored.
void apply_maximizable(GtkHost::Impl& host) {
  if (host.window == nullptr) return;
  // There is no GdkWindow until the widget is realized; until then the hint is skipped, and the
  // realize handler calls this function again.
  GdkWindow* surface = gtk_widget_get_window(GTK_WIDGET(host.window));
  if (surface != nullptr) {
    auto functions = host.maximizable
                         ? GDK_FUNC_ALL
                         : static_cast<GdkWMFunction>(GDK_FUNC_MOVE | GDK_FUNC_MINIMIZE | GDK_FUNC_CLOSE);
    gdk_window_set_functions(surface, functions);
  }
  if (!host.maximizable && gtk_window_is_maximized(host.window)) gtk_window_unmaximize(host.window);
}

gboolean on_window_state(GtkWidget*, GdkEventWindowState* event, gpointer data) {
  auto& host = *static_cast<GtkHost::Impl*>(data);
  if ((event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0 && !host.maximizable) {
    gtk_window_unmaximize(host.window);
  }
  // FALSE lets the other handlers of this event run as well.
  return FALSE;
}

// Clearing the pointers makes later window calls return an error instead of touching a dead
// widget. window_alive is a separate atomic because emit() reads it before it is on the main
// thread.
void on_window_destroyed(GtkWidget*, gpointer data) {
  auto& host = *static_cast<GtkHost::Impl*>(data);
  host.window_alive = false;
  host.window = nullptr;
  host.view = nullptr;
}

// The window's own background, which shows until the web view has drawn.
void paint_background(GtkWidget* window, std::string_view color) {
  GtkCssProvider* style = gtk_css_provider_new();
  const std::string rule = "window { background-color: " + std::string(color) + "; }";
  gtk_css_provider_load_from_data(style, rule.c_str(), -1, nullptr);
  gtk_style_context_add_provider(gtk_widget_get_style_context(window), GTK_STYLE_PROVIDER(style),
                                 GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
  g_object_unref(style);
}

void create_main_window(GtkHost::Impl& host) {
  // The class the desktop entry's StartupWMClass names, instead of one made
  // from the name the program was started by. Set here, once GTK has been
  // set up: its set-up puts that other class in place.
  gdk_set_program_class(host.options.window_class.c_str());
  const context::WindowSettings& settings = host.context.window;
  GtkWidget* window = gtk_application_window_new(host.application);
  host.window = GTK_WINDOW(window);
  std::string title(settings.title);
  gtk_window_set_title(host.window, title.c_str());
  gtk_window_set_decorated(host.window, settings.decorations);
  gtk_window_set_resizable(host.window, settings.resizable);
  gtk_window_set_default_size(host.window, static_cast<gint>(settings.width),
                              static_cast<gint>(settings.height));
  if (settings.centered) gtk_window_set_position(host.window, GTK_WIN_POS_CENTER);
  gtk_window_set_focus_on_map(host.window, settings.focus);

  paint_background(window, settings.background_color);

  GList* icons = window_icon_list();
  gtk_window_set_icon_list(host.window, icons);
  g_list_free_full(icons, g_object_unref);

  host.view = create_page_view(host);
  gtk_widget_set_size_request(GTK_WIDGET(host.view), static_cast<gint>(settings.min_width),
                              static_cast<gint>(settings.min_height));
  gtk_container_add(GTK_CONTAINER(window), GTK_WIDGET(host.view));

  g_signal_connect(window, "window-state-event", G_CALLBACK(on_window_state), &host);
  g_signal_connect(window, "realize", G_CALLBACK(+[](GtkWidget*, gpointer data) {
                     apply_maximizable(*static_cast<GtkHost::Impl*>(data));
                   }),
                   &host);
  g_signal_connect(window, "destroy", G_CALLBACK(on_window_destroyed), &host);
  host.window_alive = true;
  if (settings.visible) {
    gtk_widget_show_all(window);
    if (settings.focus) gtk_window_present(host.window);
  }
}

// Undoes both ways of being out of sight, hidden and minimized, before it asks for the front.
// After the window is destroyed it does nothing.
void raise_window(GtkHost::Impl& host) {
  if (host.window == nullptr) return;
  gtk_widget_show(GTK_WIDGET(host.window));
  gtk_window_deiconify(host.window);
  gtk_window_present(host.window);
}

std::vector<std::string> arguments_of(GApplicationCommandLine* command_line) {
  int count = 0;
  // GLib returns a copy of the arguments that belongs to the caller, so it is freed once the
  // strings are built.
  gchar** raw = g_application_command_line_get_arguments(command_line, &count);
  std::vector<std::string> args(raw, raw + count);
  g_strfreev(raw);
  return args;
}

int on_command_line(GApplication*, GApplicationCommandLine* command_line, gpointer data) {
  auto& host = *static_cast<GtkHost::Impl*>(data);
  if (g_application_command_line_get_is_remote(command_line)) {
    raise_window(host);
    const gchar* cwd = g_application_command_line_get_cwd(command_line);
    if (host.on_second_instance)
      host.on_second_instance(arguments_of(command_line), cwd != nullptr ? cwd : "");
    return 0;
  }
  create_main_window(host);
  // The window exists before setup runs, so setup can already use the host's window calls. Without
  // a setup function the start counts as successful.
  Result<void> ready = host.setup ? host.setup(host.host) : ok();
  if (!ready) {
    std::cerr << ready.error().chain() << '\n';
    // run() reports this code, so the 0 returned below does not hide the failure.
    host.exit_code = 1;
    g_application_quit(G_APPLICATION(host.application));
  }
  return 0;
}

// Returning G_SOURCE_REMOVE makes the source fire once; further work needs a new source from the
// waker.
gboolean run_queue(gpointer queue) {
  static_cast<MainQueue*>(queue)->run_pending();
  return G_SOURCE_REMOVE;
}

// The queue runs from an idle source of the default main context.
LoopWaker idle_source_waker(GtkHost::Impl& host) {
  // The first function schedules a run and the second cancels one that has not fired. Default
  // priority, instead of the usual idle priority, keeps the work from waiting until the loop has
  // nothing else to do.
  return LoopWaker{[&host] {
                     host.queue_source =
                         g_idle_add_full(G_PRIORITY_DEFAULT, run_queue, host.queue.get(), nullptr);
                   },
                   [&host] {
                     g_source_remove(host.queue_source);
                     host.queue_source = 0;
                   }};
}

}  // namespace

GtkHost::GtkHost(const context::AppContext& context, GtkHostOptions options)
    : m_impl(std::make_unique<Impl>(*this, context, std::move(options))) {}

GtkHost::~GtkHost() = default;

void GtkHost::set_invoke_handler(InvokeHandler handler) {
  m_impl->on_invoke = std::move(handler);
}

void GtkHost::set_second_instance_handler(SecondInstanceHandler handler) {
  m_impl->on_second_instance = std::move(handler);
}

int GtkHost::run(std::function<Result<void>(Host&)> setup) {
  Impl& host = *m_impl;
  host.setup = std::move(setup);
  // The queue is opened ahead of the loop because setup, which runs inside it, may already post
  // work or call window functions.
  host.queue->open(idle_source_waker(host));
  host.application =
      gtk_application_new(host.options.application_id.c_str(), G_APPLICATION_HANDLES_COMMAND_LINE);
  g_signal_connect(host.application, "command-line", G_CALLBACK(on_command_line), &host);

  std::vector<std::string> args =
      host.options.args.empty() ? std::vector<std::string>{"lklauncher"} : host.options.args;
  // These pointers lead into args, which must stay unchanged until g_application_run returns. The
  // closing null is not counted: two arguments give three entries and a count of 2.
  std::vector<char*> argv;
  for (std::string& arg : args)
    argv.push_back(arg.data());
  argv.push_back(nullptr);
  int status = g_application_run(G_APPLICATION(host.application), static_cast<int>(args.size()), argv.data());

  // The queue closes first, so that no queued work meets the widgets while they are torn down.
  host.queue->close();
  // Destroying the window runs on_window_destroyed, which clears the pointers; they are already
  // null if the window was closed earlier.
  if (host.window != nullptr) gtk_widget_destroy(GTK_WIDGET(host.window));
  if (host.tray_indicator != nullptr) g_object_unref(host.tray_indicator);
  if (host.tray_menu != nullptr) gtk_widget_destroy(host.tray_menu);
  host.tray_indicator = nullptr;
  host.tray_menu = nullptr;
  host.tray_items.clear();
  g_object_unref(host.application);
  host.application = nullptr;
  // After exit(3) the result is 3 even if GTK's own status is 0.
  return host.exit_code.value_or(status);
}

Result<void> GtkHost::emit(std::string_view event, std::string_view payload_json) {
  // The parsed value is used only as a check; the page is sent the original text.
  if (Result<json::Value> payload = json::parse(payload_json); !payload) {
    return Error("the event's payload is not JSON", payload.error());
  }
  // This is an early refusal without a trip to the main thread. The window can still go away
  // before the lambda runs, so the view is tested again there.
  if (!m_impl->window_alive) return Error("there is no window to send the event to");
  return call_on_main<void>(*m_impl->queue,
                            [this, name = std::string(event), payload = std::string(payload_json)]() {
                              if (m_impl->view == nullptr)
                                return Result<void>(Error("there is no window to send the event to"));
                              send_event(m_impl->view, name, payload);
                              return ok();
                            });
}

void GtkHost::post_to_main(std::function<void()> work) {
  bool posted = m_impl->queue->post(std::move(work));
  (void)posted;  // after the loop has ended there is no main thread to run it
}

Result<void> GtkHost::show_window() {
  return call_on_main<void>(*m_impl->queue, [this]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    raise_window(*m_impl);
    return ok();
  });
}

Result<void> GtkHost::hide_window() {
  return call_on_main<void>(*m_impl->queue, [this]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    // Hiding keeps the window and its page alive, so show_window() can bring them back.
    gtk_widget_hide(GTK_WIDGET(m_impl->window));
    return ok();
  });
}

Result<void> GtkHost::minimize_window() {
  return call_on_main<void>(*m_impl->queue, [this]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    gtk_window_iconify(m_impl->window);
    return ok();
  });
}

Result<void> GtkHost::close_window() {
  return call_on_main<void>(*m_impl->queue, [this]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    // This only requests the close, as a click on the title bar's close button would; the pointers
    // are cleared when the destroy signal comes.
    gtk_window_close(m_impl->window);
    return ok();
  });
}

bool GtkHost::is_window_visible() {
  Result<bool> visible = call_on_main<bool>(*m_impl->queue, [this]() -> Result<bool> {
    return m_impl->window != nullptr && gtk_widget_get_visible(GTK_WIDGET(m_impl->window));
  });
  // If the call cannot reach the main thread, the window counts as not visible.
  return visible.value_or(false);
}

Result<void> GtkHost::set_maximizable(bool maximizable) {
  return call_on_main<void>(*m_impl->queue, [this, maximizable]() -> Result<void> {
    if (m_impl->window == nullptr) return no_window();
    // The flag is stored first because apply_maximizable reads it, as does on_window_state later.
    m_impl->maximizable = maximizable;
    apply_maximizable(*m_impl);
    return ok();
  });
}

void GtkHost::exit(int code) {
  // The work is posted without waiting, so the caller carries on before the loop ends.
  post_to_main([this, code] {
    m_impl->exit_code = code;
    if (m_impl->application != nullptr) g_application_quit(G_APPLICATION(m_impl->application));
  });
}

#if LK_DEVELOPMENT_BUILD
void* GtkHost::window_for_testing() {
  return m_impl->window;
}

void* GtkHost::web_view_for_testing() {
  return m_impl->view;
}

int GtkHost::refused_navigations_for_testing() const {
  return m_impl->refused_navigations;
}

int GtkHost::drag_requests_for_testing() const {
  return m_impl->drag_requests;
}
#endif

}  // namespace lk::shell::gtk
