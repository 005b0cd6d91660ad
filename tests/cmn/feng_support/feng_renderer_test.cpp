// The front-end renderer: text measure and layout (fit factor, line breaks),
// the layout matrix at several screen sizes, parent slots, the draw order,
// the quad caches and batch counts, and the pictures it draws.
#include "cmn/feng_support/feng_renderer.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/feng_support/fe_host.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/screenshot.h"
#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_font.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "platform/memory/ptr32.h"
#include "strict_golden.h"
#include "render_device.h"

namespace {

// In these tests an object whose flags hold this bit has its quads built, or recoloured, in the
// next pass. With flags 0 the cached quads are replayed.
constexpr uint32_t kRebuildMark = 1u << 25;
// Set together with kRebuildMark, this bit narrows the change to the colour: the cached quads keep
// their corners and quadsBuilt does not rise.
constexpr uint32_t kColourOnly = 1u << 23;

// A font of three glyphs: ' ' (advance 5), 'A' (6 x 8, advance 8) and 'B'
// (6 x 8, advance 9), 'B' after 'A' kerned by -2; lines 9 + 3 = 12 apart.
std::vector<uint8_t> RendererTestFont() {
  // Glyph 'A' sits at column 0 of this sheet, 'B' at column 8 and the blank at column 24, so 32 x
  // 16 holds the three without overlap.
  Shape* sheet = SHAPE_create(32, 16, 32, 32, 0, 0, 0, 0);
  // Solid 0xFF texels make a glyph come out as a plain block in its vertex colour, which lets the
  // picture test compare a pixel inside a letter with the text's exact colour.
  std::memset(SHAPE_pixels(sheet), 0xFF, static_cast<size_t>(SHAPE_levelbytes(sheet->type(), 32, 16)));
  const FontGlyph glyphs[] = {{32, 4, 8, 24, 0, 5, 0, 0}, {65, 6, 8, 0, 0, 8, 1, 0}, {66, 6, 8, 8, 0, 9, 0, 0}};
  const FontKerningSpec kerning[] = {{65, 66, -2}};
  FontSpec fontLayout{glyphs, 3, kerning, 1, false, 9, 3, 12, sheet, 0, 0};
  // The call with a null buffer writes nothing and yields the size needed; the second call fills
  // the buffer. The 16 extra bytes are slack behind the image.
  std::vector<uint8_t> image(static_cast<size_t>(FONT_write(fontLayout, nullptr, 0)) + 16);
  FONT_write(fontLayout, image.data(), static_cast<int64_t>(image.size()));
  SHAPE_free(sheet);
  return image;
}

// Widens through uint8_t because plain char may be signed: a byte such as 0xA0 would otherwise
// become 0xFFA0. The closing zero is what ends the text for the code that reads it.
std::vector<uint16_t> Wide(const char* text) {
  std::vector<uint16_t> wide;
  for (const char* c = text; *c; ++c) wide.push_back(static_cast<uint8_t>(*c));
  wide.push_back(0);
  return wide;
}

// An object of the kind with its block: white, no pivot, at position, unit
// rotation, the size given.
void RendererShape(FEObject& object, uint32_t kind, float x, float y, float width, float height) {
  object.kind = kind;
  ASSERT_TRUE(object.AllocateBlock(FEKindBlockSize(kind)));
  // Fields not set below must read as zero, for instance the quaternion's x, y and z in floats 10
  // to 12, which together with w = 1 give no rotation.
  std::memset(object.props, 0, object.propsSize);
  const FEColor white{255, 255, 255, 255};
  std::memcpy(object.props, &white, sizeof(white));
  float* p = object.Floats(0);
  p[7] = x;
  p[8] = y;
  p[13] = 1.0f;  // quaternion w
  p[14] = width;
  p[15] = height;
  p[16] = 1.0f;
  // The block's size depends on the kind, so these two floats are written for the image kinds
  // alone.
  if (kind == FE_IMAGE || kind == FE_CBV_IMAGE) {
    p[19] = 1.0f;
    p[20] = 1.0f;
  }
}

// FEColor is laid out blue, green, red, alpha, so the arguments are reordered here: (10, 20, 30,
// 255) reaches a quad as 0xFF0A141E. The object's flags are left alone; a test that wants the
// change noticed by mark has to set them itself.
void SetColour(FEObject& object, int r, int g, int b, int a) {
  const FEColor colour{b, g, r, a};
  std::memcpy(object.props, &colour, sizeof(colour));
}

// Memory and the font image exist for every test, while the device, renderer, texture and render
// font come from Open, MakeTexture and MakeFont. Open has to run first, since the others make
// render objects for the open device.
class FEngRenderer : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    fontImage = RendererTestFont();
    // The font is used in place inside fontImage, so the vector must not be resized or replaced
    // while this pointer is in use.
    font = reinterpret_cast<Font*>(fontImage.data());
  }
  // Takes things down in the reverse of their making: the renderer, then the font and texture it
  // drew with, then the device. This also runs after a test that never called Open or the Make
  // helpers, with those pointers still null.
  void TearDown() override {
    CFEngRenderer::Destroy();
    RENDER_Delete(renderFont);
    RENDER_Delete(texture);
    RenderDevice_Close();
  }
  void Open(int width, int height) {
    ASSERT_NO_FATAL_FAILURE(RenderDevice_Open(width, height));
    renderer = CFEngRenderer::Create();
    renderer->SetMode(1);
    // DrawBegin opens no pass while this is false, and drawing outside a pass builds no quads.
    renderer->enabled = true;
  }
  // A 4 x 4 texture: red on the left half, blue on the right.
  void MakeTexture() {
    Shape* shape = SHAPE_create(4, 4, 32, 0, 0, 0, 0, 64);
    // The colours are alpha, red, green, blue from the top byte down, so 0xFFFF0000 is opaque red.
    for (int y = 0; y < 4; ++y)
      for (int x = 0; x < 4; ++x) SHAPE_setpixel(shape, x, y, 0, x < 2 ? 0xFFFF0000u : 0xFF0000FFu);
    texture = RENDER_New<CTexture>("CTexture");
    ASSERT_NE(texture, nullptr);
    texture->Init(shape, "TEST", true);
  }
  void MakeFont() {
    renderFont = RENDER_New<CRenderFont>("CRenderFont", font, false);
    ASSERT_NE(renderFont, nullptr);
  }
  template <class T>
  static void Attach(FEObject& object, T* resource) {
    // An object refers to its texture or font by a 32-bit word, not a full pointer. Set fails for
    // an address that cannot be held in that form, and the test then stops before a wrong handle
    // is drawn.
    Ptr32<T> pointer{0};
    ASSERT_TRUE(pointer.Set(resource)) << "render objects live in the low game heap";
    object.handleA = pointer.word;
  }
  static std::vector<uint32_t> Pixels(int* width, int* height) {
    std::vector<uint32_t> pixels;
    // EXPECT is needed here because the ASSERT macros return without a value and so do not compile
    // in a function that returns one. Callers check the size before they index the pixels.
    EXPECT_TRUE(SCREENSHOT_ReadBackBuffer(&pixels, width, height));
    return pixels;
  }

  std::vector<uint8_t> fontImage;
  Font* font = nullptr;
  CFEngRenderer* renderer = nullptr;
  CTexture* texture = nullptr;
  CRenderFont* renderFont = nullptr;
};

