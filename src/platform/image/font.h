#pragma once
// Bitmap fonts (".ffn"): a font block holds a glyph table with metrics,
// kerning pairs and a glyph sheet (a shape). This module finds glyphs, kerns,
// measures 8-bit and 16-bit texts and walks the glyphs of a printed text;
// drawing a glyph is left to an installed table of hooks (the graphics
// subsystem installs its own). A built-in 8 x 8 font is selected at start-up.
//
// Font block, little-endian, offsets from its start:
//   0  "FNTF"                  36 u32 line height
//   4  u32 block size          40 u32 not read
//   8  u16 not read            44 3 floats not read
//   10 u16 glyph count         56 float horizontal scale
//   12 u32 flags (0x40000: 16-byte glyph records with own kerning lists)
//   16 u16 not read            60 float vertical scale
//   18 u8 + 19 u8 line spacing, a new line advances by their sum
//   20 u32 glyph table, 24 u32 kerning table, 28 u32 glyph sheet shape
//   32 u32 not read
// Glyph record (12 bytes): u16 code, u8 width, u8 height, u16 x, u16 y in the
// sheet, s8 advance, s8 x offset, s8 y offset, u8 kerning pairs; the 16-byte
// form adds u16 first kerning pair and s16 advance (byte 8 unused).
// Kerning table: u32 count, then 4-byte pairs: u16 previous code, s8
// adjustment, u8 low byte of the glyph's code (12-byte form).
//
// FONT_check bounds a font image before the other functions may read it.

#include <cstddef>
#include <cstdint>

#include "platform/image/shape.h"

constexpr uint32_t FONT_WIDE_RECORDS = 0x40000;
constexpr int FONT_HEADER_BYTES = 64;
constexpr int FONT_PRINTF_BYTES = 8192;

struct Font {
  char magic[4];
  uint32_t size;
  uint16_t unused8;
  uint16_t glyphCount;
  uint32_t flags;
  uint16_t unused16;
  uint8_t spacing1;
  uint8_t spacing2;
  uint32_t glyphTable;
  uint32_t kerningTable;
  uint32_t sheet;
  uint32_t unused32;
  uint32_t lineHeight;
  uint32_t unused40;
  float unused44[3];
  float scaleX;
  float scaleY;
};
static_assert(sizeof(Font) == FONT_HEADER_BYTES, "font header is 64 bytes");

// The fields of a glyph record of either form.
struct FontGlyph {
  int code;
  int width;
  int height;
  int x;
  int y;
  int advance;
  int xOffset;
  int yOffset;
  int kerningCount = 0;
  int firstKerning = 0;  // 16-byte form only
};

// A glyph record and its pen position, as a batch hands them over.
struct FontGlyphPlacement {
  const uint8_t* glyph;
  float x;
  float y;
};

// The hooks that draw; null entries are skipped. Printing calls the draw
// hook once a glyph; the vertex size and the batch hook are the device's
// own words (a device table fills them; they default to none).
struct FontHooks {
  void (*drawGlyph)(Font* font, const uint8_t* glyph, float x, float y);
  void (*begin)(Font* font);
  int (*end)(Font* font);  // its result is FONT_print's
  void (*prepare)(Font* font);
  void (*release)(Font* font);
  int32_t vertexSize = 0;
  void (*drawGlyphs)(Font* font, const FontGlyphPlacement* glyphs, int count) = nullptr;
};

// Once: prepares the built-in font, makes it current and registers FONT_end
// as an exit handler.
void FONT_start();
// Releases the current font, clears it and removes the exit handler.
void FONT_end();
// Installs a hook table (null puts the default back: a draw that does nothing).
void FONT_sethooks(const FontHooks* hooks);
// Calls the prepare hook and returns the font.
Font* FONT_hookfirst(Font* font);
// Calls the release hook.
void FONT_hooksecond(Font* font);
Font* FONT_current();
// The built-in font: 111 glyphs of 8 x 8 pixels for codes 32 to 142.
Font* FONT_builtin();

// Draws a zero-terminated text, the first glyph's pen at (x, y); the end
// hook's result, or 0 without one.
int FONT_print(Font* font, float x, float y, const char* text);
// Formats into 8,192 bytes (longer texts are cut) and prints.
int FONT_printf(Font* font, float x, float y, const char* format, ...) __attribute__((format(printf, 4, 5)));
// The bounding box of a text; every output may be null; all 0 when no glyph is placed.
void FONT_measure(const Font* font, const char* text, float* left, float* top, float* width, float* height);
void FONT_measurewideentry(const Font* font, const uint16_t* text, float* left, float* top, float* width,
                           float* height);

// The record of a code in a table sorted by code: direct index code - 32
// first, else binary search; null when absent.
const uint8_t* FONT_findglyph(int code, const uint8_t* table, int count, int recordSize);
// The kerning adjustment of a glyph after a previous code, 0 when none.
int FONT_kerning(const Font* font, const uint8_t* glyph, int previous);
int FONT_height(const Font* font);
FontGlyph FONT_glyph(const Font* font, const uint8_t* record);
int FONT_recordsize(const Font* font);
const Shape* FONT_sheet(const Font* font);

// True when the image is a font block whose tables, kerning lists, glyph
// rectangles and sheet lie inside it (reported through PRINT_error
// otherwise). The image must start on a 4-byte boundary.
bool FONT_check(const void* image, size_t size);

// What FONT_write lays out: glyphs (their kerning counts and first pairs
// come from the kerning list) and kerning pairs.
struct FontKerningSpec {
  int previous;
  int code;
  int adjustment;
};
struct FontSpec {
  const FontGlyph* glyphs;  // sorted by code
  int glyphCount;
  const FontKerningSpec* kerning;
  int kerningCount = 0;
  bool wideRecords;
  int spacing1;
  int spacing2;
  int lineHeight;
  const Shape* sheet;
  uint32_t glyphTable;  // 0: right after the header
  uint32_t sheetAt;     // 0: the next 16-byte boundary after the kerning table
};
// Writes a font block into out; its size. Nothing is written when out is
// null or capacity is smaller; 0 for a spec it cannot hold (reported).
int64_t FONT_write(const FontSpec& spec, uint8_t* out, int64_t capacity);
