/*
 * Checks four small helpers for names and file data: folding a name for use as a file name,
 * copying 16-bit text into a limited buffer, reading a big-endian number and dropping the folder
 * from a path. They share no state, so each test stands alone, and null input is tried on each of
 * them.
 */
#include <gtest/gtest.h>

#include <string>

#include "cmn/feng_support/fe_names.h"

namespace {

TEST(FEngNames, FoldingForFileNamesFollowsTheTable) {
  // Every character the fold names, typed from its table, then one each side of it that stays.
  const struct {
    const char* in;
    const char* out;
  } rows[] = {
      {" .-'", "____"},
      {"\xC5\xC4\xD6\xDC\xA7", "AAOU_"},
      {"\xE5\xE4\xE0\xE2", "aaaa"},
      {"\xEB\xE8\xE9\xEA", "eeee"},
      {"\xEF\xEE\xF6\xF4", "iioo"},
      {"\xFC\xF9\xFB\xE7\x9C", "uuuc_"},
      {"Abc_09\xC6\xD8\xDF\xE1\xFF", "Abc_09\xC6\xD8\xDF\xE1\xFF"},
      {"", ""},
  };
  for (const auto& row : rows) {
    std::string text = row.in;
    // Folds in place, one character for one, so the length never changes.
    FE_FoldNameForFile(text.data());
    EXPECT_EQ(text, row.out) << row.in;
  }
  FE_FoldNameForFile(nullptr);
}

TEST(FEngNames, WideCopiesAreCutToTheirCapacityAndNullsAreEmpty) {
  const uint16_t source[] = {'a', 'b', 'c', 0};
  uint16_t out[4] = {9, 9, 9, 9};
  // The result counts characters without the terminator, which always needs a place of its own:
  // capacity 4 holds three letters, capacity 2 only one.
  EXPECT_EQ(FE_CopyWide(out, 4, source), 3u);
  EXPECT_EQ(out[3], 0);
  EXPECT_EQ(FE_CopyWide(out, 2, source), 1u);
  EXPECT_EQ(out[0], 'a');
  EXPECT_EQ(out[1], 0);
  EXPECT_EQ(FE_CopyWide(out, 4, nullptr), 0u);
  EXPECT_EQ(out[0], 0);
  EXPECT_EQ(FE_CopyWide(nullptr, 4, source), 0u);
  out[0] = 7;
  EXPECT_EQ(FE_CopyWide(out, 0, source), 0u);
  EXPECT_EQ(out[0], 7) << "no room: nothing written";
}

TEST(FEngNames, BigEndianFieldsFoldTheMostSignificantByteFirst) {
  // Five bytes, so that the refused count of 5 still lies inside the array.
  const uint8_t bytes[] = {0x12, 0x34, 0x56, 0x78, 0x9A};
  EXPECT_EQ(BytesToIntBigEndian(bytes, 0), 0u);
  EXPECT_EQ(BytesToIntBigEndian(bytes, 1), 0x12u);
  EXPECT_EQ(BytesToIntBigEndian(bytes, 3), 0x123456u);
  EXPECT_EQ(BytesToIntBigEndian(bytes, 4), 0x12345678u);
  EXPECT_EQ(BytesToIntBigEndian(bytes, 5), 0u) << "more than the integer holds";
  EXPECT_EQ(BytesToIntBigEndian(bytes, -1), 0u);
  EXPECT_EQ(BytesToIntBigEndian(nullptr, 2), 0u);
}

TEST(FEngNames, FoldersAreDroppedAtTheLastSeparatorOfEitherKind) {
  EXPECT_STREQ(FE_StripFolder("\\fe\\sub/menu.fng"), "menu.fng");
  EXPECT_STREQ(FE_StripFolder("menu.fng"), "menu.fng");
  EXPECT_STREQ(FE_StripFolder("fe/"), "");
  EXPECT_EQ(FE_StripFolder(nullptr), nullptr);
}

}  // namespace
