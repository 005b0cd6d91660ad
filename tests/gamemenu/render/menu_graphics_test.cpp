// Menu graphics on the host's device: state masks, alignment, exact hit
// tests through stretched and tiled pictures, bounds, text scaling and the
// render states around drawing.
#include "gamemenu/menu_graphics.h"

#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "gamemenu/gm_texture_file.h"
#include "gamemenu/menu_pointer.h"
#include "lib/cmn/render_qxgl/render_quad.h"
#include "menu_render_rig.h"
#include "picture_tool.h"
#include "platform/memory/heap.h"

namespace {

// Adds nothing of its own: Pass, At, Picture, the texture list and the home folder come from the
// rig.
class GMGraphics : public MenuRenderRig {};

constexpr uint32_t kRed = 0xFFFF0000u, kGreen = 0xFF00FF00u, kBlue = 0xFF0000FFu, kWhite = 0xFFFFFFFFu;

TEST_F(GMGraphics, EachStateShowsTheGraphicsOfItsMaskAndTheAlwaysMaskInEvery) {
  GMGraphic* g = GMAllocGraphics(4, 0);
  ASSERT_NE(g, nullptr);
  const int masks[4] = {1, 2, 4, GMG_MASK_ALWAYS};
  const uint32_t colours[4] = {kRed, kGreen, kBlue, kWhite};
  // Square i starts 40 * i to the right and is 20 wide. Drawn from (100, 100), square 2 covers x
  // 180 to 199, so the point read below, 110 + 40 * 2 = 190, lies in its middle.
  for (int i = 0; i < 4; ++i) GMInitRectItem(&g[i], 40 * i, 0, 0, masks[i], 0, 20, 20, colours[i]);
  struct Case {
    int state;
    bool shown[4];
  };
  // The state is matched against the mask bit by bit: state 2 shows the graphic with mask 2 and
  // the one with the always mask, and hides masks 1 and 4.
  const Case cases[] = {{1, {true, false, false, true}}, {2, {false, true, false, true}}, {4, {false, false, true, true}}};
  for (const Case& c : cases) {
    Pass([&] { GMDrawGraphics(100, 100, g, 4, c.state); });
    for (int i = 0; i < 4; ++i)
      EXPECT_EQ(At(110 + 40 * i, 110), c.shown[i] ? colours[i] : kBackground) << "state " << c.state << " mask " << masks[i];
  }
  // Read before the release, since the array came from GMAllocGraphics and must not be touched
  // afterwards.
  EXPECT_TRUE(g[0].flags & GMG_OWNS_ARRAY);
  GMReleaseGraphics(g, 4);
}

// The low hex digit places the size across and the high one down: 0 starts at the point, 1 centres
// on it, 2 ends at it. The odd sizes pin the rounding: half of 21 counts as 10, giving 100 - 10 =
// 90, and half of 11 as 5, giving 45. With 2 the whole size is taken off: 100 - 21 = 79 and 50 -
// 11 = 39.
TEST_F(GMGraphics, AlignmentPlacesTheSizeAroundThePoint) {
  struct Case {
    int alignment, left, top;
  };
  // A 21 x 11 size placed at (100, 50).
  const Case cases[] = {{0x00, 100, 50}, {0x01, 90, 50}, {0x02, 79, 50}, {0x10, 100, 45}, {0x11, 90, 45},
                        {0x20, 100, 39}, {0x22, 79, 39}};
  for (const Case& c : cases) {
    int left = 0, top = 0;
    GMAlign(c.alignment, 100, 50, 21, 11, &left, &top);
    EXPECT_EQ(left, c.left) << std::hex << c.alignment;
    EXPECT_EQ(top, c.top) << std::hex << c.alignment;
  }
  GMGraphic g = {};
  // With alignment 0x22 the rectangle covers x 79 to 99 and y 39 to 49, so the point (100, 50) it
  // is aligned to lies just outside, for drawing and for hit tests alike.
  GMInitRectItem(&g, 0, 0, 0x22, GMG_MASK_ALWAYS, 1, 21, 11, kRed);
  Pass([&] { GMDrawGraphics(100, 50, &g, 1, 1); });
  EXPECT_EQ(At(79, 39), kRed);
  EXPECT_EQ(At(99, 49), kRed);
  EXPECT_EQ(At(100, 50), kBackground);
  EXPECT_EQ(At(78, 39), kBackground);
  EXPECT_TRUE(GMHitTestGraphics(100, 50, &g, 1, 79, 39));
  EXPECT_FALSE(GMHitTestGraphics(100, 50, &g, 1, 100, 50));
}

// A 4 x 4 palette picture whose pixel (1, 2) is the transparent index 255.
CTexture* graphicsHolePicture(std::vector<CTexture*>* owned) {
  // The other fifteen pixels are index 7, so a miss inside the picture can only come from this one
  // hole.
  Shape* shape = SHAPE_create(4, 4, 8, 32, 0, 0, 0, 64);
  for (int y = 0; y < 4; ++y)
    for (int x = 0; x < 4; ++x) SHAPE_setpixel(shape, x, y, 0, x == 1 && y == 2 ? 255 : 7);
  auto* texture = new CTexture();
  texture->Init(shape, "HOLE", true);
  owned->push_back(texture);
  return texture;
}

TEST_F(GMGraphics, ExactHitTestsReadThePixelUnderThePointThroughStretchingAndTiling) {
  CTexture* hole = graphicsHolePicture(&textures);
  GMGraphic stretched = {}, tiled = {}, plain = {};
  // The argument after the mask selects the hit test: 2 reads the pixel, 1 takes the whole
  // rectangle and 0, used at the end, is never hit.
  GMInitPictureSized(&stretched, 10, 10, 0, GMG_MASK_ALWAYS, 2, hole, 40, 40, 0);
  GMInitPicture(&tiled, 10, 10, 0, GMG_MASK_ALWAYS, 2, hole, 0);
  // GMInitPicture takes no size, so the tiled one is set up by hand: 12 x 12 holds three tiles of
  // 4 each way.
  tiled.flags |= GMG_TILED;
  tiled.width = tiled.height = 12;
  GMInitPicture(&plain, 10, 10, 0, GMG_MASK_ALWAYS, 1, hole, 0);
  struct Case {
    GMGraphic* g;
    int x, y;
    bool hit;
  };
  // Stretched, the offset is divided by 10: (19, 29) still falls on pixel (1, 2), while (20, 25)
  // falls on (2, 2) and hits. Tiled, the remainder by 4 counts: (9, 10) gives (1, 2) again, in the
  // third tile each way.
  const Case cases[] = {
      {&stretched, 10 + 15, 10 + 25, false},  // pixel (1, 2) scaled by 10
      {&stretched, 10 + 10, 10 + 20, false},
      {&stretched, 10 + 19, 10 + 29, false},
      {&stretched, 10 + 9, 10 + 25, true},
      {&stretched, 10 + 20, 10 + 25, true},
      {&stretched, 10 + 15, 10 + 30, true},
      {&stretched, 10 + 39, 10 + 39, true},
      {&stretched, 10 + 40, 10 + 20, false},  // outside the stretched size
      {&tiled, 10 + 5, 10 + 6, false},        // (1, 2) of the second tile
      {&tiled, 10 + 9, 10 + 10, false},
      {&tiled, 10 + 5, 10 + 7, true},
      {&tiled, 10 + 12, 10 + 2, false},
      {&plain, 10 + 1, 10 + 2, true},  // without the exact bit the rectangle decides
      {&plain, 10 + 4, 10 + 2, false},
  };
  for (const Case& c : cases)
    EXPECT_EQ(GMHitTestGraphics(0, 0, c.g, 1, c.x, c.y), c.hit) << (c.g == &stretched ? "stretched" : c.g == &tiled ? "tiled" : "plain")
                                                             << " at " << c.x << "," << c.y;
  GMGraphic silent = {};
  GMInitPicture(&silent, 10, 10, 0, GMG_MASK_ALWAYS, 0, hole, 0);
  EXPECT_FALSE(GMHitTestGraphics(0, 0, &silent, 1, 11, 11)) << "no hit bit, never hit";
}

TEST_F(GMGraphics, ChildrenAreHitAndBoundedAtTheirParentsPosition) {
  GMGraphic* parent = GMAllocGraphics(1, 0);
  // The child stays in the test's own storage while the parent is allocated, so its flags can
  // still be read after the parent has been released.
  GMGraphic child[1] = {};
  GMInitRectItem(parent, 10, 10, 0, GMG_MASK_ALWAYS, 0, 5, 5, kRed);
  GMInitRectItem(child, 100, 0, 0, GMG_MASK_ALWAYS, 1, 10, 10, kGreen);
  parent->children = child;
  parent->childCount = 1;
  // A child's place counts from its parent: 10 + 100 across and 10 + 0 down put it at x 110 to 119
  // and y 10 to 19.
  EXPECT_TRUE(GMHitTestGraphics(0, 0, parent, 1, 115, 15));
  EXPECT_FALSE(GMHitTestGraphics(0, 0, parent, 1, 12, 12)) << "the parent has no hit bit";
  // The box starts inside out, because GMGraphicsBounds widens the box it is given. Starting from
  // zeros, left and top would stay 0 instead of becoming 10.
  GMRect16 box = {1000, 1000, -1000, -1000};
  GMGraphicsBounds(0, 0, parent, 1, &box);
  EXPECT_EQ(box.left, 10);
  EXPECT_EQ(box.top, 10);
  // Right and bottom are one past the last pixel: 110 + 10 and 10 + 10.
  EXPECT_EQ(box.right, 120);
  EXPECT_EQ(box.bottom, 20);
  GMReleaseGraphics(parent, 1);
  EXPECT_TRUE(child[0].flags & GMG_RELEASED) << "children are released with their parent";
}

TEST_F(GMGraphics, ATooWideTextIsScaledToExactlyItsMaximumWidth) {
  GMGraphic text = {};
  GMInitGraphicItem(&text, 0, 0, 0, GMG_MASK_ALWAYS, 0, "A rather long menu line", nullptr, kWhite, true, 1.0f);
  const int width = GMTextWidth(nullptr, "A rather long menu line");
  // The scaling checks below mean something only if the line is wider than the limit of 60.
  ASSERT_GT(width, 60);
  GMSetTextMaxWidth(&text, 60);
  EXPECT_FLOAT_EQ(text.scale * static_cast<float>(width), 60.0f);
  // The limit stays with the item, and the scale is worked out anew for the new text.
  GMSetGraphicItemData(&text, "Ok");
  EXPECT_EQ(text.scale, 1.0f) << "a narrower text keeps scale 1";
  EXPECT_STREQ(GMGetGraphicData(&text), "Ok");
  // Zero lifts the limit; the long line is then set again and must come out unscaled.
  GMSetTextMaxWidth(&text, 0);
  GMSetGraphicItemData(&text, "A rather long menu line");
  EXPECT_EQ(text.scale, 1.0f) << "no maximum, no scaling";
  GMReleaseGraphics(&text, 1);
  EXPECT_EQ(text.text, nullptr);
}

// A graphic whose draw notes the render states it is drawn under.
int graphicsSeenStates[3];
void graphicsNoteStates(int, int, GMGraphic*) {
  // Slot 0 holds state 4, slots 1 and 2 hold the states of the same number. The array is global
  // because the draw entry is a plain function pointer and cannot carry test data.
  for (int i = 0; i < 3; ++i) graphicsSeenStates[i] = CRender::GetRenderState(i == 0 ? 4 : i);
}

TEST_F(GMGraphics, DrawingPushesTheMenuStatesAndRestoresEveryStateItPushed) {
  static const GMGraphicOps noting = {graphicsNoteStates, nullptr, nullptr, nullptr};
  GMGraphic g = {};
  GMInitRectItem(&g, 0, 0, 0, GMG_MASK_ALWAYS, 0, 1, 1, kRed);
  g.ops = &noting;
  // With 2 outside, state 4 already has the value that drawing sets. Its push and pop must still
  // balance, or the value read afterwards would be wrong.
  for (int outer : {0, 2}) {
    GMPushRenderState(4, outer);
    GMPushRenderState(1, 0);
    GMPushRenderState(2, 0);
    const int before[3] = {CRender::GetRenderState(4), CRender::GetRenderState(1), CRender::GetRenderState(2)};
    GMDrawGraphics(0, 0, &g, 1, 1);
    EXPECT_EQ(graphicsSeenStates[0], 2);
    EXPECT_EQ(graphicsSeenStates[1], 1);
    EXPECT_EQ(graphicsSeenStates[2], 1);
    EXPECT_EQ(CRender::GetRenderState(4), before[0]) << "outer " << outer;
    EXPECT_EQ(CRender::GetRenderState(1), before[1]);
    EXPECT_EQ(CRender::GetRenderState(2), before[2]);
    // Popped in the reverse order of the pushes, so that the rig gets its own states back before
    // the next round.
    GMPopRenderState(2);
    GMPopRenderState(1);
    GMPopRenderState(4);
  }
}

TEST_F(GMGraphics, PicturesDrawAtTheirSizeStretchedAndMaskedBySetters) {
  CTexture* blue = Picture("BLUE", 8, 8, kBlue);
  GMGraphic* g = GMAllocGraphics(2, 0);
  GMInitPicture(&g[0], 0, 0, 0, GMG_MASK_ALWAYS, 1, blue, 0);
  // Drawn from (50, 50), the stretched picture covers x 150 to 181 and the plain one x 50 to 57,
  // so the points at 180 and 54 are inside and those at 182 and 58 are outside.
  GMInitPictureSized(&g[1], 100, 0, 0, GMG_MASK_ALWAYS, 1, blue, 32, 16, 0);
  Pass([&] { GMDrawGraphics(50, 50, g, 2, 1); });
  EXPECT_EQ(At(54, 54), kBlue);
  EXPECT_EQ(At(58, 54), kBackground);
  EXPECT_EQ(At(180, 64), kBlue);
  EXPECT_EQ(At(182, 64), kBackground);
  GMSetGraphicMask(&g[1], 2);
  EXPECT_EQ(GMGetGraphicMask(&g[1]), 2);
  Pass([&] { GMDrawGraphics(50, 50, g, 2, 1); });
  EXPECT_EQ(At(180, 64), kBackground);
  // The bounds take no state: the second picture is now hidden in state 1, yet it still sets the
  // right edge at 182 and the bottom at 66.
  GMRect16 box = {1000, 1000, -1000, -1000};
  GMGraphicsBounds(50, 50, g, 2, &box);
  EXPECT_EQ(box.right, 50 + 100 + 32);
  EXPECT_EQ(box.bottom, 50 + 16);
  GMReleaseGraphics(g, 2);
}

}  // namespace

