/*
 * Writes small picture and font sources into a temporary home, builds them with the tools and
 * reads the results back with the code that uses them at run time. Pictures pass through
 * buildShapeFile and are checked by the shape file readers and by CTextureFile; fonts pass through
 * buildFont and are checked by measuring text. buildSource is tested as the step that chooses a
 * builder from the source's file name, up to the loading picture that the host's readPpm takes in.
 * Bad sources must fail with a message that names the problem.
 */
#include <gtest/gtest.h>
#include <png.h>

#include <fstream>
#include <string>
#include <vector>

#include "data_source.h"
#include "archive_files.h"
#include "font_tool.h"
#include "host/components/loading_picture.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/memory/memory.h"
#include "picture_tool.h"
#include "platform/image/font.h"
#include "platform/image/shape_file.h"
#include "temp_home.h"

namespace {

// Aligned storage for the readers.
std::vector<uint32_t> aligned(const std::vector<uint8_t>& bytes) {
  // Rounds up to whole words: five bytes take two words, the last three bytes zero. Callers still
  // pass the unrounded byte count to the checks.
  std::vector<uint32_t> words((bytes.size() + 3) / 4);
  std::copy(bytes.begin(), bytes.end(), reinterpret_cast<uint8_t*>(words.data()));
  return words;
}

TEST(PictureTool, TextAndPngPicturesBecomeShapeFileEntries) {
  TempHome home;
  writeText("arrow.txt", "# two colours\ncolour . 0x00000000\ncolour # 0xFF102030\nrow .#.\nrow ###\n");
  // A 2 x 1 PNG: red, then half-transparent blue.
  const uint8_t rgba[8] = {255, 0, 0, 255, 0, 0, 255, 128};
  // libpng's simplified interface wants this structure zeroed and its version set before the first
  // call. The row stride of 0 passed below means tightly packed rows.
  png_image image{};
  image.version = PNG_IMAGE_VERSION;
  image.width = 2;
  image.height = 1;
  image.format = PNG_FORMAT_RGBA;
  ASSERT_TRUE(png_image_write_to_file(&image, "dots.png", 0, rgba, 0, nullptr));

  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(tools::buildShapeFile({{"arrow", "arrow.txt"}, {"dots", "dots.png"}}, tools::ShapeOptions{}, &file, error))
      << error;
  std::vector<uint32_t> words = aligned(file);
  ASSERT_TRUE(FSH_check(words.data(), file.size()));
  const Shape* arrow = SHAPE_findbyname(words.data(), "arrow");
  const Shape* dots = SHAPE_findbyname(words.data(), "dots");
  ASSERT_TRUE(arrow && dots);
  EXPECT_EQ(arrow->width, 3);
  EXPECT_EQ(arrow->height, 2);
  EXPECT_EQ(SHAPE_getpixel(arrow, 0, 0, 0), 0u);
  EXPECT_EQ(SHAPE_getpixel(arrow, 1, 0, 0), 0xFF102030u);
  // Pixels come back with alpha in the top byte, then red, green and blue, while the PNG was given
  // red first and alpha last: 0, 0, 255, 128 reads as 0x800000FF.
  EXPECT_EQ(SHAPE_getpixel(dots, 0, 0, 0), 0xFFFF0000u);
  EXPECT_EQ(SHAPE_getpixel(dots, 1, 0, 0), 0x800000FFu);

  tools::ShapeOptions options;
  options.format = 16;
  options.mips = true;
  options.pack = true;
  ASSERT_TRUE(tools::buildShapeFile({{"dots", "dots.png"}}, options, &file, error)) << error;
  // arrow and dots were looked up in the old words, so they must not be used past this line.
  words = aligned(file);
  ASSERT_TRUE(FSH_check(words.data(), file.size()));
  // Format 16 gives the 565 type, and pack adds its own bit to the entry's code.
  EXPECT_EQ(FSH_entry(words.data(), 0)->code(), SHAPE_565 | SHAPE_PACKED);
}

TEST(PictureTool, RefusesBadPictures) {
  TempHome home;
  writeText("unknown.txt", "colour . 0x0\nrow .x.\n");
  writeText("ragged.txt", "colour . 0x0\nrow ...\nrow ..\n");
  writeText("empty.txt", "# nothing\n");
  writeText("broken.png", "not a png");
  // A valid 4 x 4 picture to follow each faulty header line, so that only the header can be the
  // cause.
  const std::string square = "colour . 0x0\nrow ....\nrow ....\nrow ....\nrow ....\n";
  writeText("uncounted.txt", "names s,A,B\nrect 0 0 2 2\n" + square);
  writeText("outside.txt", "names s,A\nrect 2 2 3 1\n" + square);
  writeText("negative.txt", "names s,A\nrect -1 0 2 2\n" + square);
  writeText("nodxt.txt", "dxt 2\n" + square);
  // The first name stands for the whole sheet, so s,A,B leaves two names that need rectangles. In
  // outside.txt the rectangle ends at column 2 + 3 = 5, past the width of 4. No file is written
  // for missing.txt.
  const char* expected[][2] = {{"unknown.txt", "no colour for 'x'"},
                               {"uncounted.txt", "1 rectangles for 2 names"},
                               {"outside.txt", "rectangle 0 lies outside the picture"},
                               {"negative.txt", "a rectangle is four numbers"},
                               {"nodxt.txt", "dxt 2 is none of 1, 3 and 5"},
                               {"ragged.txt", "rows differ in length"},
                               {"empty.txt", "no rows"},
                               {"broken.png", "broken.png"},
                               {"missing.txt", "missing.txt: not found"}};
  for (const auto& row : expected) {
    std::vector<uint8_t> file;
    std::string error;
    EXPECT_FALSE(tools::buildShapeFile({{"x", row[0]}}, tools::ShapeOptions{}, &file, error)) << row[0];
    EXPECT_NE(error.find(row[1]), std::string::npos) << error;
  }
}

TEST(PictureTool, NamesAndRectanglesBecomeTheSheetsTexturesAndDxtIsChosenPerEntry) {
  TempHome home;
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);  // the rendering category the textures come from
  const std::string rows = "colour . 0xFF000000\nrow ........\nrow ........\nrow ........\nrow ........\n";
  writeText("sheet.txt", "info\nnames all,LEFT,RGHT\nrect 0 0 4 4\nrect 4 0 4 4\n" + rows);
  writeText("packed.txt", "dxt 1\n" + rows);
  writeText("plain.txt", rows);
  // Names and rectangles can also come with the entry instead of the text: ONLY is the 2 x 4 area
  // that starts at column 2.
  tools::PictureEntry fromArguments{"args", "plain.txt", {"args,ONLY", {2, 0, 2, 4}, 0}};
  std::vector<uint8_t> file;
  std::string error;
  ASSERT_TRUE(tools::buildShapeFile({{"SHT1", "sheet.txt"}, {"DXT1", "packed.txt"}, fromArguments},
                                    tools::ShapeOptions{}, &file, error))
      << error;
  std::vector<uint32_t> words = aligned(file);
  ASSERT_TRUE(FSH_check(words.data(), file.size()));
  EXPECT_STREQ(SHAPE_findname(FSH_entry(words.data(), 0)), "all,LEFT,RGHT");
  // Both entries were built with the same default options; the dxt line in packed.txt alone makes
  // their types differ.
  EXPECT_EQ(FSH_entry(words.data(), 0)->code(), SHAPE_8888);
  EXPECT_EQ(FSH_entry(words.data(), 1)->code(), SHAPE_DXT1);
  EXPECT_EQ(SHAPE_findname(FSH_entry(words.data(), 1)), nullptr);
  EXPECT_NE(SHAPE_findinfo(FSH_entry(words.data(), 0)), nullptr);
  EXPECT_EQ(SHAPE_findinfo(FSH_entry(words.data(), 1)), nullptr) << "asked for by the sheet only";

