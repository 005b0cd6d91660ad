// The default icon sheet and two block-compressed entries, written by the
// shape tool into one file, taken as game textures on a device without
// block compression (the DXT entries decoded and halved in place), and drawn
// by name through the textured batch; the picture read back from the back
// buffer is compared with its golden PNG.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "host/d3d8/adapter_profile.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "picture_tool.h"
#include "platform/image/shape.h"
#include "platform/image/shape_file.h"
#include "platform/memory/memory.h"
#include "qxgl/back_buffer.h"
#include "qxgl/caps/caps.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/methods/golden_png.h"
#include "temp_home.h"

namespace {

using namespace D3D8;

// Holds three cells of 32 pixels each way. The draws fill the upper two rows, and the third stays
// as the viewport's clear left it.
constexpr int kSheetTargetSize = 96;

// A 16 x 16 picture of four colour bands, fading out to the right in DXT5.
std::string BandsPicture(int dxt) {
  std::string text = "info\ndxt " + std::to_string(dxt) + "\n";
  const char* bands[4] = {"E02020", "20C040", "2040E0", "F0F0F0"};
  // Four bands of 16 columns need 64 colours, and each gets one character of this string as its
  // key, so the string must keep 64 different characters.
  const char* keys = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789+-";
  for (int band = 0; band < 4; ++band)
    for (int column = 0; column < 16; ++column) {
      char colour[16];
      // The last column's alpha is 255 - 12 * 15 = 75, so the value stays within two hex digits.
      // The text is ten characters long and fits the buffer with its terminator.
      std::snprintf(colour, sizeof colour, "0x%02X%s", dxt == 5 ? 255 - 12 * column : 255, bands[band]);
      text += std::string("colour ") + keys[band * 16 + column] + " " + colour + "\n";
    }
  for (int y = 0; y < 16; ++y) {
    text += "row ";
    // y / 4 picks the band: at y = 5 and x = 2 the key is number 1 * 16 + 2 = 18, the letter s.
    for (int x = 0; x < 16; ++x) text += keys[(y / 4) * 16 + x];
    text += "\n";
  }
  return text;
}

class TextureSheetPixels : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
  void TearDown() override {
    // The device goes down first, before the memory functions are reset. The hooks, the adapter
    // profile and the remembered caps outlast a single test, so they are undone here to keep them
    // from the next one.
    CRender::Shutdown();
    QXGL::SetAllocFunction(nullptr);
    QXGL::SetFreeFunction(nullptr);
    RemoveAdapterProfile();
    QXGL::ForgetCaps();
  }
  TempHome home;
};