// Measuring needs only the font, so no device is opened. The width is that of the first line:
// "A^B" gives 8 although 'B' alone is 9 wide.
TEST_F(FEngRenderer, TextWidthAndHeightFollowAdvancesKerningAndBreaks) {
  // "BA" is 8 + 9 = 17 because kerning depends on the order of the pair, and "A B" is 8 + 5 + 9 =
  // 22 because the blank separates it. A character without a glyph ('z', carriage return) adds
  // nothing and does not break the pair, so "AzB" is still 15. A trailing break adds the spacing
  // but no new line, 12 + 2 = 14, and an empty text still counts one line of 12.
  const struct {
    const char* text;
    float width;
    float height;  // extra spacing 2
  } cases[] = {
      {"A", 8, 12},        {"AB", 8 + 9 - 2, 12}, {"BA", 17, 12},     {"A B", 22, 12},
      {"A^B", 8, 12 + 2 + 12}, {"A\nB", 8, 26},   {"AB^", 15, 14},    {"", 0, 12},
      {"A\rB", 15, 12},    {"AzB", 15, 12},
  };
  for (const auto& c : cases) {
    const std::vector<uint16_t> text = Wide(c.text);
    EXPECT_EQ(CFEngRenderer::TextWidth(font, text.data()), c.width) << c.text;
    EXPECT_EQ(CFEngRenderer::TextHeight(font, text.data(), 2), c.height) << c.text;
  }
  // The font has no glyph 160. Were it skipped like 'z', the result would be 15; taking the
  // blank's advance gives 8 + 5 + 9 = 22.
  const uint16_t noBreak[] = {65, 160, 66, 0};
  EXPECT_EQ(CFEngRenderer::TextWidth(font, noBreak), 22.0f) << "160 measures as a blank";
}

