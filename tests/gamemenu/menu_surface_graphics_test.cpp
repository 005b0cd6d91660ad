// Menu graphics drawn into a software surface: framed and filled
// rectangles, surfaces copied in the three translucency modes, exact hits on
// alpha, and text hit areas (texts reach the surface through the font hooks
// of whoever draws there).
#include <gtest/gtest.h>

#include <cstring>

#include "gamemenu/menu_graphics.h"
#include "platform/image/shape.h"
#include "platform/image/surface.h"
#include "platform/memory/memory.h"

namespace {

// Both colours are opaque. The clear one is black with full alpha, so a pixel that still reads
// 0xFF000000 was not drawn on.
constexpr uint32_t kSurfaceRed = 0xFFFF0000u;
constexpr uint32_t kSurfaceClear = 0xFF000000u;

// Each test draws into its own 64 x 48 surface, which must be selected first because drawing and
// pixel reads work on the selected surface. TearDown deselects it before destroying it, so the
// selection never points at a freed surface.
class GMSurfaceGraphics : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    target = SURFACE_openmode(64, 48, 32, 0);
    ASSERT_NE(target, nullptr);
    ASSERT_TRUE(SURFACE_select(target));
    SURFACE_fillclip(SURFACE_packcolour(kSurfaceClear));
  }
  void TearDown() override {
    SURFACE_deselect();
    SURFACE_destroy(target);
  }
  // Reads the stored pixel and unpacks it to ARGB, so the checks can compare with the constants
  // whatever the surface's own packing is.
  static uint32_t At(int x, int y) {
    uint32_t value = 0;
    std::memcpy(&value, SURFACE_pixeladdress(x, y), sizeof(value));
    return SURFACE_unpackcolour(value);
  }
  // A 4 x 4 surface of one colour whose pixel (1, 1) is fully transparent.
  static Surface* Source(uint32_t argb) {
    // The transparent pixel still has a colour, 0x123456, which tells a plain copy of it from a
    // skipped one. The surface passes to the graphic that shows it and goes when that graphic is
    // released.
    Surface* source = SURFACE_openmode(4, 4, 32, 0);
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) SHAPE_setpixel(source->shape, x, y, 0, x == 1 && y == 1 ? 0x00123456u : argb);
    return source;
  }
  Surface* target = nullptr;
};

// The rectangle covers x 4 to 23 and y 4 to 13. A border of 2 leaves the middle open, while 5 from
// top and bottom meets across the height of 10 and fills it; a border of 0 fills it as well.
TEST_F(GMSurfaceGraphics, RectanglesAreFramedByBarsUnlessTheBorderFillsThem) {
  struct Case {
    int border;
    bool hollow;
  };
  for (const Case& c : {Case{2, true}, Case{5, false}, Case{0, false}}) {
    SURFACE_fillclip(SURFACE_packcolour(kSurfaceClear));
    GMGraphic g = {};
    GMInitRectItem2(&g, GMG_MASK_ALWAYS, 1, 0, 4, 4, 20, 10, kSurfaceRed, c.border);
    GMDrawSurfaceGraphics(0, 0, &g, 1, 1);
    EXPECT_EQ(At(4, 4), kSurfaceRed) << c.border;
    EXPECT_EQ(At(23, 13), kSurfaceRed) << c.border;
    EXPECT_EQ(At(5, 10), kSurfaceRed) << "inside the left bar";
    EXPECT_EQ(At(14, 9), c.hollow ? kSurfaceClear : kSurfaceRed) << c.border;
    EXPECT_EQ(At(24, 9), kSurfaceClear);
    EXPECT_TRUE(GMHitTestGraphics(0, 0, &g, 1, 23, 13));
    EXPECT_FALSE(GMHitTestGraphics(0, 0, &g, 1, 24, 13));
  }
}

