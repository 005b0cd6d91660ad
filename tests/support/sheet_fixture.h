#pragma once
// Shape files for the texture tests, laid out by hand: per entry the image
// (header and pixels as given), then optionally an information block with
// room for the library's texture record, a name text ('o') and a rectangle
// block (0x7C: a count word c, then c / 2 rectangles of x, y, width, height).

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "platform/image/shape.h"

namespace sheet_fixture {

struct Entry {
  std::string name;                 // directory name, four characters
  std::vector<uint8_t> image;       // 16-byte header and pixel data
  bool info = true;                 // an information block of 64 bytes
  std::string text;                 // the name text, none when empty
  bool rects = false;               // a rectangle block
  std::vector<int32_t> rectWords;   // its 2c words
};

// The header and pixels of a shape (its first blocks only).
inline std::vector<uint8_t> ImageOf(const Shape* shape) {
  const auto* bytes = reinterpret_cast<const uint8_t*>(shape);
  std::vector<uint8_t> image(bytes, bytes + 16);
  const uint8_t* pixels = SHAPE_pixels(shape);
  image.insert(image.end(), pixels, pixels + SHAPE_datasize(shape));
  reinterpret_cast<Shape*>(image.data())->codeNext &= 0xFF;
  reinterpret_cast<Shape*>(image.data())->flags &= ~SHAPE_FLAG_DATA_OFFSET;
  return image;
}

// A header of type and size without mip levels, and its pixel bytes all fill.
inline std::vector<uint8_t> RawImage(uint8_t type, int width, int height, const std::vector<uint8_t>& fill) {
  std::vector<uint8_t> image(16, 0);
  Shape header{type, static_cast<int16_t>(width), static_cast<int16_t>(height), {0, 0}, 0};
  std::memcpy(image.data(), &header, 16);
  const int64_t bytes = SHAPE_levelbytes(type, width, height);
  for (int64_t i = 0; i < bytes; ++i) image.push_back(fill[static_cast<size_t>(i) % fill.size()]);
  return image;
}

inline size_t Align16(size_t n) { return (n + 15) & ~size_t{15}; }

// The file as 32-bit words (so that it starts on a 4-byte boundary).
inline std::vector<uint32_t> Build(const std::vector<Entry>& entries) {
  std::vector<uint8_t> file(Align16(16 + 8 * entries.size()), 0);
  std::memcpy(file.data(), "SHPI", 4);
  const uint32_t count = static_cast<uint32_t>(entries.size());
  std::memcpy(file.data() + 8, &count, 4);
  std::memcpy(file.data() + 12, "TEST", 4);
  for (size_t e = 0; e < entries.size(); ++e) {
    const Entry& entry = entries[e];
    const uint32_t start = static_cast<uint32_t>(file.size());
    std::memcpy(file.data() + 16 + 8 * e, entry.name.data(), 4);
    std::memcpy(file.data() + 16 + 8 * e + 4, &start, 4);
    std::vector<std::vector<uint8_t>> blocks{entry.image};
    if (entry.info) {
      std::vector<uint8_t> info(16 + 64, 0);
      info[0] = SHAPE_BLOCK_INFO;
      info[6] = SHAPE_INFO_PRESENT;
      blocks.push_back(info);
    }
    if (!entry.text.empty()) {
      std::vector<uint8_t> text(8 + entry.text.size() + 1, 0);
      text[0] = SHAPE_BLOCK_TEXT;
      const uint32_t length = static_cast<uint32_t>(entry.text.size() + 1);
      std::memcpy(text.data() + 4, &length, 4);
      std::memcpy(text.data() + 8, entry.text.data(), entry.text.size());
      blocks.push_back(text);
    }
    if (entry.rects) {
      std::vector<uint8_t> rects(8 + 4 * entry.rectWords.size(), 0);
      rects[0] = SHAPE_BLOCK_RECORDS;
      const uint32_t words = static_cast<uint32_t>(entry.rectWords.size() / 2);
      std::memcpy(rects.data() + 4, &words, 4);
      std::memcpy(rects.data() + 8, entry.rectWords.data(), 4 * entry.rectWords.size());
      blocks.push_back(rects);
    }
    size_t at = start;
    for (size_t b = 0; b < blocks.size(); ++b) {
      file.resize(at, 0);
      file.insert(file.end(), blocks[b].begin(), blocks[b].end());
      const size_t next = b + 1 < blocks.size() ? Align16(file.size()) : at;
      uint32_t word;
      std::memcpy(&word, file.data() + at, 4);
      word = (word & 0xFF) | static_cast<uint32_t>(next - at) << 8;
      std::memcpy(file.data() + at, &word, 4);
      at = next;
    }
    file.resize(Align16(file.size()), 0);
  }
  const uint32_t total = static_cast<uint32_t>(file.size());
  std::memcpy(file.data() + 4, &total, 4);
  std::vector<uint32_t> words(file.size() / 4);
  std::memcpy(words.data(), file.data(), file.size());
  return words;
}

inline size_t Bytes(const std::vector<uint32_t>& words) { return words.size() * 4; }

}  // namespace sheet_fixture