TEST_F(FEngRenderer, AWiderLineIsCompressedByTheFitFactorLineByLineAndANarrowerOneIsNotStretched) {
  Open(64, 48);
  // The cache is keyed by object address, and the fixture's own address serves as a key here with
  // no FEObject behind it. 16 quads are more than the five this text needs.
  CFEngQuadCache::Entry* entry = renderer->glyphCache.Acquire(reinterpret_cast<const FEObject*>(this), 16);
  ASSERT_NE(entry, nullptr);
  // "BBBB" is 36 wide, "A" 8; limit 18 compresses the first line by 0.5 only.
  const std::vector<uint16_t> text = Wide("BBBB^A");
  // The result counts quads, and '^' makes none: four for "BBBB" and one for "A". The factor is 18
  // / 36 = 0.5 for the first line and stays 1 for the second, whose 8 is under the limit.
  EXPECT_EQ(renderer->LayoutText(font, 0, 0, text.data(), 0, 0, 18, 0xFFFFFFFF, g_IdentityMatrix4, entry), 5);
  const std::vector<CFEngQuadCache::Quad> quads = renderer->glyphCache.QuadsOf(entry);
  ASSERT_EQ(quads.size(), 5u);
  EXPECT_FLOAT_EQ(quads[0].corners[0].x, 0.0f);
  EXPECT_FLOAT_EQ(quads[0].corners[1].x, 3.0f) << "a 6-wide glyph at half width";
  EXPECT_FLOAT_EQ(quads[1].corners[0].x, 4.5f) << "advance 9 at half";
  // The fourth 'B' starts at 3 x 4.5 = 13.5 and its halved 6 pixels end at 16.5. The last advance
  // ends exactly at the limit of 18.
  EXPECT_FLOAT_EQ(quads[3].corners[1].x, 16.5f);
  EXPECT_FLOAT_EQ(quads[4].corners[0].x, 1.0f) << "the second line starts afresh, offset 1, unscaled";
  EXPECT_FLOAT_EQ(quads[4].corners[1].x, 7.0f);
  EXPECT_FLOAT_EQ(quads[4].corners[0].y, 12.0f) << "one line height down";
  // Centred and right-aligned starts use the fitted width.
  const struct {
    uint32_t alignment;
    float start;
  } aligned[] = {{1, -9.0f}, {2, -18.0f}, {0, 0.0f}};
  // The first line is 18 wide once fitted, so centring starts it at -18 / 2 = -9 and right
  // alignment at -18. From the unfitted 36 the starts would be -18 and -36. Acquiring under the
  // same key again gives each round an entry to lay out into from its start.
  for (const auto& a : aligned) {
    entry = renderer->glyphCache.Acquire(reinterpret_cast<const FEObject*>(this), 16);
    renderer->LayoutText(font, a.alignment, 0, text.data(), 0, 0, 18, 0xFFFFFFFF, g_IdentityMatrix4, entry);
    EXPECT_FLOAT_EQ(renderer->glyphCache.QuadsOf(entry)[0].corners[0].x, a.start) << a.alignment;
  }
}