TEST_F(GMSurfaceGraphics, PicturesCopyPlainSkipTransparencyOrBlendAtTheirLevel) {
  struct Case {
    int translucency, level;
    uint32_t atHole, atSolid;
  };
  const Case cases[] = {
      {0, 0, 0x00123456u, kSurfaceRed},     // a plain copy keeps the transparent pixel
      {1, 0, kSurfaceClear, kSurfaceRed},   // transparent pixels are skipped
      {2, 0, kSurfaceClear, kSurfaceClear}, // level 0 draws nothing
      {2, 255, kSurfaceClear, kSurfaceRed}, // full level blends by alpha
  };
  for (const Case& c : cases) {
    SURFACE_fillclip(SURFACE_packcolour(kSurfaceClear));
    GMGraphic g = {};
    // Placed at (10, 10), the source's transparent pixel (1, 1) lands on (11, 11), and (12, 12) is
    // a solid one.
    GMInitWindowPicture(&g, GMG_MASK_ALWAYS, 2, 0, 10, 10, Source(kSurfaceRed), c.level, c.translucency);
    GMDrawSurfaceGraphics(0, 0, &g, 1, 1);
    // For the plain copy the alpha byte is masked out on both sides, so only the colour is
    // compared.
    EXPECT_EQ(At(11, 11) & (c.translucency ? 0xFFFFFFFFu : 0x00FFFFFFu), c.atHole & (c.translucency ? 0xFFFFFFFFu : 0x00FFFFFFu))
        << "translucency " << c.translucency << " level " << c.level;
    EXPECT_EQ(At(12, 12), c.atSolid) << "translucency " << c.translucency << " level " << c.level;
    EXPECT_FALSE(GMHitTestGraphics(0, 0, &g, 1, 11, 11)) << "no alpha, no exact hit";
    // This holds at level 0 too, where nothing was drawn: the hit depends on the source's alpha,
    // not on what is visible.
    EXPECT_TRUE(GMHitTestGraphics(0, 0, &g, 1, 12, 11));
    GMReleaseGraphics(&g, 1);
    EXPECT_EQ(g.surface, nullptr) << "the shown surface goes with the graphic";
  }
  GMGraphic half = {};
  SURFACE_fillclip(SURFACE_packcolour(kSurfaceClear));
  GMInitWindowPicture(&half, GMG_MASK_ALWAYS, 1, 0, 0, 0, Source(kSurfaceRed), 128, 2);
  GMDrawSurfaceGraphics(0, 0, &half, 1, 1);
  // Level 128 of 255 over black should give a red near 0x80; the bounds leave room for rounding.
  const uint32_t red = (At(0, 0) >> 16) & 0xFF;
  EXPECT_GT(red, 0x70u) << "half level: half the colour";
  EXPECT_LT(red, 0x90u);
  EXPECT_TRUE(GMHitTestGraphics(0, 0, &half, 1, 1, 1)) << "without the exact bit the rectangle decides";
  GMReleaseGraphics(&half, 1);
}

TEST_F(GMSurfaceGraphics, TextsAreHitAtLeastSeventyWideWithFivePixelsEitherSide) {
  GMGraphic g = {};
  GMInitTextBox(&g, GMG_MASK_ALWAYS, 1, 0, 20, 10, "Hi", 0, 0xFFFFFFFFu, true);
  ASSERT_GT(g.width, 0);
  ASSERT_LT(g.width, 70);
  // The last column that hits is 20 + 79, from the minimum of 70 plus twice 5.
  EXPECT_TRUE(GMHitTestGraphics(0, 0, &g, 1, 20 + 79, 11));
  EXPECT_FALSE(GMHitTestGraphics(0, 0, &g, 1, 20 + 80, 11));
  // The box starts inside out so that the first graphic's edges replace all of its sides. The
  // bounds follow the real text width plus 2, not the widened hit area.
  GMRect16 box = {1000, 1000, -1000, -1000};
  GMGraphicsBounds(0, 0, &g, 1, &box);
  EXPECT_EQ(box.right - box.left, g.width + 2);
  GMReleaseGraphics(&g, 1);
  EXPECT_EQ(g.text, nullptr);
}

}  // namespace
