#include "picture_sheet.h"

#include <algorithm>

#include "platform/image/shape.h"
#include "platform/image/shape_file.h"

namespace tools {

namespace {
// The room the graphics library keeps its texture record in.
constexpr int kInfoBytes = 64;
}  // namespace

std::vector<uint8_t> ShapeFile(const std::vector<Picture>& pictures, std::string* error) {
  std::vector<Shape*> shapes;
  std::vector<FshEntry> entries;
  for (const Picture& p : pictures) {
    Shape* shape = SHAPE_create(p.width, p.height, 32, 0, 0, 0, 0, kInfoBytes);
    if (!shape) break;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x) SHAPE_setpixel(shape, x, y, 0, p.pixels[static_cast<size_t>(y) * p.width + x]);
    shapes.push_back(shape);
    FshEntry entry = {};
    std::copy_n(p.name.begin(), std::min<size_t>(4, p.name.size()), entry.name);
    entry.shape = shape;
    entries.push_back(entry);
  }
  std::vector<uint8_t> out;
  if (shapes.size() == pictures.size()) {
    const int64_t size = FSH_write(entries.data(), static_cast<int>(entries.size()), "G264", nullptr, 0);
    out.resize(static_cast<size_t>(size));
    FSH_write(entries.data(), static_cast<int>(entries.size()), "G264", out.data(), size);
  } else {
    *error = "no room for a picture";
  }
  for (Shape* shape : shapes) SHAPE_free(shape);
  return out;
}

}  // namespace tools
