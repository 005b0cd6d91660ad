// The HUD art's file names: portraits with their folded letters, logos by
// id with the team code table, and the portraits' reading order.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>

#include "cmn/feng_support/hud_art_names.h"
#include "platform/runtime/print.h"

namespace {

TEST(HudArt, PortraitNamesFoldTheLastNameAndTheLatinCapitals) {
  const struct {
    const char* last;
    const char* first;
    int id;
    const char* name;
  } cases[] = {
      {"Lindqvist", "Tor", 42, "Lindqvist_T_0042.fsh"},
      {"Van\xA0"
       "Dam",
       "Eli", 7, "Van_Dam_E_0007.fsh"},
      {"\xD6sterberg", "Ari", 1234, "Osterberg_A_1234.fsh"},
      {"O'Hara", "Sean", 9999, "O_Hara_S_9999.fsh"},
  };
  for (const auto& c : cases) {
    char name[64];
    ASSERT_TRUE(HUDART_PortraitName(name, sizeof(name), c.last, c.first, c.id)) << c.name;
    EXPECT_STREQ(name, c.name);
  }
}

TEST(HudArt, ArbitraryNamesNeverPassTheBound) {
  std::mt19937 random(1371);
  for (int round = 0; round < 2000; ++round) {
    char last[96], first[8];
    const size_t length = random() % sizeof(last);
    for (size_t i = 0; i < length; ++i) last[i] = static_cast<char>(1 + random() % 255);
    last[length] = '\0';
    first[0] = static_cast<char>(random() % 256);
    first[1] = '\0';
    char name[64 + 8];
    std::memset(name, 0x5A, sizeof(name));
    const bool fits = HUDART_PortraitName(name, 64, last, first, static_cast<int>(random() % 20000));
    EXPECT_LT(std::strlen(name), 64u);
    EXPECT_EQ(name[64], 0x5A) << "nothing past the bound";
    if (fits) {
      EXPECT_EQ(std::string(name).substr(std::strlen(name) - 4), ".fsh");
      for (const char* c = name; *c; ++c) EXPECT_FALSE(static_cast<uint8_t>(*c) == 0xA0 || static_cast<uint8_t>(*c) == 0xD6);
    }
  }
}

TEST(HudArt, LogoNamesByIdAndTheCodeTable) {
  char name[32];
  ASSERT_TRUE(HUDART_LogoName(name, sizeof(name), 95));
  EXPECT_STREQ(name, "LOGO_SML_95.fsh") << "the decimal id from 95";
  ASSERT_TRUE(HUDART_LogoName(name, sizeof(name), 0));
  EXPECT_STREQ(name, (std::string("LOGO_SML_") + HUDART_TeamCode(0) + ".fsh").c_str());
  EXPECT_FALSE(HUDART_LogoName(name, sizeof(name), -1));
  EXPECT_FALSE(HUDART_LogoName(name, 8, 3)) << "too small a buffer";
  std::set<std::string> codes;
  for (int id = 0; id < HUDART_TEAM_CODES; ++id) {
    const std::string code = HUDART_TeamCode(id);
    EXPECT_TRUE(code.size() == 2 || code.size() == 3) << id;
    for (char c : code) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << code;
    codes.insert(code);
  }
  EXPECT_EQ(codes.size(), static_cast<size_t>(HUDART_TEAM_CODES)) << "every code once";
  EXPECT_EQ(HUDART_TeamCode(95), nullptr);
  const std::string fallback = HUDART_FallbackLogoName();
  EXPECT_TRUE(codes.count(fallback.substr(9, fallback.size() - 13))) << "the fallback's code is in the table";
}

TEST(HudArt, PortraitsAreReadInNameOrderWithTiesByIdAndNoPortraitAsDefault) {
  HudPortraitRecord records[] = {
      {HUDART_NO_PORTRAIT, 0, 0, "Zorn"}, {300, 0, 1, "berg"},  {120, 1, 4, "Berg"},
      {77, 1, 2, "Aalto"},                {HUDART_NO_PORTRAIT, 1, 9, "Aalto"}, {500, 0, 3, "Dahl"},
  };
  HUDART_SortPortraits(records, std::size(records));
  const int players[] = {2, 4, 1, 3, 0, 9};  // Aalto, Berg (120), berg (300), Dahl, then the two defaults
  for (size_t i = 0; i < std::size(records); ++i) EXPECT_EQ(records[i].player, players[i]) << i;
}

}  // namespace
