/*
 * Checks the on-ice slots, their trip through a state stream and the figures built for players,
 * officials and coaches. A slot has a desired side, written first, and a current side that takes
 * it over only when ACTOR_UpdateSlots runs. The stream code needs the state block created and the
 * skater converters set, and one DumpState call both writes and restores. Figures come out of
 * ACTOR_Initialise, which reads the game set-up, the modifiers and the rink size, so the tests
 * change those before calling it.
 */
#include "cmn/ai/actors/actor.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/state/state_stream.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/render_qxgl/player_objects.h"

namespace {

// The handle is the record's distance from skater 0, so this relies on the records lying in one
// array. A word that names nobody becomes -1, which is what an empty slot puts in the stream.
int32_t skaterHandle(uint32_t word) {
  Skater* record = SKATER_FromWord(word);
  return record ? int32_t(record - SKATER_Get(0)) : -1;
}

uint32_t skaterWord(int32_t handle) { return SKATER_Word(SKATER_Get(handle)); }

// A constant draw makes the random choices predictable: 5 % 100 falls below 50 and sets flag 0x20,
// and official look 5 is appearance 1121.
int fixedRandom() { return 5; }

class ActorTest : public testing::Test {
 protected:
  void SetUp() override {
    GAME_ResetState();
    GAMESETUP_Reset(&g_GameSetup);
    for (int32_t& modifier : g_GameModifiers) modifier = 0;
    ACTOR_SetRandom(fixedRandom);
    ACTOR_ResetSlots();
    // Has to follow the set-up reset, because the rink type is read from the rules word. A test
    // that changes that word must call this again.
    AIARENA_SetRinkSize();
  }
  // The random source, converters, modifiers and state block outlive a test. Leaving the block
  // allocated would break the test that expects streaming to be refused without one.
  void TearDown() override {
    ACTOR_SetRandom(nullptr);
    for (int32_t& modifier : g_GameModifiers) modifier = 0;
    CDesyncLog::Get()->SetConverters(ACTOR_GLOB::kSkaterHandleKind, nullptr, nullptr);
    ACTOR_GLOB::FreeStateBlock();
    ACTOR_ResetSlots();
  }
  static void setPlayer(int team, int entry, const char* first, const char* last, int height, int weight,
                        bool duplicate) {
    GameSetupPlayer& player = g_GameSetup.data.teams[team].players[entry];
    std::strncpy(player.firstName, first, sizeof player.firstName);
    std::strncpy(player.lastName, last, sizeof player.lastName);
    // Height takes the low ten bits and weight starts at bit 10, so 68 and 180 pack to 68 + 180 x
    // 1024 = 184388. A height of 1024 or more would spill into the weight.
    player.ratings[0] = uint32_t(height) | uint32_t(weight) << 10;
    // Jersey number 23 starts at bit 1. The duplicate-name bit makes the figure's name shrink to
    // an initial and surname.
    player.word = (23u << 1) | (duplicate ? GAMESETUP_DUPLICATE_NAME_BIT : 0u);
  }
};

// Two tables of 13 four-byte handles fill bytes 0 to 103, desired first and then current. The two
// role tables of 13 bytes follow at 104 and 117, for 130 bytes in all.
TEST_F(ActorTest, TheDescriptorListHasTwentySixHandlesAndTwoRoleTables) {
  ASSERT_TRUE(ACTOR_GLOB::CreateStateBlock());
  const std::vector<StateField>& full = ACTOR_GLOB::StateBlock()->full;
  ASSERT_EQ(full.size(), 28u);
  for (int i = 0; i < 26; ++i) {
    EXPECT_EQ(full[i].type, 14) << i;
    EXPECT_EQ(full[i].mask, 3) << i;
    EXPECT_EQ(full[i].offset, 4 * i) << i;
    EXPECT_EQ(full[i].size, 4) << i;
  }
  EXPECT_EQ(full[26].type, STATE_AGGREGATE);
  EXPECT_EQ(full[26].offset, 104);
  EXPECT_EQ(full[26].size, 13);
  EXPECT_EQ(full[27].type, STATE_AGGREGATE);
  EXPECT_EQ(full[27].offset, 117);
  EXPECT_EQ(full[27].size, 13);
  EXPECT_EQ(&ACTOR_Glob(), &g_AD.actorGlob);
}

TEST_F(ActorTest, TheSlotsGoThroughAStreamAsHandlesAndComeBack) {
  ASSERT_TRUE(ACTOR_GLOB::CreateStateBlock());
  CDesyncLog::Get()->SetConverters(ACTOR_GLOB::kSkaterHandleKind, skaterHandle, skaterWord);
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    ACTOR_SetDesiredSlot(slot, slot + 20, slot % 6);
    ACTOR_SetDesiredSlot(slot, slot + 20, slot % 6);
  }
  ACTOR_UpdateSlots();
  // Slot 4 now wants skater 40 in role 3 while skater 24 in role 4 is still current. Swapping the
  // two sides in the stream would therefore show up below.
  ACTOR_SetDesiredSlot(4, 40, 3);  // the desired table differs from the current one
  const ACTOR_GLOB saved = ACTOR_Glob();
  CDesyncChecker stream(22000, 1);
  ASSERT_TRUE(ACTOR_Glob().DumpState(&stream));
  EXPECT_EQ(stream.Cursor(), 26 * 4 + 26);

