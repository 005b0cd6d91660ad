// The window toolkit's fonts: loaded once on first selection from the font
// file table, measured in whole pixels, printed aligned into a software
// surface through the surface font hooks.
#include <cstring>
#include <string>
#include <vector>

#include "captured_errors.h"
#include "gamemenu/window/window_fonts.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/image/surface.h"
#include "platform/memory/heap.h"
#include "window_rig.h"

namespace {

// Two glyphs: 'A' a 4 x 3 block with its middle column 1 empty, advance 5;
// 'B' 2 x 3, drawn one row lower, advance 3.
constexpr const char* kGlyphA[3] = {"X.XX", "X.XX", "X.XX"};
constexpr const char* kGlyphB[3] = {"XX", ".X", "XX"};

// Draws both glyphs on one sheet, 'A' from column 0 and 'B' from column 8, and packs them into a
// font image in memory. The sheet can be freed before returning because the image holds its own
// bytes.
std::vector<uint8_t> twoGlyphFont() {
  Shape* sheet = SHAPE_create(16, 4, 32, 0, 0, 0, 0, 0);
  for (int y = 0; y < 3; ++y) {
    for (int x = 0; x < 4; ++x) SHAPE_setpixel(sheet, x, y, 0, kGlyphA[y][x] == 'X' ? 0xFFFFFFFFu : 0);
    for (int x = 0; x < 2; ++x) SHAPE_setpixel(sheet, 8 + x, y, 0, kGlyphB[y][x] == 'X' ? 0xFFFFFFFFu : 0);
  }
  // 65 and 66 are the character codes of 'A' and 'B'. The 8 is B's column on the sheet, and its
  // final 1 is the row it is lowered by.
  const FontGlyph glyphs[] = {{65, 4, 3, 0, 0, 5, 0, 0}, {66, 2, 3, 8, 0, 3, 0, 1}};
  FontSpec spec{glyphs, 2, nullptr, 0, false, 4, 1, 5, sheet, 0, 0};
  // The first FONT_write has no buffer and only returns the size; the second fills a buffer of
  // exactly that size.
  std::vector<uint8_t> image(static_cast<size_t>(FONT_write(spec, nullptr, 0)));
  FONT_write(spec, image.data(), static_cast<int64_t>(image.size()));
  SHAPE_free(sheet);
  return image;
}

// Holds one entry for each loader call, so a test can tell a repeated load from a font that is
// already there.
std::vector<int>& loadedRows() {
  static std::vector<int> rows;
  return rows;
}

// Row 7 is the font, row 8 a file that is not one, others missing.
void* fontsTestLoader(int row, int32_t* size) {
  // Recorded before the row is checked, so failed loads are listed too.
  loadedRows().push_back(row);
  *size = 0;
  if (row != 7 && row != 8) return nullptr;
  std::vector<uint8_t> image = row == 7 ? twoGlyphFont() : std::vector<uint8_t>(80, 0x5A);
  // The vector ends with this function, so the bytes are copied to a heap block that goes to the
  // caller.
  void* block = MEM_alloc("font", static_cast<int32_t>(image.size()), 0);
  std::memcpy(block, image.data(), image.size());
  *size = static_cast<int32_t>(image.size());
  return block;
}

class WindowFonts : public WindowRig {
 protected:
  void SetUp() override {
    WindowRig::SetUp();
    loadedRows().clear();
    GMSetFontLoader(fontsTestLoader);
    // Font keys index this table: key 0 is file row 7, key 1 is row 8 and key 2 is row 9.
    const int rows[] = {7, 8, 9};
    ASSERT_TRUE(GMSetFontFileTable(rows, 3));
    target = SURFACE_openmode(40, 20, 32, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(SURFACE_select(target));
    GMWinInstallFontHooks();
  }
  // Undoes SetUp so that no later test finds this fixture's hooks, loader or fonts. The target is
  // deselected before it is destroyed.
  void TearDown() override {
    GMWinRemoveFontHooks();
    SURFACE_deselect();
    SURFACE_destroy(target);
    GMClearFonts();
    GMSetFontLoader(nullptr);
    GMSetFontFileTable(nullptr, 0);
    WindowRig::TearDown();
  }
  // The surface as rows of '.' and 'X' (the ink colour).
  static std::string picture() {
    std::string out;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 40; ++x) {
        uint32_t value = 0;
        std::memcpy(&value, SURFACE_pixeladdress(x, y), sizeof value);
        // Pixels are turned back from the surface's own format before the comparison, so the
        // picture does not depend on channel order.
        out += SURFACE_unpackcolour(value) == kInk ? 'X' : '.';
      }
      out += '\n';
    }
    return out;
  }
  static constexpr uint32_t kInk = 0xFF10E020u;
  Surface* target = nullptr;
};

