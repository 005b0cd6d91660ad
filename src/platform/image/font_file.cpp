// Reading and writing font blocks (".ffn"); the layout is drawn in font.h.
#include <cmath>
#include <cstring>
#include <vector>

#include "platform/runtime/byte_cursor.h"
#include "platform/image/font.h"
#include "platform/runtime/print.h"
#include "platform/image/shape_file.h"

namespace {

constexpr char kMagic[4] = {'F', 'N', 'T', 'F'};
// The words the font code does not read, as the built-in font holds them.
constexpr uint16_t kUnused8 = 352;
constexpr uint32_t kUnused32 = 0xFFFFFFFF;
constexpr float kUnusedFloats[3] = {1.0f, 0.5f, 0.5f};
// Scales beyond this make no sense on a screen and would overflow a line advance.
constexpr float kLargestScale = 1.0e6f;

// Rounds a non-negative offset up: 77 to a multiple of 16 gives 80, and 64 stays 64.
int64_t alignUp(int64_t offset, int64_t alignment) { return (offset + alignment - 1) / alignment * alignment; }

// NaN and infinities fail the first test; zero and negative scales pass.
bool sensibleScale(float scale) { return std::isfinite(scale) && std::fabs(scale) <= kLargestScale; }

// The glyph records are known to lie inside the block.
bool checkKerning(ByteCursor& cursor, const Font* font, uint32_t total, const char** problem) {
  // Byte 11 holds the pair count in both record forms. If it is 0 for every glyph, FONT_kerning
  // never reads the table, so a font without kerning may carry any table offset.
  bool kerned = false;
  const int recordSize = FONT_recordsize(font);
  const uint8_t* table = reinterpret_cast<const uint8_t*>(font) + font->glyphTable;
  for (int i = 0; i < font->glyphCount && !kerned; ++i) kerned = table[i * recordSize + 11] != 0;
  if (!kerned) return true;
  if (!cursor.seek(font->kerningTable)) {
    *problem = "kerning table outside the block";
    return false;
  }
  uint32_t pairs = cursor.le32();
  // Dividing the remaining bytes keeps a huge count from wrapping: 0x40000001 pairs times 4 would
  // be 4 in 32 bits. With 20 bytes left after the count, 5 pairs are the most accepted.
  if (!cursor.ok() || pairs > (total - cursor.position()) / 4) {
    *problem = "kerning pairs run past the end";
    return false;
  }
  // The 12-byte form searches the table from its start, so the total checked above is enough. Here
  // each glyph reads its own slice: first pair 10 with 5 pairs needs a table of at least 15.
  if (font->flags & FONT_WIDE_RECORDS) {
    for (int i = 0; i < font->glyphCount; ++i) {
      FontGlyph g = FONT_glyph(font, table + i * recordSize);
      if (uint32_t(g.firstKerning) + uint32_t(g.kerningCount) > pairs) {
        *problem = "glyph kerning list beyond the kerning table";
        return false;
      }
    }
  }
  return true;
}

}  // namespace

bool FONT_check(const void* image, size_t size) {
  ByteCursor cursor(image, size);
  // The order matters: the alignment test comes before the image is read as a Font, and the length
  // test before the four magic bytes are compared.
  if (reinterpret_cast<uintptr_t>(image) % 4 != 0 || !cursor.skip(FONT_HEADER_BYTES) ||
      std::memcmp(image, kMagic, 4) != 0) {
    PRINT_error("FONT_check - not a font block\n");
    return false;
  }
  const Font* font = static_cast<const Font*>(image);
  if (font->size < FONT_HEADER_BYTES || font->size > size) {
    PRINT_error("FONT_check - block size %u does not match the %zu bytes read\n", font->size, size);
    return false;
  }
  // From here on the block's own size is the limit, not the size of the image, which may have
  // further bytes behind the block.
  ByteCursor block(image, font->size);
  const int recordSize = FONT_recordsize(font);
  if (!block.seek(font->glyphTable) || !block.skip(size_t{font->glyphCount} * recordSize)) {
    PRINT_error("FONT_check - %d glyph records at offset %u run past the end\n", font->glyphCount, font->glyphTable);
    return false;
  }
  // The scales multiply pens and line spacing in every walk, and the results are partly cast to
  // int, so they must be finite and bounded.
  if (!sensibleScale(font->scaleX) || !sensibleScale(font->scaleY)) {
    PRINT_error("FONT_check - scales %g and %g refused\n", static_cast<double>(font->scaleX),
                static_cast<double>(font->scaleY));
    return false;
  }
  const char* problem = nullptr;
  if (!checkKerning(block, font, font->size, &problem)) {
    PRINT_error("FONT_check - %s at offset %u\n", problem, font->kerningTable);
    return false;
  }
  if (!SHAPE_check(static_cast<const uint8_t*>(image), font->size, font->sheet, "FONT_check")) return false;
  const Shape* sheet = FONT_sheet(font);
  // Glyph rectangles count pixels: a sheet must address single pixels.
  if (!SHAPE_haspixels(sheet)) {
    PRINT_error("FONT_check - glyph sheet of type $%02x has no single pixels\n", sheet->code());
    return false;
  }
  const uint8_t* table = static_cast<const uint8_t*>(image) + font->glyphTable;
  for (int i = 0; i < font->glyphCount; ++i) {
    FontGlyph g = FONT_glyph(font, table + i * recordSize);
    // The right and bottom edges may touch the border: x 248 with width 8 fits a sheet 256 wide, x
    // 249 does not.
    if (g.x + g.width > sheet->width || g.y + g.height > sheet->height) {
      PRINT_error("FONT_check - glyph %d lies outside its %d x %d sheet\n", g.code, sheet->width, sheet->height);
      return false;
    }
  }
  return true;
}

