/*
 * Checks the two global match records, g_AD and g_PlayGlob, through their access functions and,
 * where the layout matters, through raw bytes at fixed offsets. All tests share the records, so
 * the fixture resets them before and after each test. Several tests first fill a record with a
 * byte pattern, so that a cleared field can be told from one that was left alone. The last test
 * writes both records to a stream, resets them and reads them back in the same order, which shows
 * which fields a stream carries.
 */
#include "cmn/ai/state/match_state.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <cstring>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/state/state_stream.h"

namespace {

// The reset keeps the state block words, so the teardown frees the blocks itself. It also unbinds
// the puck's control field, since a test binds a local variable that no longer exists by then.
class MatchStateTest : public ::testing::Test {
 protected:
  void SetUp() override { GAME_ResetState(); }
  void TearDown() override {
    AD::FreeStateBlocks();
    PLAY_GLOB::FreeStateBlock();
    PUCK_BindControlState(nullptr);
    GAME_ResetState();
  }
};

TEST_F(MatchStateTest, ResetZeroesBothRecordsButKeepsTheirStateBlockWords) {
  // Two different nonzero patterns: a block word that still holds its own pattern was neither
  // cleared nor copied from the other record.
  std::memset(&g_AD, 0xAB, sizeof g_AD);
  std::memset(&g_PlayGlob, 0xCD, sizeof g_PlayGlob);
  GAME_ResetState();
  EXPECT_EQ(g_AD.actorGlobBlockWord, 0xABABABABu);
  EXPECT_EQ(g_AD.stateBlockWord, 0xABABABABu);
  EXPECT_EQ(g_PlayGlob.stateBlockWord, 0xCDCDCDCDu);
  const auto* ad = reinterpret_cast<const uint8_t*>(&g_AD);
  // The actor slots are left out of the zero check because empty slots are not zero. The range
  // ends after the current roles, one byte for each slot, and the loop below checks its four
  // arrays by value.
  const size_t slotsStart = offsetof(AD, actorGlob), slotsEnd = slotsStart + offsetof(ACTOR_GLOB, currentRoles) + ACTOR_SLOTS;
  for (size_t i = 0; i < 1800; ++i) {
    if (i >= slotsStart && i < slotsEnd) continue;
    ASSERT_EQ(ad[i], 0) << "AD byte " << i;
  }
  // The on-ice slots are empty: no player (a zero word would name skater 0), no role.
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    EXPECT_EQ(g_AD.actorGlob.desired[slot], ACTOR_NO_PLAYER) << slot;
    EXPECT_EQ(g_AD.actorGlob.current[slot], ACTOR_NO_PLAYER) << slot;
    EXPECT_EQ(g_AD.actorGlob.desiredRoles[slot], 255) << slot;
    EXPECT_EQ(g_AD.actorGlob.currentRoles[slot], 255) << slot;
  }
  EXPECT_EQ(FIGHT_GetTeamValue(0), -1);
  EXPECT_EQ(FIGHT_GetTeamValue(1), -1);
  EXPECT_EQ(g_AD.period, 0);
  EXPECT_EQ(g_AD.secondsLeft, 0);
  // The sub-record pointers must point into the two records at these byte offsets, so that access
  // through a pointer and through the record meet the same memory.
  EXPECT_EQ(g_PlayRules, reinterpret_cast<uint8_t*>(&g_PlayGlob) + 36);
  EXPECT_EQ(g_PlayFight, reinterpret_cast<uint8_t*>(&g_PlayGlob) + 64);
  EXPECT_EQ(g_PlayShot, reinterpret_cast<uint8_t*>(&g_PlayGlob) + 224);
  EXPECT_EQ(g_PlayPuckRelease, reinterpret_cast<uint8_t*>(&g_PlayGlob) + 280);
  EXPECT_EQ(g_PlayDeke, reinterpret_cast<uint8_t*>(&g_PlayGlob) + 336);
  EXPECT_EQ(g_PlayAssignment, reinterpret_cast<uint8_t*>(&g_PlayGlob) + 420);
  EXPECT_EQ(g_FaceoffRecord, reinterpret_cast<uint8_t*>(&g_AD) + 8);
  EXPECT_EQ(g_FaceoffManager, reinterpret_cast<uint8_t*>(&g_AD) + 1604);
  EXPECT_EQ(g_Possession, &g_PlayGlob);
}

TEST_F(MatchStateTest, ShootoutAttemptsSetTheShooterSideByParity) {
  // The attempt is held in a single byte, so -1 is stored as 0xFF and must come back as -1, not
  // 255. The next attempt is then 0 with side 0, and the one after it is 1 with side 1.
  GAME_SetShootoutAttempt(-1);
  EXPECT_EQ(GAME_GetShootoutAttempt(), -1);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&g_AD)[1666], 0xFF);
  GAME_NextShootoutAttempt();
  EXPECT_EQ(GAME_GetShootoutAttempt(), 0);
  EXPECT_EQ(GAME_GetShooterSide(), 0);
  GAME_NextShootoutAttempt();
  EXPECT_EQ(GAME_GetShootoutAttempt(), 1);
  EXPECT_EQ(GAME_GetShooterSide(), 1);
  GAME_SetPeriod(GAME_SHOOTOUT_PERIOD);
  EXPECT_TRUE(GAME_IsShootout());
  GAME_SetPeriod(3);
  EXPECT_FALSE(GAME_IsShootout());
}