  // Without a device every type falls back: the DXT1 entry is decoded and halved.
  CTextureFile textures(words.data(), file.size(), false);
  // Each name after a sheet's first becomes a texture, and an entry without names gives one under
  // its own name: LEFT, RGHT, DXT1 and ONLY make four.
  ASSERT_EQ(textures.CreateTextures(false), 4);
  const struct {
    const char* name;
    int x, y, width, height;
  } expected[] = {{"LEFT", 0, 0, 4, 4}, {"RGHT", 4, 0, 4, 4}, {"DXT1", 0, 0, 4, 2}, {"ONLY", 2, 0, 2, 4}};
  for (const auto& row : expected) {
    const CTexture* texture = textures.FindTexture(row.name);
    ASSERT_NE(texture, nullptr) << row.name;
    int x, y, width, height;
    texture->GetRect(&x, &y, &width, &height);
    EXPECT_EQ(std::vector<int>({x, y, width, height}), std::vector<int>({row.x, row.y, row.width, row.height}))
        << row.name;
  }
}

TEST(FontTool, DescriptionBecomesAFontThatMeasures) {
  TempHome home;
  // 86 is the character code of V, so the kern line joins a glyph given by letter with one given
  // by number.
  writeText("small.txt",
            "spacing 8 2\nheight 9\n"
            "glyph A 5\nrow .#.\nrow #.#\nrow ###\n"
            "glyph 86 5 0 1\nrow #.#\nrow .#.\n"
            "kern A V -2\n");
  // The same description has to measure the same with either setting of wide.
  for (bool wide : {false, true}) {
    std::vector<uint8_t> bytes;
    std::string error;
    ASSERT_TRUE(tools::buildFont("small.txt", wide, &bytes, error)) << error;
    std::vector<uint32_t> words = aligned(bytes);
    ASSERT_TRUE(FONT_check(words.data(), bytes.size()));
    const Font* font = reinterpret_cast<const Font*>(words.data());
    EXPECT_EQ(font->glyphCount, 2);
    EXPECT_EQ(FONT_height(font), 9);
    float left, top, width, height;
    FONT_measure(font, "AV\nA", &left, &top, &width, &height);
    EXPECT_EQ(left, 0);
    EXPECT_EQ(top, 0);
    // A advances 5, the kerning takes back 2, and the last glyph counts by its 3 columns of ink,
    // not its advance of 5. That makes 6, wider than the second line's 3.
    EXPECT_EQ(width, 5 - 2 + 3);  // V kerned 2 to the left, 3 wide
    EXPECT_EQ(height, 10 + 3);    // the second line starts 8 + 2 lower
  }
}