// Objects are placed in a 640 x 480 space with its origin in the middle, which is stretched to the
// screen. At 800 x 600 the factor is 1.25, so the corner at -320 lands on 400 - 400 = 0.
TEST_F(FEngRenderer, AtScaleOneTheOriginIsTheScreenCentreAndTheCornerTheTopLeft) {
  const struct {
    int width, height;
  } screens[] = {{640, 480}, {800, 600}, {1280, 960}};
  for (const auto& screen : screens) {
    Open(screen.width, screen.height);
    FEObject centre, corner;
    RendererShape(centre, FE_IMAGE, 0, 0, 1, 1);
    RendererShape(corner, FE_IMAGE, -320, -240, 1, 1);
    const Matrix4 a = renderer->ObjectScreenMatrix(centre), b = renderer->ObjectScreenMatrix(corner);
    // Row 3 of the matrix holds the translation, as the matrices multiply row vectors.
    EXPECT_FLOAT_EQ(a(3, 0), screen.width / 2.0f);
    EXPECT_FLOAT_EQ(a(3, 1), screen.height / 2.0f);
    EXPECT_NEAR(b(3, 0), 0.0f, 1e-3);
    EXPECT_NEAR(b(3, 1), 0.0f, 1e-3);
    CFEngRenderer::Rect rect{};
    // The same object is set up again at the size of the whole layout space, so its bounds have to
    // match the screen's edges and a point one pixel from the corner is inside.
    RendererShape(centre, FE_IMAGE, 0, 0, 640, 480);
    ASSERT_TRUE(renderer->ObjectBounds(centre, &rect));
    EXPECT_NEAR(rect.left, 0, 1e-3);
    EXPECT_NEAR(rect.right, screen.width, 1e-2);
    EXPECT_NEAR(rect.bottom, screen.height, 1e-2);
    EXPECT_TRUE(renderer->HitTest(1, 1, centre));
    FEString text;
    RendererShape(text, FE_STRING, 0, 0, 1, 1);
    EXPECT_FALSE(renderer->ObjectBounds(text, &rect)) << "strings have no bounds";
    // Open creates a new device and renderer at the next size, so the present ones have to go
    // first, in TearDown's order.
    CFEngRenderer::Destroy();
    RenderDevice_Close();
  }
}

TEST_F(FEngRenderer, AParentSlotNeverComputedPlacesTheObjectAsParentless) {
  // At 640 x 480 a layout unit is one pixel, so the expected numbers below need no screen factor,
  // just the centre at 320, 240.
  Open(640, 480);
  FEObject child, parent;
  RendererShape(child, FE_IMAGE, 10, 20, 4, 4);
  RendererShape(parent, FE_GROUP, 100, 50, 2, 2);
  const Matrix4 alone = renderer->ObjectScreenMatrix(child);
  // The id names a transform slot, not an object. Until UpdateTransform fills slot 7 its flags are
  // 0 and the object's matrix must equal the parentless one exactly.
  child.transformId = 7;
  EXPECT_EQ(renderer->slots[7].flags, 0u);
  const Matrix4 uncomputed = renderer->ObjectScreenMatrix(child);
  EXPECT_TRUE(std::equal(alone.m, alone.m + 16, uncomputed.m));
  renderer->UpdateTransform(7, &parent);
  // Bit 0 says the slot was computed and bit 1 that it scales, as the translation-only parent
  // below leaves 1.
  EXPECT_EQ(renderer->slots[7].flags, 3u) << "scaled and computed";
  const Matrix4 placed = renderer->ObjectScreenMatrix(child);
  EXPECT_FLOAT_EQ(placed(3, 0), 320 + (10 * 2 + 100)) << "scaled by the parent, then moved";
  EXPECT_FLOAT_EQ(placed(0, 0), 8.0f);
  // A translation-only parent adds its row.
  RendererShape(parent, FE_GROUP, -30, 5, 1, 1);
  // The slot keeps the result of the last computation, so a changed parent takes effect through
  // another UpdateTransform. The child's y is then 240 + 20 + 5.
  renderer->UpdateTransform(7, &parent);
  EXPECT_EQ(renderer->slots[7].flags, 1u);
  EXPECT_FLOAT_EQ(renderer->ObjectScreenMatrix(child)(3, 1), 240 + 25);
}