  ACTOR_ResetSlots();
  // The stream's mode decides the direction, so the same DumpState call now fills the emptied
  // record.
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  ASSERT_TRUE(ACTOR_Glob().DumpState(&stream));
  // The comparison ends with the last current role, so padding after it cannot cause a false
  // mismatch.
  EXPECT_EQ(std::memcmp(&ACTOR_Glob(), &saved, offsetof(ACTOR_GLOB, currentRoles) + ACTOR_SLOTS), 0);
  int role = 0;
  EXPECT_EQ(ACTOR_GetDesiredSlot(4, &role), 40);
  EXPECT_EQ(role, 3);
  EXPECT_EQ(ACTOR_GetSlot(4, &role), 24);
  EXPECT_EQ(role, 4);
}

// The record holds skater handles, so the stream carries the handles
// themselves (the same on every peer) and a hostile handle names nobody.
TEST_F(ActorTest, TheSlotWordsAreSkaterHandlesAndAStrayHandleNamesNobody) {
  ASSERT_TRUE(ACTOR_GLOB::CreateStateBlock());
  CDesyncLog::Get()->SetConverters(ACTOR_GLOB::kSkaterHandleKind, skaterHandle, skaterWord);
  ACTOR_SetDesiredSlot(0, 38, 0);
  ACTOR_SetDesiredSlot(4, 33, 3);
  EXPECT_EQ(ACTOR_Glob().desired[4], 33u);
  EXPECT_EQ(ACTOR_Glob().desired[1], ACTOR_NO_PLAYER);
  CDesyncChecker stream(22000, 1);
  ASSERT_TRUE(ACTOR_Glob().DumpState(&stream));
  // Indexes count through both handle tables: ACTOR_SLOTS + 4 is word 17, the current side of slot
  // 4. The bytes are copied out because the buffer is not an int32_t array.
  auto streamed = [&stream](int slot) {
    int32_t value = 0;
    std::memcpy(&value, stream.Data() + 4 * slot, 4);
    return value;
  };
  EXPECT_EQ(streamed(0), 38);
  EXPECT_EQ(streamed(4), 33);
  EXPECT_EQ(streamed(1), -1);
  EXPECT_EQ(streamed(ACTOR_SLOTS + 4), -1) << "nobody current yet";

  // 41 is one past 40, the highest handle the round trip above restores. -2 is negative without
  // being the -1 of an empty slot.
  const int32_t stray[] = {41, 64, 0x7FFFFFFF, -2};
  for (int32_t value : stray) {
    std::vector<uint8_t> bytes(stream.Data(), stream.Data() + stream.Capacity());
    // Byte 16 is desired slot 4. Patching a fresh copy leaves the stream intact for the next
    // value, and slot 0 must still read 38.
    std::memcpy(bytes.data() + 4 * 4, &value, 4);
    CDesyncChecker hostile(22000, 1);
    ASSERT_TRUE(hostile.Load(bytes.data(), int32_t(bytes.size())));
    hostile.SetMode(CDesyncChecker::kRead, nullptr);
    ASSERT_TRUE(ACTOR_Glob().DumpState(&hostile));
    EXPECT_EQ(ACTOR_GetDesiredSlot(4), -1) << value;
    EXPECT_EQ(ACTOR_GetDesiredSlot(0), 38) << value;
    // Skater 0 was never placed, so finding him here would mean the bad handle had fallen back to
    // the first record.
    EXPECT_FALSE(ACTOR_IsInDesiredSlot(0)) << value;
  }
}

