/*
 * Checks writing, reading and validating a file image that holds several shapes under four-letter
 * names. The fixture builds three entries of different kinds and lets FSH_write put them into a
 * byte vector. Some tests read that image in place through FSH_entry and SHAPE_findbyname and
 * compare it with the source shapes. The others cut or patch copies of it and expect FSH_check to
 * refuse them, mostly with a particular report. They find the fields to patch through the offsets
 * stored in the directory.
 */
#include "platform/image/shape_file.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "captured_errors.h"
#include "heap_check.h"
#include "platform/files/pack.h"
#include "platform/image/shape_convert.h"
#include "platform/image/shape_pack.h"

namespace {

uint32_t word32(const std::vector<uint8_t>& image, size_t offset) {
  uint32_t value;
  std::memcpy(&value, image.data() + offset, 4);
  return value;
}

// Copies bytes because an offset need not be aligned in the vector. Nothing checks the range, so
// four bytes must exist at the offset.
void putWord32(std::vector<uint8_t>& image, size_t offset, uint32_t value) {
  std::memcpy(image.data() + offset, &value, 4);
}

// A file of three entries: "pal8" (an indexed shape with a palette and an
// information block, labelled "tiles"), "rgba" (8888 with two mip levels)
// and "pack" (565 with packed pixels).
class ShapeFile : public ::testing::Test {
 protected:
  void SetUp() override {
    Shape* indexed = SHAPE_create(16, 8, 8, 32, 0, 0, 0, 64);
    for (int i = 0; i < 128; ++i) SHAPE_pixels(indexed)[i] = static_cast<uint8_t>(i);
    // The labelled shape is a separate block, so the unlabelled one can be freed at once.
    labelled = SHAPE_addlabel(indexed, "tiles");
    SHAPE_free(indexed);
    rgba = SHAPE_create(4, 4, 32, 0, 2, 0, 0, 0);
    // Three levels of 4 x 4, 2 x 2 and 1 x 1 hold 16 + 4 + 1 = 21 pixels, each numbered by its
    // position.
    for (int i = 0; i < 21; ++i) std::memcpy(SHAPE_pixels(rgba) + 4 * i, &i, 4);
    words = SHAPE_create(32, 8, 16, 0, 0, 0, 0, 0);
    for (int i = 0; i < 256; ++i) SHAPE_setpixel(words, i % 32, i / 32, 0, static_cast<uint32_t>(i / 16));
    packed = SHAPE_packstream(words);
    ASSERT_TRUE(labelled && rgba && words && packed);
    const FshEntry entries[3] = {{{'p', 'a', 'l', '8'}, labelled}, {{'r', 'g', 'b', 'a'}, rgba}, {{'p', 'a', 'c', 'k'}, packed}};
    // The first call has no buffer and returns the size needed; the second writes exactly that
    // many bytes.
    int64_t size = FSH_write(entries, 3, "G354", nullptr, 0);
    image.resize(static_cast<size_t>(size));
    ASSERT_EQ(FSH_write(entries, 3, "G354", image.data(), size), size);
  }
  void TearDown() override {
    // Members stay null when SetUp stops early, and SHAPE_free accepts null.
    for (Shape* s : {packed, words, rgba, labelled}) SHAPE_free(s);
  }

