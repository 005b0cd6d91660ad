/*
 * Checks how compressed texture levels are decoded to RGBA bytes, and how the device keeps
 * palettes and loads surfaces from memory. The decoder tests need no device: they build single 4 x
 * 4 blocks by hand, decode them and compare pixels with values worked out from the block rules.
 * The other tests run on the device fixture and look at refused calls as well as at the data read
 * back.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "device_fixture.h"
#include "host/d3d8/d3dx.h"
#include "host/d3d8/dxt_decode.h"

namespace d3d8_test {
namespace {

struct Rgba {
  int r, g, b, a;
};

Rgba PixelAt(const std::vector<uint8_t>& rgba, int index) {
  return {rgba[index * 4], rgba[index * 4 + 1], rgba[index * 4 + 2], rgba[index * 4 + 3]};
}

// Compares channel by channel, so a failure names the channel that is off, with the label telling
// which pixel it was.
void ExpectPixel(const Rgba& got, const Rgba& want, const char* what) {
  EXPECT_EQ(got.r, want.r) << what;
  EXPECT_EQ(got.g, want.g) << what;
  EXPECT_EQ(got.b, want.b) << what;
  EXPECT_EQ(got.a, want.a) << what;
}

// Colour block with end points c0, c1 and pixels 0..3 indexed 0, 1, 2, 3.
std::vector<uint8_t> ColourBlock(uint16_t c0, uint16_t c1) {
  // The end points are stored low byte first. 0xE4 is 11 10 01 00 in binary, and indices are read
  // from the low bits up, which gives 0, 1, 2, 3 across the first row. The zero bytes give the
  // other three rows index 0, the colour c0.
  return {static_cast<uint8_t>(c0), static_cast<uint8_t>(c0 >> 8), static_cast<uint8_t>(c1),
          static_cast<uint8_t>(c1 >> 8), 0xE4, 0, 0, 0};
}

TEST(DxtDecode, InterpolatesThirdsOrAHalfAndATransparentIndexAsTheStandardSays) {
  std::vector<uint8_t> rgba(16 * 4);
  // Red above blue: four colours, the inner two at thirds.
  ASSERT_TRUE(DecodeDxtLevel(D3DFMT_DXT1, ColourBlock(0xF800, 0x001F).data(), 4, 4, rgba.data()));
  ExpectPixel(PixelAt(rgba, 0), {255, 0, 0, 255}, "index 0");
  ExpectPixel(PixelAt(rgba, 1), {0, 0, 255, 255}, "index 1");
  // 0xF800 is greater than 0x001F, which selects four colours. Index 2 is two thirds of the first
  // and one third of the second: red 2 x 255 / 3 = 170, blue 255 / 3 = 85.
  ExpectPixel(PixelAt(rgba, 2), {170, 0, 85, 255}, "index 2");
  ExpectPixel(PixelAt(rgba, 3), {85, 0, 170, 255}, "index 3");
  // Blue below red: three colours and transparent black.
  ASSERT_TRUE(DecodeDxtLevel(D3DFMT_DXT1, ColourBlock(0x001F, 0xF800).data(), 4, 4, rgba.data()));
  // With the first end point the smaller, index 2 is the plain average, 255 / 2 cut down to 127.
  ExpectPixel(PixelAt(rgba, 2), {127, 0, 127, 255}, "index 2 of three colours");
  ExpectPixel(PixelAt(rgba, 3), {0, 0, 0, 0}, "index 3 of three colours");
  // DXT3's colour block always has four colours.
  std::vector<uint8_t> dxt3(8, 0x88);
  const std::vector<uint8_t> colour = ColourBlock(0x001F, 0xF800);
  dxt3.insert(dxt3.end(), colour.begin(), colour.end());
  ASSERT_TRUE(DecodeDxtLevel(D3DFMT_DXT3, dxt3.data(), 4, 4, rgba.data()));
  // The end points are in the order that gave DXT1 a transparent index 3, yet here it is a colour:
  // one third blue and two thirds red. Each alpha nibble is 8, widened to 8 x 17 = 136.
  ExpectPixel(PixelAt(rgba, 3), {170, 0, 85, 136}, "explicit alpha 8 is 136");
}

TEST(DxtDecode, InterpolatedAlphaHasEightOrSixStepsAndEdgeBlocksAreClipped) {
  // Pixel i takes alpha code i (3 bits each) for pixels 0..7.
  auto block = [](uint8_t a0, uint8_t a1) {
    // The codes are packed from the low bits of the bytes read low first, 0xFAC688: the lowest
    // three bits are 000, the next 001, then 010, which straddles two bytes. The remaining bytes
    // give the other pixels code 0.
    std::vector<uint8_t> b{a0, a1, 0x88, 0xC6, 0xFA, 0, 0, 0};  // codes 0,1,2,...,7
    const std::vector<uint8_t> colour = ColourBlock(0xFFFF, 0x0000);
    b.insert(b.end(), colour.begin(), colour.end());
    return b;
  };
  std::vector<uint8_t> rgba(16 * 4);
  ASSERT_TRUE(DecodeDxtLevel(D3DFMT_DXT5, block(255, 0).data(), 4, 4, rgba.data()));
  // First alpha greater than the second: codes 2 to 7 step down in sevenths, rounded down. Code 2
  // is 6 x 255 / 7 = 218, code 7 is 255 / 7 = 36.
  const int eightSteps[8] = {255, 0, 218, 182, 145, 109, 72, 36};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PixelAt(rgba, i).a, eightSteps[i]) << "code " << i;
  ASSERT_TRUE(DecodeDxtLevel(D3DFMT_DXT5, block(0, 255).data(), 4, 4, rgba.data()));
  // First alpha not greater: codes 2 to 5 step in fifths, code 2 being 255 / 5 = 51, while codes 6
  // and 7 are fixed at 0 and 255.
  const int sixSteps[8] = {0, 255, 51, 102, 153, 204, 0, 255};
  for (int i = 0; i < 8; ++i) EXPECT_EQ(PixelAt(rgba, i).a, sixSteps[i]) << "code " << i;

  std::vector<uint8_t> small(2 * 2 * 4 + 4, 0xAB);  // 4 guard bytes after the 2 x 2 level
  ASSERT_TRUE(DecodeDxtLevel(D3DFMT_DXT1, ColourBlock(0xF800, 0x001F).data(), 2, 2, small.data()));
  // Pixel 2 of a level two wide is (0, 1). Red shows that the decoder moved on to the block's
  // second row; running on along the first would have given index 2, a mix.
  ExpectPixel(PixelAt(small, 2), {255, 0, 0, 255}, "pixel (0, 1) is index 0 of the block's second row");
  EXPECT_EQ(small[16], 0xAB) << "nothing written past the level";
  // A format that is not block-compressed is refused.
  EXPECT_FALSE(DecodeDxtLevel(D3DFMT_A8R8G8B8, small.data(), 1, 1, small.data()));
}

class TexturePalettes : public DeviceFixture {};

TEST_F(TexturePalettes, AreKeptByNumberAndOnlyAKnownOneCanBeCurrent) {
  PaletteEntry entries[256] = {};
  entries[7] = {1, 2, 3, 4};
  // Palette 3 has not been set yet, so it cannot be made current. Passing no entries is refused
  // too.
  EXPECT_EQ(device->SetCurrentTexturePalette(3), D3DERR_INVALIDCALL);
  EXPECT_EQ(device->SetPaletteEntries(3, nullptr), D3DERR_INVALIDCALL);
  ASSERT_EQ(device->SetPaletteEntries(3, entries), D3D_OK);
  ASSERT_EQ(device->SetCurrentTexturePalette(3), D3D_OK);
  uint32_t current = 0;
  EXPECT_EQ(device->GetCurrentTexturePalette(&current), D3D_OK);
  EXPECT_EQ(current, 3u);
  PaletteEntry back[256] = {};
  ASSERT_EQ(device->GetPaletteEntries(3, back), D3D_OK);
  EXPECT_EQ(std::memcmp(&back[7], &entries[7], 4), 0);
  EXPECT_EQ(device->GetPaletteEntries(4, back), D3DERR_INVALIDCALL);
}

TEST_F(TexturePalettes, LoadingASurfaceCopiesRowsOfItsOwnFormatOnly) {
  Texture* texture = nullptr;
  ASSERT_EQ(device->CreateTexture(4, 2, 1, 0, D3DFMT_R5G6B5, D3DPOOL_MANAGED, &texture), D3D_OK);
  Surface* surface = nullptr;
  ASSERT_EQ(texture->GetSurfaceLevel(0, &surface), D3D_OK);
  // Each source row has four texels to copy and two of padding, 6 x 2 = 12 bytes. If the pitch
  // were ignored, the padding would turn up in the second row.
  const uint16_t source[2][6] = {{1, 2, 3, 4, 0xDEAD, 0xDEAD}, {5, 6, 7, 8, 0xDEAD, 0xDEAD}};  // pitch 12
  const Rect whole{0, 0, 4, 2};
  // The sizes agree here and only the format differs, so the refusal shows that no conversion is
  // done.
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, source, D3DFMT_A8R8G8B8, 12, nullptr, &whole,
                                      D3DX_FILTER_NONE, 0),
            D3DERR_INVALIDCALL);
  // Five texels wide against a surface of four: the load is refused, not clipped or scaled.
  const Rect larger{0, 0, 5, 2};
  EXPECT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, source, D3DFMT_R5G6B5, 12, nullptr, &larger,
                                      D3DX_FILTER_NONE, 0),
            D3DERR_INVALIDCALL);
  ASSERT_EQ(D3DXLoadSurfaceFromMemory(surface, nullptr, nullptr, source, D3DFMT_R5G6B5, 12, nullptr, &whole,
                                      D3DX_FILTER_NONE, 0),
            D3D_OK);
  LockedRect locked{};
  ASSERT_EQ(texture->LockRect(0, &locked, nullptr, D3DLOCK_READONLY), D3D_OK);
  const auto* rows = static_cast<const uint8_t*>(locked.pBits);
  // Only the 8 bytes of real texels in each row are compared. The second row is found by the
  // locked pitch, which need not equal the source's 12.
  EXPECT_EQ(std::memcmp(rows, source[0], 8), 0);
  EXPECT_EQ(std::memcmp(rows + locked.Pitch, source[1], 8), 0);
  texture->UnlockRect(0);
  surface->Release();
  texture->Release();
}

}  // namespace
}  // namespace d3d8_test