// The match state's reset leaves every slot empty, never "skater 0".
TEST_F(ActorTest, TheStateResetEmptiesEverySlot) {
  // Skater 0 is chosen because a record merely filled with zeros would still appear to hold him.
  ACTOR_SetDesiredSlot(3, 0, 2);
  ACTOR_UpdateSlots();
  ASSERT_TRUE(ACTOR_IsInOnIceSlot(0));
  GAME_ResetState();
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    int role = 0;
    EXPECT_EQ(ACTOR_GetSlot(slot, &role), -1) << slot;
    EXPECT_EQ(role, 255) << slot;
    EXPECT_EQ(ACTOR_GetDesiredSlot(slot), -1) << slot;
  }
  EXPECT_FALSE(ACTOR_IsInOnIceSlot(0));
  EXPECT_FALSE(ACTOR_IsInDesiredSlot(0));
}

TEST_F(ActorTest, RewriteInSnapshotWritesTheChangedSlotsOverTheirBlock) {
  ASSERT_TRUE(ACTOR_GLOB::CreateStateBlock());
  CDesyncLog::Get()->SetConverters(ACTOR_GLOB::kSkaterHandleKind, skaterHandle, skaterWord);
  CDesyncChecker stream(22000, 1);
  ACTOR_SetDesiredSlot(0, 18, 0);
  ASSERT_TRUE(ACTOR_Glob().DumpState(&stream));
  const int32_t end = stream.Cursor();
  // The change comes after the dump, so the stream still holds 18 until the rewrite replaces it in
  // place. An unmoved cursor lets later writes carry on after the block.
  ACTOR_SetDesiredSlot(0, 19, 0);
  ASSERT_TRUE(ACTOR_Glob().RewriteInSnapshot(&stream));
  EXPECT_EQ(stream.Cursor(), end) << "the cursor stays";
  // With the record emptied, the 19 read back can only have come from the stream.
  ACTOR_ResetSlots();
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  ASSERT_TRUE(ACTOR_Glob().DumpState(&stream));
  EXPECT_EQ(ACTOR_GetDesiredSlot(0), 19);
}

TEST_F(ActorTest, WithoutItsBlockTheRecordRefusesAStream) {
  CDesyncChecker stream(22000, 1);
  EXPECT_FALSE(ACTOR_Glob().DumpState(&stream));
  EXPECT_FALSE(ACTOR_Glob().RewriteInSnapshot(&stream));
  ASSERT_TRUE(ACTOR_GLOB::CreateStateBlock());
  EXPECT_FALSE(ACTOR_Glob().DumpState(nullptr));
}

TEST_F(ActorTest, SlotsByHandleAndOutOfRangeSlots) {
  ACTOR_SetDesiredSlot(3, 7, 2);
  int role = 0;
  // A desired slot stays invisible to ACTOR_GetSlot until the update, and an empty slot reports
  // role 255. The update returns true when it changed something and false when run again.
  EXPECT_EQ(ACTOR_GetSlot(3, &role), -1);
  EXPECT_EQ(role, 255);
  EXPECT_TRUE(ACTOR_UpdateSlots());
  EXPECT_EQ(ACTOR_GetSlot(3, &role), 7);
  EXPECT_EQ(role, 2);
  EXPECT_FALSE(ACTOR_UpdateSlots());
  ACTOR_SetDesiredSlot(3, 99, 2);  // no such skater: the slot empties
  EXPECT_EQ(ACTOR_GetDesiredSlot(3), -1);
  // Valid slots are 0 to 12, so 13 is the first out of range and reads back as empty.
  ACTOR_SetDesiredSlot(13, 7, 2);
  EXPECT_EQ(ACTOR_GetDesiredSlot(13, &role), -1);
  EXPECT_EQ(role, 255);
}

