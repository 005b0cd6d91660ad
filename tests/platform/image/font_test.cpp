/*
 * Tests font blocks: their stored layout, measuring, printing through hooks, and the checks made
 * on reading and writing. Printing is observed without a screen, because the recording hooks
 * append what they receive to the shared list from calls(), which a test clears before it looks at
 * the order and positions. Hooks are installed for the whole process, so the tests that set them
 * put back nullptr at the end. Besides the built-in font, smallFont() writes a font with kerning,
 * and damaged copies of it are used to show what FONT_check refuses.
 */
#include "platform/image/font.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "captured_errors.h"

namespace {

struct Box {
  float left, top, width, height;
};

Box measure(const Font* font, const char* text) {
  // No expected value is negative, so an output that FONT_measure fails to set shows up as -1.
  Box b{-1, -1, -1, -1};
  FONT_measure(font, text, &b.left, &b.top, &b.width, &b.height);
  return b;
}

// What the recording hooks saw.
struct Call {
  std::string what;
  int code;
  float x, y;
};
// The hooks receive no context pointer, so they can only share their record through a static list.
std::vector<Call>& calls() {
  static std::vector<Call> list;
  return list;
}
void recordDraw(Font* font, const uint8_t* glyph, float x, float y) {
  calls().push_back({"draw", FONT_glyph(font, glyph).code, x, y});
}
void recordBegin(Font*) { calls().push_back({"begin", 0, 0, 0}); }
int recordEnd(Font*) {
  calls().push_back({"end", 0, 0, 0});
  // A value that can be recognised, to show that FONT_print returns what the end hook gave it.
  return 42;
}
void recordPrepare(Font*) { calls().push_back({"prepare", 0, 0, 0}); }
void recordRelease(Font*) { calls().push_back({"release", 0, 0, 0}); }
// The members are set by position. Begin, prepare and release have the same signature, so
// exchanging them would still compile and only the recorded names would reveal it.
const FontHooks kRecording = {recordDraw, recordBegin, recordEnd, recordPrepare, recordRelease};

TEST(Font, BuiltInFontHasItsLayout) {
  Font* font = FONT_builtin();
  ASSERT_NE(font, nullptr);
  EXPECT_TRUE(FONT_check(font, font->size));
  EXPECT_EQ(std::memcmp(font->magic, "FNTF", 4), 0);
  EXPECT_EQ(font->unused8, 352);
  EXPECT_EQ(font->glyphCount, 111);
  EXPECT_EQ(font->flags, 0u);
  EXPECT_EQ(font->spacing1, 10);
  EXPECT_EQ(font->spacing2, 0);
  EXPECT_EQ(font->glyphTable, 128u);
  EXPECT_EQ(font->sheet, 1520u);
  EXPECT_EQ(font->unused32, 0xFFFFFFFFu);
  EXPECT_EQ(FONT_height(font), 10);
  EXPECT_EQ(font->unused44[0], 1.0f);
  EXPECT_EQ(font->unused44[1], 0.5f);
  EXPECT_EQ(font->scaleX, 1.0f);
  EXPECT_EQ(font->scaleY, 1.0f);
  const Shape* sheet = FONT_sheet(font);
  EXPECT_EQ(sheet->code(), SHAPE_4LOW);
  EXPECT_EQ(sheet->width, 128);
  EXPECT_EQ(sheet->height, 91);
  EXPECT_NE(SHAPE_findblock(sheet), nullptr);
  // Codes 32 to 142 are the 111 glyphs of the table. Their 12-byte records start at 128 and end at
  // 128 + 1332 = 1460, before the sheet at 1520.
  for (int code = 32; code <= 142; ++code) {
    const uint8_t* glyph = FONT_findglyph(code, reinterpret_cast<uint8_t*>(font) + 128, 111, 12);
    ASSERT_NE(glyph, nullptr) << code;
    FontGlyph g = FONT_glyph(font, glyph);
    EXPECT_EQ(g.advance, 8);
    EXPECT_EQ(g.width, code == 32 ? 0 : 8);
    EXPECT_EQ(g.height, code == 32 ? 0 : 8);
  }
  // The box of code 127: a 7 x 7 outline.
  FontGlyph box = FONT_glyph(font, FONT_findglyph(127, reinterpret_cast<uint8_t*>(font) + 128, 111, 12));
  // Counts the pixels with the value 15 in the glyph's 8 x 8 cell. The outline of a 7 x 7 square
  // has 4 * 7 - 4 = 24 of them.
  int ink = 0;
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) ink += SHAPE_getpixel(sheet, box.x + x, box.y + y, 0) == 15;
  EXPECT_EQ(ink, 24);
}

