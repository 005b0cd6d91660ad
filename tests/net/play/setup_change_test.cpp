// The set-up record's bit layouts and the local session's changes: the bits
// each change writes and the page events it fires, typed from the tables.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/world/home_away.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/gameinterface/setup_layout.h"
#include "net/play/con_client.h"
#include "net/play/setup_record.h"
#include "platform/memory/memory.h"
#include "platform/text/wordapi.h"

namespace {

// The session takes its event handler as a plain function without a context, so the names it fires
// have to be gathered in a global. SetUp and Apply empty it.
std::vector<std::string> fired;

void record(const char* name) { fired.emplace_back(name); }

// The word-table capitaliser's form of a text.
std::string capitalised(const char* text) {
  char work[64];
  std::snprintf(work, sizeof(work), "%s", text);
  // Expected names go through the same capitaliser as the code under test, so the tests do not
  // depend on what its word table holds.
  WORDAPI_capitalise(work);
  return work;
}

// Bits first to last, both included: mask(2, 5) is 15 << 2, or 0x3C. The shift is done in 64 bits
// so that a full 32-bit field would not overflow it.
uint32_t mask(int first, int last) { return static_cast<uint32_t>(((uint64_t{1} << (last - first + 1)) - 1) << first); }

// Fixture for a local session that works directly on g_GameSetup. A test sets fields through
// data(), sends a change through Apply, and checks the bits written and the events returned. Both
// the set-up and the session are global, so TearDown destroys the session and resets the set-up
// for the next test.
class SetupChange : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(NSMEM_ensureinit());
    GAMESETUP_Reset(&g_GameSetup);
    fired.clear();
    // The first byte, 17, is how a later test recognises this session as the one that was kept.
    const uint8_t creator[CONCLIENT_CREATOR_BYTES] = {17, 0, 1, 0};
    ASSERT_TRUE(ConClient::Create(CONCLIENT_LOCAL, &g_GameSetup, creator, record));
    session = ConClient::Instance();
  }
  void TearDown() override {
    ConClient::Destroy();
    GAMESETUP_Reset(&g_GameSetup);
  }

  // Sends one change and returns only the events it fired. ChangeSetting has to return true even
  // for a type or subtype outside the tables, so a refused change shows as an empty list and not
  // as a failure.
  std::vector<std::string> Apply(int32_t type, int32_t a0 = 0, int32_t a1 = 0, int32_t a2 = 0) {
    fired.clear();
    const int32_t args[SETUPCHANGE_ARGUMENTS] = {a0, a1, a2};
    EXPECT_TRUE(session->ChangeSetting(type, args));
    return fired;
  }

  GameData& data() { return g_GameSetup.data; }
  ConClient* session = nullptr;
};

using Events = std::vector<std::string>;
using SetupRecord = SetupChange;
using ConClientLocalRole = SetupChange;