TEST_F(ActorTest, FiguresTakeTheirNamesAndSizesFromTheSetUp) {
  setPlayer(0, 0, "Ada", "Lindqvist", 68, 180, false);
  // Actor numbers run 20 to a team: team 1 entry 3 is actor 23, and entry 18, the goalie, is actor
  // 38.
  setPlayer(1, 3, "Bo", "Karlsson", 76, 230, true);
  setPlayer(1, 18, "Cy", "Netminder", 60, 150, false);
  ACTOR_Initialise();
  const ActorFigure* ada = ACTOR_Figure(0);
  EXPECT_STREQ(ada->setup.name, "Ada Lindqvist");
  EXPECT_EQ(ada->setup.number, 23);
  EXPECT_FLOAT_EQ(ada->setup.heightScale, 1.0f);  // 68 / 68
  EXPECT_FLOAT_EQ(ada->setup.widthScale, 1.0f);   // 180 / 180
  EXPECT_EQ(ada->setup.teamWord, 0u);
  const ActorFigure* bo = ACTOR_Figure(23);
  EXPECT_STREQ(bo->setup.name, "B.Karlsson");
  EXPECT_FLOAT_EQ(bo->setup.heightScale, 76.0f / 68.0f);
  // The weight divisor is not fixed: it is 180 for the 68-inch player and 220 for the 76-inch one.
  EXPECT_FLOAT_EQ(bo->setup.widthScale, 230.0f / 220.0f);
  EXPECT_EQ(bo->setup.teamWord, 0x10u);
  const ActorFigure* goalie = ACTOR_Figure(38);
  EXPECT_EQ(goalie->setup.teamWord, 0x11u);
  EXPECT_FLOAT_EQ(goalie->setup.heightScale, DIR_HeightScale(72)) << "the fixed goalie figure, not his 60 inches";
  EXPECT_EQ(ada->setup.flags & 0x20, 0x20) << "5 % 100 is below 50";
  for (int actor = 0; actor < ACTOR_COUNT; ++actor) EXPECT_TRUE(ACTOR_Figure(actor)->inUse) << actor;
  EXPECT_EQ(ACTOR_Figure(ACTOR_COUNT), nullptr);
}

TEST_F(ActorTest, TheFiguresSetUpThePlayerRenderEntries) {
  RENDER_ResetPlayerObjects();
  // The table must exist before ACTOR_Initialise, which fills its entries.
  RENDER_CreatePlayerTable();
  // Byte C9 is an accented capital E in Latin-1. The render name is upper case with the accent
  // dropped.
  setPlayer(0, 0, "\xC9mile", "Lindqvist", 76, 230, false);
  setPlayer(1, 18, "Cy", "Netminder", 60, 150, false);
  ACTOR_Initialise();
  const PlayerRenderEntry* ada = RENDER_GetPlayerObject(0);
  EXPECT_STREQ(ada->name, "EMILE LINDQVIST");
  EXPECT_EQ(ada->jersey, 23);
  EXPECT_FLOAT_EQ(ada->bodyScale, ACTOR_Figure(0)->setup.heightScale);
  // The render entry's head scale is fed from the figure's width scale.
  EXPECT_FLOAT_EQ(ada->headScale, ACTOR_Figure(0)->setup.widthScale);
  EXPECT_EQ(ada->teamNumber, 0);
  const PlayerRenderEntry* goalie = RENDER_GetPlayerObject(38);
  EXPECT_TRUE(goalie->IsGoalie());
  EXPECT_EQ(goalie->team, 1);
  const PlayerRenderEntry* coach = RENDER_GetPlayerObject(ACTOR_COACHES);
  EXPECT_EQ(coach->faceId, ACTOR_Figure(ACTOR_COACHES)->setup.appearance);
  EXPECT_EQ(coach->teamNumber, -1) << "the people beyond the forty players";
  RENDER_DeletePlayerTable();
  RENDER_ResetPlayerObjects();
}

TEST_F(ActorTest, ModifierZeroHalvesThePlayersHeightsButNotTheOfficials) {
  setPlayer(0, 5, "Ada", "Lindqvist", 68, 180, false);
  ACTOR_Initialise();
  const float player = ACTOR_Figure(5)->setup.heightScale;
  const float referee = ACTOR_Figure(ACTOR_REFEREE)->setup.heightScale;
  const float coach = ACTOR_Figure(ACTOR_COACHES)->setup.heightScale;
  g_GameModifiers[0] = 1;
  // The modifier is applied while figures are built, so they are built again. characterScale keeps
  // the unhalved height.
  ACTOR_Initialise();
  EXPECT_FLOAT_EQ(ACTOR_Figure(5)->setup.heightScale, player * 0.5f);
  EXPECT_FLOAT_EQ(ACTOR_Figure(5)->characterScale, player);
  EXPECT_FLOAT_EQ(ACTOR_Figure(ACTOR_REFEREE)->setup.heightScale, referee);
  EXPECT_FLOAT_EQ(ACTOR_Figure(ACTOR_COACHES)->setup.heightScale, coach);
}

