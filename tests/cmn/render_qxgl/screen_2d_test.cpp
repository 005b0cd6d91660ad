// The 2D screen layer on the host's device: the item table, the item pass,
// and the primitives' pixels read back from the back buffer.
#include "cmn/render_qxgl/screen_2d.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "lib/cmn/render_qxgl/render_font.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "host/d3d8/direct3d.h"
#include "qxgl/device/device_context.h"
#include "qxgl/fonts/font_device.h"
#include "render_world_fixture.h"
#include "support/sheet_fixture.h"

namespace {

// Whole pixels are compared with this value. That works because Pass sets the alpha byte of every
// pixel it reads back to 0xFF.
constexpr uint32_t kBackground = 0xFF262626u;  // the main viewport's clear colour

// What an item's callbacks saw.
struct Recorder {
  int draws = 0;
  std::vector<int> notifies;
  void (*paint)(Screen2DItem*) = nullptr;
};

// The user pointer is the Recorder whose address Add handed over. The draw is counted even when no
// paint is set, so a test about the table alone can leave paint null.
void Draw(Screen2DItem* item, void* user) {
  Recorder* recorder = static_cast<Recorder*>(user);
  ++recorder->draws;
  if (recorder->paint) recorder->paint(item);
}

// The recorder is taken from the item's userData at the time of the call, so a test that changes
// userData redirects later notices. The value is 0 when an item is added and 1 when it goes.
void Notify(Screen2DItem* item, int removed) { static_cast<Recorder*>(item->userData)->notifies.push_back(removed); }

class Screen2D : public RenderWorldFixture {
 protected:
  // Start comes first because the default font and text colour belong to the running renderer. The
  // size passed here is the one At, Bounds and the golden comparison have written into them.
  void SetUp() override {
    RenderWorldFixture::SetUp();
    Start(640, 480);
    RENDER_SetCurrentFont(CRender::GetDefaultFont());
    RENDER_SetTextColour(0xFFFFFFFFu);
  }
  void TearDown() override {
    RENDER_SetCurrentFont(nullptr);
    RenderWorldFixture::TearDown();
  }
  // Returns the slot claimed, or -1 when the item is refused. The recorder goes in by address, so
  // it has to outlive every pass that can still draw the item. The default tag of -1 makes an
  // untagged item.
  int Add(Recorder& recorder, int slotClass, int x = 0, int y = 0, int tag = -1) {
    return RENDER_Add2DItem(x, y, 100, 100, Draw, Notify, tag, &recorder, slotClass, 0);
  }
  // One item pass over the cleared screen, its pixels kept (and compared
  // with the golden picture of that name when one is given).
  void Pass(const char* golden = nullptr) {
    CRender::BeginFrame(1);
    CRenderViewPort* main = RENDER_GetMainViewport();
    main->Begin();
    main->Clear();
    main->End();
    RENDER_Draw2DItems();
    int width = 0, height = 0;
    ASSERT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, &width, &height));
    // The alpha left in the back buffer is of no interest here; forcing it to opaque lets tests
    // compare with plain 0xFF colours.
    for (uint32_t& pixel : pixels) pixel |= 0xFF000000u;
    if (golden) ExpectGolden(golden, 640, 480);
    CRender::EndFrame(1);
  }
  // Rows are stored one after another, 640 pixels each, so (110, 65) is element 65 * 640 + 110 =
  // 41710. There is no range check, and a Pass must have filled the vector first.
  uint32_t At(int x, int y) const { return pixels[static_cast<size_t>(y) * 640 + x]; }
  // The box around every pixel that is not the background: left, top, right, bottom.
  std::vector<int> Bounds() const {
    // The box starts inside out so that the first differing pixel replaces all four edges. If
    // nothing was drawn, the right edge stays -1, which callers test for. The edges are inclusive:
    // 110 to 119 is ten pixels wide.
    std::vector<int> box = {640, 480, -1, -1};
    for (int y = 0; y < 480; ++y)
      for (int x = 0; x < 640; ++x)
        if (At(x, y) != kBackground) box = {std::min(box[0], x), std::min(box[1], y), std::max(box[2], x), std::max(box[3], y)};
    return box;
  }
  std::vector<uint32_t> pixels;
};

