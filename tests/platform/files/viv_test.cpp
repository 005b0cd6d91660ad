/*
 * Checks the BIGF archive writer and reader against each other and against images written out by
 * hand. In the round-trip tests build() turns a layout and a member list into one block of bytes,
 * and the lookups then get that block's pointer and length. The hand-written images pin the stored
 * format itself, since a writer and a reader that shared one mistake would still agree with each
 * other. Further tests damage a good image, or ask for a layout that cannot hold its members, and
 * expect a refusal. The fixture prepares memory and error capture before a test body runs.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "archive_files.h"
#include "captured_errors.h"
#include "platform/files/bigfile.h"
#include "platform/memory/memory.h"

namespace {

// EXPECT rather than ASSERT, because gtest's fatal assertions can only be used in functions that
// return void. After a refused layout the test therefore runs on with whatever out holds.
Bytes build(const BigfLayout& layout, const std::vector<BigfMember>& members) {
  Bytes out;
  EXPECT_TRUE(BIGF_build(layout, members, &out));
  return out;
}

// The order matters: tests use index 2 for "empty" and index 3 as the first one past the end. The
// mixed-case names and the member without data are edge cases that the round trips cover too.
const std::vector<BigfMember> kMembers = {
    {"data/first.txt", textOf("first member")},
    {"Second.BIN", Bytes{1, 2, 3, 4, 5}},
    {"empty", {}},
};

class VivTest : public ::testing::Test {
 protected:
  // A fatal failure here makes gtest skip the test body, so no lookup runs without the memory
  // system.
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    captureErrors();
  }
};

TEST_F(VivTest, Kind1HeaderLengthIsTheFieldPlusFour) {
  // C0 FB, 20, one entry: offset 0x18, size 0, "abcdefg".
  Bytes image = {0xC0, 0xFB, 0x00, 20, 0x00, 0x01, 0x00, 0x00, 0x18, 0x00, 0x00, 0x00,
                 'a',  'b',  'c',  'd', 'e',  'f',  'g',  0,    0,    0,    0,    0,    'X'};
  EXPECT_EQ(BIGF_type(image.data(), image.size()), 1);
  EXPECT_EQ(BIGF_headersize(image.data(), image.size()), 24u);
  EXPECT_EQ(BIGF_count(image.data(), image.size()), 1u);
  // Both start at 1, so the expected size of 0 can only come from a write by the lookup.
  uint32_t offset = 1;
  uint32_t size = 1;
  EXPECT_STREQ(BIGF_find(image.data(), image.size(), "ABCDEFG", 0, &offset, &size), "abcdefg");
  EXPECT_EQ(offset, 24u);
  EXPECT_EQ(size, 0u);
  // The four zero bytes before the header's end are not an entry.
  EXPECT_EQ(BIGF_find(image.data(), image.size(), nullptr, 1, &offset, &size), nullptr);
}

TEST_F(VivTest, Kind3DigitSetsTheNumberWidths) {
  struct Row {
    char digit;
    int offsetWidth;
    int sizeWidth;
  };
  // For digit 5 the expected header is 16 + 5 + 4 + 2 = 27 bytes. From digit 5 on the offset grows
  // with the digit while the size stays at 4 bytes.
  const Row rows[] = {{'1', 1, 1}, {'3', 3, 3}, {'4', 4, 4}, {'5', 5, 4}, {'8', 8, 4}};
  for (const Row& row : rows) {
    std::vector<BigfMember> members = {{"m", Bytes{7, 8}}};
    Bytes image = build({3, row.digit}, members);
    ASSERT_EQ(BIGF_type(image.data(), image.size()), 3);
    EXPECT_EQ(image[3], row.digit);
    // Header: 16 bytes, then one entry of widths + "m" + NUL.
    EXPECT_EQ(BIGF_headersize(image.data(), image.size()), 16u + row.offsetWidth + row.sizeWidth + 2) << row.digit;
    uint32_t size = 0;
    const uint8_t* data = BIGF_databyname(image.data(), image.size(), "M", &size);
    ASSERT_NE(data, nullptr) << row.digit;
    EXPECT_EQ(Bytes(data, data + size), (Bytes{7, 8}));
  }
  // A digit-5 directory read by hand: a 5-byte offset, then a 4-byte size.
  Bytes image = {'B', 'I', 'G', '5', 0, 0, 0, 0, 0, 0, 0, 1, 0, 0, 0, 27,
                 0, 0, 0, 0, 27, 0, 0, 0, 0, 'x', 0};
  // The header takes 16 + 5 + 4 + 2 = 27 bytes, which is the whole image. An empty member may
  // therefore start exactly at the image's end.
  uint32_t offset = 0;
  uint32_t size = 9;
  EXPECT_NE(BIGF_find(image.data(), image.size(), "x", 0, &offset, &size), nullptr);
  EXPECT_EQ(offset, 27u);
  EXPECT_EQ(size, 0u);
}

TEST_F(VivTest, TrailerEndsTheDirectoryWalk) {
  Bytes image = build({2, '4', 'V', 123}, kMembers);
  uint32_t header = BIGF_headersize(image.data(), image.size());
  // The trailer fills the last 8 bytes of the header: a letter and three digits, then 4 more
  // bytes.
  EXPECT_EQ(Bytes(image.begin() + header - 8, image.begin() + header - 4), textOf("V123"));
  EXPECT_EQ(BIGF_version(image.data(), image.size()), 123);
  char name[32];
  EXPECT_STREQ(BIGF_namebyindex(image.data(), image.size(), 2, name, sizeof(name)), "empty");
  // Index 3 would be the trailer if the walk took it for an entry. The failed lookup also has to
  // clear the caller's buffer, which still holds "empty" from the call before.
  EXPECT_EQ(BIGF_namebyindex(image.data(), image.size(), 3, name, sizeof(name)), nullptr);
  EXPECT_STREQ(name, "");
  // Both temporary images live until the end of the full expression, and two builds from equal
  // input have the same length, so pointer and size belong together.
  EXPECT_EQ(BIGF_version(build({2}, kMembers).data(), build({2}, kMembers).size()), 0);
}

TEST_F(VivTest, ANameThatLooksLikeATrailerIsPadded) {
  // Without padding the directory's last 8 bytes would read "A123" + 4 bytes.
  std::vector<BigfMember> members = {{"xxA123yyz", Bytes{1}}};
  Bytes image = build({2}, members);
  EXPECT_EQ(BIGF_version(image.data(), image.size()), 0);
  EXPECT_NE(BIGF_databyname(image.data(), image.size(), "xxa123YYZ"), nullptr);
}

TEST_F(VivTest, EveryKindRoundTrips) {
  const BigfLayout layouts[] = {{1}, {2}, {3, '3'}, {3, '4'}, {3, '6'}, {2, '4', 'z', 7}};
  for (const BigfLayout& layout : layouts) {
    Bytes image = build(layout, kMembers);
    EXPECT_EQ(BIGF_type(image.data(), image.size()), layout.kind);
    EXPECT_EQ(BIGF_count(image.data(), image.size()), kMembers.size());
    for (size_t i = 0; i < kMembers.size(); ++i) {
      uint32_t size = 0;
      const uint8_t* data = BIGF_databyindex(image.data(), image.size(), static_cast<int>(i), &size);
      ASSERT_NE(data, nullptr);
      EXPECT_EQ(Bytes(data, data + size), kMembers[i].data);
      // Ties the two lookups together: the offset found by name must be the distance from the
      // image's start to the data found by index. This holds for the empty member as well, whose
      // data pointer is not null.
      EXPECT_EQ(BIGF_offsetbyname(image.data(), image.size(), kMembers[i].name.c_str()),
                static_cast<uint32_t>(data - image.data()));
    }
  }
}

TEST_F(VivTest, LookupsIgnoreCaseAndTakeTheFirstMatch) {
  std::vector<BigfMember> members = {{"dup.txt", Bytes{1}}, {"DUP.TXT", Bytes{2}}, {"other", Bytes{3}}};
  Bytes image = build({2}, members);
  const uint8_t* found[3] = {};
  // The result counts the names in the list, not the hits: "missing" is included in the 3 and
  // leaves a null in its own slot, so later results keep their positions.
  EXPECT_EQ(BIGF_databynames(image.data(), image.size(), "Dup.Txt,missing,OTHER", found, 3), 3);
  ASSERT_NE(found[0], nullptr);
  EXPECT_EQ(found[0][0], 1);
  EXPECT_EQ(found[1], nullptr);
  ASSERT_NE(found[2], nullptr);
  EXPECT_EQ(found[2][0], 3);
  EXPECT_EQ(BIGF_offsetbyname(image.data(), image.size(), nullptr), 0u);
  EXPECT_EQ(BIGF_namecompare("Data/File", "dATA/fILE"), 0);
  EXPECT_NE(BIGF_namecompare("a", "b"), 0);
}

TEST_F(VivTest, NumberReaders) {
  const uint8_t bytes[] = {1, 2, 3, 4, 5, 6, 7, 8};
  EXPECT_EQ(BIGF_readnumber(bytes, 3), 0x010203u);
  // A width of 5 does not fit the 32-bit result, so the reader returns 0 instead of a cut number.
  // BIGF_readwide takes such widths, with its arguments in the other order.
  EXPECT_EQ(BIGF_readnumber(bytes, 5), 0u);
  EXPECT_EQ(BIGF_readwide(8, bytes), 0x0102030405060708ull);
  EXPECT_EQ(BIGF_readwide(5, bytes), 0x0102030405ull);
}

TEST_F(VivTest, ImagesThatAreNotArchives) {
  for (const Bytes& image : {Bytes{}, Bytes{'B', 'I', 'G'}, textOf("not an archive at all"), Bytes{0xC0, 0xFB, 0}}) {
    EXPECT_EQ(BIGF_type(image.data(), image.size()), 0);
    EXPECT_EQ(BIGF_headersize(image.data(), image.size()), 0u);
    EXPECT_EQ(BIGF_find(image.data(), image.size(), nullptr, 0, nullptr, nullptr), nullptr);
  }
}

TEST_F(VivTest, DirectoriesThatLeaveTheImageAreRefused) {
  Bytes good = build({2}, kMembers);
  uint32_t header = BIGF_headersize(good.data(), good.size());
  struct Row {
    const char* name;
    Bytes image;
    // Tells two stages apart: BIGF_find needs only a readable directory, while BIGF_databyname
    // also requires the member's bytes to lie inside the image.
    bool findable;  // the directory itself can still be read
  };
  Bytes longHeader = good;
  longHeader[15] = 0xFF;  // header length past the image
  Bytes offsetOut = good;
  // Numbers are stored high byte first, so this makes the offset at least 0x7F000000. Byte 20
  // below is the high byte of the size in the same way and adds 0x01000000.
  offsetOut[16] = 0x7F;  // first member's offset far past the image
  Bytes sizeOut = good;
  sizeOut[20] = 0x01;  // first member's size past the image
  Bytes cut(good.begin(), good.begin() + header);  // the header alone: the data lies beyond
  Bytes noNul = good;
  // The search starts after byte 24, the first letter of the first name, so the first entry's
  // offset and size stay intact and only the missing NUL can cause the refusal.
  for (uint32_t i = 16; i < header; ++i)
    if (noNul[i] == 0 && i > 24) noNul[i] = 'x';
  const Row rows[] = {{"header past the image", longHeader, false},
                      {"offset past the image", offsetOut, true},
                      {"size past the image", sizeOut, true},
                      {"header image only", cut, true},
                      {"names without terminators", noNul, false}};
  for (const Row& row : rows) {
    uint32_t offset;
    uint32_t size;
    EXPECT_EQ(BIGF_find(row.image.data(), row.image.size(), "data/first.txt", 0, &offset, &size) != nullptr,
              row.findable)
        << row.name;
    EXPECT_EQ(BIGF_databyname(row.image.data(), row.image.size(), "data/first.txt"), nullptr) << row.name;
  }
}

TEST_F(VivTest, LayoutsAKindCannotHoldAreRefused) {
  // Kind 1 stores sizes in 3 bytes, at most 0xFFFFFF, so this member is one byte too long.
  std::vector<BigfMember> big = {{"big", Bytes(0x1000000)}};
  Bytes out;
  EXPECT_FALSE(BIGF_build({1}, big, &out));
  // Two-byte numbers end at 65535, below the 70000 bytes of this member.
  EXPECT_FALSE(BIGF_build({3, '2'}, {{"a", Bytes(70000)}}, &out));
  EXPECT_FALSE(BIGF_build({3, '9'}, kMembers, &out));
  EXPECT_FALSE(BIGF_build({4}, kMembers, &out));
  EXPECT_FALSE(BIGF_build({2}, {{"", Bytes{1}}}, &out));
  // The trailer has to start with a letter, and its version has three digits, so '1' and 1000 are
  // both refused.
  EXPECT_FALSE(BIGF_build({2, '4', '1', 5}, kMembers, &out));
  EXPECT_FALSE(BIGF_build({2, '4', 'A', 1000}, kMembers, &out));
}

}  // namespace
