// Fonts on the host's device: sheets made into textures (converted and padded
// when needed), glyph quads in the shared arrays and their draws, the render
// font's prepared picture, printing through viewports, and the built-in
// font's line against its golden PNG.
#include "lib/cmn/render_qxgl/render_font.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "platform/image/font.h"
#include "platform/image/shape.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "qxgl/back_buffer.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/fonts/font_device.h"
#include "qxgl/textures/fail_shape.h"
#include "qxgl/textures/tar.h"
#include "qxgl/methods/golden_png.h"

namespace {

using namespace D3D8;

// Width and height of the square window and of every picture read back, in pixels.
constexpr int kFontTargetSize = 64;

// A font of one glyph 'A' (6 x 7 at (8, 4) of the sheet, offsets 1 and 2)
// over a sheet of the format number and height given, every texel white.
std::vector<uint8_t> OneGlyphFont(int format, int sheetHeight) {
  Shape* sheet = SHAPE_create(32, sheetHeight, format, 32, 0, 0, 0, 0);
  std::memset(SHAPE_pixels(sheet), 0xFF, static_cast<size_t>(SHAPE_levelbytes(sheet->type(), 32, sheetHeight)));
  // In order: code 65 ('A'), width 6, height 7, sheet position (8, 4), then a 7, and the offsets 1
  // and 2. The quad test further down works out its corners from these numbers.
  const FontGlyph glyphs[] = {{65, 6, 7, 8, 4, 7, 1, 2}};
  FontSpec spec{glyphs, 1, nullptr, 0, false, 9, 3, 12, sheet, 0, 0};
  // FONT_write without a buffer returns the size it needs. The image is allocated from that with
  // 16 bytes to spare, and the second call fills it.
  std::vector<uint8_t> image(static_cast<size_t>(FONT_write(spec, nullptr, 0)) + 16);
  // Font images start on a 16-byte boundary, as a loaded file does.
  FONT_write(spec, image.data(), static_cast<int64_t>(image.size()));
  // The sheet is needed only up to the second FONT_write; from here on callers work with the
  // returned bytes alone.
  SHAPE_free(sheet);
  return image;
}

// Views the bytes in place without a copy. The font's address is also what FindFontContext looks
// it up by, so the vector must not be resized or destroyed while the font is selected.
Font* FontOf(std::vector<uint8_t>& image) { return reinterpret_cast<Font*>(image.data()); }

// glyphTable is a byte offset from the start of the font. With a single glyph, the start of the
// table is the record of 'A'.
const uint8_t* GlyphRecord(const Font* font) { return reinterpret_cast<const uint8_t*>(font) + font->glyphTable; }

// Opens a 64 by 64 window on a 32-bit desktop. After Init the default font already exists and
// counts as one selected font, which is why the tests compare selection counts with a starting
// figure.
class RenderFontTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    AdapterProfile profile = HostAdapterProfile();
    profile.currentMode.Format = D3DFMT_X8R8G8B8;
    InstallAdapterProfile(profile);
    ASSERT_TRUE(CRender::CreateDevice(false));
    ASSERT_TRUE(CRender::Init(kFontTargetSize, kFontTargetSize, nullptr, false, 0));
  }
  void TearDown() override {
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::ForgetCaps();
  }
  // Lit pixels' bounding box of the back buffer: left, top, right, bottom (inclusive).
  static std::vector<int> LitBox(const std::vector<uint32_t>& pixels) {
    // The box starts inside out, so the first lit pixel sets all four sides. With no lit pixel the
    // right side stays -1, which callers use to detect an empty picture.
    std::vector<int> box = {kFontTargetSize, kFontTargetSize, -1, -1};
    // The colour is compared as one 24-bit number, so for white or grey text a pixel counts as lit
    // when it is brighter than middle grey: 0x818181 is in, 0x808080 is not.
    for (int y = 0; y < kFontTargetSize; ++y)
      for (int x = 0; x < kFontTargetSize; ++x)
        if ((pixels[y * kFontTargetSize + x] & 0xFFFFFF) > 0x808080) {
          box[0] = std::min(box[0], x), box[1] = std::min(box[1], y);
          box[2] = std::max(box[2], x), box[3] = std::max(box[3], y);
        }
    return box;
  }
  // Clears the viewport, runs the draw inside its Begin and End, and reads the back buffer once
  // End is done, so the picture holds nothing from an earlier call. State 4 is 2 only for that
  // time and is popped before returning.
  template <class Draw>
  static std::vector<uint32_t> Picture(CRenderViewPort& viewport, Draw draw) {
    CRender::PushGameRenderState(4, 2);
    viewport.Begin();
    viewport.Clear();
    draw();
    viewport.End();
    CRender::PopGameRenderState(4);
    return ReadLibraryBackBuffer(kFontTargetSize);
  }
};