// quadsBuilt counts up across frames, so each expectation is a running total: a replay or a
// recolour leaves it unchanged, and a layout adds the object's quads.
TEST_F(FEngRenderer, AnUnchangedObjectIsReplayedAndAColourChangeRecolours) {
  Open(64, 48);
  MakeTexture();
  MakeFont();
  FEObject image;
  FEString text;
  RendererShape(image, FE_IMAGE, 0, 0, 20, 20);
  RendererShape(text, FE_STRING, 0, 0, 1, 1);
  Attach(image, texture);
  Attach(text, renderFont);
  text.wide.AssignNarrow("ABAB");
  const FEDrawEntry list[] = {{&image, 0}, {&text, 0}};
  auto frame = [&] {
    renderer->DrawBegin();
    renderer->DrawObjects(list, 2);
    renderer->DrawEnd();
  };
  image.flags = text.flags = kRebuildMark;
  frame();
  // One quad for the image and four for the letters of "ABAB".
  EXPECT_EQ(renderer->quadsBuilt, 5u);
  image.flags = text.flags = 0;
  frame();
  EXPECT_EQ(renderer->quadsBuilt, 5u) << "replayed";
  SetColour(text, 10, 20, 30, 255);
  image.flags = text.flags = kRebuildMark | kColourOnly;
  frame();
  EXPECT_EQ(renderer->quadsBuilt, 5u) << "recoloured in place";
  EXPECT_EQ(renderer->glyphCache.QuadsOf(renderer->glyphCache.Find(&text))[0].colours[2], 0xFF0A141Eu);
  // The image keeps its colour-only mark from above and is recoloured, so just the text's four
  // quads are added: 5 + 4 = 9.
  text.flags = kRebuildMark;
  frame();
  EXPECT_EQ(renderer->quadsBuilt, 9u) << "any other change lays the text out again";
  renderer->DropObject(&text);
  EXPECT_EQ(renderer->glyphCache.Find(&text), nullptr);
  // The image's single quad stays, which shows that dropping an object gives back no more than its
  // own quads.
  EXPECT_EQ(renderer->glyphCache.QuadsInUse(), 1);
}