// Class 2 owns slot 0, class 1 fills slots 1 to 12 upward, and class 0 fills slots 15 to 13
// downward. Only class 0 displaces an item when it is full; the others answer -1.
TEST_F(Screen2D, SlotClassesClaimTheirSlotsInTheirOrder) {
  Recorder r;
  EXPECT_EQ(Add(r, SCREEN2D_CLASS_SINGLE), 0);
  EXPECT_EQ(Add(r, SCREEN2D_CLASS_SINGLE), -1) << "class 2 has one slot";
  for (int slot = 1; slot <= 12; ++slot) EXPECT_EQ(Add(r, SCREEN2D_CLASS_GENERAL), slot);
  const size_t notifiesBefore = r.notifies.size();
  EXPECT_EQ(Add(r, SCREEN2D_CLASS_GENERAL), -1);
  EXPECT_EQ(r.notifies.size(), notifiesBefore) << "a refused item is never told";
  EXPECT_EQ(Add(r, 7), -1) << "any class but 0 and 2 is class 1";
  EXPECT_EQ(Add(r, SCREEN2D_CLASS_TOP), 15);
  EXPECT_EQ(Add(r, SCREEN2D_CLASS_TOP), 14);
  EXPECT_EQ(Add(r, SCREEN2D_CLASS_TOP), 13);
  Recorder displaced, newcomer;
  // The item in slot 13 was added with r. Pointing its userData at a separate recorder isolates
  // the notice of its displacement, so the expected list holds just the 1 and not the earlier 0.
  RENDER_Get2DItem(13)->userData = &displaced;
  EXPECT_EQ(Add(newcomer, SCREEN2D_CLASS_TOP), 13) << "a fourth class-0 item takes slot 13";
  EXPECT_EQ(displaced.notifies, std::vector<int>{1}) << "the displaced item is told it went";
  EXPECT_EQ(newcomer.notifies, std::vector<int>{0});
  EXPECT_EQ(RENDER_Get2DItem(13)->userData, &newcomer);
  RENDER_Remove2DItem(1);
  // Removing only marks the slot released. The pass is what turns it free, so the slot is claimed
  // again after it.
  Pass();
  EXPECT_EQ(Add(r, SCREEN2D_CLASS_GENERAL), 1) << "a removed slot is free after the pass";
  EXPECT_EQ(RENDER_Get2DItem(16), nullptr);
  EXPECT_EQ(RENDER_Get2DItem(-1), nullptr);
}

TEST_F(Screen2D, AnItemAddedAndRemovedInOneFrameIsNeverDrawn) {
  Recorder r;
  const int slot = Add(r, SCREEN2D_CLASS_GENERAL);
  RENDER_Remove2DItem(slot);
  // Both notices arrive at once, during the add and the remove calls, without waiting for a pass.
  EXPECT_EQ(r.notifies, (std::vector<int>{0, 1}));
  EXPECT_EQ(RENDER_Get2DItem(slot)->state, kItemReleased);
  Pass();
  EXPECT_EQ(r.draws, 0);
  EXPECT_EQ(RENDER_Get2DItem(slot)->state, kItemFree);
  RENDER_Remove2DItem(slot);
  EXPECT_EQ(r.notifies.size(), 2u) << "a free slot is not told again";
  // Slots out of range must be ignored; there is nothing to compare, the calls just have to
  // return.
  RENDER_Remove2DItem(-1);
  RENDER_Reset2DItem(-1);
}

