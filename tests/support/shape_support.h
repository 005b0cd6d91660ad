#pragma once
// Helpers of the shape, conversion, surface and DXT tests.

#include <cstdint>

#include "platform/image/shape.h"

inline uint32_t pixel8888(int a, int r, int g, int b) {
  return static_cast<uint32_t>(a) << 24 | static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 |
         static_cast<uint32_t>(b);
}

// A new shape of a format whose level 0 pixel (x, y) holds value(x, y).
template <typename Value>
Shape* filledShape(int width, int height, int format, Value value) {
  Shape* shape = SHAPE_create(width, height, format, 0, 0, 0, 0, 0);
  if (!shape) return nullptr;
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SHAPE_setpixel(shape, x, y, 0, static_cast<uint32_t>(value(x, y)));
  return shape;
}