// The library's font hooks themselves.
class FontHooksTest : public RenderFontTest {};

TEST_F(FontHooksTest, ASheetTwentyHighIsPaddedToThirtyTwoZeroRowsAndMarked) {
  Shape* sheet = SHAPE_create(8, 20, 32, 32, 0, 0, 0, 0);
  // Every byte is nonzero, so the rows added below the sheet can be told from its own.
  std::memset(SHAPE_pixels(sheet), 0x7F, 8 * 20 * 4);
  Shape* converted = QXGL::FONT_convertshapetype(sheet);
  ASSERT_NE(converted, nullptr);
  EXPECT_EQ(converted->height, 32);
  EXPECT_EQ(converted->width, 8);
  EXPECT_EQ(converted->flags & (0x1000u | 0x8000u), 0u);
  // The row size comes from the converted shape's type, since conversion may change the format as
  // well as the height.
  const int rowBytes = static_cast<int>(SHAPE_levelbytes(converted->type(), 8, 1));
  const uint8_t* pixels = SHAPE_pixels(converted);
  EXPECT_NE(pixels[19 * rowBytes], 0) << "the sheet's last row";
  for (int i = 20 * rowBytes; i < 32 * rowBytes; ++i) ASSERT_EQ(pixels[i], 0) << "byte " << i;
  EXPECT_EQ(std::string(reinterpret_cast<const char*>(pixels + 32 * rowBytes), 4), "CSHP");
  uint32_t size = 0;
  // The four bytes in front of the shape hold the size of the whole allocation, 24 bytes more than
  // the 32 rows of pixels. The block starts at that size field, so it is given back from there
  // through QXGL::Free and not with SHAPE_free.
  std::memcpy(&size, reinterpret_cast<uint8_t*>(converted) - 4, 4);
  EXPECT_EQ(size, static_cast<uint32_t>(32 * rowBytes + 24));
  QXGL::Free(reinterpret_cast<uint8_t*>(converted) - 4, size);
  SHAPE_free(sheet);
}

TEST_F(FontHooksTest, ASupportedPowerOfTwoSheetIsUsedAsItIsAndSelectingAgainKeepsItsTexture) {
  const struct {
    int format, height;
    bool converted;
  } cases[] = {{32, 64, false}, {32, 20, true}};
  for (const auto& c : cases) {
    std::vector<uint8_t> image = OneGlyphFont(c.format, c.height);
    const int selected = QXGL::SelectedFontCount();
    QXGL::FontSelect(FontOf(image));
    QXGL::FontContext* context = QXGL::FindFontContext(FontOf(image));
    ASSERT_NE(context, nullptr);
    ASSERT_NE(context->texture, nullptr);
    EXPECT_EQ(context->converted != nullptr, c.converted) << c.height;
    // The factor has to use the texture's height, not the sheet's: 20 rows padded to 32 give 1/32.
    // Dividing by 20 would place every glyph too low in the texture.
    EXPECT_FLOAT_EQ(context->inverseHeight, 1.0f / (c.converted ? 32.0f : 64.0f));
    QXGL::TAR* texture = context->texture;
    // Selecting a font twice doesn't count twice: the total rises by one, and the single
    // FontRelease below removes the context.
    QXGL::FontSelect(FontOf(image));
    EXPECT_EQ(context->texture, texture) << "not rebuilt";
    EXPECT_EQ(QXGL::SelectedFontCount(), selected + 1);
    QXGL::FontRelease(FontOf(image));
    EXPECT_EQ(QXGL::FindFontContext(FontOf(image)), nullptr);
    EXPECT_EQ(QXGL::SelectedFontCount(), selected);
  }
}