TEST_F(MatchStateTest, PuckTouchRoundsHalvesAwayFromZero) {
  struct Row {
    float x, z;
    int16_t wantX, wantZ;
  } rows[] = {{-2.5f, 2.4999995f, -3, 2}, {2.5f, -2.4999995f, 3, -2}, {-0.4f, 0.5f, 0, 1}, {4175.7f, -4800.0f, 4176, -4800}};
  for (const Row& row : rows) {
    GAME_SetLastPuckTouch(12, row.x, row.z);
    EXPECT_EQ(GAME_GetLastPuckToucher(), 12);
    EXPECT_EQ(g_PlayGlob.touchX, row.wantX) << row.x;
    EXPECT_EQ(g_PlayGlob.touchZ, row.wantZ) << row.z;
  }
}

TEST_F(MatchStateTest, InjurySeverityTakesOnlyOneToThree) {
  // Starts from 2 so that ignoring can be told from clamping: clamped, 0 would give 1 and 4 would
  // give 3.
  GAME_SetInjurySeverity(2);
  for (int bad : {0, 4, -1}) {
    GAME_SetInjurySeverity(bad);
    EXPECT_EQ(GAME_GetInjurySeverity(), 2) << bad;
  }
  GAME_SetInjurySeverity(3);
  EXPECT_EQ(GAME_GetInjurySeverity(), 3);
}

TEST_F(MatchStateTest, CountersFlagsAndPlayers) {
  GAME_CountFight();
  GAME_CountFight();
  EXPECT_EQ(GAME_GetFightCount(), 2);
  GAME_ResetFightCount();
  EXPECT_EQ(GAME_GetFightCount(), 0);
  GAME_CountRuleEvent();
  EXPECT_EQ(GAME_GetRuleEventCount(), 1);
  FIGHT_SetTeamValue(1, 7);
  EXPECT_EQ(FIGHT_GetTeamValue(1), 7);
  EXPECT_EQ(FIGHT_GetTeamValue(0), -1);
  // The goal's player and the last rule player are the same stored word, so setting the one is
  // read back through the other.
  GAME_SetGoalPlayer(0x2000);
  EXPECT_EQ(RULES_GetLastRulePlayer(), 0x2000u);
  GAME_SetShooter(0x3000);
  EXPECT_EQ(GAME_GetShooter(), 0x3000u);
  EXPECT_FALSE(GAME_IsWhistleBlown());
  g_AD.whistle = 1;
  EXPECT_TRUE(GAME_IsWhistleBlown());
  EXPECT_FALSE(GAME_GetEndsFlag());
  g_AD.endsFlag = 1;
  EXPECT_TRUE(GAME_GetEndsFlag());
}

// The whistle byte at offset 1662 of AD, through the Part's two functions.
TEST_F(MatchStateTest, TheWhistleIsSetAndClearedThroughItsFunctions) {
  const uint8_t* bytes = reinterpret_cast<const uint8_t*>(&g_AD);
  EXPECT_EQ(bytes[1662], 0);
  AI_SetWhistle();
  EXPECT_EQ(bytes[1662], 1);
  EXPECT_TRUE(GAME_IsWhistleBlown());
  AI_SetWhistle();
  EXPECT_EQ(bytes[1662], 1) << "set, not counted";
  AI_ClearWhistle();
  EXPECT_EQ(bytes[1662], 0);
  EXPECT_FALSE(GAME_IsWhistleBlown());
  AI_SetWhistleFlag();
  EXPECT_TRUE(GAME_IsWhistleBlown());
  AI_ClearWhistleFlag();
  EXPECT_FALSE(GAME_IsWhistleBlown());
}

TEST_F(MatchStateTest, PuckControlStateWithAndWithoutAPuck) {
  // With no puck bound the low half reads 0xFFFE. The upper half is masked off and left open.
  EXPECT_EQ(PUCK_GetControlState() & 0xFFFF, 0xFFFEu);
  uint16_t puckField = 0;
  PUCK_BindControlState(&puckField);
  PUCK_SetControlState(4);
  // The second call moves the 4 into the previous state, and the new value reaches both the getter
  // and the bound field.
  PUCK_SetControlState(9);
  EXPECT_EQ(PUCK_GetControlState(), 9u);
  EXPECT_EQ(puckField, 9);
  EXPECT_EQ(g_PlayGlob.previousControlState, 4);
}

TEST_F(MatchStateTest, RinkTypesOneAndTwoAreTheAlternateRink) {
  const bool alternate[4] = {false, true, true, false};
  uint32_t saved = g_GameSetup.data.rulesWord;
  for (uint32_t type = 0; type < 4; ++type) {
    // The rink type is the two-bit field at bits 17 and 18. The loop covers its four values and
    // leaves the other bits alone, and the saved word is put back for later tests.
    g_GameSetup.data.rulesWord = (saved & ~(3u << 17)) | (type << 17);
    EXPECT_EQ(GAME_IsAlternateRink(), alternate[type]) << type;
  }
  g_GameSetup.data.rulesWord = saved;
}