TEST(Font, MeasuresWithTheBuiltInFont) {
  const Font* font = FONT_builtin();
  struct Case {
    const char* text;
    Box box;
  };
  // The box covers drawn pixels, not advances: a lone space measures 0, but between letters it
  // moves B to x 16 and the width to 24. Two line feeds put C at y 20, so its 8 rows end at 28.
  const Case cases[] = {
      {"AB", {0, 0, 16, 8}},
      {" ", {0, 0, 0, 0}},
      {"A B", {0, 0, 24, 8}},
      {"", {0, 0, 0, 0}},
      {"A\nB", {0, 0, 8, 18}},     // a line feed: down by 10, back to x 0
      {"AB\n\nC", {0, 0, 16, 28}},
      {"\xC8", {0, 0, 8, 8}},      // no glyph, no fold: the box of 127
  };
  for (const Case& c : cases) {
    Box b = measure(font, c.text);
    EXPECT_EQ(b.left, c.box.left) << c.text;
    EXPECT_EQ(b.top, c.box.top) << c.text;
    EXPECT_EQ(b.width, c.box.width) << c.text;
    EXPECT_EQ(b.height, c.box.height) << c.text;
  }
  float width = -1;
  // Outputs the caller does not want may be null.
  FONT_measure(font, "abc", nullptr, nullptr, &width, nullptr);
  EXPECT_EQ(width, 24);
}

TEST(Font, PrintsThroughTheHooksInTextOrder) {
  Font* font = FONT_builtin();
  FONT_sethooks(&kRecording);
  calls().clear();
  EXPECT_EQ(FONT_print(font, 5, 7, "Hi\n!"), 42);
  ASSERT_EQ(calls().size(), 5u);
  EXPECT_EQ(calls()[0].what, "begin");
  EXPECT_EQ(calls()[1].code, 'H');
  EXPECT_EQ(calls()[1].x, 5);
  EXPECT_EQ(calls()[2].code, 'i');
  EXPECT_EQ(calls()[2].x, 13);
  EXPECT_EQ(calls()[3].code, '!');
  // The line feed goes back to the x the text started at, 5 and not 0, and down by the font's 10
  // to y 17.
  EXPECT_EQ(calls()[3].x, 5);
  EXPECT_EQ(calls()[3].y, 17);
  EXPECT_EQ(calls()[4].what, "end");
  calls().clear();
  EXPECT_EQ(FONT_print(font, 0, 0, ""), 42);
  // Even an empty text calls begin and end, so the value from the end hook is still returned.
  EXPECT_EQ(calls().size(), 2u);
  FONT_sethooks(nullptr);
  // Without hooks nothing is drawn and the result is 0.
  EXPECT_EQ(FONT_print(font, 0, 0, "A"), 0);
}

TEST(Font, PrintfCutsLongTexts) {
  Font* font = FONT_builtin();
  FONT_sethooks(&kRecording);
  calls().clear();
  std::string text(9000, 'x');
  FONT_printf(font, 0, 0, "%s", text.c_str());
  // The text is cut to 8191 characters, with one draw for each; the other two calls are begin and
  // end.
  EXPECT_EQ(calls().size(), 8191u + 2);
  FONT_sethooks(nullptr);
}

