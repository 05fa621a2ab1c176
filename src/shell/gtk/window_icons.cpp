#include "shell/gtk/window_icons.h"

namespace lk::shell::gtk {

GList* window_icon_list() {
  GList* icons = nullptr;
  for (const std::span<const unsigned char> png : window_icon_pngs()) {
    GdkPixbufLoader* loader = gdk_pixbuf_loader_new_with_type("png", nullptr);
    if (loader == nullptr) continue;
    const bool written = gdk_pixbuf_loader_write(loader, png.data(), png.size(), nullptr);
    const bool closed = gdk_pixbuf_loader_close(loader, nullptr);  // also after a failed write
    GdkPixbuf* image = written && closed ? gdk_pixbuf_loader_get_pixbuf(loader) : nullptr;
    if (image != nullptr) icons = g_list_append(icons, g_object_ref(image));
    g_object_unref(loader);
  }
  return icons;
}

}  // namespace lk::shell::gtk