// Works in two steps: it validates the spec and computes the layout, then writes only if the
// buffer is large enough. A caller can pass a null buffer to learn the size, allocate it and call
// again; a result above the capacity means nothing was written.
int64_t FONT_write(const FontSpec& spec, uint8_t* out, int64_t capacity) {
  const int recordSize = spec.wideRecords ? 16 : 12;
  const int64_t glyphTable = spec.glyphTable ? spec.glyphTable : FONT_HEADER_BYTES;
  bool fits = spec.sheet && spec.glyphCount >= 0 && spec.glyphCount <= 0xFFFF && glyphTable >= FONT_HEADER_BYTES &&
              spec.spacing1 >= 0 && spec.spacing1 <= 255 && spec.spacing2 >= 0 && spec.spacing2 <= 255;
  // Each glyph's pairs in glyph order: the 16-byte form keeps them together.
  std::vector<int> pairCount(static_cast<size_t>(spec.glyphCount > 0 ? spec.glyphCount : 0));
  std::vector<FontKerningSpec> pairs;
  for (int i = 0; fits && i < spec.glyphCount; ++i) {
    const FontGlyph& g = spec.glyphs[i];
    const int advanceLimit = spec.wideRecords ? 32767 : 127;
    // Codes must rise strictly, because FONT_findglyph searches by halves and a duplicate could
    // never be told apart. The advance limit follows the field: -128 to 127 in a byte, -32768 to
    // 32767 in the 16-byte form.
    fits = g.code >= 0 && g.code <= 0xFFFF && (i == 0 || g.code > spec.glyphs[i - 1].code) && g.width >= 0 &&
           g.width <= 255 && g.height >= 0 && g.height <= 255 && g.x >= 0 && g.x <= 0xFFFF && g.y >= 0 &&
           g.y <= 0xFFFF && g.advance >= -advanceLimit - 1 && g.advance <= advanceLimit && g.xOffset >= -128 &&
           g.xOffset <= 127 && g.yOffset >= -128 && g.yOffset <= 127;
    for (int k = 0; fits && k < spec.kerningCount; ++k) {
      const FontKerningSpec& pair = spec.kerning[k];
      if (pair.code != g.code) continue;
      // The count is raised inside the test, so a glyph's 256th pair refuses the font: the record
      // holds the count in one byte.
      fits = pair.previous >= 0 && pair.previous <= 0xFFFF && pair.adjustment >= -128 && pair.adjustment <= 127 &&
             ++pairCount[static_cast<size_t>(i)] <= 255;
      pairs.push_back(pair);
    }
  }
  // A pair whose code belongs to no glyph is never collected and shows up here as a difference: of
  // 3 pairs given, one for an absent glyph leaves 2, and the font is refused.
  if (!fits || static_cast<int>(pairs.size()) != spec.kerningCount) {
    PRINT_error("FONT_write - the font does not fit its format\n");
    return 0;
  }
  // For 111 glyphs of 12 bytes after the header and no pairs, the kerning table starts at 1396 and
  // ends at 1400, and the sheet goes to 1408.
  const int64_t kerningTable = alignUp(glyphTable + int64_t{spec.glyphCount} * recordSize, 4);
  const int64_t kerningEnd = kerningTable + 4 + 4 * static_cast<int64_t>(pairs.size());
  const int64_t sheetAt = spec.sheetAt ? spec.sheetAt : alignUp(kerningEnd, 16);
  // A chosen sheet offset may leave a gap after the tables but must not cut into them, and it has
  // to be a multiple of 16.
  if (sheetAt < kerningEnd || sheetAt % 16 != 0) {
    PRINT_error("FONT_write - sheet offset %lld overlaps the tables\n", static_cast<long long>(sheetAt));
    return 0;
  }
  const int64_t size = sheetAt + SHAPE_chainsize(spec.sheet);
  if (!out || capacity < size) return size;

  // Clears the gaps between the tables too, so they do not keep old buffer contents.
  std::memset(out, 0, static_cast<size_t>(size));
  Font header{};
  std::memcpy(header.magic, kMagic, 4);
  header.size = static_cast<uint32_t>(size);
  header.unused8 = kUnused8;
  header.glyphCount = static_cast<uint16_t>(spec.glyphCount);
  header.flags = spec.wideRecords ? FONT_WIDE_RECORDS : 0;
  header.spacing1 = static_cast<uint8_t>(spec.spacing1);
  header.spacing2 = static_cast<uint8_t>(spec.spacing2);
  header.glyphTable = static_cast<uint32_t>(glyphTable);
  header.kerningTable = static_cast<uint32_t>(kerningTable);
  header.sheet = static_cast<uint32_t>(sheetAt);
  header.unused32 = kUnused32;
  header.lineHeight = static_cast<uint32_t>(spec.lineHeight);
  std::memcpy(header.unused44, kUnusedFloats, sizeof(kUnusedFloats));
  header.scaleX = 1.0f;
  header.scaleY = 1.0f;
  // The header is built in a local and copied as bytes, so this write does not need an aligned
  // buffer.
  std::memcpy(out, &header, sizeof(header));

  // Running sum of the pair counts, which matches the glyph order in which the pairs were
  // collected. Counts 2, 0 and 3 give first pairs 0, 2 and 2.
  int firstPair = 0;
  for (int i = 0; i < spec.glyphCount; ++i) {
    const FontGlyph& g = spec.glyphs[i];
    uint8_t* r = out + glyphTable + int64_t{i} * recordSize;
    const uint16_t fields[3] = {static_cast<uint16_t>(g.code), static_cast<uint16_t>(g.x), static_cast<uint16_t>(g.y)};
    std::memcpy(r, &fields[0], 2);
    r[2] = static_cast<uint8_t>(g.width);
    r[3] = static_cast<uint8_t>(g.height);
    // Copies x and y together, as they are neighbours both in the array and in the record.
    std::memcpy(r + 4, &fields[1], 4);
    // The 16-byte form keeps its advance in the last two bytes, where it has room for values
    // beyond a signed byte.
    r[8] = spec.wideRecords ? 0 : static_cast<uint8_t>(g.advance);
    r[9] = static_cast<uint8_t>(g.xOffset);
    r[10] = static_cast<uint8_t>(g.yOffset);
    r[11] = static_cast<uint8_t>(pairCount[static_cast<size_t>(i)]);
    if (spec.wideRecords) {
      const uint16_t wide[2] = {static_cast<uint16_t>(firstPair), static_cast<uint16_t>(static_cast<int16_t>(g.advance))};
      std::memcpy(r + 12, wide, 4);
    }
    firstPair += pairCount[static_cast<size_t>(i)];
  }
  const uint32_t pairTotal = static_cast<uint32_t>(pairs.size());
  std::memcpy(out + kerningTable, &pairTotal, 4);
  for (size_t k = 0; k < pairs.size(); ++k) {
    uint8_t* p = out + kerningTable + 4 + 4 * static_cast<int64_t>(k);
    const uint16_t previous = static_cast<uint16_t>(pairs[k].previous);
    std::memcpy(p, &previous, 2);
    p[2] = static_cast<uint8_t>(pairs[k].adjustment);
    // The 16-byte form needs no glyph code here, since each glyph finds its pairs by position;
    // FONT_kerning compares this byte only in the 12-byte form.
    p[3] = spec.wideRecords ? 0 : static_cast<uint8_t>(pairs[k].code);
  }
  SHAPE_copyto(out + sheetAt, spec.sheet);
  return size;
}
