// Every option kind of the executor interfaces lands on exactly the bytes and
// bits of the set-up block's layout, and nothing else in the block changes.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/game_executor.h"

namespace {

// Where a kind's field lies: absolute offset in the block of the byte where
// its bits are counted from, first bit, width.
struct Placement {
  int offset;
  // May be above 7: first bit 18 counted from offset 68 means bit 2 of byte 70, because 18 / 8 = 2
  // and 18 % 8 = 2.
  int first;
  int width;
};

struct KindCase {
  // Not only a label: the test caps the value at 7 for names that begin with "slider", so that
  // prefix must stay.
  std::string name;
  Placement at;
  std::function<void(CGameExecutor&, int32_t)> set;
  std::function<int32_t(CGameExecutor&)> get;
};

constexpr int kTeam = 1704;    // the away team record
constexpr int kPlayer = 168;   // first player entry in a team record
// Bytes per player entry. Away player 7 therefore starts at 1704 + 168 + 7 * 76 = 2404, the base
// of all the player cases below.
constexpr int kEntry = 76;

uint8_t* bytes() { return reinterpret_cast<uint8_t*>(&g_GameSetup); }

// The block as it should be after value is stored at a placement.
std::vector<uint8_t> expectedAfter(const std::vector<uint8_t>& before, Placement at, uint32_t value) {
  // Works from the placement alone and goes bit by bit, so the expected block does not depend on
  // the executor's own masks or on the host's word access. Slider 21 with value 7 has offset 3420,
  // first bit 28 and width 4: its bits fall in byte 3423, bits 4 to 7, which turns 0x00 into 0x70
  // and 0xFF into 0x7F.
  std::vector<uint8_t> after = before;
  for (int bit = 0; bit < at.width; ++bit) {
    const int absolute = at.first + bit;
    uint8_t& byte = after[static_cast<size_t>(at.offset + absolute / 8)];
    const uint8_t mask = static_cast<uint8_t>(1u << (absolute % 8));
    byte = ((value >> bit) & 1) ? (byte | mask) : (byte & ~mask);
  }
  return after;
}

// Cuts a fixed pattern to the field's width: 3 bits give 7, 8 bits give 0x57, 10 bits give 0x257.
// Width 32 has its own branch because shifting a 32-bit one by 32 is undefined. Zero is never
// returned, since storing it in a zeroed block would look the same as storing nothing.
uint32_t distinctValue(int width, uint32_t limit) {
  uint32_t value = 0x6B3D9E57u & (width == 32 ? 0xFFFFFFFFu : (1u << width) - 1);
  if (value > limit) value = limit;
  return value ? value : 1;
}

// Builds one case per kind from layout tables written out by hand. The lambdas capture their index
// by value because they are called after the loops have ended, when a reference to the loop
// variable would dangle.
std::vector<KindCase> allKinds() {
  std::vector<KindCase> cases;
  // Rules settings word at 3568: type -> first bit, last bit.
  const int rules[13][2] = {{0, 1}, {2, 5}, {6, 8}, {23, 24}, {9, 9}, {10, 10}, {11, 11},
                            {12, 12}, {25, 26}, {17, 18}, {19, 21}, {22, 22}, {13, 14}};
  // The table gives first and last bit, so the width is last - first + 1: type 3 is bits 23 to 24,
  // width 2. The types do not follow bit order, so a new type needs its own row rather than a
  // computed position.
  for (int type = 0; type < 13; ++type)
    cases.push_back({"rule " + std::to_string(type), {3568, rules[type][0], rules[type][1] - rules[type][0] + 1},
                     [type](CGameExecutor& e, int32_t v) { e.SetRuleOption(type, v); },
                     [type](CGameExecutor& e) { return e.GetRuleOption(type); }});
  // Sliders: word, nibble; word 2 holds 21-23 in reverse.
  const int sliderNibble[31] = {0, 1, 2, 3, 4, 5, 6, 7, 0, 1, 2, 3, 4, 5, 6, 7,
                                0, 1, 2, 3, 4, 7, 6, 5, 0, 1, 2, 3, 4, 5, 6};
  // Eight sliders share a 32-bit word. Index 21 is in word 21 / 8 = 2 at offset 3412 + 8 = 3420,
  // and its nibble 7 puts it at bit 28, whereas index 23 has nibble 5 and starts at bit 20.
  for (int index = 0; index < 31; ++index)
    cases.push_back({"slider " + std::to_string(index), {3412 + 4 * (index / 8), 4 * sliderNibble[index], 4},
                     [index](CGameExecutor& e, int32_t v) { e.SetSlider(index, v); },
                     [index](CGameExecutor& e) { return e.GetSlider(index); }});
  // Team options of the away team.
  const Placement teamOptions[15] = {
      {3504, 0, 8},  {kTeam + 8, 0, 32}, {kTeam + 4, 0, 32}, {3576, 8, 2},  {kTeam, 0, 4},
      {3576, 12, 4}, {kTeam, 8, 4},      {kTeam, 4, 4},      {kTeam + 12, 0, 32}, {kTeam + 16, 0, 32},
      {-1, 0, 0},    {3576, 10, 1},      {3576, 0, 4},       {3576, 4, 4},  {3576, 17, 3}};
  // These offsets are already absolute, since a team's options are split between its own record
  // and words elsewhere in the block. The word at 3576 alone holds six of the away team's fields,
  // so a wrong mask there would damage a neighbouring option.
  for (int kind = 0; kind < 15; ++kind) {
    // Its placement of -1 would index before the start of the expected block; a separate test
    // covers this kind.
    if (kind == 10) continue;  // the executor's own value
    cases.push_back({"team option " + std::to_string(kind), teamOptions[kind],
                     [kind](CGameExecutor& e, int32_t v) { e.SetTeamOption(1, kind, v); },
                     [kind](CGameExecutor& e) { return e.GetTeamOption(1, kind); }});
  }
  // Line options: A at 1692 holds 0-9, B at 1688 holds 10-19.
  for (int kind = 0; kind < 20; ++kind)
    cases.push_back({"line option " + std::to_string(kind), {kTeam + (kind < 10 ? 1692 : 1688), 3 * (kind % 10), 3},
                     [kind](CGameExecutor& e, int32_t v) { e.SetLineOption(1, kind, v); },
                     [kind](CGameExecutor& e) { return e.GetLineOption(1, kind); }});
  // Player options of away player 7.
  const int entry = kTeam + kPlayer + 7 * kEntry;
  // Offsets here are relative to the player entry, and the third number is a width, not a last bit
  // as in the rules table.
  const Placement playerOptions[18] = {
      {4, 0, 32},  {0, 0, 3},  {12, 0, 32}, {8, 0, 32}, {0, 3, 1},  {0, 4, 1},  {0, 5, 2},  {0, 7, 1},
      {68, 0, 1},  {68, 1, 7}, {68, 8, 1},  {68, 9, 1}, {68, 10, 8}, {0, 8, 3}, {0, 14, 2}, {0, 11, 3},
      {68, 18, 1}, {68, 20, 1}};
  for (int kind = 0; kind < 18; ++kind) {
    Placement at = playerOptions[kind];
    // Moves the copied placement from the entry to the block. Kind 14, at offset 0 with first bit
    // 14, ends up in byte 2405, bits 6 and 7.
    at.offset += entry;
    cases.push_back({"player option " + std::to_string(kind), at,
                     [kind](CGameExecutor& e, int32_t v) { e.SetPlayerOption(1, kind, 7, v); },
                     [kind](CGameExecutor& e) { return e.GetPlayerOption(1, kind, 7); }});
  }
  // Ratings and traits: word offset in the entry, first bit, last bit.
  const int ratings[27][3] = {{48, 0, 9},   {48, 10, 19}, {48, 20, 25}, {48, 26, 31}, {52, 0, 5},   {52, 6, 11},
                              {52, 12, 17}, {52, 18, 23}, {52, 24, 29}, {52, 30, 31}, {56, 0, 5},   {56, 6, 11},
                              {56, 12, 17}, {56, 18, 23}, {56, 24, 27}, {56, 28, 31}, {60, 0, 5},   {60, 6, 11},
                              {60, 12, 17}, {60, 18, 23}, {60, 24, 29}, {60, 30, 30}, {64, 0, 5},   {64, 6, 11},
                              {64, 12, 17}, {64, 18, 21}, {64, 22, 23}};
  // A row with equal first and last bit is a single flag: kind 21 is bit 30 of the word at 60,
  // width 30 - 30 + 1 = 1, in byte 2404 + 63 = 2467.
  for (int kind = 0; kind < 27; ++kind)
    cases.push_back({"rating " + std::to_string(kind),
                     {entry + ratings[kind][0], ratings[kind][1], ratings[kind][2] - ratings[kind][1] + 1},
                     [kind](CGameExecutor& e, int32_t v) { e.SetPlayerRating(1, kind, 7, v); },
                     [kind](CGameExecutor& e) { return e.GetPlayerRating(1, kind, 7); }});
  // Traits lie in the same words of the entry as the ratings, so the two sets are alternative
  // readings of the same bytes and setting one overwrites the other. The splits differ in places:
  // rating 9 is bits 30 to 31 of the word at 52, while traits 9 and 10 take one bit each.
  const int traits[26][3] = {{48, 0, 9},   {48, 10, 19}, {48, 20, 25}, {48, 26, 31}, {52, 0, 5},   {52, 6, 11},
                             {52, 12, 17}, {52, 18, 23}, {52, 24, 29}, {52, 30, 30}, {52, 31, 31}, {56, 0, 5},
                             {56, 6, 11},  {56, 12, 17}, {56, 18, 23}, {56, 24, 29}, {56, 30, 31}, {60, 0, 5},
                             {60, 6, 11},  {60, 12, 17}, {60, 18, 19}, {60, 20, 21}, {60, 22, 23}, {60, 26, 31},
                             {64, 0, 5},   {64, 6, 7}};
  // The traits leave bits 24 and 25 of the word at 60 unassigned: kind 22 ends at bit 23 and kind
  // 23 starts at bit 26. Comparing the whole block shows that writes beside this gap leave it
  // alone.
  for (int kind = 0; kind < 26; ++kind)
    cases.push_back({"trait " + std::to_string(kind),
                     {entry + traits[kind][0], traits[kind][1], traits[kind][2] - traits[kind][1] + 1},
                     [kind](CGameExecutor& e, int32_t v) { e.SetPlayerTrait(1, kind, 7, v); },
                     [kind](CGameExecutor& e) { return e.GetPlayerTrait(1, kind, 7); }});
  // Line slots: list, offset in the team record, positions per group; the last position of the last group.
  const int slots[10][3] = {{LINESLOT_FORWARDS, 100, 3},   {LINESLOT_DEFENCE, 112, 2},    {LINESLOT_UNITS_OF_5, 118, 5},
                            {LINESLOT_UNITS_OF_4, 128, 4}, {LINESLOT_UNITS_OF_4B, 138, 4}, {LINESLOT_UNITS_OF_3, 146, 3},
                            {LINESLOT_GOALIES, 152, 2},    {LINESLOT_LIST_OF_2, 136, 2},  {LINESLOT_LIST_OF_9, 159, 9},
                            {LINESLOT_LIST_OF_5, 154, 5}};
  // Number of groups in each list, in the row order of the slots table. Testing the last position
  // of the last group exposes a wrong stride or limit: for the forwards it is byte 1704 + 100 + 3
  // * 3 + 2 = 1815, the last one before the defence list at 112 in the record.
  const int groups[10] = {4, 3, 2, 2, 2, 2, 1, 1, 1, 1};
  for (int i = 0; i < 10; ++i) {
    const int list = slots[i][0];
    const int group = groups[i] - 1;
    const int position = slots[i][2] - 1;
    cases.push_back({"line slot " + std::to_string(list),
                     {kTeam + slots[i][1] + group * slots[i][2] + position, 0, 8},
                     [=](CGameExecutor& e, int32_t v) { e.SetLineSlot(list, 1, group, position, v); },
                     [=](CGameExecutor& e) { return e.GetLineSlot(list, 1, group, position); }});
  }
  // Statistics: team kinds in the away team block at 3712 + 92.
  const int teamStats[26][2] = {{2, 16},  {58, 8},  {59, 8},  {60, 8},  {61, 8},  {20, 16}, {22, 16},
                                {8, 16},  {14, 16}, {0, 16},  {54, 8},  {55, 8},  {56, 8},  {57, 8},
                                {38, 16}, {36, 16}, {34, 16}, {42, 16}, {40, 16}, {52, 16}, {50, 16},
                                {16, 16}, {32, 16}, {48, 16}, {28, 16}, {30, 16}};
  // The second number is a width in bits and each field starts on a byte boundary. The home team's
  // block is the 92 bytes from 3712, so an away kind such as 1 is at 3712 + 92 + 58 = 3862.
  for (int kind = 0; kind < 26; ++kind)
    cases.push_back({"team stat " + std::to_string(kind), {3712 + 92 + teamStats[kind][0], 0, teamStats[kind][1]},
                     [kind](CGameExecutor& e, int32_t v) { e.GetStats()->SetTeamStat(1, kind, v); },
                     [kind](CGameExecutor& e) { return e.GetStats()->GetTeamStat(1, kind); }});
  // Player statistics of away player 19 (entry 39 at 3712 + 184).
  const int stat = 3712 + 184 + 39 * 20;
  // Home players take entries 0 to 19, so away player 19 is entry 39 and starts at 3712 + 184 +
  // 780 = 4676. Fields may straddle bytes: kind 13 is bits 14 to 20 counted from byte 4684, which
  // is the top two bits of byte 4685 and the low five of 4686.
  const int skater[19][3] = {{0, 0, 16}, {2, 0, 8},   {3, 0, 8},   {4, 0, 8},  {13, 0, 8},  {5, 0, 8},  {12, 0, 8},
                             {6, 0, 8},  {7, 0, 8},   {12, 18, 1}, {12, 19, 1}, {8, 0, 7},  {8, 7, 7},  {8, 14, 7},
                             {8, 21, 7}, {12, 20, 5}, {12, 25, 3}, {12, 30, 1}, {12, 31, 1}};
  for (int kind = 0; kind < 19; ++kind)
    cases.push_back({"skater stat " + std::to_string(kind), {stat + skater[kind][0], skater[kind][1], skater[kind][2]},
                     [kind](CGameExecutor& e, int32_t v) { e.GetStats()->SetSkaterStat(1, 19, kind, v); },
                     [kind](CGameExecutor& e) { return e.GetStats()->GetSkaterStat(1, 19, kind); }});
  // The same entry read as a goalie's. Kind 0 shares its 16 bits with skater kind 0, and kind 5
  // covers the two bytes of skater kinds 1 and 2, so a caller must keep to one reading per player.
  const int goalie[7][2] = {{0, 16}, {4, 8}, {5, 8}, {10, 8}, {6, 8}, {2, 16}, {8, 8}};
  for (int kind = 0; kind < 7; ++kind)
    cases.push_back({"goalie stat " + std::to_string(kind), {stat + goalie[kind][0], 0, goalie[kind][1]},
                     [kind](CGameExecutor& e, int32_t v) { e.GetStats()->SetGoalieStat(1, 19, kind, v); },
                     [kind](CGameExecutor& e) { return e.GetStats()->GetGoalieStat(1, 19, kind); }});
  // These bytes follow directly after the 40 player entries, as 184 + 40 * 20 = 984. Offset 987 is
  // skipped, so the position cannot be computed as 984 + kind.
  const int small[5] = {3712 + 984, 3712 + 985, 3712 + 986, 3712 + 988, 3712 + 989};
  for (int kind = 0; kind < 5; ++kind)
    cases.push_back({"small result " + std::to_string(kind), {small[kind], 0, 8},
                     [kind](CGameExecutor& e, int32_t v) { e.GetStats()->SetSmallResult(kind, v); },
                     [kind](CGameExecutor& e) { return e.GetStats()->GetSmallResult(kind); }});
  return cases;
}

// The parameter is the byte the whole block is filled with before each change.
class ExecutorOptions : public ::testing::TestWithParam<uint8_t> {};

TEST_P(ExecutorOptions, EveryKindChangesOnlyItsOwnBits) {
  CGameExecutor executor;
  for (const KindCase& kind : allKinds()) {
    SCOPED_TRACE(kind.name);
    // Refilled for every kind, so that overlapping fields such as ratings and traits cannot carry
    // a value from one case into the next.
    std::memset(&g_GameSetup, GetParam(), sizeof(g_GameSetup));
    const std::vector<uint8_t> before(bytes(), bytes() + sizeof(g_GameSetup));
    // Slider values stay within the 8 entries of the tuning tables.
    const uint32_t value = distinctValue(kind.at.width, kind.name.rfind("slider", 0) == 0 ? 7 : 0xFFFFFFFFu);
    kind.set(executor, static_cast<int32_t>(value));
    const std::vector<uint8_t> after(bytes(), bytes() + sizeof(g_GameSetup));
    EXPECT_EQ(after, expectedAfter(before, kind.at, value));
    // The read must not extend a sign: a 16-bit field gets 0x9E57, whose top bit is set, and a
    // signed read would give 0xFFFF9E57.
    EXPECT_EQ(static_cast<uint32_t>(kind.get(executor)), value);
  }
}

// Both fills are needed. On zeros a setter that fails to clear old bits goes unnoticed, and on
// ones a 3-bit field given 7 does not change at all, so only the zeroed run proves that it was
// written.
INSTANTIATE_TEST_SUITE_P(Backgrounds, ExecutorOptions, ::testing::Values(uint8_t{0x00}, uint8_t{0xFF}));

TEST(ExecutorOptions, KindsAndIndexesOutOfRangeReadZeroAndWriteNothing) {
  CGameExecutor executor;
  // A fill other than zero, so that a getter reading a stray byte would return 0x5C and not the
  // expected 0.
  std::memset(&g_GameSetup, 0x5C, sizeof(g_GameSetup));
  const std::vector<uint8_t> before(bytes(), bytes() + sizeof(g_GameSetup));
  IGameStats* stats = executor.GetStats();
  // Each entry first writes and then reads with the same bad index, and runs only when the loop
  // below calls it. The indexes are mostly the first one past the end, where an off-by-one limit
  // would show.
  const std::vector<std::pair<std::string, std::function<int32_t()>>> reads = {
      {"rule 13", [&] { executor.SetRuleOption(13, 1); return executor.GetRuleOption(13); }},
      {"rule -1", [&] { executor.SetRuleOption(-1, 1); return executor.GetRuleOption(-1); }},
      {"slider 31", [&] { executor.SetSlider(31, 1); return executor.GetSlider(31); }},
      {"team option 15", [&] { executor.SetTeamOption(0, 15, 1); return executor.GetTeamOption(0, 15); }},
      {"line option 20", [&] { executor.SetLineOption(0, 20, 1); return executor.GetLineOption(0, 20); }},
      {"player option 18", [&] { executor.SetPlayerOption(0, 18, 0, 1); return executor.GetPlayerOption(0, 18, 0); }},
      {"player 20", [&] { executor.SetPlayerOption(0, 0, 20, 1); return executor.GetPlayerOption(0, 0, 20); }},
      {"player -1", [&] { executor.SetPlayerRating(0, 0, -1, 1); return executor.GetPlayerRating(0, 0, -1); }},
      {"rating 27", [&] { executor.SetPlayerRating(0, 27, 0, 1); return executor.GetPlayerRating(0, 27, 0); }},
      {"trait 26", [&] { executor.SetPlayerTrait(0, 26, 0, 1); return executor.GetPlayerTrait(0, 26, 0); }},
      {"forward group 4", [&] { executor.SetLineSlot(LINESLOT_FORWARDS, 0, 4, 0, 1); return executor.GetLineSlot(LINESLOT_FORWARDS, 0, 4, 0); }},
      {"goalie position 2", [&] { executor.SetLineSlot(LINESLOT_GOALIES, 0, 0, 2, 1); return executor.GetLineSlot(LINESLOT_GOALIES, 0, 0, 2); }},
      {"list 10", [&] { executor.SetLineSlot(10, 0, 0, 0, 1); return executor.GetLineSlot(10, 0, 0, 0); }},
      {"team stat 26", [&] { stats->SetTeamStat(0, 26, 1); return stats->GetTeamStat(0, 26); }},
      {"skater stat 19", [&] { stats->SetSkaterStat(0, 0, 19, 1); return stats->GetSkaterStat(0, 0, 19); }},
      {"goalie stat 7", [&] { stats->SetGoalieStat(0, 0, 7, 1); return stats->GetGoalieStat(0, 0, 7); }},
      {"stat player 20", [&] { stats->SetGoalieStat(0, 20, 0, 1); return stats->GetGoalieStat(0, 20, 0); }},
      {"small result 5", [&] { stats->SetSmallResult(5, 1); return stats->GetSmallResult(5); }},
      {"mode option 4", [&] { executor.SetModeOption(4, 1); return executor.GetModeOption(4); }}};
  for (const auto& [name, read] : reads) {
    SCOPED_TRACE(name);
    EXPECT_EQ(read(), 0);
    EXPECT_EQ(0, std::memcmp(bytes(), before.data(), before.size()));
  }
  // Text getters answer a bad index with a null pointer, so callers have to check before using the
  // result as a string.
  EXPECT_EQ(executor.GetVenueText(2), nullptr);
  EXPECT_EQ(executor.GetTeamText(0, 4), nullptr);
  EXPECT_EQ(executor.GetPlayerText(0, 2, 0), nullptr);
  EXPECT_EQ(executor.GetPlayerText(0, 0, 20), nullptr);
}

TEST(ExecutorOptions, AnyTeamButOneIsTheHomeTeam) {
  CGameExecutor executor;
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  // Only 1 selects the away team; 5 and -3 both end up at home instead of being refused. The
  // proxy's received events are stricter and reject such a team number.
  executor.SetTeamOption(5, 2, 41);
  executor.SetPlayerOption(-3, 0, 2, 77);
  executor.GetStats()->SetTeamStat(5, 0, 3);
  EXPECT_EQ(g_GameSetup.data.teams[0].teamId, 41);
  EXPECT_EQ(g_GameSetup.data.teams[0].players[2].playerId, 77);
  EXPECT_EQ(executor.GetStats()->GetTeamStat(0, 0), 3);
  EXPECT_EQ(g_GameSetup.data.teams[1].teamId, 0);
}

TEST(ExecutorOptions, SlidersAreClampedToTheTuningTablesEntries) {
  CGameExecutor executor;
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  // 15 is cut to 7 and stored in the top nibble of word 2: 7 << 28 = 0x70000000. Without the limit
  // the word would be 0xF0000000.
  executor.SetSlider(21, 15);
  EXPECT_EQ(g_GameSetup.data.sliders[2], 0x70000000u);  // SoftDumpHeight, bits 28-31
  // A negative value must become 0; masking it to four bits would store 12.
  executor.SetSlider(0, -4);
  EXPECT_EQ(executor.GetSlider(0), 0);
  // A stored nibble above 7 (an older saved block) reads as it is.
  g_GameSetup.data.sliders[0] = 0xC;
  EXPECT_EQ(executor.GetSlider(0), 12);
}

TEST(ExecutorOptions, ClockSpeedFieldPlusFiveIsTicksPerSecond) {
  CGameExecutor executor;
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  executor.SetRuleOption(1, 15);
  // The field holds the number as it was given, 15, and the 5 is added here by the reader: 15 + 5
  // = 20.
  EXPECT_EQ(((g_GameSetup.data.rulesWord >> 2) & 15) + 5, 20u);
}

TEST(ExecutorOptions, ModeOptionsStoreGameTypeAndModeFromOne) {
  CGameExecutor executor;
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  // Options 2 and 3 count from one outside and from zero in the block, so 6 is stored as 5.
  executor.SetModeOption(2, 6);
  EXPECT_EQ(g_GameSetup.data.gameType, 5);
  EXPECT_EQ(executor.GetModeOption(2), 6);
  // Values outside 1 to 6 are ignored, not clamped, and the earlier 5 stays. Option 3 does the
  // same outside 1 to 10.
  executor.SetModeOption(2, 7);
  executor.SetModeOption(2, 0);
  EXPECT_EQ(g_GameSetup.data.gameType, 5);
  executor.SetModeOption(3, 10);
  EXPECT_EQ(g_GameSetup.data.gameMode, 9);
  executor.SetModeOption(3, 11);
  EXPECT_EQ(executor.GetModeOption(3), 10);
  // A stored 6 is past the last valid type, so the getter falls back to 2 instead of returning 7.
  // The mode falls back to 3 in the same way.
  g_GameSetup.data.gameType = 6;
  EXPECT_EQ(executor.GetModeOption(2), 2);
  g_GameSetup.data.gameMode = 10;
  EXPECT_EQ(executor.GetModeOption(3), 3);
  executor.SetModeOption(0, 12);
  // Options 0 and 1 have no range check here: -2 is kept as its 32-bit pattern, 0xFFFFFFFE.
  executor.SetModeOption(1, -2);
  EXPECT_EQ(g_GameSetup.data.savedFileNumber, 12u);
  EXPECT_EQ(g_GameSetup.data.matchSeed, 0xFFFFFFFEu);
}

TEST(ExecutorOptions, TextsAreCutToTheirFieldAndTerminated) {
  CGameExecutor executor;
  // With no zero byte in the block beforehand, a missing terminator would make the strings run on
  // into the next field.
  std::memset(&g_GameSetup, 0x41, sizeof(g_GameSetup));
  const std::string longText(60, 'x');
  executor.SetTeamText(1, 3, longText.c_str());
  // Seven characters plus the terminator fill an 8-byte field. The last name keeps 15 and the
  // second venue text 19 by the same rule.
  EXPECT_STREQ(g_GameSetup.data.teams[1].abbreviation, "xxxxxxx");
  EXPECT_EQ(g_GameSetup.data.teams[1].name[0], 0x41) << "the next field is untouched";
  executor.SetPlayerText(0, 1, 19, longText.c_str());
  EXPECT_EQ(std::strlen(g_GameSetup.data.teams[0].players[19].lastName), 15u);
  executor.SetVenueText(0, "Harbour Ice Centre");
  executor.SetVenueText(1, longText.c_str());
  EXPECT_STREQ(executor.GetVenueText(0), "Harbour Ice Centre");
  EXPECT_EQ(std::strlen(executor.GetVenueText(1)), 19u);
  EXPECT_EQ(g_GameSetup.data.reserved3634[0], 0x41);
}

TEST(ExecutorOptions, ByteOptionsKeepTheHighBitsOfTheIndex) {
  CGameExecutor executor;
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  // The value is cut to its low byte, 0xA5, and index 22 is the last one stored. Index 23 is
  // dropped, and the reserved byte checked below shows that it did not spill over.
  executor.SetByteOption(22, 0x1A5);
  executor.SetByteOption(23, 9);
  EXPECT_EQ(g_GameSetup.data.byteOptions[22], 0xA5);
  EXPECT_EQ(g_GameSetup.data.reserved3667, 0);
  EXPECT_EQ(executor.GetByteOption(22), 0xA5);
  EXPECT_EQ(executor.GetByteOption(23), 0);
  // The low byte 0x34 is no valid index and contributes 0, while the high part 0x1200 comes back
  // in the result. A valid index with high bits would therefore not return the bare option value.
  EXPECT_EQ(executor.GetByteOption(0x1234), 0x1200);
  executor.SetFloatOption(2.5f);
  executor.SetOption16(-7);
  executor.SetCityPicture(12);
  EXPECT_EQ(executor.GetFloatOption(), 2.5f);
  EXPECT_EQ(g_GameSetup.data.option16, -7);
  EXPECT_EQ(g_GameSetup.data.cityPicture, 12);
}

TEST(ExecutorOptions, TeamKindTenIsTheExecutorsOwnValue) {
  CGameExecutor first;
  CGameExecutor second;
  std::memset(&g_GameSetup, 0, sizeof(g_GameSetup));
  // This kind is kept in the executor object and not in the block. The team does not matter, as
  // the value set for team 0 is read through team 1, but a second executor does not see it.
  first.SetTeamOption(0, 10, 1234);
  EXPECT_EQ(first.GetTeamOption(1, 10), 1234);
  EXPECT_EQ(second.GetTeamOption(0, 10), 0);
  const GameSetupBlock zero{};
  EXPECT_EQ(0, std::memcmp(&g_GameSetup, &zero, sizeof(zero)));
}

}  // namespace
