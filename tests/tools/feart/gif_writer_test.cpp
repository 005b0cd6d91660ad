// feart's GIF pictures read back with giflib's decoder: sizes, the
// transparent index, every pixel's colour; pictures it refuses; and every
// grid icon of the default data decoding as a 16 x 16 picture.
#include "feart/gif_writer.h"

#include <gif_lib.h>
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

namespace {

// A cursor over a borrowed vector, so the vector must outlive the open file. The offset never
// passes the vector's size, since readBytes clamps each step.
struct Reader {
  const std::vector<uint8_t>* bytes;
  size_t at = 0;
};

int readBytes(GifFileType* file, GifByteType* out, int count) {
  auto* reader = static_cast<Reader*>(file->UserData);
  // giflib may ask for more bytes than are left. The copy is cut to the rest, and the short count
  // it gets back tells it the data has ended, so a truncated picture never reads past the vector.
  const size_t left = reader->bytes->size() - reader->at;
  const size_t n = std::min(left, static_cast<size_t>(count));
  std::memcpy(out, reader->bytes->data() + reader->at, n);
  reader->at += n;
  return static_cast<int>(n);
}

// The decoded picture as 8888 pixels (transparent: 0), or empty.
std::vector<uint32_t> decode(const std::vector<uint8_t>& gif, int* width, int* height) {
  Reader reader{&gif};
  int status = 0;
  GifFileType* file = DGifOpen(&reader, readBytes, &status);
  if (!file) return {};
  std::vector<uint32_t> pixels;
  if (DGifSlurp(file) == GIF_OK && file->ImageCount == 1) {
    GraphicsControlBlock control{};
    // The call below fills the block only when the picture carries a graphics control extension.
    // Without this preset, the zeroed block would make index 0 transparent in a picture that has
    // none.
    control.TransparentColor = NO_TRANSPARENT_COLOR;
    DGifSavedExtensionToGCB(file, 0, &control);
    const SavedImage& image = file->SavedImages[0];
    // A picture's own colour table takes precedence over the file's shared one, as GIF defines it.
    const ColorMapObject* map = image.ImageDesc.ColorMap ? image.ImageDesc.ColorMap : file->SColorMap;
    *width = image.ImageDesc.Width;
    *height = image.ImageDesc.Height;
    for (int n = 0; n < *width * *height; ++n) {
      const int index = image.RasterBits[n];
      if (index == control.TransparentColor) {
        pixels.push_back(0);
        continue;
      }
      const GifColorType& c = map->Colors[index];
      // The table holds no alpha, so opaque is put in here: red 255, 0, 0 becomes 0xFFFF0000, the
      // same form the encoder is given.
      pixels.push_back(0xFF000000u | uint32_t(c.Red) << 16 | uint32_t(c.Green) << 8 | c.Blue);
    }
  }
  // Closing frees the raster and the colour tables, which is why the pixels were copied out first.
  // After a failed decode, width and height keep the caller's zeros.
  DGifCloseFile(file, &status);
  return pixels;
}

TEST(FeartGif, PixelsComeBackWithTheirTransparency) {
  const std::vector<uint32_t> pixels = {0x00000000, 0xFFFF0000, 0xFF00FF00, 0xFF0000FF, 0xFFFF0000, 0x00123456};
  std::vector<uint8_t> gif;
  std::string error;
  ASSERT_TRUE(feart::EncodeGif(3, 2, pixels, &gif, &error)) << error;
  EXPECT_EQ(std::string(gif.begin(), gif.begin() + 6), "GIF89a");
  int width = 0, height = 0;
  const std::vector<uint32_t> back = decode(gif, &width, &height);
  EXPECT_EQ(width, 3);
  EXPECT_EQ(height, 2);
  std::vector<uint32_t> expected = pixels;
  expected[5] = 0;  // any fully transparent pixel is the transparent index
  EXPECT_EQ(back, expected);
}

TEST(FeartGif, RefusedPictures) {
  std::vector<uint8_t> gif;
  std::string error;
  EXPECT_FALSE(feart::EncodeGif(0, 1, {}, &gif, &error));
  EXPECT_FALSE(feart::EncodeGif(2, 2, {1, 2, 3}, &gif, &error));  // pixels do not fill it
  std::vector<uint32_t> many;
  // The colours differ only in their low byte, so all 256 are distinct. With the transparent entry
  // they would need 257 places in a table of 256; swapping the last for a transparent pixel leaves
  // 255 + 1, which fits.
  for (uint32_t n = 0; n < 256; ++n) many.push_back(0xFF000000u | n);
  EXPECT_FALSE(feart::EncodeGif(16, 16, many, &gif, &error));  // 256 colours and the transparent one
  many.pop_back();
  many.push_back(0);
  EXPECT_TRUE(feart::EncodeGif(16, 16, many, &gif, &error)) << error;
}

TEST(FeartGif, EveryGridIconOfTheDefaultDataDecodes) {
  const std::filesystem::path folder = std::filesystem::path(GELVARO_DATA_DIR) / "fe/zyv/images2/common";
  int count = 0;
  for (const auto& entry : std::filesystem::directory_iterator(folder)) {
    std::vector<uint8_t> gif;
    std::string error;
    ASSERT_TRUE(feart::BuildGif(entry.path(), &gif, &error)) << error;
    int width = 0, height = 0;
    const std::vector<uint32_t> pixels = decode(gif, &width, &height);
    EXPECT_EQ(width, 16) << entry.path();
    EXPECT_EQ(height, 16) << entry.path();
    EXPECT_EQ(pixels.size(), 256u) << entry.path();
    ++count;
  }
  // An exact count, because a loop over an empty folder would check nothing and still pass.
  EXPECT_EQ(count, 24);
}

}  // namespace
