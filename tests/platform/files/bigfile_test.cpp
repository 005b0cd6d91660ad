/*
 * Builds archive images in memory and checks how the BIGF_ functions read their directories. Kind
 * 1 images start with the bytes C0 FB and kind 3 images with "BIG" and a digit, and in both an
 * entry is an offset, a size and a name ended by a zero. BIGF_find returns a pointer to the name
 * inside the image and writes offset and size through its arguments. The functions get the image
 * length with the data, and damaged directories must give a plain refusal.
 */
#include "platform/files/bigfile.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "file_fixture.h"

namespace {

std::vector<uint8_t> bytesOf(std::initializer_list<int> values) {
  std::vector<uint8_t> out;
  for (int v : values) out.push_back(static_cast<uint8_t>(v));
  return out;
}

// The extra byte copies the terminating zero, which ends a name in the directory.
void append(std::vector<uint8_t>& image, const char* text) {
  image.insert(image.end(), text, text + std::strlen(text) + 1);
}

TEST(BigFile, KindOneHeaderLengthAndThreeByteEntries) {
  // Bytes 2-3 hold 20: the header is 24 bytes long; one entry of 3+3 bytes and
  // "Abc.de" ends at byte 19, and what follows up to byte 24 is too short for another.
  std::vector<uint8_t> image = bytesOf({0xC0, 0xFB, 0, 20, 0, 1, 0x00, 0x01, 0x00, 0x00, 0x00, 0x10});
  append(image, "Abc.de");
  // Room for the member that the entry describes: offset 0x100 plus size 0x10 ends at byte 272 of
  // 300.
  image.resize(300, 0);
  EXPECT_EQ(BIGF_type(image.data(), image.size()), 1);
  EXPECT_EQ(BIGF_headersize(image.data(), image.size()), 24u);
  EXPECT_EQ(BIGF_count(image.data(), image.size()), 1u);
  uint32_t offset;
  uint32_t size;
  // The search ignores case, but the name comes back as it is spelled in the image.
  EXPECT_STREQ(BIGF_find(image.data(), image.size(), "ABC.DE", 0, &offset, &size), "Abc.de");
  EXPECT_EQ(offset, 0x100u);
  EXPECT_EQ(size, 0x10u);
  EXPECT_EQ(BIGF_find(image.data(), image.size(), nullptr, 1, &offset, &size), nullptr);
}

// The fourth byte chooses how many bytes offset and size take: '4' means 4 and 4, '5' means 5 and
// 4, '3' means 3 and 3.
TEST(BigFile, KindThreeWidthsFollowTheFourthByte) {
  struct Case {
    char digit;
    int offsetWidth;
    int sizeWidth;
  } cases[] = {{'4', 4, 4}, {'5', 5, 4}, {'3', 3, 3}};
  for (const Case& c : cases) {
    std::vector<uint8_t> image = {'B', 'I', 'G', static_cast<uint8_t>(c.digit), 0, 0, 0, 0, 0, 0, 0, 1};
    // 16 fixed bytes, the two numbers, then "x" and its zero. For '5' that is 16 + 9 + 2 = 27.
    size_t header = 16 + static_cast<size_t>(c.offsetWidth + c.sizeWidth) + 2;
    // Numbers are stored with the highest byte first.
    for (int i = 3; i >= 0; --i) image.push_back(static_cast<uint8_t>(header >> (8 * i)));
    // Only the last byte of each number is set, so reading with a wrong width would give a wrong
    // value or lose the name.
    for (int i = 0; i < c.offsetWidth; ++i) image.push_back(i == c.offsetWidth - 1 ? 0x20 : 0);
    for (int i = 0; i < c.sizeWidth; ++i) image.push_back(i == c.sizeWidth - 1 ? 0x07 : 0);
    append(image, "x");
    EXPECT_EQ(BIGF_type(image.data(), image.size()), 3);
    uint32_t offset;
    uint32_t size;
    EXPECT_NE(BIGF_find(image.data(), image.size(), "X", 0, &offset, &size), nullptr) << c.digit;
    EXPECT_EQ(offset, 0x20u) << c.digit;
    EXPECT_EQ(size, 7u) << c.digit;
  }
}

TEST(BigFile, ATrailerEndsTheDirectory) {
  // Kind 1, header 22 bytes: one entry "a", then 8 bytes that read as a trailer
  // (letter, three digits, a number) only when they start with a letter, and
  // otherwise as an entry named "z".
  for (int first : {'V', '7'}) {
    // With '7' the last 8 bytes read as offset '7' '1' '2', size '3' 'x' 'y' and the name "z".
    // Bytes 4 and 5 hold 1 in both runs and "z" is still found, so the search goes by the header
    // length and not by that number.
    std::vector<uint8_t> image = bytesOf({0xC0, 0xFB, 0, 18, 0, 1, 0, 0, 0x20, 0, 0, 1, 'a', 0, first, '1', '2', '3',
                                          'x', 'y', 'z', 0});
    uint32_t offset;
    uint32_t size;
    EXPECT_NE(BIGF_find(image.data(), image.size(), "a", 0, &offset, &size), nullptr);
    EXPECT_EQ(BIGF_find(image.data(), image.size(), "z", 0, &offset, &size) != nullptr, first == '7') << first;
  }
}

TEST(BigFile, DirectoriesAreReadWithinTheImage) {
  std::vector<uint8_t> image = makeArchive({{"first.dat", {1, 2, 3}}, {"second.dat", {4}}});
  uint32_t offset;
  uint32_t size;
  // Cut anywhere, the image never yields a name that runs past its end.
  for (size_t cut = 0; cut < image.size(); ++cut) {
    // The bytes behind the cut are still in memory, so reading too far would not crash. The check
    // on the returned name, 10 letters and a zero, is what would catch it.
    const char* name = BIGF_find(image.data(), cut, "second.dat", 0, &offset, &size);
    if (name) {
      EXPECT_LE(reinterpret_cast<const uint8_t*>(name) + 11, image.data() + cut);
    }
  }
  // A header length beyond the image (refused: the directory leaves the
  // file), an unterminated name, a zero offset width.
  std::vector<uint8_t> hostile = image;
  // Sets the highest byte of the header length in bytes 12 to 15, which makes it about two
  // billion.
  hostile[12] = 0x7F;
  EXPECT_EQ(BIGF_find(hostile.data(), hostile.size(), "second.dat", 0, &offset, &size), nullptr);
  std::vector<uint8_t> unterminated = bytesOf({0xC0, 0xFB, 0, 20, 0, 1, 0, 0, 0, 0, 0, 1, 'a', 'b'});
  EXPECT_EQ(BIGF_find(unterminated.data(), unterminated.size(), "ab", 0, &offset, &size), nullptr);
  std::vector<uint8_t> zeroWidth = image;
  zeroWidth[3] = '0';
  // The kind is still recognised, but with widths of zero no entry can be read.
  EXPECT_EQ(BIGF_type(zeroWidth.data(), zeroWidth.size()), 3);
  EXPECT_EQ(BIGF_find(zeroWidth.data(), zeroWidth.size(), "first.dat", 0, &offset, &size), nullptr);
  EXPECT_EQ(BIGF_type(bytesOf({'B', 'I', 'G'}).data(), 3), 0);
  EXPECT_EQ(BIGF_find(nullptr, 0, "a", 0, &offset, &size), nullptr);
}

// BIGF_entries returns -1 for a directory it cannot read and 0 for a valid one without members, a
// difference that BIGF_find cannot show because both give null.
TEST(BigFile, AnUnreadableDirectoryIsToldFromAnEmptyOne) {
  std::vector<uint8_t> image = makeArchive({{"first.dat", {1, 2, 3}}, {"second.dat", {4}}});
  std::vector<uint8_t> hugeHeader = image;
  for (int i = 12; i < 16; ++i) hugeHeader[static_cast<size_t>(i)] = 0xFF;
  std::vector<uint8_t> unterminated = bytesOf({0xC0, 0xFB, 0, 20, 0, 1, 0, 0, 0, 0, 0, 1, 'a', 'b'});
  std::vector<uint8_t> empty = makeArchive({});
  struct Row {
    const char* what;
    // A reference, so the images above must live as long as the table.
    const std::vector<uint8_t>& image;
    int64_t entries;
  };
  const Row rows[] = {
      {"two members", image, 2},           {"no members", empty, 0},
      {"header past the image", hugeHeader, -1}, {"name without its end", unterminated, -1},
  };
  for (const Row& row : rows) EXPECT_EQ(BIGF_entries(row.image.data(), row.image.size()), row.entries) << row.what;
  // Ten bytes end before the header length at byte 12.
  EXPECT_EQ(BIGF_entries(image.data(), 10), -1);
  EXPECT_EQ(BIGF_entries(nullptr, 0), -1);
}

}  // namespace
