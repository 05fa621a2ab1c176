#include "shell/win32/window_placement.h"

#include <algorithm>

namespace lk::shell::win32 {

int scaled(double logical, int dpi) {
  return static_cast<int>(logical * dpi / 96.0 + 0.5);
}

PixelSize fitted_size(double logical_width, double logical_height, int dpi, const PixelRect& work_area) {
  return {std::min(scaled(logical_width, dpi), work_area.width()),
          std::min(scaled(logical_height, dpi), work_area.height())};
}

PixelRect centred_window(double logical_width, double logical_height, int dpi, const PixelRect& work_area) {
  PixelSize size = fitted_size(logical_width, logical_height, dpi, work_area);
  int left = work_area.left + (work_area.width() - size.width) / 2;
  int top = work_area.top + (work_area.height() - size.height) / 2;
  return {left, top, left + size.width, top + size.height};
}

}  // namespace lk::shell::win32
