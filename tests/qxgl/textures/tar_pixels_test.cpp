/*
 * Puts small pictures through a real device and compares what comes back from the screen with
 * known colours. Pixels encodes one four-colour picture in the pixel type under test, the fixture
 * wraps it into a shape file, a TAR takes the entry, and DrawQuad followed by ReadBack turns it
 * into 0xRRGGBB words. Further tests use the same path for a palette edited in place, a null
 * shape, and render targets before and after a device reset. TARs are released or deleted at the
 * end of a test, before the fixture shuts the device down.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "qxgl/textures/fail_shape.h"
#include "qxgl/textures/shape_container.h"
#include "qxgl/textures/tar_shared.h"
#include "texture_fixture.h"

namespace texture_test {
namespace {

// The source picture: 8 x 8 pixels in four solid 4 x 4 quadrants (so that
// every DXT block is one colour): red, green / blue, white.
struct Colour {
  uint8_t r, g, b;
};
constexpr Colour kQuadrants[4] = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {255, 255, 255}};
constexpr uint32_t kExpected[4] = {0xFF0000, 0x00FF00, 0x0000FF, 0xFFFFFF};
constexpr int kSide = 8;

// Gives the index into kQuadrants and kExpected, counted row by row: pixel (5, 2) gives 1 (green)
// and pixel (0, 4) gives 2 (blue).
int QuadrantAt(int x, int y) { return (y >= 4) * 2 + (x >= 4); }

// Drops the low bits of each channel, which costs nothing here because the channels are 0 or 255:
// red becomes 0xF800, blue 0x001F and white 0xFFFF.
uint16_t To565(const Colour& c) { return static_cast<uint16_t>((c.r >> 3) << 11 | (c.g >> 2) << 5 | c.b >> 3); }

// Encodes the picture in one pixel type, with 16-bit values stored low byte first. A type without
// a branch here yields an empty vector.
std::vector<uint8_t> Pixels(uint8_t type) {
  std::vector<uint8_t> out;
  auto put16 = [&](uint16_t v) {
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(static_cast<uint8_t>(v >> 8));
  };
  // The 8 x 8 picture is 2 x 2 blocks stored row by row, the same order as the quadrants, so the
  // block number picks the colour directly.
  if (type == 0x60 || type == 0x61 || type == 0x62) {
    for (int block = 0; block < 4; ++block) {
      if (type == 0x61) out.insert(out.end(), 8, 0xFF);                 // explicit alpha: opaque
      if (type == 0x62) out.insert(out.end(), {0xFF, 0xFF, 0, 0, 0, 0, 0, 0});  // interpolated alpha: 255
      put16(To565(kQuadrants[block]));
      // The second block colour is 0, below each of the four first colours, which keeps DXT1 in
      // its opaque four-colour mode. Index 0 then selects the first colour.
      put16(0);
      out.insert(out.end(), 4, 0);  // every pixel index 0
    }
    return out;
  }
  for (int y = 0; y < kSide; ++y)
    for (int x = 0; x < kSide; ++x) {
      const int q = QuadrantAt(x, y);
      const Colour& c = kQuadrants[q];
      switch (type) {
        // Blue comes first because the 32-bit value has blue in its lowest byte and is stored
        // little-endian.
        case 0x7D: out.insert(out.end(), {c.b, c.g, c.r, 0xFF}); break;
        case 0x7F: out.insert(out.end(), {c.b, c.g, c.r}); break;
        case 0x78: put16(To565(c)); break;
        // Four bits a channel with full alpha on top: red gives 0xFF00 and green 0xF0F0.
        case 0x6D: put16(static_cast<uint16_t>(0xF000 | (c.r >> 4) << 8 | (c.g >> 4) << 4 | c.b >> 4)); break;
        case 0x7E: put16(static_cast<uint16_t>(0x8000 | (c.r >> 3) << 10 | (c.g >> 3) << 5 | c.b >> 3)); break;
        // The indices are 10 to 13 and must agree with the entries that QuadrantPalette fills.
        case 0x7B: out.push_back(static_cast<uint8_t>(10 + q)); break;
      }
    }
  return out;
}

// Entries other than 10 to 13 stay zero, so a wrong index shows black instead of another
// quadrant's colour.
std::vector<uint8_t> QuadrantPalette() {
  std::vector<uint8_t> palette(256 * 4, 0);
  for (int q = 0; q < 4; ++q) {
    const Colour& c = kQuadrants[q];
    const uint8_t entry[4] = {c.b, c.g, c.r, 0xFF};
    std::memcpy(&palette[(10 + q) * 4], entry, 4);
  }
  return palette;
}

struct PixelCase {
  const char* name;
  uint8_t type;
  // Copied into the adapter profile. The DXT cases run once with each value on identical bytes,
  // and both must show the same picture.
  bool compressedUpload;
};

// GoogleTest finds this by argument-dependent lookup and prints the name in place of the struct's
// raw bytes.
void PrintTo(const PixelCase& c, std::ostream* out) { *out << c.name; }

class TexturedQuad : public TextureDevice, public testing::WithParamInterface<PixelCase> {
 protected:
  // Does not call the base SetUp, because that would open the device before the profile is in
  // place. The inherited TearDown removes the profile again.
  void SetUp() override {
    AdapterProfile profile = HostAdapterProfile();
    profile.compressedUpload = GetParam().compressedUpload;
    InstallAdapterProfile(profile);
    Open();
  }
};

TEST_P(TexturedQuad, ShowsTheSourcePictureWithinATolerance) {
  const uint8_t type = GetParam().type;
  EntrySpec entry = MakeEntry("quad", type, kSide, kSide, Pixels(type));
  if (type == 0x7B) entry.palette = QuadrantPalette();
  std::vector<uint32_t> file = BuildShapeFile({entry});
  ASSERT_TRUE(FSH_check(file.data(), file.size() * 4));
  QXGL::TAR tar;
  tar.Release();
  tar.InitFromShape(Entry(file, 0));
  // A refused entry leaves the TAR on the fail shape, so this stops the test before any colours
  // are compared.
  ASSERT_EQ(tar.GetShape(), Entry(file, 0)) << "the device must take the format";
  ASSERT_NE(tar.GetTexture(), nullptr);
  DrawQuad(tar);
  const std::vector<uint32_t> pixels = ReadBack();
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  // The quad stretches 8 pixels over 64, so a quadrant covers 32 x 32 screen pixels and its centre
  // lies at 16 or 48, well away from the colour borders.
  const int centres[4][2] = {{16, 16}, {48, 16}, {16, 48}, {48, 48}};
  for (int q = 0; q < 4; ++q) {
    const uint32_t got = pixels[centres[q][1] * kSize + centres[q][0]];
    // Compares blue, green and red separately, so the allowance of 8 applies to each channel and
    // cannot carry into the next one.
    for (int shift = 0; shift < 24; shift += 8)
      EXPECT_NEAR(static_cast<int>(got >> shift & 0xFF), static_cast<int>(kExpected[q] >> shift & 0xFF), 8)
          << "quadrant " << q << " read " << std::hex << got;
  }
  tar.Release();
}

// The last argument turns each case name into a test name suffix, so the names must be unique and
// made of letters, digits or underscores.
INSTANTIATE_TEST_SUITE_P(
    EveryPixelType, TexturedQuad,
    testing::Values(PixelCase{"A8R8G8B8", 0x7D, true}, PixelCase{"R8G8B8", 0x7F, true},
                    PixelCase{"R5G6B5", 0x78, true}, PixelCase{"A4R4G4B4", 0x6D, true},
                    PixelCase{"A1R5G5B5", 0x7E, true}, PixelCase{"P8", 0x7B, true},
                    PixelCase{"DXT1", 0x60, true}, PixelCase{"DXT3", 0x61, true}, PixelCase{"DXT5", 0x62, true},
                    PixelCase{"DXT1Decoded", 0x60, false}, PixelCase{"DXT3Decoded", 0x61, false},
                    PixelCase{"DXT5Decoded", 0x62, false}),
    [](const testing::TestParamInfo<PixelCase>& info) { return std::string(info.param.name); });

TEST_F(TextureDevice, AChangedPaletteShowsAfterItIsReloaded) {
  EntrySpec entry = MakeEntry("pal8", 0x7B, kSide, kSide, Pixels(0x7B));
  entry.palette = QuadrantPalette();
  std::vector<uint32_t> file = BuildShapeFile({entry});
  Shape* shape = Entry(file, 0);
  QXGL::TAR tar;
  tar.Release();
  tar.InitFromShape(shape);
  DrawQuad(tar);
  EXPECT_EQ(ReadBack()[16 * kSize + 16], 0xFF0000u);
  // The top-left quadrant's entry (10) becomes yellow in the shape's own memory.
  auto* palette = const_cast<uint8_t*>(SHAPE_paletteentries(QXGL::FindShapePalette(shape)));
  // In the palette's byte order of blue, green, red, alpha, this is read back as 0xFFFF00.
  const uint8_t yellow[4] = {0, 255, 255, 255};
  std::memcpy(palette + 10 * 4, yellow, 4);
  // Copied before the reload, since ReloadPalette changes the number in the record itself.
  const int32_t before = tar.SharedRecord()->paletteNumber;
  tar.ReloadPalette();
  EXPECT_NE(tar.SharedRecord()->paletteNumber, before) << "a new number for every upload";
  DrawQuad(tar);
  EXPECT_EQ(ReadBack()[16 * kSize + 16], 0xFFFF00u);
  tar.Release();
}

TEST_F(TextureDevice, AMissingShapeShowsTheMagentaAndBlackFailPicture) {
  QXGL::TAR tar;
  tar.Release();
  tar.InitFromShape(nullptr);
  EXPECT_EQ(tar.GetShape(), QXGL::FailShape());
  DrawQuad(tar);
  const std::vector<uint32_t> pixels = ReadBack();
  // Keeps the indexing below within bounds, should the read-back have come back empty.
  ASSERT_FALSE(pixels.empty());
  // 8-pixel squares of the 64 x 64 picture, one screen pixel each.
  EXPECT_EQ(pixels[2 * kSize + 2], 0xFF00FFu);
  // Column 10 lies in the second square of the first row, hence black; (10, 10) is one square
  // further down and magenta again.
  EXPECT_EQ(pixels[2 * kSize + 10], 0x000000u);
  EXPECT_EQ(pixels[10 * kSize + 10], 0xFF00FFu);
  tar.Release();
}

TEST_F(TextureDevice, WhatIsRenderedIntoARenderTargetIsSampledFromIt) {
  QXGL::TAR* target = QXGL::TAR::CreateRenderTarget(32, 32, 32);
  ASSERT_NE(target, nullptr);
  ASSERT_NE(target->GetTexture(), nullptr);
  const std::vector<uint32_t> pixels = RenderHalvesAndSample(*target);
  // RenderHalvesAndSample returns an empty vector when the target refuses the render, so the size
  // is checked before indexing.
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  // The halves meet at screen column 32, so columns 10 and 50 lie clearly inside the red and the
  // green half.
  EXPECT_EQ(pixels[32 * kSize + 10], 0xFF0000u);
  EXPECT_EQ(pixels[32 * kSize + 50], 0x00FF00u);
  QXGL::TAR::Delete(target);
}

// The reset releases both targets' device objects (else the device would
// refuse it) and makes them again. The new texture may lie where the old one
// lay, so it is proven by use: rendered into with the new depth surface and
// sampled. A stale object in the game heap would stop the sanitizer build.
TEST_F(TextureDevice, RenderAndDepthTargetsAreMadeAgainAfterAReset) {
  QXGL::TAR* colour = QXGL::TAR::CreateRenderTarget(16, 16, 32);
  QXGL::TAR* depth = QXGL::TAR::CreateDepthTarget(context, 16, 16, 16);
  ASSERT_NE(colour, nullptr);
  ASSERT_NE(depth, nullptr);
  EXPECT_NE(depth->GetDepthSurface(), nullptr);
  LoseDevice(QXGL::GetD3DDevice(), 1);
  // Nothing else runs between losing the device and the check below, so Present has to bring the
  // device back.
  context->Present();
  EXPECT_EQ(QXGL::GetD3DDevice()->TestCooperativeLevel(), D3D_OK) << "the targets must not hold up the reset";
  // The two TAR pointers stay valid over the reset, but the texture and the surface must be
  // fetched from them anew.
  ASSERT_NE(colour->GetTexture(), nullptr);
  ASSERT_NE(depth->GetDepthSurface(), nullptr);
  SurfaceDesc desc{};
  ASSERT_EQ(colour->GetTexture()->GetLevelDesc(0, &desc), D3D_OK);
  EXPECT_EQ(desc.Width, 16u);
  EXPECT_EQ(desc.Height, 16u);
  EXPECT_EQ(desc.Usage & D3DUSAGE_RENDERTARGET, static_cast<uint32_t>(D3DUSAGE_RENDERTARGET));
  const std::vector<uint32_t> pixels = RenderHalvesAndSample(*colour, depth->GetDepthSurface());
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSize * kSize));
  EXPECT_EQ(pixels[32 * kSize + 10], 0xFF0000u);
  EXPECT_EQ(pixels[32 * kSize + 50], 0x00FF00u);
  QXGL::TAR::Delete(colour);
  QXGL::TAR::Delete(depth);
}

}  // namespace
}  // namespace texture_test
