/*
 * Reads PNG or text pictures into 32-bit shapes and writes them out as a PPM or as a shape file.
 * Both builders read through readPicture. For a shape file, makeEntry runs each shape through a
 * chain of operations that each replace it, and the results wait in a directory until FSH_write
 * has used them. Failure travels upwards as a null shape or false, with the message in error.
 */
#include "picture_tool.h"

#include <png.h>

#include <algorithm>
#include <cstring>
#include <map>

#include "platform/image/dxt.h"
#include "platform/image/shape_convert.h"
#include "platform/image/shape_file.h"
#include "platform/image/shape_pack.h"
#include "checked_file.h"
#include "text_source.h"

namespace tools {

namespace {

Shape* newShape(int width, int height, std::string& error, const std::filesystem::path& path) {
  Shape* shape = SHAPE_create(width, height, 32, 0, 0, 0, 0, 0);
  if (!shape)
    error = path.string() + ": a picture of " + std::to_string(width) + " x " + std::to_string(height) + " is refused";
  return shape;
}

// Replaces a shape by the result of an operation on it.
bool apply(Shape*& shape, Shape* result) {
  // The operation has already run when apply is entered, as its result is an argument, so the old
  // shape can go. A failed operation leaves the caller's pointer null, with nothing left to free.
  SHAPE_free(shape);
  shape = result;
  return shape != nullptr;
}

// The name text and rectangle blocks; an empty block when there is none.
std::vector<uint8_t> nameTextBlock(const std::string& names) {
  if (names.empty()) return {};
  std::vector<uint8_t> block(8 + names.size() + 1, 0);
  block[0] = SHAPE_BLOCK_TEXT;
  // The length counts the closing zero: "AB,C" is stored as length 5 in a block of 13 bytes.
  const uint32_t length = static_cast<uint32_t>(names.size() + 1);
  std::memcpy(block.data() + 4, &length, 4);
  std::memcpy(block.data() + 8, names.data(), names.size());
  return block;
}

std::vector<uint8_t> rectangleBlock(const std::vector<int32_t>& rects) {
  if (rects.empty()) return {};
  std::vector<uint8_t> block(8 + 4 * rects.size(), 0);
  block[0] = SHAPE_BLOCK_RECORDS;
  // The count word is twice the rectangles: the reader takes half of it.
  const uint32_t count = static_cast<uint32_t>(rects.size() / 2);
  // Two rectangles are eight words: the count is 4 and the block 40 bytes long.
  std::memcpy(block.data() + 4, &count, 4);
  std::memcpy(block.data() + 8, rects.data(), 4 * rects.size());
  return block;
}

// An information block with its 64 bytes of room, as the graphics library
// expects of an entry it makes a texture of.
std::vector<uint8_t> infoBlock() {
  std::vector<uint8_t> block(16 + 64, 0);
  block[0] = SHAPE_BLOCK_INFO;
  block[6] = SHAPE_INFO_PRESENT;
  return block;
}

bool addBlock(Shape*& shape, const std::vector<uint8_t>& block, const std::string& name) {
  // An empty block counts as success and leaves the shape as it is, so absent attachments don't
  // break the chain in makeEntry.
  return block.empty() || apply(shape, SHAPE_addblock(shape, block.data(), static_cast<int64_t>(block.size()), name.c_str()));
}

// Every rectangle inside the picture and one name for each.
bool checkAttachments(const PictureEntry& entry, const PictureAttachments& extras, const Shape* shape,
                      std::string& error) {
  const size_t rects = extras.rects.size() / 4;
  // Commas are counted, not names, because the first name is the sheet's: "SHEET,NAM1,NAM2" has
  // two commas and needs two rectangles.
  const size_t fields = extras.names.empty() ? 0 : std::count(extras.names.begin(), extras.names.end(), ',');
  if (fields != rects) {
    error = entry.picture.string() + ": " + std::to_string(rects) + " rectangles for " + std::to_string(fields) +
            " names after the sheet's own";
    return false;
  }
  for (size_t r = 0; r < rects; ++r) {
    const int32_t* rect = &extras.rects[4 * r];
    // A rectangle may touch the edge: in a picture 32 wide, x 16 with width 16 passes and width 17
    // is refused.
    if (rect[0] < 0 || rect[1] < 0 || rect[2] <= 0 || rect[3] <= 0 || rect[0] + rect[2] > shape->width ||
        rect[1] + rect[3] > shape->height) {
      error = entry.picture.string() + ": rectangle " + std::to_string(r) + " lies outside the picture";
      return false;
    }
  }
  if (extras.dxt != 0 && extras.dxt != 1 && extras.dxt != 3 && extras.dxt != 5) {
    error = entry.picture.string() + ": dxt " + std::to_string(extras.dxt) + " is none of 1, 3 and 5";
    return false;
  }
  return true;
}

Shape* makeEntry(const PictureEntry& entry, const ShapeOptions& options, std::string& error) {
  // A copy, since the entry is const and a text picture's directives are added on top of what the
  // caller gave: rectangles are appended, while names and dxt replace the earlier value.
  PictureAttachments extras = entry.extras;
  Shape* shape = readPicture(entry.picture, error, &extras);
  if (!shape) return nullptr;
  if (!checkAttachments(entry, extras, shape, error)) {
    SHAPE_free(shape);
    return nullptr;
  }
  // The entry's own compression wins over the file's; 0 falls back to the file's.
  const int dxt = extras.dxt ? extras.dxt : options.dxt;
  // The order matters: the pixel format is settled first, the mip chain is built before
  // compression, and the label and blocks go on last. The && chain stops at the first failure, so
  // no later operation is handed the null shape that apply leaves behind.
  bool made = (options.format == 32 || apply(shape, SHAPE_converttype(shape, SHAPE_typeforformat(options.format), 1, 0, -1))) &&
              (!options.mips || apply(shape, SHAPE_mipall(shape))) &&
              (!dxt || apply(shape, SHAPE_dxtpack(shape, dxt, 100))) &&
              (!options.pack || apply(shape, SHAPE_packstream(shape))) &&
              (entry.name.size() <= 4 || apply(shape, SHAPE_addlabel(shape, entry.name.c_str()))) &&
              addBlock(shape, extras.info || options.info ? infoBlock() : std::vector<uint8_t>{}, entry.name) &&
              addBlock(shape, nameTextBlock(extras.names), entry.name) &&
              addBlock(shape, rectangleBlock(extras.rects), entry.name);
  // Whenever made is false the shape is already null, so the caller needs to test only the
  // pointer.
  if (!made) error = entry.picture.string() + ": the entry " + entry.name + " cannot be made";
  return shape;
}

}  // namespace

Shape* readPng(const std::filesystem::path& path, std::string& error) {
  png_image image;
  std::memset(&image, 0, sizeof(image));
  image.version = PNG_IMAGE_VERSION;
  std::vector<uint8_t> bytes;
  if (!readFile(path, &bytes, &error)) return nullptr;
  // This reads only the header, which gives the size needed to create the shape; the pixels are
  // decoded by png_image_finish_read.
  if (!png_image_begin_read_from_memory(&image, bytes.data(), bytes.size())) {
    error = path.string() + ": " + image.message;
    return nullptr;
  }
  // Blue, green, red, alpha bytes: the 8888 layout of a shape.
  image.format = PNG_FORMAT_BGRA;
  Shape* shape = newShape(static_cast<int>(image.width), static_cast<int>(image.height), error, path);
  if (!shape) {
    // Giving up between the two libpng calls leaves its read state allocated, so it is released
    // here. Once png_image_finish_read is called, it does that itself, even on failure.
    png_image_free(&image);
    return nullptr;
  }
  // A row stride of 0 means rows without padding, 4 bytes times the width, written straight into
  // the shape's pixels.
  if (!png_image_finish_read(&image, nullptr, SHAPE_pixels(shape), 0, nullptr)) {
    error = path.string() + ": " + image.message;
    SHAPE_free(shape);
    return nullptr;
  }
  return shape;
}

Shape* readTextPicture(const std::filesystem::path& path, std::string& error, PictureAttachments* extras) {
  std::vector<SourceLine> lines;
  if (!readSource(path, lines, error)) return nullptr;
  std::map<char, uint32_t> colours;
  std::vector<std::string> rows;
  for (const SourceLine& line : lines) {
    const std::vector<std::string>& w = line.words;
    long value = 0;
    // A directive with the wrong number of words matches none of these tests and ends at the
    // "expected" message below.
    if (w[0] == "colour" && w.size() == 3 && w[1].size() == 1 && parseNumber(w[2], value)) {
      colours[w[1][0]] = static_cast<uint32_t>(value);
      continue;
    }
    if (w[0] == "names" && w.size() == 2) {
      if (extras) extras->names = w[1];
      continue;
    }
    if (w[0] == "rect" && w.size() == 5) {
      for (int i = 1; i <= 4; ++i) {
        long number = 0;
        // The numbers are checked even when extras is null. A width or height of 0 passes here and
        // is refused later by checkAttachments.
        if (!parseNumber(w[i], number) || number < 0 || number > 0x7FFF) {
          error = where(path, line, "a rectangle is four numbers from 0 to 32767");
          return nullptr;
        }
        if (extras) extras->rects.push_back(static_cast<int32_t>(number));
      }
      continue;
    }
    if (w[0] == "info" && w.size() == 1) {
      if (extras) extras->info = true;
      continue;
    }
    if (w[0] == "dxt" && w.size() == 2 && parseNumber(w[1], value)) {
      if (extras) extras->dxt = static_cast<int>(value);
      continue;
    }
    if (w[0] != "row" || w.size() != 2) {
      error = where(path, line, "expected 'colour CHARACTER VALUE', 'row PIXELS', 'names TEXT', 'rect X Y W H', 'dxt N' or 'info'");
      return nullptr;
    }
    // Colours must be defined above the first row that uses them.
    auto unknown = std::find_if(w[1].begin(), w[1].end(), [&](char c) { return !colours.count(c); });
    if (unknown != w[1].end()) {
      error = where(path, line, std::string("no colour for '") + *unknown + "'");
      return nullptr;
    }
    if (!rows.empty() && w[1].size() != rows[0].size()) {
      error = where(path, line, "rows differ in length");
      return nullptr;
    }
    rows.push_back(w[1]);
  }
  if (rows.empty()) {
    error = path.string() + ": no rows";
    return nullptr;
  }
  Shape* shape = newShape(static_cast<int>(rows[0].size()), static_cast<int>(rows.size()), error, path);
  if (!shape) return nullptr;
  // Rows were kept as characters, so colours are looked up only now: a character defined twice has
  // its last colour in every row, including those above the second definition.
  for (size_t y = 0; y < rows.size(); ++y)
    for (size_t x = 0; x < rows[y].size(); ++x)
      SHAPE_setpixel(shape, static_cast<int>(x), static_cast<int>(y), 0, colours[rows[y][x]]);
  return shape;
}

Shape* readPicture(const std::filesystem::path& path, std::string& error, PictureAttachments* extras) {
  // The extension is compared exactly, so ".PNG" is read as text. A PNG leaves extras untouched.
  return path.extension() == ".png" ? readPng(path, error) : readTextPicture(path, error, extras);
}

bool buildPpm(const std::filesystem::path& picture, std::vector<uint8_t>* out, std::string& error) {
  // No extras are passed, so a text picture's directives are checked but have no effect on the
  // PPM.
  Shape* shape = readPicture(picture, error);
  if (!shape) return false;
  const std::string header = "P6\n" + std::to_string(shape->width) + " " + std::to_string(shape->height) + "\n255\n";
  out->assign(header.begin(), header.end());
  const uint8_t* pixels = SHAPE_pixels(shape);
  const size_t count = static_cast<size_t>(shape->width) * static_cast<size_t>(shape->height);
  // Each pixel is read as one 0xAARRGGBB word and written from the red byte down: 0x80FF8040
  // becomes FF 80 40.
  for (size_t i = 0; i < count; ++i) {
    uint32_t argb = 0;
    std::memcpy(&argb, pixels + 4 * i, 4);
    out->push_back(static_cast<uint8_t>(argb >> 16));
    out->push_back(static_cast<uint8_t>(argb >> 8));
    out->push_back(static_cast<uint8_t>(argb));
  }
  SHAPE_free(shape);
  return true;
}

bool buildShapeFile(const std::vector<PictureEntry>& entries, const ShapeOptions& options, std::vector<uint8_t>* out,
                    std::string& error) {
  if (SHAPE_typeforformat(options.format) == 0 || options.id.size() != 4) {
    error = "format " + std::to_string(options.format) + " or identifier " + options.id + " refused";
    return false;
  }
  std::vector<FshEntry> directory;
  bool made = true;
  for (const PictureEntry& entry : entries) {
    Shape* shape = makeEntry(entry, options, error);
    if (!shape || entry.name.empty()) {
      // A missing name replaces the message of a picture that failed as well.
      if (entry.name.empty()) error = entry.picture.string() + ": an entry needs a name";
      SHAPE_free(shape);
      made = false;
      break;
    }
    FshEntry named{{0, 0, 0, 0}, shape};
    // A short name keeps its zero padding: "AB" is stored as A, B, 0, 0.
    std::memcpy(named.name, entry.name.data(), std::min<size_t>(4, entry.name.size()));
    directory.push_back(named);
  }
  if (made) {
    const int count = static_cast<int>(directory.size());
    // The first call has no buffer and yields the size; the second fills the buffer with the same
    // directory.
    out->resize(static_cast<size_t>(FSH_write(directory.data(), count, options.id.c_str(), nullptr, 0)));
    FSH_write(directory.data(), count, options.id.c_str(), out->data(), static_cast<int64_t>(out->size()));
  }
  // The directory owns its shapes until here. After a failure it holds the entries made before the
  // failing one, and out has not been changed.
  for (const FshEntry& entry : directory) SHAPE_free(const_cast<Shape*>(entry.shape));
  return made;
}

}  // namespace tools
