// Where the window "main" goes, in physical pixels: its logical size scaled
// for the monitor's DPI, centred on the monitor's work area and never
// larger than it, so that the page's title bar (the drag region) stays on
// the screen at any scaling. No operating-system header: tests check it alone.
#pragma once

namespace lk::shell::win32 {

struct PixelRect {
  int left = 0;
  int top = 0;
  int right = 0;
  int bottom = 0;
  int width() const { return right - left; }
  int height() const { return bottom - top; }
  bool operator==(const PixelRect&) const = default;
};

struct PixelSize {
  int width = 0;
  int height = 0;
  bool operator==(const PixelSize&) const = default;
};

// `logical` pixels at `dpi` (96 is 100 %), rounded.
int scaled(double logical, int dpi);

// The size at `dpi`, each side cut to the work area.
PixelSize fitted_size(double logical_width, double logical_height, int dpi, const PixelRect& work_area);

// The window of that size, centred on the work area.
PixelRect centred_window(double logical_width, double logical_height, int dpi, const PixelRect& work_area);

}  // namespace lk::shell::win32