// The engine clears an object's change marks whether or not the object was
// drawn (a transparent group is left out of the draw list), so a text changed
// while its object was not drawn must not come back as the old quads.
TEST_F(FEngRenderer, AnObjectLeftOutOfAPassIsLaidOutAgainWhenItReturns) {
  Open(64, 48);
  MakeFont();
  FEString text, other;
  RendererShape(text, FE_STRING, 0, 0, 1, 1);
  RendererShape(other, FE_STRING, 0, 0, 1, 1);
  Attach(text, renderFont);
  Attach(other, renderFont);
  text.wide.AssignNarrow("ABAB");
  other.wide.AssignNarrow("B");
  const FEDrawEntry both[] = {{&text, 0}, {&other, 0}};
  const FEDrawEntry otherOnly[] = {{&other, 0}};
  auto frame = [&](const FEDrawEntry* list, uint32_t count) {
    renderer->DrawBegin();
    renderer->DrawObjects(list, count);
    renderer->DrawEnd();
  };
  text.flags = other.flags = kRebuildMark;
  frame(both, 2);
  EXPECT_EQ(renderer->quadsBuilt, 5u);
  // From here no object carries a change mark, so the later layout of the text can come only from
  // its entry being gone from the cache.
  text.flags = other.flags = 0;
  frame(otherOnly, 1);
  EXPECT_EQ(renderer->glyphCache.Find(&text), nullptr) << "not drawn: its quads leave the cache";
  EXPECT_NE(renderer->glyphCache.Find(&other), nullptr) << "drawn: kept";
  text.wide.AssignNarrow("A");
  frame(both, 2);
  // The total rises from 5 by the one glyph of the new text "A". Stale quads would have left it at
  // 5 and shown four letters.
  EXPECT_EQ(renderer->quadsBuilt, 6u) << "the new text laid out, the other replayed";
  EXPECT_EQ(renderer->glyphCache.QuadsOf(renderer->glyphCache.Find(&text)).size(), 1u);
}

// A group fading in changes the colour its children are drawn in while the
// children themselves carry no change mark.
TEST_F(FEngRenderer, AReplayedObjectFollowsItsParentsColour) {
  Open(64, 48);
  MakeFont();
  FEObject group;
  FEString text;
  RendererShape(group, FE_GROUP, 0, 0, 1, 1);
  RendererShape(text, FE_STRING, 0, 0, 1, 1);
  Attach(text, renderFont);
  text.wide.AssignNarrow("AB");
  text.transformId = 3;
  const FEDrawEntry list[] = {{&text, 0}};
  auto frame = [&](int alpha) {
    SetColour(group, 255, 255, 255, alpha);
    // The group's colour reaches the text through slot 3, so the slot has to be computed anew
    // before the pass; setting the colour in the group's block is not enough.
    renderer->UpdateTransform(3, &group);
    renderer->DrawBegin();
    renderer->DrawObjects(list, 1);
    renderer->DrawEnd();
    // Clears the mark after the first frame so that the second one takes the replay path.
    text.flags = 0;
  };
  text.flags = kRebuildMark;
  frame(0x40);
  ASSERT_NE(renderer->glyphCache.Find(&text), nullptr);
  const uint32_t faded = renderer->glyphCache.QuadsOf(renderer->glyphCache.Find(&text))[0].colours[0];
  // A loose bound is enough: the group's alpha of 0x40 must show in the quads, and full white
  // would fail.
  EXPECT_LT(faded >> 24, 0x80u);
  frame(0xFF);
  EXPECT_EQ(renderer->quadsBuilt, 2u) << "recoloured, not laid out again";
  for (const auto& quad : renderer->glyphCache.QuadsOf(renderer->glyphCache.Find(&text)))
    EXPECT_EQ(quad.colours[0], 0xFFFFFFFFu);
}

TEST_F(FEngRenderer, AFullCacheDrawsUncachedAndTriesAgainNextFrame) {
  Open(64, 48);
  MakeFont();
  FEString text;
  RendererShape(text, FE_STRING, 0, 0, 1, 1);
  Attach(text, renderFont);
  // One quad per letter makes 1100, more than the glyph cache can take for this object, while
  // quadsBuilt still has to count them as built.
  std::string long_text(1100, 'A');
  text.wide.AssignNarrow(long_text.c_str());
  text.flags = kRebuildMark;
  const FEDrawEntry list[] = {{&text, 0}};
  renderer->DrawBegin();
  renderer->DrawObjects(list, 1);
  renderer->DrawEnd();
  EXPECT_EQ(renderer->quadsBuilt, 1100u);
  EXPECT_EQ(renderer->glyphCache.Find(&text), nullptr) << "no room: drawn uncached";
  text.wide.AssignNarrow("AB");
  // No mark is set, yet the text has to be laid out: having no cache entry is reason enough. That
  // adds two quads to the 1100.
  text.flags = 0;
  renderer->DrawBegin();
  renderer->DrawObjects(list, 1);
  renderer->DrawEnd();
  EXPECT_EQ(renderer->quadsBuilt, 1102u);
  EXPECT_NE(renderer->glyphCache.Find(&text), nullptr) << "cached on the next try";
}