TEST_F(SetupChange, EachRuleSubtypeWritesItsBitsAndFiresItsEvent) {
  // Subtypes do not follow the order of the bits: subtype 2 sits at bits 23-24 and subtype 13 at
  // 13-14. That is why each row names its own range.
  const struct {
    int32_t subtype;
    int first, last;
    const char* event;
  } cases[] = {{0, 2, 5, "ClockSpeedChanged"},   {1, 6, 8, "PenaltiesChanged"},     {2, 23, 24, "FightingChanged"},
               {3, 9, 9, "OffsidesChanged"},      {4, 10, 10, "IcingChanged"},       {5, 11, 11, "TwoLinePassChanged"},
               {6, 12, 12, "InjuriesChanged"},    {7, 25, 26, "RefTypeChanged"},     {8, 17, 18, "RinkTypeChanged"},
               {9, 19, 21, "TieBreakChanged"},    {10, 22, 22, "MinorPenaltyChanged"}, {11, 15, 15, "PreGameChanged"},
               {12, 16, 16, "SpeedGameChanged"},  {13, 13, 14, "UseHeroChanged"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    data().rulesWord = 0;
    // -1 has every bit set, so on an empty word the result is exactly the field's mask, and a
    // value not cut to its width would spill into the neighbours. Writing 0 into a full word then
    // shows that the old field is cleared and the other bits stay.
    EXPECT_EQ(Apply(SETUPCHANGE_RULE, c.subtype, -1), Events{c.event});
    EXPECT_EQ(data().rulesWord, mask(c.first, c.last));
    data().rulesWord = 0xFFFFFFFFu;
    Apply(SETUPCHANGE_RULE, c.subtype, 0);
    EXPECT_EQ(data().rulesWord, ~mask(c.first, c.last));
  }
}

TEST_F(SetupChange, OffsidesValueIsCutToItsBit) {
  Apply(SETUPCHANGE_RULE, 3, 1);
  EXPECT_EQ(data().rulesWord, 1u << 9);
  // The lowest bit of 2 is 0, so the rule is switched off, not left on, and the event fires all
  // the same.
  EXPECT_EQ(Apply(SETUPCHANGE_RULE, 3, 2), Events{"OffsidesChanged"});
  EXPECT_EQ(data().rulesWord, 0u);
}

TEST_F(SetupChange, EveryTweakLandsInItsNibbleFiresItsEventAndReadsBackThroughTheExecutor) {
  // Indexed by tweak number; the event is the name with "Changed" added.
  const char* const names[31] = {
      "GameSpeed",      "PuckControl",     "Fatigue",           "InjuriesLevel",     "FightDifficulty",
      "BurstPercent",   "FatigueRecovery", "PlayerAcceleration", "HitPower",         "HitDifficulty",
      "HitStickEffect", "Aggression",      "PokeEffect",        "ShotAccuracy",      "ShotPower",
      "PassAssist",     "PassSpeed",       "SaucerPassSpeed",   "PassInterceptions", "PassFrequency",
      "DumpSpeed",      "SoftDumpHeight",  "SoftDumpSpeed",     "DumpHeight",        "DumpFrequency",
      "PuckFriction",   "GlassBreakage",   "PuckElasticity",    "PuckGravity",       "ShotBlocking",
      "HookEffect"};
  // Reads the sliders from the same global set-up, which checks the writer's layout against the
  // reader's.
  CGameExecutorType1 executor;
  for (int tweak = 0; tweak < 31; ++tweak) {
    SCOPED_TRACE(tweak);
    std::memset(data().sliders, 0, sizeof(data().sliders));
    // 0x15 does not fit in a nibble and is cut to 5.
    EXPECT_EQ(Apply(SETUPCHANGE_TWEAK, tweak, 0x15), Events{std::string(names[tweak]) + "Changed"});
    // Eight tweaks share a word, in order of their nibbles, except that 21 and 23 change places in
    // the third word. Tweak 21 therefore lands as 5 << 28 in word 2, where the plain rule would
    // give 5 << 20.
    int nibble = tweak % 8;
    if (tweak == 21) nibble = 7;
    if (tweak == 23) nibble = 5;
    if (tweak == 22) nibble = 6;
    // The other three words have to stay 0, which catches a tweak written to the wrong word.
    for (int word = 0; word < 4; ++word)
      EXPECT_EQ(data().sliders[word], word == tweak / 8 ? 5u << (4 * nibble) : 0u) << word;
    EXPECT_EQ(executor.GetSlider(tweak), 5);
  }
}

TEST_F(SetupChange, TeamRuleChangesWriteTheSidesWord) {
  // The side picks the word and the first part of the event name. Subtypes 2 and 3 are missing
  // here because a bias writes to both sides; the next test covers them.
  const struct {
    int32_t subtype, side, value;
    int first, last;
    const char* event;
  } cases[] = {{0, 0, 7, 17, 19, "HomeStartLineChanged"},  {0, 1, 7, 17, 19, "AwayStartLineChanged"},
               {1, 1, 15, 12, 15, "AwayJerseyChanged"},    {1, 0, 15, 12, 15, "HomeJerseyChanged"},
               {4, 0, 3, 8, 9, "HomeLineChangesChanged"}, {5, 1, 1, 10, 10, "AwayShotAimChanged"}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.event);
    data().teamSettings[0] = data().teamSettings[1] = 0;
    // 0x100 lies above all these fields and has to be cut: 0x107 for the start line leaves 7 in
    // bits 17-19.
    EXPECT_EQ(Apply(SETUPCHANGE_TEAM_RULE, c.subtype, c.side, c.value | 0x100), Events{c.event});
    EXPECT_EQ(data().teamSettings[c.side], mask(c.first, c.last));
    EXPECT_EQ(data().teamSettings[1 - c.side], 0u);
  }
}

