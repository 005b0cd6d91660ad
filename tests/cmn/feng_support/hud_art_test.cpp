// The HUD art's file names: portraits with their folded letters, logos by
// id with the team code table, the portraits' reading order, and the OVART
// table's slots.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <set>
#include <string>
#include <vector>

#include "cmn/feng_support/hud_art.h"
#include "cmn/feng_support/hud_art_names.h"
#include "cmn/feng_support/overlay_packages.h"
#include "gamemenu/menu_pointer.h"
#include "queue_heap.h"
#include "platform/runtime/print.h"

namespace {

// A name is the folded last name, the first name's initial and the id padded to four digits,
// joined by underscores. The blank 0xA0 and the apostrophe become underscores, and 0xD6 becomes a
// plain 'O'.
TEST(HudArt, PortraitNamesFoldTheLastNameAndTheLatinCapitals) {
  // The literal with 0xA0 is split in two because a hex escape takes in every hex digit that
  // follows, and the 'D' and 'a' of "Dam" would be read as part of it.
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
  // The fixed seed makes each run try the same 2000 names, so a failure can be repeated.
  std::mt19937 random(1371);
  for (int round = 0; round < 2000; ++round) {
    char last[96], first[8];
    // At most 95 characters, which leaves room for the terminator. The bytes run from 1 to 255, so
    // no zero cuts the name short.
    const size_t length = random() % sizeof(last);
    for (size_t i = 0; i < length; ++i) last[i] = static_cast<char>(1 + random() % 255);
    last[length] = '\0';
    // This may be 0, which makes the first name empty, so a missing initial is tried as well.
    first[0] = static_cast<char>(random() % 256);
    first[1] = '\0';
    // The eight bytes past the 64 passed as the size are guards: a write beyond the bound would
    // change the 0x5A at index 64.
    char name[64 + 8];
    std::memset(name, 0x5A, sizeof(name));
    const bool fits = HUDART_PortraitName(name, 64, last, first, static_cast<int>(random() % 20000));
    // Checked whether or not the name fitted, so a refused name must still leave a terminated
    // string in the buffer.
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
  // The prefix LOGO_SML_ alone is nine characters, so eight bytes cannot hold any logo name.
  EXPECT_FALSE(HUDART_LogoName(name, 8, 3)) << "too small a buffer";
  std::set<std::string> codes;
  for (int id = 0; id < HUDART_TEAM_CODES; ++id) {
    const std::string code = HUDART_TeamCode(id);
    EXPECT_TRUE(code.size() == 2 || code.size() == 3) << id;
    for (char c : code) EXPECT_TRUE((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) << code;
    codes.insert(code);
  }
  // Two teams with one code would share a logo file; the set would then be smaller than the table.
  EXPECT_EQ(codes.size(), static_cast<size_t>(HUDART_TEAM_CODES)) << "every code once";
  EXPECT_EQ(HUDART_TeamCode(95), nullptr);
  const std::string fallback = HUDART_FallbackLogoName();
  // Nine characters of prefix and four of extension surround the code, hence a length of size - 13
  // from index 9.
  EXPECT_TRUE(codes.count(fallback.substr(9, fallback.size() - 13))) << "the fallback's code is in the table";
}

TEST(HudArt, PortraitsAreReadInNameOrderWithTiesByIdAndNoPortraitAsDefault) {
  HudPortraitRecord records[] = {
      {HUDART_NO_PORTRAIT, 0, 0, "Zorn"}, {300, 0, 1, "berg"},  {120, 1, 4, "Berg"},
      {77, 1, 2, "Aalto"},                {HUDART_NO_PORTRAIT, 1, 9, "Aalto"}, {500, 0, 3, "Dahl"},
  };
  // The order ignores case, so "Berg" and "berg" tie and their ids decide, 120 before 300. Records
  // without a portrait go last and are not ordered by name: "Zorn" stays ahead of "Aalto", as in
  // the input.
  HUDART_SortPortraits(records, std::size(records));
  const int players[] = {2, 4, 1, 3, 0, 9};  // Aalto, Berg (120), berg (300), Dahl, then the two defaults
  for (size_t i = 0; i < std::size(records); ++i) EXPECT_EQ(records[i].player, players[i]) << i;
}

// Slots typed from the OVART table: library and name; "" a logo slot (the
// library's first texture), library 0 a slot never filled from a library.
TEST(HudArt, TheOvartSlotsFollowTheTable) {
  const struct {
    int slot, library;
    const char* name;
  } rows[] = {{0, 2, "FR00"},   {4, 2, "FR04"},   {5, 2, "TB00"},   {12, 2, "VL00"},  {19, 2, "VK01"},
              {20, 3, "GR00"},  {21, 3, "GR01"},  {22, 2, "PP01"},  {23, 2, "PB00"},  {25, 2, "PB02"},
              {26, 4, ""},      {27, 7, "RST3"},  {28, 5, ""},      {29, 2, "MALD"},  {30, 2, "FGT0"},
              {31, 2, "FGT0"},  {32, 2, "FGT1"},  {33, 2, "CHEC"},  {34, 2, "REWA"},  {35, 0, nullptr},
              {37, 0, nullptr}, {38, 0, nullptr}, {40, 0, nullptr}, {41, 8, "CH00"},  {44, 8, "CH03"},
              {45, 8, "SP00"},  {47, 8, "SP02"},  {48, 1, "PL00"},  {59, 1, "PL11"},  {60, 1, "J000"},
              {61, 1, "K000"},  {62, 1, "LL00"},  {63, 1, "LU00"},  {64, 7, "EXT1"},  {76, 7, "ALT1"},
              {80, 7, "ORB1"},  {84, 7, "ZUM1"},  {88, 7, "TAR1"},  {115, 7, "RST1"}, {117, 7, "RST3"},
              {118, 7, "FRSL"}, {123, 7, "OUTN"}, {126, 7, "OTXN"}, {128, 7, "OTBN"}, {130, 7, "BCRN"},
              {133, 7, "ARWU"},
              {136, 7, "ARWR"}, {137, 0, nullptr}, {-1, 0, nullptr}, {138, 0, nullptr}};
  for (const auto& row : rows) {
    const HudOvartSlot slot = HUDART_OvartSlot(row.slot);
    EXPECT_EQ(slot.library, row.library) << row.slot;
    // Logo slots and unfilled slots both have a null name. The library tells them apart: 4 or 5
    // for the logos, 0 for slots that no library fills and for indices outside the table.
    if (!row.name || !*row.name)
      EXPECT_EQ(slot.name, nullptr) << row.slot;
    else
      EXPECT_STREQ(slot.name ? slot.name : "", row.name) << row.slot;
  }
  // Every named slot has a four-character name; two names fill two slots
  // each: FGT0 (30 and 31) and RST3 (27, the panel icon, and 117).
  std::set<std::string> names;
  int named = 0;
  for (int i = 0; i < HUDART_OVART_SLOTS; ++i)
    if (const char* name = HUDART_OvartSlot(i).name) {
      EXPECT_EQ(std::strlen(name), 4u) << i;
      names.insert(name);
      ++named;
    }
  // Of the 138 slots, the two logo slots (26 and 28), the six from 35 to 40 and slot 137 have no
  // name, which leaves 129. With two names used twice, 127 differ.
  EXPECT_EQ(named, 138 - 2 - 6 - 1);
  EXPECT_EQ(names.size(), static_cast<size_t>(named - 2));
}

// The table is filled by library and name; a name the library lacks leaves
// its slot empty, and the slots never filled are cleared.
TEST(HudArt, TheOvartTableIsFilledByLibraryAndName) {
  struct Asked {
    std::vector<std::string> calls;
  } asked;
  // The lookup captures nothing, so it can be passed as a plain function pointer, and its record
  // of calls travels through the context argument.
  auto find = [](int library, const char* name, void* context) -> CTexture* {
    static_cast<Asked*>(context)->calls.push_back(std::to_string(library) + ":" + (name ? name : "first"));
    if (name && std::strcmp(name, "CHEC") == 0) return nullptr;
    // A made-up address that carries the library number, such as 0x1002 for library 2. It is
    // compared and not dereferenced.
    return reinterpret_cast<CTexture*>(static_cast<uintptr_t>(0x1000 + library));
  };
  CTexture* table[HUDART_OVART_SLOTS];
  // Starts with a non-null value everywhere, so a slot that should be cleared but is merely
  // skipped shows up as 1.
  for (CTexture*& t : table) t = reinterpret_cast<CTexture*>(uintptr_t{1});
  HUDART_BuildOvart(table, find, &asked);
  // The lookup is asked once for each slot that has a library; the seven without one are not asked
  // for. As the first of those is 35, a call's index equals its slot up to there, which the next
  // two checks use.
  EXPECT_EQ(asked.calls.size(), 138u - 7u);
  EXPECT_EQ(asked.calls[26], "4:first");
  EXPECT_EQ(asked.calls[28], "5:first");
  EXPECT_EQ(table[0], reinterpret_cast<CTexture*>(uintptr_t{0x1002}));
  EXPECT_EQ(table[33], nullptr) << "CHEC missing from its library";
  for (int slot : {35, 36, 37, 38, 39, 40, 137}) EXPECT_EQ(table[slot], nullptr) << slot;
  EXPECT_EQ(table[136], reinterpret_cast<CTexture*>(uintptr_t{0x1007}));
}

// The HUD's table: every slot through OVERLAY_Ovart, the names found by
// slot, nothing outside the table or once it is released.
TEST(HudArt, OverlaysReadTheBuiltTableByIndexAndByName) {
  makeQueueHeap();
  auto find = [](int library, const char* name, void*) -> CTexture* {
    // An address from the library and the name's first and last letters.
    const uintptr_t low = name ? static_cast<uintptr_t>(name[0]) << 8 | static_cast<uintptr_t>(name[3]) : 0xFF;
    return reinterpret_cast<CTexture*>(static_cast<uintptr_t>(library) << 16 | low);
  };
  EXPECT_EQ(OVERLAY_Ovart(0), nullptr) << "no table yet";
  ASSERT_TRUE(HUDART_BuildOvartTable(find, nullptr));
  CTexture* expected[HUDART_OVART_SLOTS];
  // The same lookup fills a local table directly, so the comparison covers how the table is kept
  // and read by slot, not the slot list itself.
  HUDART_BuildOvart(expected, find, nullptr);
  for (int slot = 0; slot < HUDART_OVART_SLOTS; ++slot) EXPECT_EQ(OVERLAY_Ovart(slot), expected[slot]) << slot;
  EXPECT_EQ(OVERLAY_Ovart(OVERLAY_OVART_HOME_LOGO), find(4, nullptr, nullptr));
  EXPECT_EQ(OVERLAY_Ovart(-1), nullptr);
  EXPECT_EQ(OVERLAY_Ovart(HUDART_OVART_SLOTS), nullptr);
  struct Row {
    const char* name;
    bool found;
  };
  // "OUT" and "OUTNX" differ from "OUTN" by one letter at the end, so a match on a mere prefix
  // would fail here.
  for (const Row& row : {Row{"OUTN", true}, Row{"FRAR", true}, Row{"CHEC", true}, Row{"OUT", false},
                         Row{"OUTNX", false}, Row{"ZZZZ", false}, Row{"", false}}) {
    const int slot = HUDART_OvartIndex(row.name);
    EXPECT_EQ(slot >= 0, row.found) << row.name;
    if (slot >= 0) {
      // Compares the name and not the slot number, since a name may fill two slots, as FGT0 does.
      EXPECT_STREQ(HUDART_OvartSlot(slot).name, row.name);
    }
  }
  EXPECT_EQ(HUDART_OvartIndex(nullptr), -1);
  // After the release both the table's pointer and reads through OVERLAY_Ovart must give null, the
  // same as before the table was built.
  HUDART_ReleaseOvart();
  EXPECT_EQ(HUDART_GetOvart(), nullptr);
  EXPECT_EQ(OVERLAY_Ovart(0), nullptr);
}

TEST(HudArt, ThePointerModeIsTheValueThePointerArtKeeps) {
  // Zero and a negative value are kept as they are, not clamped or taken as unset.
  for (int value : {3, 0, -1}) {
    HUDART_SetPointerMode(value);
    EXPECT_EQ(GMGetPointerArt()->value, value);
  }
}

}  // namespace