TEST_F(FEngRenderer, ADrawListWhileThePassIsClosedIsIgnored) {
  Open(64, 48);
  MakeTexture();
  FEObject image;
  RendererShape(image, FE_IMAGE, 0, 0, 20, 20);
  Attach(image, texture);
  const FEDrawEntry list[] = {{&image, 0}};
  // No DrawBegin has run yet, so the list must be dropped without building a quad.
  renderer->DrawObjects(list, 1);
  EXPECT_EQ(renderer->quadsBuilt, 0u);
  renderer->enabled = false;
  renderer->DrawBegin();
  EXPECT_FALSE(renderer->passOpen) << "not before the overlays enable it";
  renderer->enabled = true;
  // skipPass suppresses a single DrawBegin, which clears it, so the next call opens the pass
  // again.
  renderer->skipPass = true;
  renderer->DrawBegin();
  EXPECT_FALSE(renderer->passOpen);
  EXPECT_FALSE(renderer->skipPass) << "the skip flag is spent";
  renderer->DrawBegin();
  EXPECT_TRUE(renderer->passOpen);
  EXPECT_EQ(CRender::GetRenderState(4), 5);
  renderer->DrawEnd();
  EXPECT_FALSE(renderer->passOpen);
  EXPECT_EQ(CRender::GetRenderState(4), 0);
}

TEST_F(FEngRenderer, OneTextureOfQuadsIsOneDeviceDraw) {
  Open(64, 48);
  MakeTexture();
  // Sized once, before the list takes the addresses of its elements; growing the vector later
  // would leave those addresses dangling.
  std::vector<FEObject> images(100);
  std::vector<FEDrawEntry> list;
  for (FEObject& image : images) {
    RendererShape(image, FE_IMAGE, 0, 0, 4, 4);
    Attach(image, texture);
    image.flags = kRebuildMark;
    list.push_back({&image, 0});
  }
  renderer->DrawBegin();
  // The counters are reset after DrawBegin, so whatever opening the pass may count stays out of
  // the figures.
  renderer->batch.draws = renderer->batch.textureChanges = 0;
  renderer->DrawObjects(list.data(), static_cast<uint32_t>(list.size()));
  renderer->DrawEnd();
  // 100 quads split into a full batch of 63 and a rest of 37.
  EXPECT_EQ(renderer->batch.draws, 2u) << "63 quads a flush";
  EXPECT_EQ(renderer->batch.textureChanges, 1u);

  // Entries drawn end to start: image, text, image, image: three runs of one
  // texture each, the first in the texture the last pass ended with.
  MakeFont();
  FEString text;
  RendererShape(text, FE_STRING, 0, 0, 1, 1);
  Attach(text, renderFont);
  text.wide.AssignNarrow("AB");
  text.flags = kRebuildMark;
  // Read from the end: images[2], then the text, then images[1] and images[0], which share a
  // batch. Going to the font's texture and back makes the two changes.
  const FEDrawEntry mixed[] = {{&images[0], 0}, {&images[1], 0}, {&text, 0}, {&images[2], 0}};
  renderer->DrawBegin();
  renderer->batch.draws = renderer->batch.textureChanges = 0;
  renderer->DrawObjects(mixed, 4);
  renderer->DrawEnd();
  EXPECT_EQ(renderer->batch.draws, 3u);
  EXPECT_EQ(renderer->batch.textureChanges, 2u);

  // An untextured quad between two runs of one texture: two changes (to none and back).
  FEObject plain;
  RendererShape(plain, FE_IMAGE, 0, 0, 4, 4);
  plain.flags = kRebuildMark;
  const FEDrawEntry around[] = {{&images[0], 0}, {&plain, 0}, {&images[1], 0}};
  renderer->DrawBegin();
  renderer->batch.draws = renderer->batch.textureChanges = 0;
  renderer->DrawObjects(around, 3);
  renderer->DrawEnd();
  EXPECT_EQ(renderer->batch.textureChanges, 2u);
}

