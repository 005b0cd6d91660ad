// Texture stamping: placement, the half-size stamp without block-compressed
// textures, and the full-size stamp packed back on a device that holds them.
#include "cmn/render_qxgl/texture_stamp.h"

#include <gtest/gtest.h>

#include <cstdlib>
#include <cstring>
#include <memory>
#include <vector>

#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/image/dxt.h"
#include "platform/image/shape.h"
#include "platform/memory/memory.h"
#include "qxgl/caps/caps.h"
#include "qxgl/textures/shape_container.h"

namespace {

// Stamps small logo pictures onto jersey textures and compares the result pixel by pixel with a
// rule worked out in the test itself. Shapes drawn by a function of x and y become owned textures,
// TextureStamp changes the target in place, and the target is read back directly when it is 32-bit
// or through the DXT decoder when it is packed. The formats the device offers decide which way the
// stamp goes, so a test of the packed way must offer DXT1 before stamping. Those formats are
// forgotten again after each test.
struct Owned {
  void operator()(CTexture* texture) const { RENDER_Delete(texture); }
};
using TexturePtr = std::unique_ptr<CTexture, Owned>;

// Callers do not free a shape they pass in here. Memory from RENDER_New has to go back through
// RENDER_Delete, so the pointer carries its own deleter.
TexturePtr Texture(Shape* entry) {
  CTexture* texture = RENDER_New<CTexture>("CTexture");
  texture->Init(entry, "tex", true);
  return TexturePtr(texture);
}

// A 32-bit picture filled by f(x, y).
template <class F>
Shape* Picture(int width, int height, F f) {
  Shape* shape = SHAPE_create(width, height, 32, 0, 0, 0, 0, 0);
  for (int y = 0; y < height; ++y)
    for (int x = 0; x < width; ++x) SHAPE_setpixel(shape, x, y, 0, f(x, y));
  return shape;
}

// The stamp's source: 2 × 2 quads of one colour each, by quad column:
// alpha 0, 128 and 255 in turn.
uint32_t SourcePixel(int x, int y) {
  const uint32_t alphas[3] = {0x00, 0x80, 0xFF};
  // The index grows along both axes, so equal quads lie on diagonals: pixel (2, 0) gives 1 and
  // alpha 0x80, pixel (4, 2) gives 3 % 3 = 0 and alpha 0.
  const int quad = (x / 2 + y / 2) % 3;
  return alphas[quad] << 24 | 0x2080E0u;
}
constexpr uint32_t kJersey = 0xFF602010u;

// The stamp rule: a transparent source pixel keeps the destination, any
// other replaces it.
uint32_t Stamped(uint32_t destination, uint32_t source) { return (source >> 24) == 0 ? destination : source; }

class TextureStampTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
  // The caps slots hold a raw pointer to the fixture's record, so they are cleared before that
  // record is destroyed. It also keeps an offered DXT1 format from reaching a test that expects
  // none.
  void TearDown() override { QXGL::ForgetCaps(); }
  // A device that holds DXT1 textures.
  void OfferBlockTextures() {
    caps = std::make_unique<QXGL::CapsRecord>();
    caps->valid = 1;
    caps->textureFormats[0] = QXGL::ShapeTypeFormat(SHAPE_DXT1);
    caps->textureFormats[1] = QXGL::ShapeTypeFormat(SHAPE_8888);
    QXGL::SetCapsSlot(true, caps.get());
    QXGL::SetCapsSlot(false, caps.get());
    ASSERT_NE(QXGL::QueryCaps(), nullptr);
  }
  std::unique_ptr<QXGL::CapsRecord> caps;
};

TEST_F(TextureStampTest, PlacementMovesOntoMultiplesOfFourTowardTheCentre) {
  // 0.31 * 256 is 79.36 and goes down to 76, while 0.29 * 256 is 74.24 and goes up to 76. That
  // fits a comparison of start plus half of 100 with the middle, 128: 79 + 50 is past it, 74 + 50
  // is short of it.
  const struct {
    float fraction;
    int at;
  } cases[] = {{0.5f, 128}, {0.31f, 76}, {0.29f, 76}, {0.0f, 0}, {0.375f, 96}, {0.9f, 228}, {0.1f, 28}};
  for (const auto& c : cases) EXPECT_EQ(TextureStampPosition(256, 100, c.fraction), c.at) << c.fraction;
}

TEST_F(TextureStampTest, WithoutBlockTexturesTheHalfSizeSourceIsStampedAndNothingElseChanges) {
  ASSERT_FALSE(CRender::IsShapeTypeSupported(SHAPE_DXT1));
  TexturePtr jersey = Texture(Picture(64, 64, [](int, int) { return kJersey; }));
  TexturePtr logo = Texture(Picture(24, 16, SourcePixel));
  TextureStamp(jersey.get(), logo.get(), 8, 20);
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      // The 24 × 16 source lands as 12 × 8 pixels, so the rectangle ends before x = 20 and y = 28.
      const bool inside = x >= 8 && x < 8 + 12 && y >= 20 && y < 20 + 8;
      // Each half-size pixel covers one quad of one colour.
      const uint32_t want = inside ? Stamped(kJersey, SourcePixel(2 * (x - 8), 2 * (y - 20))) : kJersey;
      // Exact equality holds because halving a quad of one colour gives that colour back. Target
      // pixel (10, 20) reads source pixel (4, 0), which is opaque.
      ASSERT_EQ(SHAPE_getpixel(jersey->GetEntry(), x, y, 0), want) << x << "," << y;
    }
}

