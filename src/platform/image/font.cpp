/*
 * Looks up glyphs in a font block, walks a text glyph by glyph and turns that walk into draw calls
 * or a bounding box. The tables are read in place, at byte offsets stored in the block's header.
 * Printing and measuring share the one walk, so fallbacks, kerning and line breaks agree between
 * them. Drawing goes through the installed hook table, which is module state like the current
 * font. Start-up runs the prepare hook of whatever table is installed at that moment, so a table
 * with such a hook has to go in first.
 */
#include "platform/image/font.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

#include "platform/runtime/exit_handlers.h"

namespace {

void drawNothing(Font*, const uint8_t*, float, float) {}

const FontHooks kDefaultHooks = {drawNothing, nullptr, nullptr, nullptr, nullptr};
const FontHooks* hooks = &kDefaultHooks;
Font* currentFont = nullptr;

constexpr int kLineFeed = 10;
constexpr int kMissingGlyph = 127;
constexpr float kFarAway = 10000000.0f;

uint16_t word16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }

uint32_t word32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}

const uint8_t* bytesOf(const Font* font) { return reinterpret_cast<const uint8_t*>(font); }

const uint8_t* glyphTable(const Font* font) { return bytesOf(font) + font->glyphTable; }

const uint8_t* find(const Font* font, int code) {
  return FONT_findglyph(code, glyphTable(font), font->glyphCount, FONT_recordsize(font));
}

// The other case of a Latin-1 letter, or -1.
int foldedCase(int code) {
  // The ranges leave out 215 and 247, the multiplication and division signs, and 223 and 255,
  // which are not a case pair. So 228 gives 196, while 247 gives -1.
  if ((code >= 65 && code <= 90) || (code >= 192 && code <= 214) || (code >= 216 && code <= 222)) return code + 32;
  if ((code >= 97 && code <= 122) || (code >= 224 && code <= 246) || (code >= 248 && code <= 254)) return code - 32;
  return -1;
}

// The glyph walk shared by printing and measuring: calls place(record, pen,
// kerning) for each glyph and newLine() at each line feed without a glyph.
template <typename Char, typename Place, typename NewLine>
void walk(const Font* font, const Char* text, float startX, Place place, NewLine newLine) {
  const float scale = font->scaleX;
  float pen = startX;
  int previous = 0;
  for (; *text; ++text) {
    const int code = static_cast<int>(*text);
    const uint8_t* glyph = find(font, code);
    // A font with its own glyph for code 10 draws it instead of breaking the line. Clearing the
    // previous code keeps pairs from kerning across a break.
    if (!glyph && code == kLineFeed) {
      newLine();
      pen = startX;
      previous = 0;
      continue;
    }
    // Falls back from the exact code to the other case, then to glyph 127. If that is absent too,
    // the character is skipped and moves neither the pen nor the previous code.
    if (!glyph && foldedCase(code) >= 0) glyph = find(font, foldedCase(code));
    if (!glyph) glyph = find(font, kMissingGlyph);
    if (!glyph) continue;
    const FontGlyph g = FONT_glyph(font, glyph);
    const int kerning = FONT_kerning(font, glyph, previous);
    place(glyph, g, pen, kerning);
    // The callback got the pen before kerning and adds the kerning itself. With kerning -1,
    // advance 8 and scale 2 the pen moves by 14.
    pen += static_cast<float>(kerning + g.advance) * scale;
    // Takes the code of the glyph placed, not of the character, so after a fallback the next pair
    // kerns against the substitute.
    previous = g.code;
  }
}

int lineAdvance(const Font* font) {
  // The cast drops the fraction: spacings 9 and 2 at scale 1.5 give 16, not 16.5.
  return static_cast<int>(static_cast<float>(font->spacing1 + font->spacing2) * font->scaleY);
}

template <typename Char>
void measure(const Font* font, const Char* text, float* left, float* top, float* width, float* height) {
  float boxLeft = kFarAway, boxTop = kFarAway, boxRight = -kFarAway, boxBottom = -kFarAway;
  bool placed = false;
  float lineOffset = 0.0f;
  walk(
      font, text, 0.0f,
      [&](const uint8_t*, const FontGlyph& g, float pen, int kerning) {
        // The edges come from the glyph's rectangle, not its advance, so the space after the last
        // glyph does not widen the box.
        float l = pen + static_cast<float>(kerning + g.xOffset) * font->scaleX;
        float t = lineOffset + static_cast<float>(g.yOffset) * font->scaleY;
        float r = l + static_cast<float>(g.width) * font->scaleX;
        float b = t + static_cast<float>(g.height) * font->scaleY;
        boxLeft = l < boxLeft ? l : boxLeft;
        boxTop = t < boxTop ? t : boxTop;
        boxRight = r > boxRight ? r : boxRight;
        boxBottom = b > boxBottom ? b : boxBottom;
        placed = true;
      },
      [&] { lineOffset += static_cast<float>(lineAdvance(font)); });
  if (!placed) boxLeft = boxTop = boxRight = boxBottom = 0.0f;
  if (left) *left = boxLeft;
  if (top) *top = boxTop;
  if (width) *width = boxRight - boxLeft;
  if (height) *height = boxBottom - boxTop;
}

}  // namespace