TEST_F(MatchStateTest, ClearPlayAfterRestoreClearsTheSubRecords) {
  std::memset(&g_PlayGlob, 0x11, sizeof g_PlayGlob);
  GAME_ClearPlayAfterRestore();
  // Zero is expected from byte 8 up to 1044 except where the cleared state is not zero: the two
  // attack points, the target player's 0xFF bytes and the fight values of -1. These are checked by
  // value below.
  for (size_t i = 8; i < 1044; ++i) {
    if (i >= 24 && i < 32) continue;  // the attack-point references
    if (i == 330 || i == 331 || (i >= 92 && i < 100)) continue;
    ASSERT_EQ(reinterpret_cast<const uint8_t*>(&g_PlayGlob)[i], 0) << i;
  }
  EXPECT_EQ(g_PlayGlob.carrier, 0u);
  EXPECT_EQ(GAME_GetLastPuckToucher(), -1);
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&g_PlayGlob)[330], 0xFF) << "the puck-release target player";
  EXPECT_EQ(reinterpret_cast<const uint8_t*>(&g_PlayGlob)[331], 0xFF);
  EXPECT_EQ(g_PlayGlob.deke[0], 0);
  EXPECT_EQ(FIGHT_GetTeamValue(0), -1);
  EXPECT_EQ(g_PlayGlob.attack.attackingPoint, 8u);
  EXPECT_EQ(g_PlayGlob.attack.defendingPoint, 16u);
  EXPECT_EQ(g_PlayGlob.injurySeverity, 0);
  EXPECT_EQ(g_PlayGlob.controlState, 0);
  EXPECT_EQ(g_PlayGlob.stateBlockWord, 0x11111111u);
}

// The pair undo each other: handle 3 becomes 0x4018 and comes back as 3. Skater 0 becomes 0x4000,
// which leaves the word 0 free to mean no player, handle -1.
uint32_t FromHandle(int32_t handle) { return handle < 0 ? 0 : 0x4000u + static_cast<uint32_t>(handle) * 8u; }
int32_t ToHandle(uint32_t word) { return word == 0 ? -1 : static_cast<int32_t>((word - 0x4000u) / 8u); }

TEST_F(MatchStateTest, TheRecordsStreamTheirDescribedFields) {
  ASSERT_TRUE(AD::CreateStateBlocks());
  ASSERT_TRUE(PLAY_GLOB::CreateStateBlock());
  EXPECT_EQ(AD::StateBlock()->full.size(), 29u);
  EXPECT_EQ(PLAY_GLOB::StateBlock()->full.size(), 10u);
  // The goal player is streamed as a skater handle, so the converters have to be in place before
  // the first dump.
  CDesyncLog::Get()->SetConverters(14, ToHandle, FromHandle);

  g_AD.goalPlayer = 0x4000 + 3 * 8;
  g_AD.shooter = 0x1234;
  g_AD.period = 2;
  // A high index, so a stream that cut the penalties short would lose the value.
  g_AD.penalties[1489] = 6;
  g_AD.fight[0] = 77;
  g_AD.fightCount = 3;
  g_PlayGlob.fightValue[1] = 5;
  g_PlayGlob.actorCount = 41;
  const AD savedAD = g_AD;
  CDesyncChecker stream(22000, 1);
  ASSERT_TRUE(AD::Dump(&stream));
  EXPECT_EQ(stream.Cursor(), 1656) << "everything of mask 3 but the fight bookkeeping";
  ASSERT_TRUE(PLAY_GLOB::Dump(&stream));
  // The second record adds 8 bytes, the two fight values of 4 bytes each.
  EXPECT_EQ(stream.Cursor(), 1664) << "only the fight values are in a mask-1 stream";

  // Cleared before reading, so a value found afterwards can have come from the stream alone. The
  // reads repeat the order of the writes.
  GAME_ResetState();
  stream.SetMode(CDesyncChecker::kRead, nullptr);
  ASSERT_TRUE(AD::Dump(&stream));
  ASSERT_TRUE(PLAY_GLOB::Dump(&stream));
  EXPECT_EQ(g_AD.goalPlayer, savedAD.goalPlayer) << "through the skater handle";
  EXPECT_EQ(g_AD.period, 2);
  EXPECT_EQ(g_AD.penalties[1489], 6);
  EXPECT_EQ(g_AD.fightCount, 3);
  EXPECT_EQ(g_AD.shooter, 0u) << "mask 0: in no stream";
  EXPECT_EQ(g_AD.fight[0], 0) << "not described";
  EXPECT_EQ(g_PlayGlob.fightValue[1], 5);
  EXPECT_EQ(g_PlayGlob.actorCount, 0) << "mask 2 only";
  // Drops the log together with the converters set here, so that they do not reach other tests.
  CDesyncLog::Destroy();
}

}  // namespace