TEST_F(Screen2D, LiveItemsDrawOnceAPassInSlotOrderWithTheirTagsState) {
  // The list is static because paint is a plain function pointer, so the lambda can capture
  // nothing. It is cleared since a static keeps its content if the test is repeated in one
  // process.
  static std::vector<int> order;
  order.clear();
  Recorder tagged, untagged;
  tagged.paint = untagged.paint = [](Screen2DItem* item) { order.push_back(item->tag); };
  // The item for slot 15 is added first on purpose: drawing in order of arrival would give 5
  // before -1 and fail the check.
  Add(tagged, SCREEN2D_CLASS_TOP, 0, 0, 5);
  Add(untagged, SCREEN2D_CLASS_SINGLE, 0, 0, -1);
  Pass();
  EXPECT_EQ(order, (std::vector<int>{-1, 5})) << "slot 0 before slot 15";
  EXPECT_EQ(RENDER_Get2DItem(0)->state, kItemLiveUntagged);
  EXPECT_EQ(RENDER_Get2DItem(15)->state, kItemLive);
  // Unlike a removal, a reset frees the slot immediately and clears its draw callback. That is why
  // the tagged item's count is still 1 after the later passes.
  RENDER_Reset2DItem(15);
  EXPECT_EQ(RENDER_Get2DItem(15)->state, kItemFree);
  EXPECT_EQ(RENDER_Get2DItem(15)->draw, nullptr);
  RENDER_StopLayerUpdates();
  Pass();
  EXPECT_EQ(untagged.draws, 1) << "a stopped layer draws nothing";
  RENDER_RestoreLayer();
  Pass();
  EXPECT_EQ(untagged.draws, 2);
  EXPECT_EQ(tagged.draws, 1);
}

// The virtual coordinate is truncated before the item's position is subtracted. For screen y = 1
// it is 15.9375, cut to 15, and 15 - 20 = -5; subtracting first would give -4. For screen x = -40
// it is -10.875, cut to -10, so the result is -20, where rounding down would give -21.
TEST_F(Screen2D, ScreenPointsMapToItemUnitsTruncatedTowardZero) {
  ASSERT_EQ(RENDER_Get2DMode(), 1) << "the match's virtual screen";
  Recorder r;
  const int slot = Add(r, SCREEN2D_CLASS_GENERAL, 10, 20);
  // Mode 1 on 640 x 480: virtual x = screen x x 574 / 640 + 25, y = screen y x 450 / 480 + 15.
  const struct {
    float sx, sy;
    int x, y;
  } cases[] = {{1, 1, 15, -5}, {641, 481, 589, 445}, {-40, -40, -20, -42}, {100.5f, 33.3f, 105, 26}};
  for (const auto& c : cases) {
    int x = 0, y = 0;
    RENDER_ScreenToItem(slot, c.sx, c.sy, &x, &y);
    EXPECT_EQ(x, c.x) << c.sx;
    EXPECT_EQ(y, c.y) << c.sy;
    RENDER_ScreenTo2DItem(slot, c.sx, c.sy, &x, &y);
    EXPECT_EQ(x, c.x) << "the front end's name";
  }
  RENDER_Remove2DItem(slot);
  int x = 0, y = 0;
  RENDER_ScreenToItem(slot, 10, 10, &x, &y);
  EXPECT_EQ(x, -1) << "a released item";
  EXPECT_EQ(y, -1);
  RENDER_ScreenToItem(-1, 10, 10, &x, &y);
  EXPECT_EQ(x, -1);
  // Slot 3 was never added, yet it keeps a position: set and get work on the table entry whatever
  // its state. Only an index outside the table answers -1.
  RENDER_Set2DItemPosition(3, 7, 8);
  RENDER_Get2DItemPosition(3, &x, &y);
  EXPECT_EQ(x, 7);
  EXPECT_EQ(y, 8);
  RENDER_Get2DItemPosition(99, &x, &y);
  EXPECT_EQ(x, -1);
}

TEST_F(Screen2D, PrintedTextsStayInTheSharedBuffer) {
  // Three times the buffer's size, so one such argument already overflows it. The printed text
  // must be cut to one character less than the buffer, leaving room for the terminator.
  const std::string longText(3 * SCREEN2D_PRINT_BUFFER, 'x');
  const struct {
    const char* format;
    const char* argument;
    size_t length;
  } cases[] = {{"%s", "P1 20:00", 8}, {"[%s]", "", 2}, {"%s", longText.c_str(), SCREEN2D_PRINT_BUFFER - 1},
               {"%s%s", longText.c_str(), SCREEN2D_PRINT_BUFFER - 1}, {"100%%", nullptr, 4}};
  for (const auto& c : cases) {
    // The argument is passed twice to serve the format with two conversions; formats with fewer
    // ignore the surplus. A null argument marks the format that consumes none.
    if (c.argument)
      RENDER_PrintText(0, 0, 0, c.format, c.argument, c.argument);
    else
      RENDER_PrintText(0, 0, 0, c.format, "");
    EXPECT_EQ(std::strlen(RENDER_GetPrintBuffer()), c.length) << c.format;
  }
}