TEST_F(FontHooksTest, AGlyphIsAQuadOfFourVerticesAndSixIndicesByTheFormulas) {
  std::vector<uint8_t> image = OneGlyphFont(32, 64);
  Font* font = FontOf(image);
  QXGL::FontSelect(font);
  QXGL::FontContext* context = QXGL::FindFontContext(font);
  ASSERT_NE(context, nullptr);
  // Each field gets a different value, so two that were swapped in the vertex would show up.
  context->colour = 0xFF336699u;
  context->z = 0.25f;
  context->rhw = 0.5f;
  context->offsetU = 0.5f;
  context->offsetV = 2.0f;
  font->scaleX = 2.0f;
  font->scaleY = 3.0f;
  QXGL::FontBegin(font);
  QXGL::FontDrawGlyph(font, GlyphRecord(font), 100.0f, 50.0f);
  // A second glyph shows that its indices are shifted by 4, past the first quad's vertices: 0 1 3
  // 3 1 2 becomes 4 5 7 7 5 6.
  QXGL::FontDrawGlyph(font, GlyphRecord(font), 0.0f, 0.0f);
  // Read before FontEnd, which draws the glyphs held so far.
  const QXGL::FontHeldGlyphs held = QXGL::HeldFontGlyphs();
  ASSERT_EQ(held.vertexCount, 8);
  ASSERT_EQ(held.indexCount, 12);
  EXPECT_EQ(std::vector<uint16_t>(held.indices, held.indices + 12),
            (std::vector<uint16_t>{0, 1, 3, 3, 1, 2, 4, 5, 7, 7, 5, 6}));
  // Glyph 6 x 7 at (8, 4), offsets (1, 2), sheet 32 x 64; pen (100, 50), scales 2 and 3.
  const float ru = 1 / 32.0f, rv = 1 / 64.0f;
  // Left is 100 + 1 * 2 = 102 and top is 50 + 2 * 3 = 56; right is 102 + 6 * 2 = 114 and bottom is
  // 56 + 7 * 3 = 77. The font's scales apply to offsets and size but not to the pen. Texture
  // coordinates stay unscaled: the context's 0.5 and 2 texels are added first, then the sheet's
  // size divides.
  const float expected[4][4] = {{102, 56, (8 + 0.5f) * ru, (4 + 2) * rv},
                                {114, 56, (14 + 0.5f) * ru, (4 + 2) * rv},
                                {114, 77, (14 + 0.5f) * ru, (11 + 2) * rv},
                                {102, 77, (8 + 0.5f) * ru, (11 + 2) * rv}};
  for (int v = 0; v < 4; ++v) {
    // A vertex is seven floats: x, y, z, rhw, colour, u and v. The colour is stored as raw bits in
    // a float's place, so it is copied out with memcpy instead of being converted.
    const float* vertex = held.vertices + 7 * v;
    EXPECT_FLOAT_EQ(vertex[0], expected[v][0]) << v;
    EXPECT_FLOAT_EQ(vertex[1], expected[v][1]) << v;
    EXPECT_FLOAT_EQ(vertex[2], 0.25f);
    EXPECT_FLOAT_EQ(vertex[3], 0.5f);
    uint32_t colour = 0;
    std::memcpy(&colour, vertex + 4, 4);
    EXPECT_EQ(colour, 0xFF336699u);
    EXPECT_FLOAT_EQ(vertex[5], expected[v][2]) << v;
    EXPECT_FLOAT_EQ(vertex[6], expected[v][3]) << v;
  }
  QXGL::FontEnd(font);
  QXGL::FontRelease(font);
}

TEST_F(FontHooksTest, GlyphsBetweenBeginAndEndMakeOneDrawAndPastTheArraysTwo) {
  std::vector<uint8_t> image = OneGlyphFont(32, 64);
  Font* font = FontOf(image);
  QXGL::FontSelect(font);
  const struct {
    int glyphs;
    int64_t draws;
    bool batched;
  } cases[] = {{0, 0, false}, {1, 1, false}, {300, 1, true}, {1500, 2, false}, {1500, 2, true}, {2048, 2, true}};
  std::vector<FontGlyphPlacement> placements(2048, FontGlyphPlacement{GlyphRecord(font), 4.0f, 4.0f});
  for (const auto& c : cases) {
    // The draw counter keeps running from test to test, so only the difference across one Begin
    // and End is compared.
    const int64_t before = QXGL::HeldFontGlyphs().draws;
    QXGL::FontBegin(font);
    if (c.batched) {
      // Batches of at most 128, the last one shorter: 300 glyphs go in as 128, 128 and 44.
      for (int at = 0; at < c.glyphs; at += 128)
        QXGL::FontDrawGlyphs(font, placements.data() + at, std::min(128, c.glyphs - at));
    } else {
      for (int i = 0; i < c.glyphs; ++i) QXGL::FontDrawGlyph(font, GlyphRecord(font), 4.0f, 4.0f);
    }
    const QXGL::FontHeldGlyphs held = QXGL::HeldFontGlyphs();
    // Full arrays are drawn only when one more glyph arrives. A count equal to the capacity
    // therefore still holds all of them, not 0, and one glyph more leaves 1.
    const int expectedHeld = c.glyphs == 0 ? 0 : (c.glyphs - 1) % QXGL::kFontGlyphCapacity + 1;
    EXPECT_EQ(held.vertexCount, 4 * expectedHeld) << c.glyphs;
    QXGL::FontEnd(font);
    EXPECT_EQ(QXGL::HeldFontGlyphs().draws - before, c.draws) << c.glyphs << " glyphs";
  }
  QXGL::FontRelease(font);
}