TEST_F(FEngRenderer, PicturesOfAnImageAStringAndARotatedGroupWithEntriesDrawnEndToStart) {
  constexpr int kSize = 128;
  Open(kSize, kSize);
  MakeTexture();
  MakeFont();
  FEObject image, under, over, group;
  FEString text;
  RendererShape(image, FE_IMAGE, -200, -150, 160, 120);
  Attach(image, texture);
  RendererShape(text, FE_STRING, -300, 100, 4, 4);
  Attach(text, renderFont);
  text.wide.AssignNarrow("AB A");
  SetColour(text, 255, 255, 0, 255);
  // A group turned by 45 degrees holding two untextured squares: the list's
  // first entry is drawn last, so it lies on top.
  RendererShape(group, FE_GROUP, 150, 100, 1, 1);
  // A quaternion holds the sine and cosine of half the angle, here 22.5 degrees.
  group.Floats(0)[12] = 0.38268343f;  // quaternion z
  group.Floats(0)[13] = 0.92387953f;
  // Both squares take their place from slot 3, so it has to be filled before they are drawn.
  renderer->UpdateTransform(3, &group);
  RendererShape(over, FE_IMAGE, 0, 0, 120, 120);
  SetColour(over, 0, 255, 0, 255);
  over.transformId = 3;
  // Moved 40 along the group's turned axis, this square still covers the group's origin (-20 to
  // 100 in its own x), so the pixel read there shows which square was drawn last.
  RendererShape(under, FE_IMAGE, 40, 0, 120, 120);
  SetColour(under, 255, 255, 255, 255);
  under.transformId = 3;
  image.flags = text.flags = over.flags = under.flags = kRebuildMark;
  const FEDrawEntry list[] = {{&over, 0}, {&under, 0}, {&image, 0}, {&text, 0}};
  renderer->DrawBegin();
  renderer->DrawObjects(list, 4);
  renderer->DrawEnd();
  ASSERT_NE(renderFont->GetTexture(), nullptr);
  ASSERT_NE(renderFont->GetTexture()->GetTAR(), nullptr);
  int width = 0, height = 0;
  const std::vector<uint32_t> pixels = Pixels(&width, &height);
  ASSERT_EQ(width, kSize);
  // The point is 12 layout units right of and below the text's start, 3 font units at scale 4, and
  // so inside the first 'A', which spans 1 to 7. On the 128-pixel screen that is 64 - 57 = 7
  // across and 64 + 29 = 93 down, with integer division.
  const int tx = kSize / 2 + (-300 + 12) * kSize / 640, ty = kSize / 2 + (100 + 12) * kSize / 480;
  EXPECT_EQ(pixels[static_cast<size_t>(ty) * kSize + tx] & 0xFFFFFF, 0xFFFF00u) << "the string in its colour";
  const int cx = kSize / 2 + 150 * kSize / 640, cy = kSize / 2 + 100 * kSize / 480;
  EXPECT_EQ(pixels[static_cast<size_t>(cy) * kSize + cx] & 0xFFFFFF, 0x00FF00u) << "the first entry on top";
  // The two sampled pixels pin down the order and the colour; the stored picture covers the rest,
  // such as the texture's halves and the rotated edges.
  EXPECT_EQ(strictgolden::Compare("feng_renderer_objects", pixels, width, height), "");
}

}  // namespace