TEST(Font, StartSelectsTheBuiltInFontUntilTheEnd) {
  FONT_sethooks(&kRecording);
  calls().clear();
  FONT_start();
  FONT_start();
  EXPECT_EQ(FONT_current(), FONT_builtin());
  // The second start found the font already in use and did not prepare it again.
  ASSERT_EQ(calls().size(), 1u);
  EXPECT_EQ(calls()[0].what, "prepare");
  FONT_end();
  EXPECT_EQ(FONT_current(), nullptr);
  EXPECT_EQ(calls().back().what, "release");
  FONT_end();
  // The second end had nothing left to release, so the list still holds one prepare and one
  // release.
  EXPECT_EQ(calls().size(), 2u);
  FONT_start();  // after the end the font can be started again
  EXPECT_EQ(FONT_current(), FONT_builtin());
  FONT_end();
  FONT_sethooks(nullptr);
}

// A small font of its own: 'A' (code 65), 'V', 127 and 0x0410 missing, with
// kerning of 'V' after 'A' and of 'A' after 'V'.
std::vector<uint8_t> smallFont(bool wide) {
  Shape* sheet = SHAPE_create(32, 8, 4, 32, 0, 0, 0, 0);
  const FontGlyph glyphs[] = {{65, 6, 7, 0, 0, 7, 0, 1}, {86, 6, 7, 8, 0, 7, 1, 1}, {127, 5, 5, 16, 0, 6, 0, 2}};
  const FontKerningSpec kerning[] = {{65, 86, -2}, {86, 65, -1}};
  FontSpec spec{glyphs, 3, kerning, 2, wide, 9, 3, 12, sheet, 0, 0};
  // The first call, with no buffer, only returns the size needed; the second writes into a buffer
  // of exactly that size and must report the same number.
  std::vector<uint8_t> image(static_cast<size_t>(FONT_write(spec, nullptr, 0)));
  EXPECT_EQ(FONT_write(spec, image.data(), static_cast<int64_t>(image.size())), static_cast<int64_t>(image.size()));
  // The sheet can go now, as the image carries its own copy of it.
  SHAPE_free(sheet);
  return image;
}

TEST(Font, FoldsCaseKernsAndFallsBackToGlyph127InBothRecordForms) {
  for (bool wide : {false, true}) {
    std::vector<uint8_t> image = smallFont(wide);
    ASSERT_TRUE(FONT_check(image.data(), image.size())) << wide;
    // The font is a view into the image's bytes and not a copy, so the image has to outlive it.
    Font* font = reinterpret_cast<Font*>(image.data());
    EXPECT_EQ(FONT_recordsize(font), wide ? 16 : 12);
    FONT_sethooks(&kRecording);
    calls().clear();
    // 'a' folds to 'A'; 'v' folds to 'V', kerned after 'A' by -2; '?' is drawn as 127.
    FONT_print(font, 0, 0, "av?");
    ASSERT_EQ(calls().size(), 5u);
    EXPECT_EQ(calls()[1].code, 65);
    EXPECT_EQ(calls()[2].code, 86);
    EXPECT_EQ(calls()[2].x, 7 - 2);
    EXPECT_EQ(calls()[3].code, 127);
    // Positions add up from left to right: A advances 7, the kerning takes 2 off, V stands at 5
    // and advances 7, so the replacement glyph stands at 12.
    EXPECT_EQ(calls()[3].x, 7 - 2 + 7);
    FONT_sethooks(nullptr);
    const uint8_t* v = FONT_findglyph(86, image.data() + font->glyphTable, 3, FONT_recordsize(font));
    EXPECT_EQ(FONT_kerning(font, v, 65), -2);
    // A pair that is not in the kerning list counts as 0.
    EXPECT_EQ(FONT_kerning(font, v, 86), 0);
    // A line feed without a glyph: the next line starts 12 lower at x 0.
    Box b = measure(font, "A\nA");
    EXPECT_EQ(b.top, 1);
    // A starts 1 below the line's top and is 7 high, so the ink runs from 1 to 8 and, on the
    // second line, from 13 to 20. That is 19 rows in all.
    EXPECT_EQ(b.height, 12 + 7);
    const uint16_t wideText[] = {0x0410, 0x41, 0};
    float left = -1, width = -1;
    FONT_measurewideentry(font, wideText, &left, nullptr, &width, nullptr);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(width, 6 + 6);  // 127 advances 6, then 'A' 6 wide
  }
}