TEST_F(FontHooksTest, TheArraysGoWithTheLastSelectedFont) {
  std::vector<uint8_t> image = OneGlyphFont(32, 64);
  QXGL::FontSelect(FontOf(image));
  EXPECT_NE(QXGL::HeldFontGlyphs().vertices, nullptr);
  // The default font holds a selection of its own. With it gone only this test's font remains, so
  // its release is the last one and must free the arrays.
  CRender::DestroyDefaultFont();
  EXPECT_EQ(QXGL::SelectedFontCount(), 1);
  EXPECT_NE(QXGL::HeldFontGlyphs().vertices, nullptr);
  QXGL::FontRelease(FontOf(image));
  EXPECT_EQ(QXGL::SelectedFontCount(), 0);
  EXPECT_EQ(QXGL::HeldFontGlyphs().vertices, nullptr);
  EXPECT_EQ(QXGL::HeldFontGlyphs().indices, nullptr);
}

TEST_F(RenderFontTest, APictureIsPreparedAtThePowerOfTwoHeightWithClearRowsBelow) {
  const struct {
    int height, prepared;
  } cases[] = {{100, 128}, {64, 64}, {1, 1}};
  for (const auto& c : cases) {
    Shape* sheet = SHAPE_create(16, c.height, 32, 32, 0, 0, 0, 0);
    std::memset(SHAPE_pixels(sheet), 0xFF, static_cast<size_t>(16 * c.height * 4));
    Shape* picture = CRenderFont::PreparePicture(sheet);
    ASSERT_NE(picture, nullptr);
    EXPECT_EQ(picture->type(), SHAPE_4444);
    EXPECT_EQ(picture->height, c.prepared);
    EXPECT_EQ(picture->width, 16);
    const uint8_t* pixels = SHAPE_pixels(picture);
    // A 4444 texel takes two bytes, so a row of 16 is 32 bytes. For height 100 the last sheet row
    // starts at byte 3168, and bytes 3200 to 4095 must be clear.
    EXPECT_EQ(pixels[(c.height - 1) * 32], 0xFF);
    for (int i = c.height * 32; i < c.prepared * 32; ++i) ASSERT_EQ(pixels[i], 0) << c.height << " byte " << i;
    SHAPE_free(picture);
    SHAPE_free(sheet);
  }
}

TEST_F(RenderFontTest, TheBuiltInFontPrintsALine) {
  CRenderFont* font = CRender::GetDefaultFont();
  ASSERT_NE(font, nullptr);
  const QXGL::FontContext* context = QXGL::FindFontContext(font->GetFont());
  ASSERT_NE(context, nullptr);
  EXPECT_NE(context->texture->GetShape(), QXGL::FailShape()) << "the prepared picture is drawn";
  EXPECT_STREQ(font->GetTexture()->GetName(), "FntT") << "\"FntTxure\" in a texture's four characters";
  CRenderViewPort viewport(0, 0, kFontTargetSize, kFontTargetSize, 1, 100, nullptr, nullptr, 0, 0, 0);
  const std::vector<uint32_t> pixels = Picture(viewport, [&] { font->Print(4, 28, "12:34"); });
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kFontTargetSize * kFontTargetSize));
  const std::vector<int> box = LitBox(pixels);
  // The pen is at (4, 28) and the bounds leave room for five cells of 8 by 8, so lit pixels must
  // lie within x 4 to 44 and y 28 to 36. These checks show a misplaced line more plainly than the
  // picture comparison does.
  EXPECT_GE(box[0], 4);
  EXPECT_LE(box[2], 4 + 5 * 8);
  EXPECT_GE(box[1], 28);
  EXPECT_LE(box[3], 28 + 8);
  EXPECT_GT(box[2] - box[0], 24) << "five glyphs";
  EXPECT_EQ(goldentest::CompareWithGolden("builtin_font_line", pixels, kFontTargetSize), "");
}