// A bias is stored as one nibble per side around a middle of 8. For 4 home gets 10 and away 6, sum
// 16; for 3 home gets 10 and away 7, sum 17, with the odd unit on the home side. A negative bias
// swaps the two.
TEST_F(SetupChange, BiasSplitsSoThatHomeMinusAwayIsTheBiasWithTheOddUnitToTheFavouredSide) {
  for (int32_t v = -15; v <= 15; ++v) {
    SCOPED_TRACE(v);
    data().teamSettings[0] = data().teamSettings[1] = 0;
    EXPECT_EQ(Apply(SETUPCHANGE_TEAM_RULE, 2, v), Events{"PlayerBiasChanged"});
    // The goalie bias has its own nibble, bits 4-7, and is sent with the opposite sign, so its
    // home value must equal the player bias's away value and the other way round.
    EXPECT_EQ(Apply(SETUPCHANGE_TEAM_RULE, 3, -v), Events{"GoalieBiasChanged"});
    const int home = int(data().teamSettings[0] & 0xF), away = int(data().teamSettings[1] & 0xF);
    const int homeGoalie = int(data().teamSettings[0] >> 4 & 0xF), awayGoalie = int(data().teamSettings[1] >> 4 & 0xF);
    // Nothing may be written above the two nibbles, even at the ends of the range where a value
    // wraps.
    EXPECT_EQ(data().teamSettings[0] & ~0xFFu, 0u);
    EXPECT_EQ(data().teamSettings[1] & ~0xFFu, 0u);
    if (v == 15 || v == -15) continue;  // the ends wrap; typed below
    // home - away = v and the odd unit goes to one side only: the sum is 16 or 17.
    EXPECT_EQ(home - away, v);
    EXPECT_EQ(home + away, 16 + (v % 2 != 0 ? 1 : 0));
    EXPECT_EQ(homeGoalie, away);
    EXPECT_EQ(awayGoalie, home);
  }
  // The ends, typed: 15 gives 16 (cut to 0) and 1, -15 gives 1 and 0.
  Apply(SETUPCHANGE_TEAM_RULE, 2, 15);
  EXPECT_EQ(data().teamSettings[0] & 0xF, 0u);
  EXPECT_EQ(data().teamSettings[1] & 0xF, 1u);
  Apply(SETUPCHANGE_TEAM_RULE, 2, -15);
  EXPECT_EQ(data().teamSettings[0] & 0xF, 1u);
  EXPECT_EQ(data().teamSettings[1] & 0xF, 0u);
  // The odd unit typed out for both signs: 10 and 7 for 3, 7 and 10 for -3.
  Apply(SETUPCHANGE_TEAM_RULE, 2, 3);
  EXPECT_EQ(data().teamSettings[0] & 0xF, 10u);
  EXPECT_EQ(data().teamSettings[1] & 0xF, 7u);
  Apply(SETUPCHANGE_TEAM_RULE, 2, -3);
  EXPECT_EQ(data().teamSettings[0] & 0xF, 7u);
  EXPECT_EQ(data().teamSettings[1] & 0xF, 10u);
}

TEST_F(SetupChange, LevelDefaultsAndStartFireTheirEventsInOrder) {
  // Only the two level bits are clear, so level 2 turns the final C into an E and any other change
  // to the word would show.
  data().rulesWord = 0xFFFFFFFCu;
  EXPECT_EQ(Apply(SETUPCHANGE_LEVEL, 2), (Events{"AIOptionsChanged", "LevelChanged"}));
  EXPECT_EQ(data().rulesWord, 0xFFFFFFFEu);
  EXPECT_EQ(Apply(SETUPCHANGE_START), (Events{"StartGame", "ExecuteGame"}));
  // The event fires even though no rule is changed, so listeners cannot take it as a sign that the
  // word is different.
  EXPECT_EQ(Apply(SETUPCHANGE_DEFAULT_RULES), Events{"GameRulesChanged"});
  EXPECT_EQ(data().rulesWord, 0xFFFFFFFEu) << "no league: the rules stay";
  EXPECT_EQ(Apply(SETUPCHANGE_NOTHING), Events{});
}

