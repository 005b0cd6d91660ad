#pragma once
// Pictures compared with golden PNGs kept beside the tests. A pixel differs
// when one of its channels is off by more than kChannelTolerance; a picture
// matches when at most kDifferingShare of its pixels differ (edges rasterise
// a little differently from one driver to the next). With
// GELVARO_UPDATE_GOLDEN=1 in the environment the golden is written instead.

#include <png.h>

#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

namespace goldentest {

constexpr int kChannelTolerance = 24;
constexpr double kDifferingShare = 0.01;

inline std::string GoldenPath(const std::string& name) { return std::string(GELVARO_GOLDEN_DIR) + "/" + name + ".png"; }

// 0xAARRGGBB words, row by row (little-endian BGRA bytes).
inline bool ReadPng(const std::string& path, std::vector<uint32_t>* pixels, int* width, int* height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&image, path.c_str())) return false;
  image.format = PNG_FORMAT_BGRA;
  pixels->assign(size_t{image.width} * image.height, 0);
  *width = static_cast<int>(image.width);
  *height = static_cast<int>(image.height);
  if (png_image_finish_read(&image, nullptr, pixels->data(), 0, nullptr)) return true;
  png_image_free(&image);
  return false;
}

inline bool WritePng(const std::string& path, const std::vector<uint32_t>& pixels, int width, int height) {
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = static_cast<png_uint_32>(width);
  image.height = static_cast<png_uint_32>(height);
  image.format = PNG_FORMAT_BGRA;
  return png_image_write_to_file(&image, path.c_str(), 0, pixels.data(), 0, nullptr) != 0;
}

// Pixels of a and b (same size) that differ beyond the tolerance.
inline size_t DifferingPixels(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  size_t differing = 0;
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) {
    for (int shift = 0; shift < 32; shift += 8) {
      const int left = static_cast<int>(a[i] >> shift & 0xFF), right = static_cast<int>(b[i] >> shift & 0xFF);
      if (std::abs(left - right) > kChannelTolerance) {
        ++differing;
        break;
      }
    }
  }
  return differing + (a.size() > b.size() ? a.size() - b.size() : b.size() - a.size());
}

inline bool SimilarPictures(const std::vector<uint32_t>& a, const std::vector<uint32_t>& b) {
  return !a.empty() && a.size() == b.size() &&
         static_cast<double>(DifferingPixels(a, b)) <= kDifferingShare * static_cast<double>(a.size());
}

// Empty when the picture matches its golden (or the golden was rewritten);
// otherwise what went wrong. A picture that only checks against another's
// golden passes writes false.
inline std::string CompareWithGolden(const std::string& name, const std::vector<uint32_t>& pixels, int size,
                                     bool writes = true) {
  const std::string path = GoldenPath(name);
  const char* update = std::getenv("GELVARO_UPDATE_GOLDEN");
  if (writes && update && std::string(update) == "1")
    return WritePng(path, pixels, size, size) ? "" : "cannot write " + path;
  std::vector<uint32_t> golden;
  int width = 0, height = 0;
  if (!ReadPng(path, &golden, &width, &height)) return "cannot read " + path;
  if (width != size || height != size) return path + " has another size";
  if (!SimilarPictures(pixels, golden))
    return std::to_string(DifferingPixels(pixels, golden)) + " pixels differ from " + path;
  return "";
}

}  // namespace goldentest
