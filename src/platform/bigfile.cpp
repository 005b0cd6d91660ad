/*
 * Looks up entries in an archive image held in memory. layoutOf recognises the kind from the first
 * bytes and brings all of them to one Layout; each BIGF_ function works it out afresh, so nothing
 * is kept between calls. BIGF_find then walks the directory, where each entry is an offset, a size
 * and a zero-terminated name.
 */
#include "platform/bigfile.h"

#include <cstring>

#include "platform/rawfile.h"

namespace {

constexpr size_t kTrailerBytes = 8;

struct Layout {
  int kind = 0;
  uint32_t count = 0;
  uint32_t headerLength = 0;
  size_t directoryStart = 0;
  int offsetWidth = 0;
  int sizeWidth = 0;
};

Layout layoutOf(const uint8_t* image, size_t imageSize) {
  Layout layout;
  if (!image || imageSize < 6) return layout;
  if (image[0] == 0xC0 && image[1] == 0xFB) {
    // The stored length grows by 4: a stored 256 gives a header of 260.
    layout = {1, FILE_readbe(image + 4, 2), FILE_readbe(image + 2, 2) + 4, 6, 3, 3};
    return layout;
  }
  if (imageSize < 16 || std::memcmp(image, "BIG", 3) != 0) return layout;
  layout.count = FILE_readbe(image + 8, 4);
  layout.headerLength = FILE_readbe(image + 12, 4);
  layout.directoryStart = 16;
  if (image[3] == 'F') {
    layout.kind = 2;
    layout.offsetWidth = layout.sizeWidth = 4;
  } else {
    layout.kind = 3;
    // The fourth character is the offset width: '3' gives 3-byte offsets and sizes, '8' gives
    // 8-byte offsets with 4-byte sizes. BIGF_find rejects widths outside 1 to 8.
    layout.offsetWidth = image[3] - '0';
    layout.sizeWidth = image[3] < '5' ? layout.offsetWidth : 4;
  }
  return layout;
}

bool isLetter(uint8_t c) { return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z'); }
bool isDigit(uint8_t c) { return c >= '0' && c <= '9'; }

// Big-endian number of width bytes; the low 32 bits of wider ones.
uint32_t readWidth(const uint8_t* bytes, int width) {
  uint64_t value = 0;
  for (int i = 0; i < width; ++i) value = value << 8 | bytes[i];
  return static_cast<uint32_t>(value);
}

}  // namespace

int BIGF_type(const uint8_t* image, size_t imageSize) { return layoutOf(image, imageSize).kind; }

uint32_t BIGF_headersize(const uint8_t* image, size_t imageSize) { return layoutOf(image, imageSize).headerLength; }

uint32_t BIGF_count(const uint8_t* image, size_t imageSize) { return layoutOf(image, imageSize).count; }

const char* BIGF_find(const uint8_t* image, size_t imageSize, const char* name, int index, uint32_t* offset,
                      uint32_t* size) {
  *offset = 0;
  *size = 0;
  Layout layout = layoutOf(image, imageSize);
  if (layout.kind == 0 || layout.offsetWidth < 1 || layout.offsetWidth > 8) return nullptr;
  // A header length beyond the image is cut to it, so the walk stays inside.
  size_t end = layout.headerLength < imageSize ? layout.headerLength : imageSize;
  if (end >= layout.directoryStart + kTrailerBytes) {
    const uint8_t* trailer = image + end - kTrailerBytes;
    // A letter and three digits here mark a trailer, which must not be walked as an entry.
    if (isLetter(trailer[0]) && isDigit(trailer[1]) && isDigit(trailer[2]) && isDigit(trailer[3]))
      end -= kTrailerBytes;
  }
  size_t numbers = static_cast<size_t>(layout.offsetWidth + layout.sizeWidth);
  size_t at = layout.directoryStart;
  for (int entry = 0; at + numbers < end; ++entry) {
    const char* entryName = reinterpret_cast<const char*>(image + at + numbers);
    const void* terminator = std::memchr(entryName, 0, end - at - numbers);
    // A name with no zero before the end stops the search.
    if (!terminator) return nullptr;
    // A name takes precedence; index, counted from 0, matters only when name is null.
    bool picked = name ? FILE_namecompare(entryName, name) == 0 : entry == index;
    if (picked) {
      *offset = readWidth(image + at, layout.offsetWidth);
      *size = readWidth(image + at + layout.offsetWidth, layout.sizeWidth);
      return entryName;
    }
    at = static_cast<size_t>(static_cast<const char*>(terminator) - reinterpret_cast<const char*>(image)) + 1;
  }
  return nullptr;
}