namespace {

TEST_F(GMGraphics, TextureFilesAreMadeFromShapeFileImagesOnly) {
  std::vector<uint8_t> shape;
  std::string error;
  ASSERT_TRUE(tools::buildShapeFile({{"loadbar", std::filesystem::path(GELVARO_DATA_DIR) / "fe/loadbar.fsh.txt"}},
                                    tools::ShapeOptions{}, &shape, error))
      << error;
  // The image has to be a heap block of its own, because a texture file made from it takes it
  // over: the test destroys the file and does not free the image.
  void* image = NSMEM_alloc("menu art", static_cast<int32_t>(shape.size()), 0);
  ASSERT_NE(image, nullptr);
  std::memcpy(image, shape.data(), shape.size());
  CTextureFile* file = GMCreateTextureFile(image, shape.size());
  ASSERT_NE(file, nullptr);
  EXPECT_GT(file->CreateTextures(false), 0);
  GMDestroyTextureFile(file);
  void* junk = NSMEM_alloc("junk", 64, 0);
  std::memset(junk, 0x5A, 64);
  EXPECT_EQ(GMCreateTextureFile(junk, 64), nullptr);
  EXPECT_EQ(GMCreateTextureFile(nullptr, 64), nullptr);
  // MEM_free succeeds only if the refusal above left the block allocated.
  EXPECT_TRUE(MEM_free(junk)) << "a refused image stays the caller's";
}

}  // namespace