TEST_F(SetupChange, ChangesOutsideTheTablesChangeNothingAndFireNothing) {
  for (GameSetupTeam& team : data().teams) std::snprintf(team.fullName, sizeof(team.fullName), "Name");
  // Recognisable values in the words that the refused changes would have written to.
  data().sliders[1] = 0x12345678u;
  data().rulesWord = 0x0F0F0F0Fu;
  GameSetupBlock before;
  // Copied as raw bytes because memcmp below also compares any padding, which a plain assignment
  // need not carry over.
  std::memcpy(&before, &g_GameSetup, sizeof(before));
  // Mostly the first values past each end: rules run from 0 to 13, team rules from 0 to 5 with
  // side 0 or 1, tweaks from 0 to 30. Types -1, 14 and 99 are not changes at all.
  const struct {
    int32_t type, a0, a1, a2;
  } cases[] = {{-1, 0, 0, 0}, {14, 0, 0, 0}, {99, 1, 1, 1}, {SETUPCHANGE_RULE, 14, 1, 0}, {SETUPCHANGE_RULE, -1, 1, 0},
               {SETUPCHANGE_TEAM_RULE, 6, 0, 1}, {SETUPCHANGE_TEAM_RULE, -1, 0, 1}, {SETUPCHANGE_TEAM_RULE, 0, 2, 1},
               {SETUPCHANGE_TWEAK, 31, 3, 0}, {SETUPCHANGE_TWEAK, -1, 3, 0}};
  for (const auto& c : cases) {
    SCOPED_TRACE(::testing::Message() << c.type << " " << c.a0);
    EXPECT_EQ(Apply(c.type, c.a0, c.a1, c.a2), Events{});
    EXPECT_EQ(std::memcmp(&before, &g_GameSetup, sizeof(before)), 0);
  }
}

TEST_F(SetupChange, AControllerMovesToTheFirstFreeSlotAndLeavesItsOldOne) {
  data().localPlayerId = 1;
  // Controller 4 of peer 1 holds home slot 3.
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 0, 4, 3);
  // A slot's pad number is the controller plus one, so 4 is stored as 5 and 0 can mean a free
  // slot. The owner is the local player id at the time of the change.
  EXPECT_EQ(data().slotPads[3], 5);
  EXPECT_EQ(data().slotOwners[3], 1);
  EXPECT_EQ(data().slotControllers[3], 4);
  // Controller 2 holds away slot 8, then asks for home slot 3.
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 1, 2, 2);
  // Away slots follow the six home slots: position 2 on side 1 is slot 6 + 2.
  EXPECT_EQ(data().slotControllers[8], 2);
  // Slot 3 is taken, so the controller gets another home slot, and its away slot is freed: pad and
  // owner go to 0 and the controller to GAMESETUP_NO_CONTROLLER.
  EXPECT_EQ(Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 0, 2, 3), Events{"ControlsChanged"});
  EXPECT_EQ(data().slotControllers[0], 2) << "the first free home slot";
  EXPECT_EQ(data().slotPads[0], 3);
  EXPECT_EQ(data().slotPads[8], 0);
  EXPECT_EQ(data().slotOwners[8], 0);
  EXPECT_EQ(data().slotControllers[8], GAMESETUP_NO_CONTROLLER);
  EXPECT_EQ(data().slotControllers[3], 4) << "the other controller keeps its slot";
}

TEST_F(SetupChange, AControllerOutsideThePadsTakesNoSlot) {
  data().localPlayerId = 1;
  // Controller 1 holds a slot beforehand, so the comparison would also notice if a refused
  // controller disturbed someone else's slot.
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 0, 1, 0);
  GameSetupBlock before;
  std::memcpy(&before, &g_GameSetup, sizeof(before));
  // Controllers run from 0 to 5. With -1 the pad number would come out as 0, the mark of a free
  // slot. The event still fires for each of them, although the set-up stays the same byte for
  // byte.
  for (int32_t controller : {-1, 6, 7, 255, 1000}) {
    EXPECT_EQ(Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 0, controller, 1), Events{"ControlsChanged"}) << controller;
    EXPECT_EQ(std::memcmp(&before, &g_GameSetup, sizeof(before)), 0) << controller;
  }
}

