// The default window icon, drawn at compile time: a dark rounded square with a
// light table grid. Stored as raw RGBA pixels and never copied.
#include <array>

#include "config/app_context.h"

namespace tavlin::config {
namespace {

constexpr int kSize = 32;

constexpr bool inside_rounded_square(int x, int y) {
  constexpr int lo = 1, hi = kSize - 2, r = 6;
  if (x < lo || x > hi || y < lo || y > hi) return false;
  const int cx = x < lo + r ? lo + r : (x > hi - r ? hi - r : x);
  const int cy = y < lo + r ? lo + r : (y > hi - r ? hi - r : y);
  const int dx = x - cx, dy = y - cy;
  return dx * dx + dy * dy <= r * r;
}

constexpr std::array<uint8_t, kSize * kSize * 4> draw_icon() {
  std::array<uint8_t, kSize * kSize * 4> px{};
  for (int y = 0; y < kSize; ++y) {
    for (int x = 0; x < kSize; ++x) {
      uint8_t r = 0, g = 0, b = 0, a = 0;
      if (inside_rounded_square(x, y)) {
        r = 0x1a, g = 0x22, b = 0x40, a = 0xff;  // header blue
        const bool in_grid = x >= 7 && x <= 24 && y >= 7 && y <= 24;
        const bool header = in_grid && y <= 11;
        const bool line = in_grid && (y == 7 || y == 24 || y == 12 || y == 18 || x == 7 ||
                                      x == 24 || x == 14);
        if (header) r = 0x25, g = 0x63, b = 0xeb;  // accent
        if (line) r = 0xee, g = 0xf1, b = 0xf7;
      }
      const int i = (y * kSize + x) * 4;
      px[i] = r, px[i + 1] = g, px[i + 2] = b, px[i + 3] = a;
    }
  }
  return px;
}

constexpr std::array<uint8_t, kSize * kSize * 4> kIconPixels = draw_icon();

}  // namespace

IconImage default_window_icon() { return IconImage{kIconPixels, kSize, kSize}; }

}  // namespace tavlin::config