int FONT_recordsize(const Font* font) { return (font->flags & FONT_WIDE_RECORDS) ? 16 : 12; }

const Shape* FONT_sheet(const Font* font) { return reinterpret_cast<const Shape*>(bytesOf(font) + font->sheet); }

FontGlyph FONT_glyph(const Font* font, const uint8_t* r) {
  FontGlyph g;
  g.code = word16(r);
  g.width = r[2];
  g.height = r[3];
  g.x = word16(r + 4);
  g.y = word16(r + 6);
  g.advance = static_cast<int8_t>(r[8]);
  g.xOffset = static_cast<int8_t>(r[9]);
  g.yOffset = static_cast<int8_t>(r[10]);
  g.kerningCount = r[11];
  g.firstKerning = 0;
  if (font->flags & FONT_WIDE_RECORDS) {
    g.firstKerning = word16(r + 12);
    g.advance = static_cast<int16_t>(word16(r + 14));
  }
  return g;
}

const uint8_t* FONT_findglyph(int code, const uint8_t* table, int count, int recordSize) {
  // Codes that run without gaps from 32 are found at once, 65 at record 33. The comparison catches
  // tables with gaps or another first code, which go on to the binary search.
  const int direct = code - 32;
  if (direct >= 0 && direct < count && word16(table + direct * recordSize) == code) return table + direct * recordSize;
  int low = 0;
  int high = count - 1;
  while (low <= high) {
    int middle = (low + high) / 2;
    const uint8_t* record = table + middle * recordSize;
    int middleCode = word16(record);
    if (middleCode == code) return record;
    if (code > middleCode)
      low = middle + 1;
    else
      high = middle - 1;
  }
  return nullptr;
}

int FONT_kerning(const Font* font, const uint8_t* glyph, int previous) {
  const FontGlyph g = FONT_glyph(font, glyph);
  // Returns before touching the kerning table, whose offset FONT_check does not test when no glyph
  // has pairs.
  if (g.kerningCount == 0) return 0;
  const uint8_t* table = bytesOf(font) + font->kerningTable;
  const uint8_t* pairs = table + 4;
  if (font->flags & FONT_WIDE_RECORDS) {
    for (int i = 0; i < g.kerningCount; ++i) {
      const uint8_t* pair = pairs + 4 * (g.firstKerning + i);
      if (word16(pair) == previous) return static_cast<int8_t>(pair[2]);
    }
    return 0;
  }
  // In this form the glyph's pair count only tells whether to look; the whole table is searched
  // for the first match.
  const uint32_t count = word32(table);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* pair = pairs + 4 * i;
    if (word16(pair) == previous && pair[3] == (g.code & 0xFF)) return static_cast<int8_t>(pair[2]);
  }
  return 0;
}

int FONT_height(const Font* font) { return static_cast<int>(font->lineHeight); }

// Only the pointer is kept, so the table must outlive its installation.
void FONT_sethooks(const FontHooks* table) { hooks = table ? table : &kDefaultHooks; }

Font* FONT_hookfirst(Font* font) {
  if (hooks->prepare) hooks->prepare(font);
  return font;
}

void FONT_hooksecond(Font* font) {
  if (hooks->release) hooks->release(font);
}

Font* FONT_current() { return currentFont; }

void FONT_start() {
  if (currentFont) return;
  Font* font = FONT_builtin();
  if (!font) return;
  currentFont = FONT_hookfirst(font);
  addexithandler(FONT_end);
}

void FONT_end() {
  if (!currentFont) return;
  // The release hook runs while the font is still current; clearing it afterwards makes a second
  // call do nothing.
  FONT_hooksecond(currentFont);
  currentFont = nullptr;
  removeexithandler(FONT_end);
}

int FONT_print(Font* font, float x, float y, const char* text) {
  if (hooks->begin) hooks->begin(font);
  // Unsigned bytes keep Latin-1 letters at 128 to 255; as signed characters they would be negative
  // and match no glyph.
  walk(
      font, reinterpret_cast<const uint8_t*>(text), x,
      [&](const uint8_t* glyph, const FontGlyph&, float pen, int kerning) {
        // Unlike measuring, this leaves out the glyph's own offsets: the hook gets the kerned pen
        // and the line's y.
        if (hooks->drawGlyph) hooks->drawGlyph(font, glyph, pen + static_cast<float>(kerning) * font->scaleX, y);
      },
      [&] { y += static_cast<float>(lineAdvance(font)); });
  return hooks->end ? hooks->end(font) : 0;
}

int FONT_printf(Font* font, float x, float y, const char* format, ...) {
  char text[FONT_PRINTF_BYTES];
  va_list arguments;
  va_start(arguments, format);
  std::vsnprintf(text, sizeof(text), format, arguments);
  va_end(arguments);
  return FONT_print(font, x, y, text);
}

void FONT_measure(const Font* font, const char* text, float* left, float* top, float* width, float* height) {
  measure(font, reinterpret_cast<const uint8_t*>(text), left, top, width, height);
}

void FONT_measurewideentry(const Font* font, const uint16_t* text, float* left, float* top, float* width,
                           float* height) {
  measure(font, text, left, top, width, height);
}
