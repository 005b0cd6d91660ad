/*
 * Feeds host::parsePpm pictures built in memory and checks both outcomes: a good P6 file becomes
 * one 0xRRGGBB word per pixel plus its sides, while a broken one is refused. The last case also
 * tries host::readPpm on a path that does not exist.
 */
#include "host/components/loading_picture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::vector<uint8_t> Bytes(const std::string& text) { return std::vector<uint8_t>(text.begin(), text.end()); }

TEST(LoadingPicture, APpmGivesItsPixelsAsWordsRowsTopFirst) {
  std::vector<uint8_t> file = Bytes("P6\n# made here\n2 2\n255\n");
  // Three bytes make one pixel with red first, so 10 20 30 becomes 0x102030.
  for (uint8_t byte : {0xFF, 0x00, 0x00, 0x00, 0xFF, 0x00, 0x00, 0x00, 0xFF, 0x10, 0x20, 0x30}) file.push_back(byte);
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  ASSERT_TRUE(host::parsePpm(file.data(), file.size(), &pixels, &width, &height));
  EXPECT_EQ(width, 2);
  EXPECT_EQ(height, 2);
  EXPECT_EQ(pixels, (std::vector<uint32_t>{0xFF0000, 0x00FF00, 0x0000FF, 0x102030}));
}

TEST(LoadingPicture, AnythingElseIsRefused) {
  const std::string pixel("\x01\x02\x03", 3);
  // Some rows miss by a single byte: 2 by 1 needs 6 bytes of pixels and gets 5.
  const struct {
    const char* why;
    std::string file;
  } cases[] = {
      {"empty", ""},
      {"another magic", "P3\n1 1\n255\n" + pixel},
      {"no sides", "P6\n"},
      {"a side of 0", "P6\n0 1\n255\n"},
      {"a side past the largest", "P6\n4097 1\n255\n" + pixel},
      {"a side of more digits than any side has", "P6\n0000001 1\n255\n" + pixel},
      {"another largest value", "P6\n1 1\n65535\n" + pixel + pixel},
      {"no separator", "P6\n1 1\n255"},
      {"a short last row", "P6\n2 1\n255\n" + pixel + "\x01\x02"},
      {"sides whose pixels overflow nothing but are missing", "P6\n4096 4096\n255\n" + pixel},
  };
  for (const auto& c : cases) {
    // The outputs start from marker values, so a parser that writes before it has accepted the
    // whole file fails the checks below.
    std::vector<uint32_t> pixels = {7};
    int width = -1, height = -1;
    const std::vector<uint8_t> file = Bytes(c.file);
    EXPECT_FALSE(host::parsePpm(file.data(), file.size(), &pixels, &width, &height)) << c.why;
    EXPECT_EQ(pixels, std::vector<uint32_t>{7}) << c.why;
    EXPECT_EQ(width, -1) << c.why;
  }
  std::vector<uint32_t> pixels;
  int width = 0, height = 0;
  EXPECT_FALSE(host::parsePpm(nullptr, 12, &pixels, &width, &height));
  EXPECT_FALSE(host::readPpm("/nowhere/loading.ppm", &pixels, &width, &height));
}

}  // namespace
