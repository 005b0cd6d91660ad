/*
 * Loads fonts by key when first selected, and measures and prints text with them on the software
 * surface. GMSetFontFileTable supplies the file row for each key, GMSelectFont finds or loads the
 * font and makes it current, and GMPrintText prints with that one. Glyphs are drawn by
 * drawSurfaceGlyph once GMWinInstallFontHooks has set it as a hook. The calls share the state in
 * fonts, and loaded fonts stay there until GMClearFonts frees them.
 */
#include "gamemenu/window/window_fonts.h"

#include <cmath>

#include "gamemenu/menu_graphics.h"
#include "gamemenu/menu_toolkit.h"
#include "platform/files/fileloc.h"
#include "platform/image/font.h"
#include "platform/image/surface.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

struct LoadedFont {
  Font* font;
  int key;
  uint32_t loadTick;
};

void* loadRow(int row, int32_t* size) {
  void* block = FILELOC_loadrow(row, 0);
  *size = block ? MEM_size(block) : 0;
  return block;
}

struct FontState {
  int rows[GM_WIN_MOST_FONTS] = {};
  int rowCount = 0;
  LoadedFont loaded[GM_WIN_MOST_FONTS] = {};
  int loadedCount = 0;
  Font* current = nullptr;
  uint32_t colour = 0xFFFFFFFFu;
  // A loader must return a heap block, because the font code releases it with MEM_free.
  GMFontLoader loader = loadRow;
};

FontState fonts;

const LoadedFont* findLoaded(int key) {
  for (int i = 0; i < fonts.loadedCount; ++i)
    if (fonts.loaded[i].key == key) return &fonts.loaded[i];
  return nullptr;
}

// A pixel is either ink or nothing: on a 32-bit sheet the top byte must be at least 0x80, on
// others the value must not be 0. Glyph edges are therefore not blended.
bool inked(const Shape* sheet, int x, int y) {
  const uint32_t value = SHAPE_getpixel(sheet, x, y, 0);
  return SHAPE_bitsperpixel(sheet) == 32 ? (value >> 24) >= 0x80 : value != 0;
}

void drawSurfaceGlyph(Font* font, const uint8_t* record, float x, float y) {
  const Shape* sheet = FONT_sheet(font);
  if (!sheet) return;
  const FontGlyph g = FONT_glyph(font, record);
  // Floor, unlike a plain cast, rounds the same way on both sides of zero: -0.5 becomes -1, not 0.
  const int left = static_cast<int>(std::floor(x)) + g.xOffset;
  const int top = static_cast<int>(std::floor(y)) + g.yOffset;
  const uint32_t ink = SURFACE_packcolour(fonts.colour);
  for (int row = 0; row < g.height; ++row)
    for (int column = 0; column < g.width; ++column)
      if (inked(sheet, g.x + column, g.y + row)) SURFACE_fillrect(left + column, top + row, 1, 1, ink);
}

const FontHooks kSurfaceHooks = {drawSurfaceGlyph, nullptr, nullptr, nullptr, nullptr};

// The inked box of a text; its corner relative to the pen goes to boxLeft, boxTop.
void measureFont(const Font* font, const char* text, int* width, int* height, float* boxLeft = nullptr,
                 float* boxTop = nullptr) {
  float l = 0.0f, t = 0.0f, w = 0.0f, h = 0.0f;
  // An empty or null text skips the measuring and leaves box and corner at zero.
  if (text && text[0]) FONT_measure(font, text, &l, &t, &w, &h);
  *width = static_cast<int>(std::lround(w));
  *height = static_cast<int>(std::lround(h));
  if (boxLeft) *boxLeft = l;
  if (boxTop) *boxTop = t;
}

}  // namespace

bool GMSetFontFileTable(const int* rows, int count) {
  if (count < 0 || count > GM_WIN_MOST_FONTS || (count > 0 && !rows)) {
    PRINT_print(PRINT_GRAPHICS, "GMSetFontFileTable - %d rows refused\n", count);
    return false;
  }
  // Fonts already loaded keep their keys, so a new row for such a key takes effect only after
  // GMClearFonts.
  for (int i = 0; i < count; ++i) fonts.rows[i] = rows[i];
  fonts.rowCount = count;
  return true;
}

void GMSetFontLoader(GMFontLoader loader) { fonts.loader = loader ? loader : loadRow; }

bool GMSelectFont(int key) {
  // Cleared first, so a failed selection leaves no current font and GMPrintText draws nothing
  // instead of using the previous one.
  fonts.current = nullptr;
  if (const LoadedFont* known = findLoaded(key)) {
    fonts.current = known->font;
    return true;
  }
  if (key < 0 || key >= fonts.rowCount || fonts.loadedCount == GM_WIN_MOST_FONTS) {
    PRINT_print(PRINT_GRAPHICS, "GMSelectFont - no font file for key %d\n", key);
    return false;
  }
  int32_t size = 0;
  void* block = fonts.loader(fonts.rows[key], &size);
  // The block is checked before it is treated as a font, and a refused one is freed here, so the
  // list holds only fonts that passed.
  if (!block || size <= 0 || !FONT_check(block, static_cast<size_t>(size))) {
    PRINT_print(PRINT_GRAPHICS, "GMSelectFont - file row %d of key %d is no font\n", fonts.rows[key], key);
    if (block) MEM_free(block);
    return false;
  }
  Font* font = static_cast<Font*>(block);
  // The list now owns the block; GMClearFonts frees it.
  fonts.loaded[fonts.loadedCount++] = {font, key, GMTicks()};
  fonts.current = font;
  return true;
}

Font* GMCurrentFont() { return fonts.current; }

void GMSetFontColour(uint32_t colour) { fonts.colour = colour; }

bool GMMeasureText(int key, int* width, int* height, const char* text) {
  int w = 0, h = 0;
  // Measuring does not load: a key that was not selected before gives 0 by 0 and false.
  const LoadedFont* known = findLoaded(key);
  if (known) measureFont(known->font, text, &w, &h);
  if (width) *width = w;
  if (height) *height = h;
  if (!known) PRINT_print(PRINT_GRAPHICS, "GMMeasureText - font key %d is not loaded\n", key);
  return known != nullptr;
}

void GMPrintText(int alignment, int x, int y, const char* text) {
  if (!fonts.current || !text || !text[0]) return;
  int width = 0, height = 0, left = 0, top = 0;
  float boxLeft = 0.0f, boxTop = 0.0f;
  measureFont(fonts.current, text, &width, &height, &boxLeft, &boxTop);
  GMAlign(alignment, x, y, width, height, &left, &top);
  // The inked box, not the pen, lands on the aligned corner.
  FONT_print(fonts.current, static_cast<float>(left) - boxLeft, static_cast<float>(top) - boxTop, text);
}

void GMClearFonts() {
  for (int i = 0; i < fonts.loadedCount; ++i) MEM_free(fonts.loaded[i].font);
  fonts.loadedCount = 0;
  // The current font was one of the blocks just freed, so text needs a new GMSelectFont before it
  // prints again.
  fonts.current = nullptr;
}

int GMLoadedFontCount() { return fonts.loadedCount; }

void GMWinInstallFontHooks() { FONT_sethooks(&kSurfaceHooks); }
void GMWinRemoveFontHooks() { FONT_sethooks(nullptr); }
