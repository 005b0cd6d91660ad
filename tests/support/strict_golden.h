#pragma once
// Pictures compared with golden PNGs pixel by pixel: every channel of every
// pixel within 2 of the golden's, what llvmpipe's rounding leaves between
// runs and builds. GELVARO_UPDATE_GOLDEN=1 writes the golden instead.

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "qxgl/methods/golden_png.h"

namespace strictgolden {

constexpr int kChannelTolerance = 2;

// Empty when the width x height picture matches its golden; otherwise what differs.
inline std::string Compare(const std::string& name, const std::vector<uint32_t>& pixels, int width, int height) {
  const std::string path = goldentest::GoldenPath(name);
  const char* update = std::getenv("GELVARO_UPDATE_GOLDEN");
  if (update && std::string(update) == "1")
    return goldentest::WritePng(path, pixels, width, height) ? "" : "cannot write " + path;
  std::vector<uint32_t> golden;
  int goldenWidth = 0, goldenHeight = 0;
  if (!goldentest::ReadPng(path, &golden, &goldenWidth, &goldenHeight)) return "cannot read " + path;
  if (goldenWidth != width || goldenHeight != height || golden.size() != pixels.size())
    return path + " has another size";
  size_t differing = 0;
  std::string first;
  for (size_t i = 0; i < pixels.size(); ++i)
    for (int shift = 0; shift < 32; shift += 8)
      if (std::abs(static_cast<int>(pixels[i] >> shift & 0xFF) - static_cast<int>(golden[i] >> shift & 0xFF)) >
          kChannelTolerance) {
        if (differing++ == 0)
          first = " (first at " + std::to_string(i % width) + "," + std::to_string(i / width) + ")";
        break;
      }
  return differing ? std::to_string(differing) + " pixels differ from " + path + first : "";
}

}  // namespace strictgolden