TEST_F(SetupChange, TheSpecialSlotIsFlaggedAndItsFlagCannotChange) {
  data().localPlayerId = 1;
  data().slotState = 0x1234;  // bits outside 16-27 are kept
  // Position 5 on the away side is slot 11, and slot flags start at bit 16, so assigning it sets
  // bit 27 by itself.
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 1, 0, 5);
  EXPECT_EQ(data().slotState, 0x1234u | 1u << (16 + 11));
  // The arguments are side, flag and position. Here the flag is 0 and is ignored for this slot,
  // but the event still fires.
  EXPECT_EQ(Apply(SETUPCHANGE_SLOT_FLAG, 1, 0, 5), Events{"ControlsChanged"});
  EXPECT_EQ(data().slotState, 0x1234u | 1u << (16 + 11));
  // An ordinary slot has no flag after the assignment; bit 18 then follows the value given, first
  // 1 and then 0.
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 0, 1, 2);
  Apply(SETUPCHANGE_SLOT_FLAG, 0, 1, 2);
  EXPECT_TRUE(data().slotState & 1u << (16 + 2));
  Apply(SETUPCHANGE_SLOT_FLAG, 0, 0, 2);
  EXPECT_FALSE(data().slotState & 1u << (16 + 2));
  Apply(SETUPCHANGE_SLOT_FLAG, 0, 1, 4);
  EXPECT_FALSE(data().slotState & 1u << (16 + 4)) << "a free slot takes no flag";
}

TEST_F(SetupChange, ReleaseFreesOnlyASlotThisControllerOfThisPeerHolds) {
  data().localPlayerId = 1;
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 0, 3, 1);
  // Side and position point at the right slot, but controller 2 does not hold it, so controller 3
  // has to stay.
  Apply(SETUPCHANGE_RELEASE_CONTROLLER, 0, 2, 1);
  EXPECT_EQ(data().slotControllers[1], 3);
  // Two peers can both have a controller 3, so the release compares the owner as well as the
  // controller number.
  data().localPlayerId = 2;
  Apply(SETUPCHANGE_RELEASE_CONTROLLER, 0, 3, 1);
  EXPECT_EQ(data().slotControllers[1], 3) << "another peer's controller";
  data().localPlayerId = 1;
  EXPECT_EQ(Apply(SETUPCHANGE_RELEASE_CONTROLLER, 0, 3, 1), Events{"ControlsChanged"});
  EXPECT_EQ(data().slotPads[1], 0);
  EXPECT_EQ(data().slotControllers[1], GAMESETUP_NO_CONTROLLER);
}

TEST_F(SetupChange, AFullSideOrAnotherSideLeavesTheControllerWithoutASlot) {
  data().localPlayerId = 1;
  // Peer 1 fills all six home slots with its controllers 0 to 5.
  for (int c = 0; c < 6; ++c) Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 0, c, c);
  data().localPlayerId = 2;
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 1, 0, 0);
  // Peer 2 holds away slot 6 and now asks for the full home side. Its old slot is given up before
  // a new one is looked for, so it ends with none and does not fall back to the away side.
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 0, 0, 0);
  EXPECT_EQ(data().slotOwners[6], 0) << "its away slot was freed";
  for (int slot = 0; slot < 6; ++slot) EXPECT_EQ(data().slotOwners[slot], 1) << slot;
  data().localPlayerId = 1;
  // Side 2 is neither home nor away: the controller loses slot 3 and must not turn up in any of
  // the away slots.
  Apply(SETUPCHANGE_ASSIGN_CONTROLLER, 2, 3, 0);
  EXPECT_EQ(data().slotPads[3], 0) << "side 2 only frees";
  for (int slot = 6; slot < 12; ++slot) EXPECT_EQ(data().slotPads[slot], 0) << slot;
}

TEST_F(SetupRecord, RebuiltAIOptionsKeepTheTopNibbleOfTheFourthWord) {
  // The fourth word has only seven tweaks, 24 to 30, so its top nibble belongs to none of them and
  // has to survive. The first word starts full to show that old levels are replaced and not
  // merged.
  data().sliders[3] = 0xA0000000u;
  data().sliders[0] = 0xFFFFFFFFu;
  int32_t levels[NETSETUP_TWEAKS];
  // Each level is its nibble number with bit 4 set on top; 0x15 is cut to 5, so a word in plain
  // order reads 76543210.
  for (int i = 0; i < NETSETUP_TWEAKS; ++i) levels[i] = 0x10 | (i % 8);
  NETSETUP_RebuildAIOptions(&data(), levels);
  EXPECT_EQ(data().sliders[0], 0x76543210u);
  EXPECT_EQ(data().sliders[2], 0x56743210u) << "21 in nibble 7, 22 in 6, 23 in 5";
  EXPECT_EQ(data().sliders[3], 0xA6543210u);
}