// The low hex digit of the flags moves the text horizontally and the high one vertically: 0 leaves
// it, 1 shifts by half the size, 2 by all of it. The test measures each shift against the same
// text drawn with flags 0.
TEST_F(Screen2D, AlignmentFlagsMoveTheTextByItsWidthAndHeight) {
  ASSERT_NO_FATAL_FAILURE(RENDER_Set2DMode(0));
  static int flags = 0;
  Recorder r;
  r.paint = [](Screen2DItem*) { RENDER_DrawText(flags, 300, 200, "HOCKEY"); };
  Add(r, SCREEN2D_CLASS_GENERAL);
  // The width is cut to a whole number before the shifts are worked out from it.
  const float width = static_cast<float>(static_cast<int>(RENDER_TextWidth("HOCKEY")));
  const float height = static_cast<float>(FONT_height(RENDER_GetCurrentFont()->GetFont()));
  ASSERT_GT(width, 10);
  flags = 0;
  Pass();
  const std::vector<int> plain = Bounds();
  ASSERT_GE(plain[2], plain[0]) << "the text is drawn";
  const struct {
    int flags;
    float dx, dy;
  } cases[] = {{0x11, -width / 2, -height / 2}, {0x22, -width, -height}, {0x02, -width, 0}, {0x20, 0, -height}};
  for (const auto& c : cases) {
    flags = c.flags;
    Pass();
    const std::vector<int> moved = Bounds();
    // Half of an odd width or height falls between pixels, hence the tolerance of one. The extent
    // checked below must match exactly, since alignment moves the text without scaling it.
    EXPECT_NEAR(moved[0] - plain[0], c.dx, 1.0) << std::hex << c.flags;
    EXPECT_NEAR(moved[1] - plain[1], c.dy, 1.0) << std::hex << c.flags;
    EXPECT_EQ(moved[2] - moved[0], plain[2] - plain[0]);
  }
}

TEST_F(Screen2D, FillsBoxesAndBevelsCoverTheirUnits) {
  ASSERT_NO_FATAL_FAILURE(RENDER_Set2DMode(0));
  static int variant = 0;
  Recorder r;
  r.paint = [](Screen2DItem*) {
    const uint32_t grey = 0xFF808080u;
    if (variant == 0) RENDER_FillRect(10, 10, 50, 50, 0x00FFFFFFu);
    if (variant == 1) RENDER_DrawBox(10, 10, 10, 10, grey, grey, grey, grey, 0, 1);
    if (variant == 2) RENDER_FillRect(10, 10, 20, 5, 0xFF20C020u);
    if (variant == 3) RENDER_DrawQuad(10, 10, 10, 10, grey, grey, grey, grey);
  };
  // In mode 0 a unit is a pixel here, so a shape at (10, 10) in this item starts at pixel (110,
  // 60).
  Add(r, SCREEN2D_CLASS_GENERAL, 100, 50);
  variant = 0;
  Pass();
  EXPECT_EQ(Bounds()[2], -1) << "a transparent colour draws nothing";
  variant = 1;
  Pass();
  int fill = 0;
  for (int x = 100; x < 130; ++x) fill += At(x, 65) == 0xFF808080u;
  // Row 65 crosses the middle of the box, and the frame takes the other four of its ten columns.
  // With c = 128 the light side is 128 + 127 / 2 = 191 (0xBF) and the dark side 128 / 2 = 64
  // (0x40).
  EXPECT_EQ(fill, 6) << "a 10-wide box with a bevel fills 6";
  EXPECT_EQ(At(110, 65), 0xFFBFBFBFu) << "the left frame lightened: c + (255 - c) / 2";
  EXPECT_EQ(At(118, 65), 0xFF404040u) << "the right frame darkened: c / 2";
  EXPECT_EQ(Bounds(), (std::vector<int>{110, 60, 119, 69})) << "offset by the item";
  variant = 2;
  Pass();
  EXPECT_EQ(Bounds(), (std::vector<int>{110, 60, 129, 64}));
  EXPECT_EQ(At(120, 62), 0xFF20C020u);
  variant = 3;
  Pass();
  fill = 0;
  for (int x = 100; x < 130; ++x) fill += At(x, 65) == 0xFF808080u;
  EXPECT_EQ(fill, 10) << "a quad is a box without bevel";
}