namespace {

// A shape file whose sheet holds the pictures named, 4 x 4 each side by side.
std::vector<uint8_t> graphicsPointerFile(const std::filesystem::path& folder, const char* names) {
  const std::filesystem::path source = folder / "pointer.fsh.txt";
  std::ofstream out(source);
  // The two rectangles take the names in the order given. The rows make the left one white and the
  // right one dark blue.
  out << "colour # 0xFFFFFFFF\ncolour . 0xFF000080\nnames pointer," << names << "\n"
      << "rect 0 0 4 4\nrect 4 0 4 4\n";
  for (int row = 0; row < 4; ++row) out << "row ####....\n";
  // Closed before the build, so that the whole text is on disk when the tool reads it.
  out.close();
  std::vector<uint8_t> shape;
  std::string error;
  // An EXPECT, since a fatal assertion cannot be used in a function that returns a value.
  EXPECT_TRUE(tools::buildShapeFile({{"pointer", source}}, tools::ShapeOptions{}, &shape, error)) << error;
  return shape;
}

CTextureFile* graphicsFileOf(const std::vector<uint8_t>& shape) {
  void* image = NSMEM_alloc("pointer art", static_cast<int32_t>(shape.size()), 0);
  // The bytes are copied into a heap block for the texture file to take over; the vector is gone
  // soon after the call.
  std::memcpy(image, shape.data(), shape.size());
  return GMCreateTextureFile(image, shape.size());
}

TEST_F(GMGraphics, ThePointerArtsQuadsFollowThePointerObject) {
  GMPointerArt* art = GMCreatePointerArt(graphicsFileOf(graphicsPointerFile(home.root, "CRSR,TARG")));
  ASSERT_NE(art, nullptr);
  ASSERT_NE(art->pointer, nullptr);
  EXPECT_FLOAT_EQ(art->pointer->Corner(3)[0] - art->pointer->Corner(0)[0], 4.0f) << "sized from its shape";
  EXPECT_FLOAT_EQ(art->pointer->Corner(3)[1] - art->pointer->Corner(0)[1], 4.0f);
  GMSetPointerArt(art);
  GMPointerArtShow(true);
  GMPointerArtMove(30, 40);
  EXPECT_EQ(art->pointer->visible, 1);
  EXPECT_FLOAT_EQ(art->pointer->Corner(0)[0], 30.0f);
  // One move places both quads: the pointer is checked across, the target mark down.
  EXPECT_FLOAT_EQ(art->target->Corner(0)[1], 40.0f);
  GMPointerArtShow(false);
  EXPECT_EQ(art->target->visible, 0);
  // Destroyed while it is still the installed art, so the toolkit has to fall back to a record of
  // its own.
  GMDestroyPointerArt(art);
  EXPECT_NE(GMGetPointerArt(), nullptr) << "the toolkit's own record is back";
  EXPECT_EQ(GMCreatePointerArt(graphicsFileOf(graphicsPointerFile(home.root, "CRSR,XXXX"))), nullptr)
      << "a file without the target mark";
}

}  // namespace
