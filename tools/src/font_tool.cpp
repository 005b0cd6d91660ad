/*
 * Turns a text description into a bitmap font block, and draws a text with a finished font into an
 * enlarged PNG. For a build, the parsed glyphs are sorted by code, placed and drawn on one shared
 * sheet, and handed with the kerning to the font writer. For a picture, the font's own printing
 * code calls back into a hook here for the glyphs, and the hook reads the converted sheet from a
 * file-level pointer, so that pointer has to be set before printing starts.
 */
#include "font_tool.h"

#include <algorithm>
#include <cstring>

#include <png.h>

#include "platform/image/font.h"
#include "platform/image/shape_convert.h"
#include "platform/image/surface.h"
#include "checked_file.h"
#include "text_source.h"

namespace tools {

namespace {

constexpr int kSheetWidth = 256;

// The parser fills in the code, advance and offsets; the sheet position and size stay 0 until
// drawSheet derives them from the rows. Each character of a row is one pixel.
struct Glyph {
  FontGlyph spec;
  std::vector<std::string> rows;
};

struct Description {
  int spacing1 = 0;
  int spacing2 = 0;
  int lineHeight = 0;
  std::vector<Glyph> glyphs;
  std::vector<FontKerningSpec> kerning;
};

// A single character stands for its own code unless it is a digit: "A" gives 65, but "7" gives
// code 7, not 55. The character seven has to be written as 55.
bool parseCode(const std::string& word, long& code) {
  if (word.size() == 1 && !(word[0] >= '0' && word[0] <= '9')) {
    code = static_cast<unsigned char>(word[0]);
    return true;
  }
  return parseNumber(word, code);
}

// The ink is an index into the sheet's 16-entry palette. Only 0 to 9 and 15 can be written in a
// description; 10 to 14 have no character.
bool inkOf(char c, int& ink) {
  if (c == '.')
    ink = 0;
  else if (c == '#')
    ink = 15;
  else if (c >= '1' && c <= '9')
    ink = c - '0';
  else
    return false;
  return true;
}

// A row line belongs to the glyph line last read, so the order of lines matters; a row before the
// first glyph is refused as not a description line. On failure the font may be left partly filled.
bool readDescription(const std::filesystem::path& path, Description& font, std::string& error) {
  std::vector<SourceLine> lines;
  if (!readSource(path, lines, error)) return false;
  for (const SourceLine& line : lines) {
    const std::vector<std::string>& w = line.words;
    // Reset for each line, so that a glyph line without offsets gets 0 for both.
    long a = 0, b = 0, c = 0, d = 0;
    if (w[0] == "spacing" && w.size() == 3 && parseNumber(w[1], a) && parseNumber(w[2], b)) {
      font.spacing1 = static_cast<int>(a);
      font.spacing2 = static_cast<int>(b);
    } else if (w[0] == "height" && w.size() == 2 && parseNumber(w[1], a)) {
      font.lineHeight = static_cast<int>(a);
    } else if (w[0] == "glyph" && (w.size() == 3 || w.size() == 5) && parseCode(w[1], a) && parseNumber(w[2], b) &&
               (w.size() == 3 || (parseNumber(w[3], c) && parseNumber(w[4], d)))) {
      Glyph glyph{{static_cast<int>(a), 0, 0, 0, 0, static_cast<int>(b), static_cast<int>(c), static_cast<int>(d)}, {}};
      font.glyphs.push_back(glyph);
    } else if (w[0] == "row" && w.size() == 2 && !font.glyphs.empty()) {
      int ink = 0;
      auto unknown = std::find_if(w[1].begin(), w[1].end(), [&](char ch) { return !inkOf(ch, ink); });
      if (unknown != w[1].end()) {
        error = where(path, line, std::string("unknown pixel '") + *unknown + "'");
        return false;
      }
      Glyph& glyph = font.glyphs.back();
      // The first row sets the glyph's width, and drawSheet relies on the others having the same
      // length when it indexes them by column.
      if (!glyph.rows.empty() && glyph.rows[0].size() != w[1].size()) {
        error = where(path, line, "rows of a glyph differ in length");
        return false;
      }
      glyph.rows.push_back(w[1]);
    } else if (w[0] == "kern" && w.size() == 4 && parseCode(w[1], a) && parseCode(w[2], b) && parseNumber(w[3], c)) {
      font.kerning.push_back({static_cast<int>(a), static_cast<int>(b), static_cast<int>(c)});
    } else {
      error = where(path, line, "not a description line");
      return false;
    }
  }
  if (font.glyphs.empty()) {
    error = path.string() + ": no glyphs";
    return false;
  }
  // Only sorted once every line is read, because rows attach to the last glyph in the list.
  std::sort(font.glyphs.begin(), font.glyphs.end(),
            [](const Glyph& x, const Glyph& y) { return x.spec.code < y.spec.code; });
  return true;
}

// Lays the glyphs out in rows, a pixel apart, and draws them on a sheet.
Shape* drawSheet(std::vector<Glyph>& glyphs) {
  int x = 0, y = 0, rowHeight = 0;
  for (Glyph& g : glyphs) {
    g.spec.height = static_cast<int>(g.rows.size());
    g.spec.width = g.rows.empty() ? 0 : static_cast<int>(g.rows[0].size());
    // Three glyphs 100 wide go to x 0 and 101, and the third, which would end at 202 + 100 = 302,
    // starts a new row at x 0. A glyph ending exactly at 256 still fits.
    if (x + g.spec.width > kSheetWidth) {
      x = 0;
      y += rowHeight + 1;
      rowHeight = 0;
    }
    g.spec.x = x;
    g.spec.y = y;
    x += g.spec.width + 1;
    rowHeight = std::max(rowHeight, g.spec.height);
  }
  // At least one pixel high, even when no glyph has rows, as with a font of blanks only.
  Shape* sheet = SHAPE_create(kSheetWidth, std::max(1, y + rowHeight), 4, 32, 0, 0, 0, 0);
  if (!sheet) return nullptr;
  uint8_t* palette = const_cast<uint8_t*>(SHAPE_paletteentries(SHAPE_findblock(sheet)));
  // All four bytes of an entry are equal, so the channel order does not matter: entry 5 is 85
  // throughout, entry 15 is 255.
  for (int i = 0; i < 16; ++i) std::memset(palette + 4 * i, i * 17, 4);
  for (const Glyph& g : glyphs)
    for (int row = 0; row < g.spec.height; ++row)
      for (int column = 0; column < g.spec.width; ++column) {
        int ink = 0;
        inkOf(g.rows[static_cast<size_t>(row)][static_cast<size_t>(column)], ink);
        SHAPE_setpixel(sheet, g.spec.x + column, g.spec.y + row, 0, static_cast<uint32_t>(ink));
      }
  return sheet;
}

// The drawing hook of renderText: each glyph's rectangle of the sheet,
// already converted to 8888, blended onto the current surface.
const Shape* sheet8888 = nullptr;

void blendGlyph(Font* font, const uint8_t* record, float x, float y) {
  const FontGlyph g = FONT_glyph(font, record);
  // Blank glyphs such as a space have no pixels to copy.
  if (g.width == 0 || g.height == 0) return;
  Shape* glyph = SHAPE_create(g.width, g.height, 32, 0, 0, 0, 0, 0);
  if (!glyph) return;
  for (int row = 0; row < g.height; ++row)
    std::memcpy(SHAPE_pixelat(glyph, 0, row, 0), SHAPE_pixelat(sheet8888, g.x, g.y + row, 0),
                static_cast<size_t>(g.width) * 4);
  // The pen position is cut to whole pixels before the glyph's offsets are added.
  SURFACE_blitshape1(glyph, static_cast<int>(x) + g.xOffset, static_cast<int>(y) + g.yOffset);
  SHAPE_free(glyph);
}

}  // namespace

bool renderText(Font* font, const std::string& text, int scale, const std::filesystem::path& png, std::string& error) {
  float width = 0, height = 0;
  FONT_measure(font, text.c_str(), nullptr, nullptr, &width, &height);
  const int margin = 4;
  // A text 50 wide gives a canvas 58 wide, and at scale 4 a picture 232 wide.
  const int w = static_cast<int>(width) + 2 * margin, h = static_cast<int>(height) + 2 * margin;
  Shape* sheet = SHAPE_convert(FONT_sheet(font), SHAPE_8888);
  Shape* canvas = SHAPE_create(w, h, 32, 0, 0, 0, 0, 0);
  Shape* large = SHAPE_create(w * scale, h * scale, 32, 0, 0, 0, 0, 0);
  Surface* small = canvas ? SURFACE_create(canvas, 0) : nullptr;
  Surface* big = large ? SURFACE_create(large, 0) : nullptr;
  bool drawn = sheet && small && big;
  if (drawn) {
    sheet8888 = sheet;
    const FontHooks hooks = {blendGlyph, nullptr, nullptr, nullptr, nullptr};
    FONT_sethooks(&hooks);
    SURFACE_select(small);
    SURFACE_fillclip(0xFF202040);
    FONT_print(font, static_cast<float>(margin), static_cast<float>(margin), text.c_str());
    // Unhooked before the converted sheet is freed below, so that no later printing reaches
    // blendGlyph with it.
    FONT_sethooks(nullptr);
    SURFACE_select(big);
    SURFACE_drawshape(canvas, 0, 0, w * scale, h * scale);
    SURFACE_deselect();
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    image.width = static_cast<png_uint_32>(w * scale);
    image.height = static_cast<png_uint_32>(h * scale);
    image.format = PNG_FORMAT_BGRA;
    // Encoded in memory and written through the checked writer, never through a link.
    png_alloc_size_t encodedSize = 0;
    // The first call, without a buffer, only asks for the size; the second one encodes.
    drawn = png_image_write_to_memory(&image, nullptr, &encodedSize, 0, SHAPE_pixels(large), 0, nullptr) != 0;
    std::vector<uint8_t> encoded(encodedSize);
    drawn = drawn && png_image_write_to_memory(&image, encoded.data(), &encodedSize, 0, SHAPE_pixels(large), 0,
                                               nullptr) != 0;
    if (!drawn) error = png.string() + ": " + image.message;
    // The second call stores the number of bytes really written, and only those go to the file.
    encoded.resize(encodedSize);
    drawn = drawn && writeFile(png, encoded, &error);
  } else {
    error = "the picture of the text cannot be made";
  }
  SURFACE_destroy(big);
  SURFACE_destroy(small);
  SHAPE_free(large);
  SHAPE_free(canvas);
  SHAPE_free(sheet);
  return drawn;
}

bool buildFont(const std::filesystem::path& description, bool wide, std::vector<uint8_t>* out, std::string& error) {
  Description font;
  if (!readDescription(description, font, error)) return false;
  Shape* sheet = drawSheet(font.glyphs);
  if (!sheet) {
    error = description.string() + ": the glyph sheet cannot be made";
    return false;
  }
  std::vector<FontGlyph> specs;
  for (const Glyph& g : font.glyphs) specs.push_back(g.spec);
  // The spec points into specs and the kerning list, so both, and the sheet, must stay alive and
  // unchanged until the second FONT_write is done.
  FontSpec spec{specs.data(), static_cast<int>(specs.size()), font.kerning.data(), static_cast<int>(font.kerning.size()),
                wide, font.spacing1, font.spacing2, font.lineHeight, sheet, 0, 0};
  const int64_t size = FONT_write(spec, nullptr, 0);
  out->resize(static_cast<size_t>(size));
  // The font counts as written only when the second pass returns the size measured by the first.
  const bool written = size > 0 && FONT_write(spec, out->data(), size) == size;
  SHAPE_free(sheet);
  if (!written) error = description.string() + ": the font does not fit its format";
  return written;
}

}  // namespace tools