// A bevelled box's frame and face go to the driver in one draw (its pixels
// are those of the golden picture of the primitives below, whose box has four
// corner colours).
TEST_F(Screen2D, ABevelledBoxIsOneDraw) {
  ASSERT_NO_FATAL_FAILURE(RENDER_Set2DMode(0));
  static bool box = false;
  Recorder r;
  r.paint = [](Screen2DItem*) {
    if (box) RENDER_DrawBox(0, 30, 160, 60, 0xFFC02020u, 0xFF2020C0u, 0xFF20C020u, 0xFFC0C020u, 0, 1);
  };
  Add(r, SCREEN2D_CLASS_GENERAL, 40, 40);
  uint64_t draws[2] = {};
  // The pass without the box measures what a frame costs anyway, such as the clear. Subtracting it
  // leaves the draws of the box alone.
  for (const bool with : {false, true}) {
    box = with;
    const uint64_t before = QXGL::GetD3DDevice()->DriverDrawCalls();
    Pass();
    draws[with] = QXGL::GetD3DDevice()->DriverDrawCalls() - before;
  }
  EXPECT_EQ(draws[1] - draws[0], 1u);
}

// A shape file of one 8 x 8 entry whose quadrants are red, green, blue and
// white (top-left, top-right, bottom-left, bottom-right).
std::vector<uint32_t> QuadrantFile() {
  std::vector<uint8_t> pixels;
  const uint32_t colours[4] = {0xFFFF0000u, 0xFF00FF00u, 0xFF0000FFu, 0xFFFFFFFFu};
  for (int y = 0; y < 8; ++y)
    for (int x = 0; x < 8; ++x) {
      // Integer division picks the quadrant: x = 5, y = 2 gives 0 * 2 + 1, the green one.
      const uint32_t c = colours[(y / 4) * 2 + x / 4];
      // The lowest byte goes first, so a pixel is stored as blue, green, red, alpha.
      for (int shift = 0; shift < 32; shift += 8) pixels.push_back(static_cast<uint8_t>(c >> shift));
    }
  sheet_fixture::Entry entry;
  entry.name = "QUAD";
  entry.image = sheet_fixture::RawImage(SHAPE_8888, 8, 8, pixels);
  return sheet_fixture::Build({entry});
}

TEST_F(Screen2D, OrientationsTurnAndMirrorTheTexture) {
  ASSERT_NO_FATAL_FAILURE(RENDER_Set2DMode(0));
  // The texture is set up from an entry looked up in this vector's storage, so the vector is kept
  // for the whole test.
  std::vector<uint32_t> file = QuadrantFile();
  static CTexture texture;
  texture.Init(const_cast<Shape*>(FSH_entry(file.data(), 0)), "QUAD", false);
  static int orientation = 0;
  Recorder r;
  r.paint = [](Screen2DItem*) { RENDER_DrawTextureSized(0, 0, &texture, 64, 64, orientation); };
  Add(r, SCREEN2D_CLASS_GENERAL, 200, 100);
  // Orientations 1, 2 and 3 are quarter turns clockwise, 4 mirrors left to right and 5 top to
  // bottom. Orientation 6 does both mirrors, which equals the half turn, so its row repeats that
  // of 2.
  constexpr uint32_t R = 0xFFFF0000u, G = 0xFF00FF00u, B = 0xFF0000FFu, W = 0xFFFFFFFFu;
  // Screen quadrants top-left, top-right, bottom-left, bottom-right for each orientation.
  const uint32_t expected[7][4] = {{R, G, B, W}, {B, R, W, G}, {W, B, G, R}, {G, W, R, B},
                                   {G, R, W, B}, {B, W, R, G}, {W, B, G, R}};
  for (orientation = 0; orientation < 7; ++orientation) {
    Pass();
    // The 64-pixel square starts at (200, 100), so these points are the centres of its 32-pixel
    // quadrants, well away from filtered edges.
    const uint32_t seen[4] = {At(216, 116), At(248, 116), At(216, 148), At(248, 148)};
    for (int q = 0; q < 4; ++q) EXPECT_EQ(seen[q], expected[orientation][q]) << orientation << " quadrant " << q;
  }
  // The layer goes down first, so no item that draws the texture is left when it is emptied. The
  // texture is static and would otherwise carry its content past the test.
  RENDER_Shutdown2D();
  texture.Init(nullptr, "", false);
}