TEST_F(ConClientLocalRole, ASecondSessionIsRefusedAndTheFirstKept) {
  const uint8_t other[CONCLIENT_CREATOR_BYTES] = {1, 2, 0, 0};
  // There is one session at a time. The second Create must not replace the pointer or the creator
  // bytes, which still start with 17 from SetUp.
  EXPECT_FALSE(ConClient::Create(CONCLIENT_LOCAL, &g_GameSetup, other, record));
  EXPECT_EQ(ConClient::Instance(), session);
  EXPECT_EQ(session->CreatorBytes()[0], 17);
  ConClient::Destroy();
  EXPECT_EQ(ConClient::Instance(), nullptr);
  // A refused role must also leave no half-made instance behind, and a local session can still be
  // created afterwards.
  EXPECT_FALSE(ConClient::Create(CONCLIENT_NETWORKED, &g_GameSetup, other, record)) << "no networked role here";
  EXPECT_EQ(ConClient::Instance(), nullptr);
  // The fixture gets a live session again, so its pointer does not keep the address of the
  // destroyed one.
  ASSERT_TRUE(ConClient::Create(CONCLIENT_LOCAL, &g_GameSetup, other, record));
  session = ConClient::Instance();
}

// The two short names are equal, so a home or away marker is added to the name, full name and
// abbreviation of both teams. The fields differ when space runs out: a full name gets the whole
// marker or nothing, an abbreviation gets as much as fits in seven characters.
TEST_F(SetupRecord, EqualTeamNamesGetTheMarkersCutToTheirFields) {
  GameSetupTeam* teams = data().teams;
  std::snprintf(teams[0].name, sizeof(teams[0].name), "river hawks");
  std::snprintf(teams[1].name, sizeof(teams[1].name), "river hawks");
  std::snprintf(teams[0].fullName, sizeof(teams[0].fullName), "the north bay river hawk ok");  // 27 characters
  std::snprintf(teams[1].fullName, sizeof(teams[1].fullName), "south bay");
  std::snprintf(teams[0].abbreviation, sizeof(teams[0].abbreviation), "nbr");
  // Seven characters already fill the field, so nothing of the marker fits.
  std::snprintf(teams[1].abbreviation, sizeof(teams[1].abbreviation), "sbrhawk");
  // Players' last names are capitalised in the same pass but get no marker.
  std::snprintf(teams[0].players[0].lastName, sizeof(teams[0].players[0].lastName), "macdonald");
  NetSetup_NormaliseTeamNames(&data());
  const std::string home = GetHomeAwayMarker(0), away = GetHomeAwayMarker(1);
  EXPECT_EQ(std::string(teams[0].name), capitalised("river hawks") + home);
  EXPECT_EQ(std::string(teams[1].name), capitalised("river hawks") + away);
  EXPECT_EQ(std::string(teams[0].fullName), capitalised("the north bay river hawk ok")) << "no room: nothing appended";
  EXPECT_EQ(std::string(teams[1].fullName), capitalised("south bay") + away);
  EXPECT_EQ(std::string(teams[0].abbreviation), (capitalised("nbr") + home).substr(0, 7)) << "cut to 8 bytes";
  EXPECT_EQ(std::string(teams[1].abbreviation), capitalised("sbrhawk"));
  EXPECT_EQ(std::string(teams[0].players[0].lastName), capitalised("macdonald"));
  // The expected text comes from the same capitaliser, so the line above would also pass if
  // neither changed anything; this one shows that the name did change.
  EXPECT_NE(std::string(teams[0].players[0].lastName), "macdonald");
}

TEST_F(SetupRecord, DifferentTeamNamesAreOnlyCapitalised) {
  GameSetupTeam* teams = data().teams;
  std::snprintf(teams[0].name, sizeof(teams[0].name), "river hawks");
  // The names differ only in the case of one letter. That is enough to count as different, so no
  // marker is added.
  std::snprintf(teams[1].name, sizeof(teams[1].name), "River hawks");
  NetSetup_NormaliseTeamNames(&data());
  EXPECT_EQ(std::string(teams[0].name), capitalised("river hawks"));
  EXPECT_EQ(std::string(teams[1].name), capitalised("River hawks"));
}

}  // namespace