TEST_F(ActorTest, OfficialsAndCoachesStandWhereTheRinkPutsThem) {
  const struct {
    uint32_t rinkType;
    float coachX;
    float refereeX;
  } rows[] = {{1, 1804.0f, 2400.0f - 480.0f}, {0, 2164.0f, 2040.0f - 480.0f}};
  for (const auto& row : rows) {
    g_GameSetup.data.rulesWord = row.rinkType << 17;
    AIARENA_SetRinkSize();
    g_GameSetup.data.teams[0].teamId = 35;
    // Team 120 has no look of its own and gets 5004.
    g_GameSetup.data.teams[1].teamId = 120;
    ACTOR_Initialise();
    const ActorFigure* home = ACTOR_Figure(42);
    const ActorFigure* away = ACTOR_Figure(43);
    EXPECT_FLOAT_EQ(home->position[0], row.coachX);
    EXPECT_FLOAT_EQ(home->position[2], 252.0f);
    EXPECT_FLOAT_EQ(away->position[0], row.coachX);
    EXPECT_FLOAT_EQ(away->position[2], -252.0f);
    EXPECT_EQ(home->setup.appearance, 657);
    EXPECT_EQ(away->setup.appearance, 5004);
    EXPECT_EQ(home->controllerMode, 2);
    const ActorFigure* referee = ACTOR_Figure(ACTOR_REFEREE);
    EXPECT_FLOAT_EQ(referee->position[0], row.refereeX);
    EXPECT_EQ(referee->setup.appearance, 1121) << "official look 5";
    EXPECT_EQ(referee->setup.number, 69);
    EXPECT_EQ(ACTOR_Figure(44)->setup.appearance, 1997);
    EXPECT_FLOAT_EQ(ACTOR_Figure(45)->position[2], 4920.0f);
    EXPECT_FLOAT_EQ(ACTOR_Figure(46)->position[2], -4920.0f);
    EXPECT_EQ(ACTOR_Figure(60)->setup.appearance, 0);
    EXPECT_FLOAT_EQ(ACTOR_Figure(60)->setup.heightScale, 1.0f);
  }
}

TEST_F(ActorTest, TheAppearanceTablesHoldTheListedLooks) {
  // Ids 95 and -1 get the fallback 5004, which team 54 also has.
  const struct {
    int teamId;
    uint16_t look;
  } coaches[] = {{0, 1304}, {29, 1333}, {30, 1331}, {34, 1116}, {35, 657},  {50, 1997},
                 {54, 5004}, {73, 1987}, {93, 108},  {94, 1175}, {95, 5004}, {-1, 5004}};
  for (const auto& row : coaches) EXPECT_EQ(ACTOR_CoachAppearance(row.teamId), row.look) << row.teamId;
  const uint16_t officials[] = {1160, 2006, 1097, 1337, 1129, 1121, 1123, 1124, 1009, 1122, 1125, 1059,
                                1109, 1098, 1163, 115,  1171, 1116, 1354, 1112, 2008, 108,  1217};
  for (int i = 0; i < ACTOR_OFFICIAL_LOOKS; ++i) EXPECT_EQ(ACTOR_OfficialAppearance(i), officials[i]) << i;
  // The looks are numbered 0 to 22, so 23 is the first past the end and gives 0.
  EXPECT_EQ(ACTOR_OfficialAppearance(23), 0);
}

TEST_F(ActorTest, ModifierSixGrowsTheScorersHeadByHalfUpToThreeTimes) {
  ACTOR_Initialise();
  ACTOR_GrowHead(7);
  EXPECT_FLOAT_EQ(ACTOR_Figure(7)->headScale, 1.0f) << "modifier off";
  g_GameModifiers[6] = 1;
  // Each call multiplies by 1.5 and stops at 3: 1.5, 2.25, then 3.375 cut to 3.
  const float expected[] = {1.5f, 2.25f, 3.0f, 3.0f};
  for (float scale : expected) {
    ACTOR_GrowHead(7);
    EXPECT_FLOAT_EQ(ACTOR_Figure(7)->headScale, scale);
  }
  EXPECT_FLOAT_EQ(ACTOR_Figure(8)->headScale, 1.0f);
  // Both calls lie just outside the player range, and the test only needs them to return normally.
  ACTOR_GrowHead(-1);
  ACTOR_GrowHead(ACTOR_PLAYERS);
}

TEST_F(ActorTest, InitialiseKeepsTheBigHeadSwitchesAndEmptiesTheSlots) {
  ACTOR_SetBigHeadMode(true);
  ACTOR_SetDesiredSlot(2, 5, 1);
  ACTOR_UpdateSlots();
  ACTOR_Initialise();
  EXPECT_TRUE(ACTOR_IsBigHead(0));
  EXPECT_EQ(ACTOR_GetSlot(2), -1);
  EXPECT_EQ(ACTOR_GetDesiredSlot(2), -1);
  // The switch survives ACTOR_Initialise and TearDown does not touch it, so it is turned off here
  // for later tests.
  ACTOR_SetBigHeadMode(false);
}

}  // namespace
