#pragma once

#include <cstdint>
#include <span>

namespace lk::context {

// An image of four bytes a pixel, red, green, blue, alpha (straight alpha),
// rows from the top.
struct RgbaImage {
  std::uint32_t width;
  std::uint32_t height;
  std::span<const unsigned char> pixels;
};

// The default window icon: the 32 x 32 image of icons/icon.ico, decoded at
// build time (4,096 bytes). The tray icon is made from it.
RgbaImage default_window_icon();

}  // namespace lk::context
