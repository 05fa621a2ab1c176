/*
 * Writes the tray icon to a file, builds a GTK menu and hands both to an AppIndicator, all in one
 * step on the main thread. The menu, its item widgets, the click handler and the indicator are
 * kept in the host's shared state. A click travels from the GTK signal through the id stored on
 * the widget to that handler.
 */
#include <libayatana-appindicator/app-indicator.h>

#include <filesystem>
#include <system_error>

#include "shell/gtk/gtk_host.h"
#include "shell/gtk/host_state.h"

namespace lk::shell::gtk {
namespace {

// AppIndicator takes its icon from a file: the default window icon is
// written to <name>.png, and the indicator gets that file's absolute path.
// (With an icon theme folder instead, its fallback status icon adds the
// folder to the theme again on every theme change and finally crashes.)
Result<std::filesystem::path> write_tray_icon(const GtkHost::Impl& host, const std::string& name) {
  std::filesystem::path folder = host.options.data_folder.empty()
                                     ? std::filesystem::path(g_get_user_runtime_dir()) / "lklauncher-tray"
                                     : host.options.data_folder / "tray";
  std::error_code failure;
  std::filesystem::create_directories(folder, failure);
  if (failure)
    return Error("cannot create the tray icon folder", Error::from_os(failure.message(), failure.value()));

  // The GBytes only borrows the image's memory, so the pixels must stay in place until both
  // references are dropped below. Pixels are four bytes, RGBA, with no padding between rows: a 32
  // pixel wide icon has rows of 128 bytes.
  const context::RgbaImage& icon = host.context.default_window_icon;
  GBytes* pixels = g_bytes_new_static(icon.pixels.data(), icon.pixels.size());
  GdkPixbuf* pixbuf =
      gdk_pixbuf_new_from_bytes(pixels, GDK_COLORSPACE_RGB, TRUE, 8, static_cast<int>(icon.width),
                                static_cast<int>(icon.height), static_cast<int>(icon.width * 4));
  std::string path = (folder / (name + ".png")).string();
  GError* error = nullptr;
  bool saved = gdk_pixbuf_save(pixbuf, path.c_str(), "png", &error, nullptr);
  g_object_unref(pixbuf);
  g_bytes_unref(pixels);
  if (!saved) {
    Error failed("cannot write the tray icon", Error(error->message));
    g_error_free(error);
    return failed;
  }
  return std::filesystem::absolute(path);
}

void on_item_activated(GtkMenuItem* item, gpointer data) {
  auto& host = *static_cast<GtkHost::Impl*>(data);
  const char* id = static_cast<const char*>(g_object_get_data(G_OBJECT(item), "lk-item-id"));
  if (host.on_tray_item && id != nullptr) host.on_tray_item(id);
}

}  // namespace

Result<void> GtkHost::create_tray(TrayIcon tray, TrayMenuHandler on_item) {
  return call_on_main<void>(*m_impl->queue, [this, tray, on_item]() -> Result<void> {
    Impl& host = *m_impl;
    // Checked before anything is written, so a second call leaves the first tray's icon file and
    // menu alone.
    if (host.tray_indicator != nullptr) return Error("the tray icon exists already");
    Result<std::filesystem::path> icon = write_tray_icon(host, tray.id);
    if (!icon) return icon.error();

    host.on_tray_item = on_item;
    host.tray_menu = gtk_menu_new();
    // A new GTK widget has a floating reference; sinking it makes the host an owner of the menu,
    // whatever the indicator does with its own.
    g_object_ref_sink(host.tray_menu);
    for (const TrayItem& item : tray.items) {
      GtkWidget* widget = gtk_menu_item_new_with_label(item.text.c_str());
      // The widget gets its own copy of the id, freed with the widget, because `tray` is gone long
      // before a click comes.
      g_object_set_data_full(G_OBJECT(widget), "lk-item-id", g_strdup(item.id.c_str()), g_free);
      g_signal_connect(widget, "activate", G_CALLBACK(on_item_activated), &host);
      gtk_menu_shell_append(GTK_MENU_SHELL(host.tray_menu), widget);
      host.tray_items[item.id] = widget;
    }
    gtk_widget_show_all(host.tray_menu);

    std::string icon_path = icon->string();
    AppIndicator* indicator =
        app_indicator_new(tray.id.c_str(), icon_path.c_str(), APP_INDICATOR_CATEGORY_APPLICATION_STATUS);
    app_indicator_set_title(indicator, tray.tooltip.c_str());
    app_indicator_set_menu(indicator, GTK_MENU(host.tray_menu));
    app_indicator_set_status(indicator, APP_INDICATOR_STATUS_ACTIVE);
    // Set last, as it also marks the tray as existing: after a failed icon write, create_tray can
    // be called again.
    host.tray_indicator = G_OBJECT(indicator);
    return ok();
  });
}

#if LK_DEVELOPMENT_BUILD
// Raises the same "activate" signal as a real click, so on_item_activated runs too. An unknown id
// gives false.
bool GtkHost::activate_tray_item_for_testing(std::string_view item_id) {
  auto item = m_impl->tray_items.find(item_id);
  if (item == m_impl->tray_items.end()) return false;
  gtk_menu_item_activate(GTK_MENU_ITEM(item->second));
  return true;
}
#endif

}  // namespace lk::shell::gtk
