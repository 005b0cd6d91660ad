#include "platform/text/name_hash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cctype>
#include <cstring>
#include <string>

#include "platform/text/str.h"

namespace {

TEST(NameHash, StartsAtMinusOneAndFoldsLowerCase) {
  struct Case {
    const char* name;
    uint32_t hash;
  };
  const Case cases[] = {
      {nullptr, 0xFFFFFFFF}, {"", 0xFFFFFFFF}, {"A", 32},  {"a", 32},
      {"ab", 1122},          {"AB", 1122},     {"\xE9", 200},  // -33 + 0xE9: bytes above 127 stay as they are
  };
  for (const Case& c : cases) EXPECT_EQ(NameHash(c.name), c.hash) << (c.name ? c.name : "(null)");
  EXPECT_EQ(NameHash("MP_AUDIO"), NameHash("mp_audio"));
  EXPECT_NE(NameHash("MP_AUDIO"), NameHash("MP_AUDIO "));
}

TEST(NameHash, TextFormHasFourPrintableBytes) {
  // 32 = 0x00000020: the blank is in the alphabet, each zero byte becomes a blank.
  EXPECT_EQ(NameHashToText("A"), 0x20202020u);
  // 1122 = 0x00000462: 'b' stays, 0x04 becomes alphabet[4] 'd'.
  EXPECT_EQ(NameHashToText("ab"), 0x20206462u);
  uint32_t text = NameHashToText("CTextureFile");
  for (int i = 0; i < 4; ++i) {
    char c = static_cast<char>(text >> (8 * i));
    EXPECT_TRUE(c == ' ' || c == '_' || std::isalnum(static_cast<unsigned char>(c))) << i;
  }
}

TEST(StringHelpers, WideningStopsAtTheCapacity) {
  char16_t wide[8];
  for (char16_t& c : wide) c = u'#';
  EXPECT_EQ(STR_towide(wide, "hello", 4), wide);
  EXPECT_EQ(std::u16string(wide), u"hel");
  EXPECT_EQ(wide[4], u'#');
  STR_towide(wide, "\xE9t\xE9", 8);
  EXPECT_EQ(wide[0], 0xE9);
  STR_towide(wide, nullptr, 8);
  EXPECT_EQ(wide[0], 0);
  wide[0] = u'#';
  STR_towide(wide, "x", 0);
  EXPECT_EQ(wide[0], u'#');
  EXPECT_EQ(STR_towide(nullptr, "x", 4), nullptr);
}

TEST(StringHelpers, UpperCasesInPlace) {
  char text[] = "skill: 3";
  STR_upper(text);
  EXPECT_STREQ(text, "SKILL: 3");
  STR_upper(nullptr);
}

}  // namespace

// Every capacity and source length around a text's own length: the copy is
// the first min(length, source length, capacity - 1) bytes, the rest of the
// field zero; nothing is written without room.
TEST(StringHelpers, ABoundedCopyCutsToTheFieldAndTheSourceAndZeroesTheRest) {
  const char source[6] = {'a', 'b', 'c', 'd', 'e', 'f'};  // no ending zero
  for (size_t capacity = 1; capacity <= 9; ++capacity)
    for (size_t length = 0; length <= sizeof source; ++length) {
      SCOPED_TRACE(testing::Message() << capacity << "/" << length);
      char field[10];
      std::memset(field, '#', sizeof field);
      EXPECT_EQ(STR_copy(field, capacity, source, length), field);
      const size_t n = std::min(length, capacity - 1);
      EXPECT_EQ(std::string(field), std::string(source, n));
      for (size_t i = n; i < capacity; ++i) EXPECT_EQ(field[i], 0) << i;
      EXPECT_EQ(field[capacity], '#');
    }
  char field[4] = {'#', '#', '#', '#'};
  STR_copy(field, sizeof field, nullptr);
  EXPECT_EQ(field[0], 0);
  field[0] = '#';
  STR_copy(field, 0, "x");
  EXPECT_EQ(field[0], '#');
  EXPECT_EQ(STR_copy(nullptr, 4, "x"), nullptr);
  STR_copy(field, sizeof field, "hello");
  EXPECT_EQ(std::string(field), "hel");
}
