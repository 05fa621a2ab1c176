// The settings of the application's only window, "main". Sizes are logical
// pixels. The window is frameless: the page draws its own title bar.
#pragma once

#include <string_view>

namespace lk::context {

struct WindowSettings {
  std::string_view label = "main";
  std::string_view title = "LKLauncher";
  std::string_view start_path = "index.html";  // inside the asset set
  double width = 1282;
  double height = 759;
  double min_width = 1282;
  double min_height = 759;
  bool centered = true;
  bool resizable = false;
  bool maximizable = true;  // start-up turns it off
  bool minimizable = true;
  bool closable = true;
  bool decorations = false;
  bool shadow = true;
  bool transparent = false;
  bool visible = true;
  bool focus = true;
  bool fullscreen = false;
  bool maximized = false;
  bool zoom_hotkeys = false;
  bool persistent_storage = true;  // localStorage survives a restart
  // The page's own background (its body's), painted before the page has
  // drawn, so a window that opens shows no frame of another colour.
  std::string_view background_color = "#090d12";
};

}  // namespace lk::context
