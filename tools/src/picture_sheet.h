#pragma once
// Pictures the data tools draw themselves, and the shape file of them: one
// entry a picture (32-bit unless it asks for 5-6-5), named by the picture's first four characters, each
// with the information block the graphics library keeps its texture in.

#include <cstdint>
#include <string>
#include <vector>

namespace tools {

// A picture of 32-bit pixels (0xAARRGGBB), drawn by its caller.
struct Picture {
  std::string name;
  int width, height;
  std::vector<uint32_t> pixels;
  int format = 32;               // the entry's format: 32 or 565 (alpha dropped)
  std::vector<int32_t> records;  // an attachment of 8-byte records (two words each), none when empty

  Picture(std::string n, int w, int h, uint32_t fill)
      : name(std::move(n)), width(w), height(h), pixels(static_cast<size_t>(w) * h, fill) {}
  void Set(int x, int y, uint32_t colour) {
    if (x >= 0 && y >= 0 && x < width && y < height) pixels[static_cast<size_t>(y) * width + x] = colour;
  }
  void Fill(int x0, int y0, int w, int h, uint32_t colour) {
    for (int y = y0; y < y0 + h; ++y)
      for (int x = x0; x < x0 + w; ++x) Set(x, y, colour);
  }
};

// The shape file of the pictures; empty with error set when one cannot be made.
std::vector<uint8_t> ShapeFile(const std::vector<Picture>& pictures, std::string* error);

}  // namespace tools
