// The window's icons, 32, 128 and 256 px square (the PNG files of icons/,
// embedded at build time), so that a desktop drawing the window's icon large
// (a task switcher, a dock) gets a sharp one.
#pragma once

#include <span>

#include <gtk/gtk.h>

namespace lk::shell::gtk {

// The PNG files' bytes, smallest first.
std::span<const std::span<const unsigned char>> window_icon_pngs();

// The decoded icons, for gtk_window_set_icon_list; an image that does not
// decode is left out. The caller frees the list with
// g_list_free_full(list, g_object_unref).
GList* window_icon_list();

}  // namespace lk::shell::gtk