TEST_F(Screen2D, ThePrimitivesInTheMatchsVirtualScreenMatchTheirGoldenPicture) {
  // The mode is left at the fixture's 1, so unlike the other pixel tests this one also covers the
  // scaling from virtual units to pixels.
  std::vector<uint32_t> file = QuadrantFile();
  static CTexture texture;
  texture.Init(const_cast<Shape*>(FSH_entry(file.data(), 0)), "QUAD", false);
  Recorder r;
  r.paint = [](Screen2DItem*) {
    RENDER_SetTextColour(0xFFFFE040u);
    RENDER_PrintText(0, 0, 0, "P%d %d:%02d", 2, 7, 5);
    RENDER_DrawBox(0, 30, 160, 60, 0xFFC02020u, 0xFF2020C0u, 0xFF20C020u, 0xFFC0C020u, 0, 1);
    RENDER_FillRect(180, 30, 80, 60, 0xC0FFFFFFu);
    RENDER_DrawTexture(280, 30, &texture, 1);
    RENDER_DrawTextureQuad(300, 30, &texture, 60, 60, 0xFF808080u, 0);
  };
  Add(r, SCREEN2D_CLASS_GENERAL, 40, 40);
  Pass();
  // Only this second pass is compared, so the picture must also hold with the state that an
  // earlier pass left behind, such as the text colour set by paint.
  Pass("screen_2d_primitives");
  RENDER_Shutdown2D();
  texture.Init(nullptr, "", false);
}

TEST_F(Screen2D, TheNextTextDepthAndTheTextBoxAreTheLayersOwnOperations) {
  ASSERT_NO_FATAL_FAILURE(RENDER_Set2DMode(0));
  std::vector<uint32_t> file = QuadrantFile();
  static CTexture texture;
  texture.Init(const_cast<Shape*>(FSH_entry(file.data(), 0)), "QUAD", false);
  static float depths[2];
  Recorder r;
  r.paint = [](Screen2DItem*) {
    const QXGL::FontContext* context = QXGL::FindFontContext(RENDER_GetCurrentFont()->GetFont());
    RENDER_Set2DNextDepth(-50, 0);
    RENDER_DrawText(0, 0, 0, "A");
    // The depth is read back after each draw, because the text call is what brings it into the
    // font's context.
    depths[0] = context->z;
    RENDER_SetTextDepth(-50, 0);
    RENDER_DrawText(0, 0, 0, "A");
    depths[1] = context->z;
    RENDER_DrawTextBox(100, 100, &texture, 32, 32, 3);
  };
  Add(r, SCREEN2D_CLASS_GENERAL);
  Pass();
  EXPECT_EQ(depths[0], 50.0f) << "an unmapped depth is negated";
  EXPECT_EQ(depths[1], depths[0]);
  // The box covers pixels 100 to 131 both ways, so 108 and 124 are the centres of its first and
  // last quadrants.
  EXPECT_EQ(At(108, 108), 0xFF00FF00u) << "orientation 3 puts the top-right quadrant top-left";
  EXPECT_EQ(At(124, 124), 0xFF0000FFu);
  RENDER_Shutdown2D();
  texture.Init(nullptr, "", false);
}

TEST_F(Screen2D, ShutdownFreesEveryItemWithoutTellingIt) {
  Recorder r;
  Add(r, SCREEN2D_CLASS_GENERAL);
  Add(r, SCREEN2D_CLASS_TOP);
  RENDER_Shutdown2D();
  // The two zeros are the notices of the adds; a 1 would mean that shutdown had told an item.
  EXPECT_EQ(r.notifies, (std::vector<int>{0, 0}));
  EXPECT_EQ(RENDER_Get2DMode(), 2);
  EXPECT_EQ(RENDER_Get2DViewport(), nullptr);
  for (int slot = 0; slot < SCREEN2D_ITEMS; ++slot) EXPECT_EQ(RENDER_Get2DItem(slot)->state, kItemFree);
}

}  // namespace