TEST(Font, RefusesTruncatedAndInconsistentBlocks) {
  ErrorCapture errors;
  std::vector<uint8_t> image = smallFont(true);
  for (size_t length = 0; length < image.size(); ++length) {
    std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<ptrdiff_t>(length));
    // The size field at byte 4 is set to the cut length where it still fits. Otherwise the size
    // check alone would refuse the block, and the checks behind it would not be reached.
    if (length >= 8) {
      uint32_t size = static_cast<uint32_t>(length);
      std::memcpy(cut.data() + 4, &size, 4);
    }
    EXPECT_FALSE(FONT_check(cut.data(), cut.size())) << length;
  }
  struct Case {
    const char* what;
    size_t offset;
    std::vector<uint8_t> bytes;
    const char* report;
  };
  // The product is too large for a float and becomes infinity, which no literal in range could
  // give.
  const float infinite = 1e30f * 1e30f;
  uint8_t infiniteBytes[4];
  std::memcpy(infiniteBytes, &infinite, 4);
  const Font* font = reinterpret_cast<const Font*>(image.data());
  // The second record, that of V: wide records have 16 bytes each and V follows A.
  const size_t vRecord = font->glyphTable + 16;
  // Each row overwrites a few bytes of a good image, low byte first, and names a part of the
  // expected report. Moving V to x 30, for example, puts its right edge at 30 + 6 = 36, outside
  // the 32-pixel sheet.
  const Case cases[] = {
      {"magic", 0, {'F', 'N', 'T', 'X'}, "not a font block"},
      {"size beyond", 4, {0xFF, 0xFF, 0, 0}, "does not match"},
      {"glyph count", 10, {0xFF, 0x00}, "glyph records"},
      {"glyph table", 20, {0xF0, 0xFF, 0, 0}, "glyph records"},
      {"kerning table", 24, {0xF0, 0xFF, 0, 0}, "kerning table outside"},
      {"kerning list", vRecord + 12, {0x05, 0x00}, "beyond the kerning table"},
      {"sheet", 28, {0x04, 0, 0, 0}, "FONT_check"},
      {"glyph outside the sheet", vRecord + 4, {30, 0}, "outside its 32 x 8 sheet"},
      {"block-compressed sheet", font->sheet, {SHAPE_DXT1}, "no single pixels"},
      {"scale", 56, {infiniteBytes[0], infiniteBytes[1], infiniteBytes[2], infiniteBytes[3]}, "scales"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = image;
    std::memcpy(damaged.data() + c.offset, c.bytes.data(), c.bytes.size());
    EXPECT_FALSE(FONT_check(damaged.data(), damaged.size())) << c.what;
    EXPECT_NE(errors.reports().find(c.report), std::string::npos) << c.what;
  }
}

TEST(Font, WriterRefusesWhatTheFormatCannotHold) {
  ErrorCapture errors;
  Shape* sheet = SHAPE_create(8, 8, 4, 32, 0, 0, 0, 0);
  const FontGlyph unsorted[] = {{66, 1, 1, 0, 0, 1, 0, 0}, {65, 1, 1, 0, 0, 1, 0, 0}};
  const FontGlyph farAdvance[] = {{65, 1, 1, 0, 0, 300, 0, 0}};
  FontSpec spec{unsorted, 2, nullptr, 0, false, 1, 0, 1, sheet, 0, 0};
  // The glyphs must be in ascending order of their codes. With no buffer given this is only the
  // size request, so a bad spec is refused before anything is written.
  EXPECT_EQ(FONT_write(spec, nullptr, 0), 0);
  // An advance of 300 is too large for a narrow record. The same glyph is accepted once the spec
  // asks for wide ones.
  spec = {farAdvance, 1, nullptr, 0, false, 1, 0, 1, sheet, 0, 0};
  EXPECT_EQ(FONT_write(spec, nullptr, 0), 0);
  spec.wideRecords = true;  // 16-bit advances fit
  EXPECT_GT(FONT_write(spec, nullptr, 0), 0);
  EXPECT_NE(errors.reports().find("FONT_write"), std::string::npos);
  SHAPE_free(sheet);
}

}  // namespace