TEST(FontTool, MkdataBuildsPicturesAndFontsFromTheirSources) {
  TempHome home;
  writeText("cursor.fsh.txt", "colour # 0xFFFFFFFF\nrow ##\n");
  writeText("digits.ffn.txt", "height 4\nglyph 1 2\nrow .#\nrow .#\n");
  writeText("notes.txt", "copied as it is\n");
  EXPECT_TRUE(tools::isBuiltSource("cursor.fsh.txt"));
  EXPECT_TRUE(tools::isBuiltSource("digits.ffn.txt"));
  EXPECT_FALSE(tools::isBuiltSource("notes.txt"));
  std::filesystem::create_directories("out");
  // The output's name is the source's without .txt, and the extension left over decides what is
  // built; notes.txt has none, so it is no built source.
  ASSERT_TRUE(tools::buildSource("cursor.fsh.txt", "out"));
  ASSERT_TRUE(tools::buildSource("digits.ffn.txt", "out"));
  EXPECT_TRUE(std::filesystem::exists("out/cursor.fsh"));
  EXPECT_TRUE(std::filesystem::exists("out/digits.ffn"));
  writeText("bad.ffn.txt", "glyph\n");
  EXPECT_FALSE(tools::buildSource("bad.ffn.txt", "out"));
}

TEST(PictureTool, APpmSourceBecomesTheLoadingPictureTheBrowserHostReads) {
  TempHome home;
  writeText("frame.ppm.txt", "colour . 0x80102030\ncolour # 0xFFF0E0D0\nrow .#.\nrow ##.\n");
  EXPECT_TRUE(tools::isBuiltSource("frame.ppm.txt"));
  std::filesystem::create_directories("out");
  ASSERT_TRUE(tools::buildSource("frame.ppm.txt", "out"));
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(host::readPpm("out/frame.ppm", &pixels, &width, &height));
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0x102030, 0xF0E0D0, 0x102030, 0xF0E0D0, 0xF0E0D0, 0x102030}))
      << "alpha dropped, rows top first";
  writeText("bad.ppm.txt", "row ?\n");
  EXPECT_FALSE(tools::buildSource("bad.ppm.txt", "out"));

  // The default data's loading picture: the title band and the centre line where its rows put them.
  ASSERT_TRUE(tools::buildSource(std::string(GELVARO_DATA_DIR) + "/fe/zyv/loading.ppm.txt", "out"));
  ASSERT_TRUE(host::readPpm("out/loading.ppm", &pixels, &width, &height));
  // Asserted rather than expected, because the indices below rely on 32 x 24 = 768 pixels.
  ASSERT_EQ(width, 32);
  ASSERT_EQ(height, 24);
  EXPECT_EQ(pixels[0], 0x101830u);
  // The index is row times width plus column: 2 * 32 + 6 = 70 is column 6 of row 2, and 12 * 32 +
  // 15 = 399 is column 15 of row 12, near the picture's middle.
  EXPECT_EQ(pixels[2 * 32 + 6], 0xF0C040u);
  EXPECT_EQ(pixels[12 * 32 + 15], 0xC02020u);
}

}  // namespace
