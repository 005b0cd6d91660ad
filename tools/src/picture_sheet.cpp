/*
 * Turns pictures drawn in memory into the bytes of one shape file. Each picture is copied pixel by
 * pixel into a shape, which is then replaced by one carrying its records, if it has some. The
 * finished shapes stay owned by ShapeFile until the file is written, and are freed whether or not
 * that happens.
 */
#include "picture_sheet.h"

#include <algorithm>

#include "platform/image/shape.h"
#include "platform/image/shape_file.h"

namespace tools {

namespace {
// The room the graphics library keeps its texture record in.
constexpr int kInfoBytes = 64;

uint32_t EntryPixel(int format, uint32_t argb) {
  if (format != 565) return argb;
  // Keeps the top 5, 6 and 5 bits of red, green and blue: 0xFFFF8000 gives 31, 32 and 0, so
  // 0xFC00.
  return (argb >> 19 & 0x1F) << 11 | (argb >> 10 & 0x3F) << 5 | (argb >> 3 & 0x1F);
}

// The picture's records as a 0x7C block: code, record count, the records.
Shape* WithRecords(Shape* shape, const std::vector<int32_t>& records) {
  if (records.empty() || !shape) return shape;
  std::vector<uint8_t> block(8 + 4 * records.size(), 0);
  block[0] = SHAPE_BLOCK_RECORDS;
  // A record is two words, so six words make a count of 3 in a block of 32 bytes.
  const uint32_t count = static_cast<uint32_t>(records.size() / 2);
  std::copy_n(reinterpret_cast<const uint8_t*>(&count), 4, block.data() + 4);
  std::copy_n(reinterpret_cast<const uint8_t*>(records.data()), 4 * records.size(), block.data() + 8);
  Shape* with = SHAPE_addblock(shape, block.data(), static_cast<int64_t>(block.size()), "records");
  SHAPE_free(shape);
  return with;
}
}  // namespace

std::vector<uint8_t> ShapeFile(const std::vector<Picture>& pictures, std::string* error) {
  std::vector<Shape*> shapes;
  std::vector<FshEntry> entries;
  for (const Picture& p : pictures) {
    Shape* shape = SHAPE_create(p.width, p.height, p.format, 0, 0, 0, 0, kInfoBytes);
    if (!shape) break;
    for (int y = 0; y < p.height; ++y)
      for (int x = 0; x < p.width; ++x)
        SHAPE_setpixel(shape, x, y, 0, EntryPixel(p.format, p.pixels[static_cast<size_t>(y) * p.width + x]));
    shape = WithRecords(shape, p.records);
    if (!shape) break;
    shapes.push_back(shape);
    FshEntry entry = {};
    std::copy_n(p.name.begin(), std::min<size_t>(4, p.name.size()), entry.name);
    entry.shape = shape;
    entries.push_back(entry);
  }
  std::vector<uint8_t> out;
  // A failed picture ends the loop early, so fewer shapes than pictures means failure.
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