TEST_F(WindowFonts, AFontLoadsOnItsFirstSelectionOnly) {
  int width = -1, height = -1;
  // Measuring does not load a font. It fails and sets both sizes to 0, which the starting values
  // of -1 make visible.
  EXPECT_FALSE(GMMeasureText(0, &width, &height, "AB"));
  EXPECT_EQ(width, 0);
  EXPECT_EQ(height, 0);
  ASSERT_TRUE(GMSelectFont(0));
  ASSERT_TRUE(GMSelectFont(0));
  EXPECT_EQ(loadedRows(), std::vector<int>({7}));
  EXPECT_EQ(GMLoadedFontCount(), 1);
  ASSERT_TRUE(GMMeasureText(0, &width, &height, "AB"));
  EXPECT_EQ(width, 7) << "A's advance 5 plus B's 2 pixels";
  EXPECT_EQ(height, 4) << "B sits one row lower";
  // Clearing also drops the current font, so measuring fails again until the next selection.
  GMClearFonts();
  EXPECT_FALSE(GMMeasureText(0, &width, &height, "AB"));
  EXPECT_EQ(GMCurrentFont(), nullptr);
}

TEST_F(WindowFonts, KeysWithoutAFontAreRefused) {
  // Captures error reports from here on, so that the failed check of row 8 can be looked for at
  // the end.
  ErrorCapture errors;
  EXPECT_FALSE(GMSelectFont(1)) << "not a font file";
  EXPECT_FALSE(GMSelectFont(2)) << "missing file";
  EXPECT_FALSE(GMSelectFont(3)) << "outside the table";
  EXPECT_FALSE(GMSelectFont(-1));
  EXPECT_EQ(GMLoadedFontCount(), 0);
  EXPECT_EQ(GMCurrentFont(), nullptr);
  // A count without a table is refused, and the next line adds a count one above the limit.
  EXPECT_FALSE(GMSetFontFileTable(nullptr, 2));
  EXPECT_FALSE(GMSetFontFileTable(nullptr, GM_WIN_MOST_FONTS + 1));
  EXPECT_NE(errors.reports().find("FONT_check"), std::string::npos);
}

TEST_F(WindowFonts, PrintedTextLandsOnItsAlignedCorner) {
  // The low hex digit of the alignment is horizontal (0 left, 1 centred, 2 right), the high digit
  // vertical (0 top, 1 centred, 2 bottom). left and top are the corner where the text should land:
  // 0x12 at (30, 10) gives 30 - 7 = 23 and 10 - 4 / 2 = 8.
  struct Case {
    int alignment, x, y, left, top;
  };
  // "AB" is 7 x 4: centred, the odd pixel falls to the left half (20 + 4 - 7).
  for (const Case& c : {Case{0x00, 3, 2, 3, 2}, Case{0x02, 20, 2, 13, 2}, Case{0x01, 20, 10, 17, 10},
                        Case{0x20, 3, 12, 3, 8}, Case{0x12, 30, 10, 23, 8}}) {
    // Wipes the text of the previous case, which would otherwise show up in the picture.
    SURFACE_fillclip(SURFACE_packcolour(0xFF000000u));
    ASSERT_TRUE(GMSelectFont(0));
    GMSetFontColour(kInk);
    GMPrintText(c.alignment, c.x, c.y, "AB");
    std::string want;
    for (int y = 0; y < 20; ++y) {
      for (int x = 0; x < 40; ++x) {
        const int gx = x - c.left, gy = y - c.top;
        bool ink = gy >= 0 && gy < 3 && gx >= 0 && gx < 4 && kGlyphA[gy][gx] == 'X';
        // B starts at column 5, which is A's advance, and at row 1 because it sits one row lower;
        // hence the shifted indices.
        ink = ink || (gy >= 1 && gy < 4 && gx >= 5 && gx < 7 && kGlyphB[gy - 1][gx - 5] == 'X');
        want += ink ? 'X' : '.';
      }
      want += '\n';
    }
    EXPECT_EQ(picture(), want) << "alignment " << c.alignment;
  }
}

}  // namespace
