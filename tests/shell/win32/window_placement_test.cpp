#include "shell/win32/window_placement.h"

#include <gtest/gtest.h>

namespace lk::shell::win32 {
namespace {

struct PlacementCase {
  const char* what;
  int dpi;
  PixelRect work_area;
  PixelRect expected;
};

TEST(WindowPlacement, TheWindowIsScaledForItsMonitorCentredAndKeptInsideTheWorkArea) {
  const PlacementCase cases[] = {
      {"100 % on 1920 x 1080", 96, {0, 0, 1920, 1040}, {319, 140, 1601, 899}},
      {"125 % on 1920 x 1080", 120, {0, 0, 1920, 1040}, {158, 45, 1761, 994}},
      // 1923 x 1139 would reach above the screen: the title bar must stay on it.
      {"150 % on 1920 x 1080", 144, {0, 0, 1920, 1040}, {0, 0, 1920, 1040}},
      {"200 % on 3840 x 2160, taskbar on top", 192, {0, 48, 3840, 2160}, {638, 345, 3202, 1863}},
      {"a second monitor left of the first", 96, {-1920, 0, 0, 1040}, {-1601, 140, -319, 899}},
  };
  for (const PlacementCase& placement : cases) {
    EXPECT_EQ(centred_window(1282, 759, placement.dpi, placement.work_area), placement.expected)
        << placement.what;
  }
}

TEST(WindowPlacement, TheLeastSizeNeverExceedsTheWorkArea) {
  EXPECT_EQ(fitted_size(1282, 759, 96, {0, 0, 1920, 1040}), (PixelSize{1282, 759}));
  EXPECT_EQ(fitted_size(1282, 759, 144, {0, 0, 1920, 1040}), (PixelSize{1920, 1040}));
  EXPECT_EQ(fitted_size(1282, 759, 144, {0, 0, 2560, 1400}), (PixelSize{1923, 1139}));
}

}  // namespace
}  // namespace lk::shell::win32