  Shape* labelled = nullptr;
  Shape* rgba = nullptr;
  Shape* words = nullptr;
  Shape* packed = nullptr;
  std::vector<uint8_t> image;
};

TEST_F(ShapeFile, WritesTheHeaderAndDirectory) {
  EXPECT_EQ(std::memcmp(image.data(), "SHPI", 4), 0);
  EXPECT_EQ(word32(image, 4), image.size());
  EXPECT_EQ(word32(image, 8), 3u);
  EXPECT_EQ(std::memcmp(image.data() + 12, "G354", 4), 0);
  EXPECT_EQ(std::memcmp(image.data() + 16, "pal8", 4), 0);
  // A directory entry is a 4-byte name and a 4-byte offset, starting at byte 16, so the offsets
  // are at 20, 28 and 36. Shapes start on 16-byte boundaries.
  for (int i = 0; i < 3; ++i) EXPECT_EQ(word32(image, 20 + 8 * i) % 16, 0u);
}

TEST_F(ShapeFile, ReadsBackWhatWasWritten) {
  ASSERT_TRUE(FSH_check(image.data(), image.size()));
  ASSERT_EQ(FSH_count(image.data()), 3);
  char name[5];
  EXPECT_EQ(SHAPE_entryname(image.data(), 1, name), 1);
  EXPECT_STREQ(name, "rgba");
  EXPECT_EQ(SHAPE_entryname(image.data(), 3, name), 0);

  const Shape* tiles = SHAPE_findbyname(image.data(), "tiles");
  ASSERT_NE(tiles, nullptr);
  EXPECT_EQ(tiles, FSH_entry(image.data(), 0));
  EXPECT_EQ(SHAPE_findbyname(image.data(), "pal8"), nullptr);  // a labelled entry answers to its label
  EXPECT_EQ(SHAPE_findbyname(image.data(), "rgba"), FSH_entry(image.data(), 1));
  EXPECT_EQ(SHAPE_findbyname(image.data(), "RGBA"), nullptr);
  EXPECT_EQ(SHAPE_chainsize(tiles), SHAPE_chainsize(labelled));
  // The chain matches byte for byte at its new address because its links are distances, not
  // pointers.
  EXPECT_EQ(std::memcmp(tiles, labelled, static_cast<size_t>(SHAPE_chainsize(labelled))), 0);
  EXPECT_NE(SHAPE_findinfo(tiles), nullptr);

  const Shape* mipped = FSH_entry(image.data(), 1);
  EXPECT_EQ(mipped->mips(), 2);
  EXPECT_EQ(std::memcmp(SHAPE_pixels(mipped), SHAPE_pixels(rgba), 21 * 4), 0);

  const Shape* stream = FSH_entry(image.data(), 2);
  EXPECT_EQ(stream->code(), SHAPE_565 | SHAPE_PACKED);
  Shape* unpacked = SHAPE_unpack(stream);
  ASSERT_NE(unpacked, nullptr);
  EXPECT_EQ(unpacked->code(), SHAPE_565);
  EXPECT_EQ(std::memcmp(SHAPE_pixels(unpacked), SHAPE_pixels(words), 512), 0);
  Shape* converted = SHAPE_convert(stream, SHAPE_8888);
  ASSERT_NE(converted, nullptr);
  // Pixel (31, 7) is number 255 and holds 255 / 16 = 15, a pure blue in 565. Widened to 8 bits
  // that is 120 + 3 = 123, with full alpha.
  EXPECT_EQ(SHAPE_getpixel(converted, 31, 7, 0), 0xFF000000u | (15 << 3 | 15 >> 2));
  SHAPE_free(converted);
  SHAPE_free(unpacked);
  EXPECT_TRUE(heapIsSound(0));
}

TEST_F(ShapeFile, RefusesEveryTruncation) {
  ErrorCapture errors;
  for (size_t length = 0; length < image.size(); ++length) {
    std::vector<uint8_t> cut(image.begin(), image.begin() + static_cast<ptrdiff_t>(length));
    EXPECT_FALSE(FSH_check(cut.data(), cut.size())) << length;
    // The same with a size field that agrees, so that the entries are read.
    if (length >= 8) putWord32(cut, 4, static_cast<uint32_t>(length));
    EXPECT_FALSE(FSH_check(cut.data(), cut.size())) << length;
  }
}

TEST_F(ShapeFile, RefusesInconsistentFields) {
  ErrorCapture errors;
  const uint32_t entry0 = word32(image, 20);
  const uint32_t entry2 = word32(image, 36);
  struct Case {
    const char* what;
    size_t offset;
    uint32_t value;
    const char* report;
  };
  // Each row breaks one field. Flipping a bit of the magic turns its first byte from 'S' to 'R'.
  // An entry 8 bytes before the end has no room for a 16-byte header. 0x0008FFFF reads as width -1
  // and height 8. The 5 in the top four bits asks for five halvings, but 16 x 8 is down to 1 x 1
  // after four.
  const Case cases[] = {
      {"magic", 0, 0x49504853 ^ 1, "not a shape file"},
      {"size beyond the bytes", 4, static_cast<uint32_t>(image.size() + 1), "does not match"},
      {"too many entries", 8, 0x10000000, "larger than the file"},
      {"entry outside", 20, static_cast<uint32_t>(image.size() - 8), "no shape header"},
      {"entry not on a word", 20, entry0 + 2, "no shape header"},
      {"unknown type", entry0, 0x00000063 | (word32(image, entry0) & ~0xFFu), "unknown shape type"},
      {"negative width", entry0 + 4, 0x0008FFFF, "shape of"},
      {"mips below 1 x 1", entry0 + 12, 0x50000000, "mip levels below"},
      {"chain leaves", entry0, word32(image, entry0) | 0xFFF000u << 8, "leaves the image"},
      {"pixels at an offset outside", entry0 + 12, 0x1000, "runs past the end"},
      {"packed stream damaged", entry2 + 16, 0xFB000010 ^ 0xFF00, "packed pixel data"},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> damaged = image;
    // This case needs a second field: with 0x1000 set, the word behind the header gives the
    // position of the pixels.
    if (c.offset == entry0 + 12 && c.value == 0x1000) putWord32(damaged, entry0 + 16, 0x7FFFFFF0);
    putWord32(damaged, c.offset, c.value);
    EXPECT_FALSE(FSH_check(damaged.data(), damaged.size())) << c.what;
    EXPECT_NE(errors.reports().find(c.report), std::string::npos) << c.what << ": " << errors.reports();
  }
}

TEST_F(ShapeFile, RefusesUnknownBlocksAndUnendedLabels) {
  ErrorCapture errors;
  const uint32_t entry0 = word32(image, 20);
  // The chain: shape, palette, information, label.
  size_t block = entry0;
  std::vector<size_t> blocks;
  // A link counts from the start of its own block, and 0 ends the chain.
  for (uint32_t next = word32(image, block) >> 8; next != 0; next = word32(image, block) >> 8) {
    block += next;
    blocks.push_back(block);
  }
  ASSERT_EQ(blocks.size(), 3u);
  std::vector<uint8_t> unknown = image;
  // Replaces just the type byte, so the link to the label still holds.
  unknown[blocks[1]] = 0x55;
  EXPECT_FALSE(FSH_check(unknown.data(), unknown.size()));
  EXPECT_NE(errors.reports().find("unknown block $55"), std::string::npos);

  // A label running to the end of the file without its terminator.
  std::vector<uint8_t> unended(image.begin(), image.begin() + static_cast<ptrdiff_t>(blocks[2] + 9));
  putWord32(unended, 4, static_cast<uint32_t>(unended.size()));
  // With a count of 1 the check reads the first entry alone, and the refusal comes from its label.
  putWord32(unended, 8, 1);
  EXPECT_FALSE(FSH_check(unended.data(), unended.size()));
  EXPECT_NE(errors.reports().find("label at offset"), std::string::npos);
}

}  // namespace