TEST_F(RenderFontTest, AViewportScalingByTwoDoublesTheGlyphsForThatCallOnly) {
  CRenderFont* font = CRender::GetDefaultFont();
  ASSERT_NE(font, nullptr);
  CRenderViewPort whole(0, 0, kFontTargetSize, kFontTargetSize, 1, 100, nullptr, nullptr, 0, 0, 0);
  const std::vector<int> plain = LitBox(Picture(whole, [&] { font->Print(2, 2, "8"); }));
  // A 32 by 32 viewport on the 64 by 64 target makes the scale 2 in both directions.
  CRenderViewPort half(0, 0, kFontTargetSize / 2, kFontTargetSize / 2, 1, 100, nullptr, nullptr, 0, 0, 0);
  // Saved before printing, because the viewport's scale must not stay in the font's own fields
  // after the call.
  const float scaleX = font->GetFont()->scaleX, scaleY = font->GetFont()->scaleY;
  const std::vector<int> doubled = LitBox(Picture(half, [&] { font->Print(2, 2, "8"); }));
  EXPECT_EQ(font->GetFont()->scaleX, scaleX);
  EXPECT_EQ(font->GetFont()->scaleY, scaleY);
  // Fails when the plain picture is empty, as the sizes compared below would then mean nothing.
  // The box is inclusive, hence the + 1 in each size, and the doubled glyph may be off by one
  // pixel at its edges.
  ASSERT_GE(plain[2], plain[0]);
  EXPECT_NEAR(doubled[2] - doubled[0] + 1, 2 * (plain[2] - plain[0] + 1), 1);
  EXPECT_NEAR(doubled[3] - doubled[1] + 1, 2 * (plain[3] - plain[1] + 1), 1);
  EXPECT_NEAR(doubled[0], 2 * plain[0], 1) << "the position scales too";
}

TEST_F(RenderFontTest, PrintingAtAPointPrintsAtItsProjectionRoundedDown) {
  CRenderFont* font = CRender::GetDefaultFont();
  ASSERT_NE(font, nullptr);
  CRenderCamera camera;
  camera.SetMatrix(g_IdentityMatrix4);
  CRenderViewPort viewport(0, 0, kFontTargetSize, kFontTargetSize, 1, 100, &camera, nullptr, 0, 0, 0);
  const Vector4 point{-3.1f, 2.3f, -40.0f, 1.0f};  // the camera looks down -z
  float projected[4] = {};
  // The projection is worked out inside the callback, between Begin and End, so it uses the same
  // viewport and camera as the PrintAt3D call beside it.
  const std::vector<uint32_t> at3D = Picture(viewport, [&] {
    const float in[4] = {point.x, point.y, point.z, 1.0f};
    CRenderViewPort::GetProjector()->Project(1, in, projected, nullptr, 1, false);
    font->PrintAt3D(point, "4");
  });
  // On a whole pixel, rounding down would change nothing and the comparison would prove little, so
  // the point has to fall between pixels.
  ASSERT_GT(projected[0] - std::floor(projected[0]), 0.05f) << "a point off the pixel grid";
  const std::vector<uint32_t> flat =
      Picture(viewport, [&] { font->Print(std::floor(projected[0]), std::floor(projected[1]), "4"); });
  EXPECT_NE(LitBox(at3D)[2], -1) << "a point in front of the camera shows its text";
  EXPECT_EQ(LitBox(at3D), LitBox(flat));
  QXGL::FontContext* context = QXGL::FindFontContext(font->GetFont());
  ASSERT_NE(context, nullptr);
  // The projector gives a negative depth for a point in front of the camera, and the font stores
  // it with the sign turned. It is read after the flat print too, so the value from PrintAt3D has
  // to last through a plain Print.
  EXPECT_FLOAT_EQ(context->z, -projected[2]);
  EXPECT_GT(context->z, 0.0f) << "in front of the camera";
  EXPECT_LT(context->z, 1.0f);
}

}  // namespace