TEST_F(TextureSheetPixels, TheIconSheetsRectanglesAndConvertedDxtEntriesDrawByName) {
  // The unnamed stream closes at the end of its statement, so each text is complete on disk before
  // the shape tool reads it.
  std::ofstream("dxt1.txt") << BandsPicture(1);
  std::ofstream("dxt5.txt") << BandsPicture(5);
  const std::filesystem::path sheet = std::filesystem::path(GELVARO_DATA_DIR) / "art" / "icons.fsh.txt";
  std::vector<uint8_t> bytes;
  std::string error;
  // The order of the list sets the entry numbers used below: the sheet is 0, BND1 is 1 and BND5 is
  // 2.
  ASSERT_TRUE(tools::buildShapeFile({{"icons", sheet}, {"BND1", "dxt1.txt"}, {"BND5", "dxt5.txt"}},
                                    tools::ShapeOptions{}, &bytes, error))
      << error;
  // Rounds the size up to whole words, ten bytes to three words for instance, which gives the
  // entries a word-aligned buffer.
  std::vector<uint32_t> file((bytes.size() + 3) / 4);
  std::memcpy(file.data(), bytes.data(), bytes.size());
  ASSERT_EQ(FSH_entry(file.data(), 1)->code(), SHAPE_DXT1);
  ASSERT_EQ(FSH_entry(file.data(), 2)->code(), SHAPE_DXT5);

  // The host's adapter without block compression; a 32-bit desktop, read back as 0xAARRGGBB.
  AdapterProfile profile = HostAdapterProfile();
  // No DXT format is listed, which is what makes the texture file convert its two block-compressed
  // entries. The profile is installed before CreateDevice so that the device is created under it.
  profile.textureFormats = {D3DFMT_A8R8G8B8, D3DFMT_A1R5G5B5, D3DFMT_A4R4G4B4, D3DFMT_R5G6B5, D3DFMT_X8R8G8B8};
  profile.currentMode.Format = D3DFMT_X8R8G8B8;
  InstallAdapterProfile(profile);
  ASSERT_TRUE(CRender::CreateDevice(false));
  ASSERT_TRUE(CRender::Init(kSheetTargetSize, kSheetTargetSize, nullptr, false, 0));

  // Works on the buffer itself, so the FSH_entry calls below see the new types and the width
  // halved from 16 to 8. The buffer is declared earlier and therefore outlives the textures.
  CTextureFile textures(file.data(), bytes.size(), false);
  EXPECT_EQ(FSH_entry(file.data(), 0)->code(), SHAPE_8888) << "the device holds 8888";
  EXPECT_EQ(FSH_entry(file.data(), 1)->code(), SHAPE_1555);
  EXPECT_EQ(FSH_entry(file.data(), 2)->code(), SHAPE_4444);
  EXPECT_EQ(FSH_entry(file.data(), 2)->width, 8);
  // Three entries give six textures: the sheet's four named icons and the two converted entries.
  ASSERT_EQ(textures.CreateTextures(true), 6);

  // The icons in another order than the sheet's, then the two converted entries.
  const struct {
    const char* name;
    float x, y;
  } draws[] = {{"STAR", 0, 0}, {"PUCK", 32, 0}, {"LAMP", 64, 0}, {"ARRW", 0, 32}, {"BND1", 32, 32}, {"BND5", 64, 32}};
  CRenderViewPort viewport(0, 0, kSheetTargetSize, kSheetTargetSize, 1, 100, nullptr, nullptr, 0, 0, 0);
  CRender::PushGameRenderState(4, 2);
  viewport.Begin();
  viewport.Clear();
  for (const auto& draw : draws) {
    CTexture* texture = textures.FindTexture(draw.name);
    ASSERT_NE(texture, nullptr) << draw.name;
    CRender::DrawTextureRect(draw.x, draw.y, 0.0f, draw.x + 32, draw.y + 32, texture, 0xFFFFFFFFu);
  }
  viewport.End();
  CRender::PopGameRenderState(4);
  const std::vector<uint32_t> pixels = ReadLibraryBackBuffer(kSheetTargetSize);
  ASSERT_EQ(pixels.size(), static_cast<size_t>(kSheetTargetSize * kSheetTargetSize));
  const auto at = [&](int x, int y) { return pixels[static_cast<size_t>(y * kSheetTargetSize + x)]; };
  EXPECT_TRUE(ColourNear(at(16, 16), 0xFFF0C820u, 24)) << "the star's yellow " << std::hex << at(16, 16);
  EXPECT_TRUE(ColourNear(at(48, 16), 0xFF101014u, 24)) << "the puck's black " << std::hex << at(48, 16);
  EXPECT_TRUE(ColourNear(at(80, 16), 0xFFF8F8F0u, 24)) << "the lamp's light " << std::hex << at(80, 16);
  EXPECT_TRUE(ColourNear(at(72, 16), 0xFFE01818u, 24)) << "the lamp's red " << std::hex << at(72, 16);
  EXPECT_TRUE(ColourNear(at(12, 48), 0xFFF8F8F0u, 24)) << "the arrow's shaft " << std::hex << at(12, 48);
  // The cell begins at (32, 32) and shows each band 8 pixels high, so y = 36 falls in the first
  // band and y = 60, 28 rows down, in the last.
  EXPECT_TRUE(ColourNear(at(48, 36), 0xFFE02020u, 24)) << "the first band of the DXT1 entry " << std::hex << at(48, 36);
  EXPECT_TRUE(ColourNear(at(48, 60), 0xFFF0F0F0u, 24)) << "its last band " << std::hex << at(48, 60);
  // Covers the whole picture, including the DXT5 entry's fading bands, which none of the samples
  // above touch.
  EXPECT_EQ(goldentest::CompareWithGolden("texture_sheet", pixels, kSheetTargetSize), "");
}

}  // namespace