TEST_F(TextureStampTest, StampAtPlacesTheHalfSizeStampAtTheAlignedPoint) {
  TexturePtr jersey = Texture(Picture(256, 256, [](int, int) { return kJersey; }));
  TexturePtr logo = Texture(Picture(100, 100, [](int, int) { return 0xFF0000FFu; }));
  // Both fractions align to 76, and the 100 pixel logo halves to 50, so it covers 76 to 125 on
  // each axis. The five checks probe both ends of that range and the pixels just outside.
  TextureStampAt(jersey.get(), logo.get(), 0.31f, 0.29f);
  EXPECT_EQ(SHAPE_getpixel(jersey->GetEntry(), 76, 76, 0), 0xFF0000FFu);
  EXPECT_EQ(SHAPE_getpixel(jersey->GetEntry(), 75, 76, 0), kJersey);
  EXPECT_EQ(SHAPE_getpixel(jersey->GetEntry(), 76, 75, 0), kJersey);
  EXPECT_EQ(SHAPE_getpixel(jersey->GetEntry(), 125, 125, 0), 0xFF0000FFu);
  EXPECT_EQ(SHAPE_getpixel(jersey->GetEntry(), 126, 125, 0), kJersey);
}

std::vector<uint32_t> Decode(const CTexture& texture) {
  const Shape* entry = texture.GetEntry();
  std::vector<uint32_t> pixels(static_cast<size_t>(entry->width) * entry->height);
  SHAPE_dxtdecodelevel(pixels.data(), entry->width, entry->height, SHAPE_pixels(entry), DXT_MODE1);
  return pixels;
}

int Channel(uint32_t colour, int shift) { return static_cast<int>((colour >> shift) & 0xFF); }

TEST_F(TextureStampTest, WithBlockTexturesTheFullSourceIsStampedAndPackedBack) {
  OfferBlockTextures();
  ASSERT_TRUE(CRender::IsShapeTypeSupported(SHAPE_DXT1));
  // A jersey of two flat halves, packed as DXT1.
  auto jerseyPixel = [](int, int y) { return y < 32 ? kJersey : 0xFF10A040u; };
  Shape* flat = Picture(64, 64, jerseyPixel);
  // Packing makes a separate shape, so the flat picture is freed here while the packed one goes to
  // the texture.
  TexturePtr jersey = Texture(SHAPE_dxtpack(flat, DXT_MODE1, 100));
  SHAPE_free(flat);
  ASSERT_EQ(jersey->GetEntry()->type(), SHAPE_DXT1);
  // DXT1 stores each 4 × 4 block in 8 bytes, half a byte per pixel, so 64 × 64 pixels take 2048
  // bytes.
  const std::vector<uint8_t> before(SHAPE_pixels(jersey->GetEntry()),
                                    SHAPE_pixels(jersey->GetEntry()) + 64 * 64 / 2);
  // Packing already shifts colours a little, so the baseline is the decoded jersey and not the
  // picture it was made from.
  const std::vector<uint32_t> original = Decode(*jersey);
  TexturePtr logo = Texture(Picture(24, 16, SourcePixel));
  TextureStamp(jersey.get(), logo.get(), 16, 24);
  ASSERT_EQ(jersey->GetEntry()->type(), SHAPE_DXT1);
  const std::vector<uint32_t> after = Decode(*jersey);
  // DXT1 holds 565 end points and their thirds: each channel within 1/8 of its range.
  constexpr int kBound = 32;
  for (int y = 0; y < 64; ++y)
    for (int x = 0; x < 64; ++x) {
      const bool inside = x >= 16 && x < 40 && y >= 24 && y < 40;
      const uint32_t want = inside ? Stamped(original[y * 64 + x], SourcePixel(x - 16, y - 24)) : original[y * 64 + x];
      const uint32_t got = after[y * 64 + x];
      // Only the three colour channels are compared; the alpha at shift 24 is left out.
      for (int shift : {0, 8, 16})
        ASSERT_LE(std::abs(Channel(got, shift) - Channel(want, shift)), kBound) << x << "," << y << " " << shift;
      if (!inside) {
        ASSERT_EQ(got, want) << "outside the stamp nothing changes: " << x << "," << y;
      }
    }
  // Blocks wholly outside the stamp's rectangle keep their bytes.
  const uint8_t* now = SHAPE_pixels(jersey->GetEntry());
  for (int by = 0; by < 16; ++by)
    for (int bx = 0; bx < 16; ++bx) {
      // The stamp at (16, 24) sized 24 × 16 starts and ends on block edges, so it fills block
      // columns 4 to 9 and rows 6 to 9 and touches no other block in part.
      if (bx >= 4 && bx < 10 && by >= 6 && by < 10) continue;
      // Blocks are stored row by row, 16 to a row: block (10, 6) starts at (6 * 16 + 10) * 8 =
      // 848.
      const int at = (by * 16 + bx) * 8;
      ASSERT_EQ(std::memcmp(now + at, before.data() + at, 8), 0) << bx << "," << by;
    }
}

TEST_F(TextureStampTest, NullOrEmptyTexturesStampNothing) {
  TexturePtr jersey = Texture(Picture(8, 8, [](int, int) { return kJersey; }));
  TextureStamp(jersey.get(), nullptr, 0, 0);
  TextureStamp(nullptr, jersey.get(), 0, 0);
  TextureStampAt(nullptr, nullptr, 0.5f, 0.5f);
  // Init is not called on this texture, so it stands for one without a picture, a different case
  // from the null pointers above.
  CTexture empty;
  TextureStamp(jersey.get(), &empty, 0, 0);
  EXPECT_EQ(SHAPE_getpixel(jersey->GetEntry(), 0, 0, 0), kJersey);
}

}  // namespace
