/*
 * Drives the crowd's ambience, chants, reactions and carrier levels on a hand-moved tick clock.
 * The Crowd fixture starts the crowd in the first period with 1200 seconds left; tests then choose
 * a cue or post a message, advance the clock with updateTo, and read the result from the levels,
 * the calls into the module or the parameters posted to a running instance. Time moves only when a
 * test moves it, so the expected levels are exact. The CrowdCarrier tests need no module: they
 * pass a state and a tick straight to AUDIO_CarrierLevels.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "audio/audio_event.h"
#include "audio/audio_ticks.h"
#include "audio/crowd.h"
#include "audio_module.h"
#include "captured_prints.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/state/match_state.h"
#include "platform/math/rand.h"

namespace crowd_test {

class Crowd : public AudioModuleTest {
 protected:
  void SetUp() override {
    AudioModuleTest::SetUp();
    // The match clock is global, so the fixture keeps a copy for TearDown; tests that alter the
    // score or the match type must put those back themselves.
    savedAD = g_AD;
    g_AD.period = 0;
    g_AD.secondsLeft = 1200;
    TOLV_CrowdInit();
    // sends() counts lines in the captured text, so this channel must be captured for the whole
    // test.
    capturePrints(PRINT_AUDIO);
  }
  void TearDown() override {
    PRINT_setchannel(PRINT_AUDIO, false);
    g_AD = savedAD;
    AudioModuleTest::TearDown();
  }
  // Crowd updates every 50 ticks up to and including tick.
  void updateTo(uint32_t tick) {
    // Stops before overshooting: from tick 1000, updateTo(1120) updates at 1050 and 1100 and
    // leaves the clock at 1100.
    while (audioTestTicks() + 50 <= tick) {
      audioTestTicks() += 50;
      AUDIO_UpdateCrowd();
    }
  }
  int sends() const {
    int n = 0;
    const std::string& text = capturedPrints();
    // The ++at steps past the start of each match; without it find would return the same position
    // for ever.
    for (size_t at = 0; (at = text.find("AUDIO_UpdateCrowd send", at)) != std::string::npos; ++at) ++n;
    return n;
  }
  static std::vector<int32_t> levels() {
    const CrowdLevels l = AUDIO_GetCrowdLevels();
    return {l.a, l.b, l.c};
  }
  AD savedAD{};
};

TEST_F(Crowd, InitStartsTheAmbienceAtZero) {
  EXPECT_TRUE(AUDIO_IsCrowdRunning());
  EXPECT_EQ(callsOf("C_CrowdsEvents"), (std::vector<std::vector<int32_t>>{{0, 0, 0}}));
  ASSERT_NE(AUDIO_GetCuePlayer(), nullptr);
}

TEST_F(Crowd, Cue31HoldsFullLevelsFor500TicksThenDecays) {
  AUDIO_GetCuePlayer()->SelectCue(31);
  updateTo(1500);
  EXPECT_EQ(levels(), (std::vector<int32_t>{1000, 1000, 1000}));
  EXPECT_EQ(sends(), 1) << "unchanged levels are sent once";
  updateTo(1550);
  // Once the hold ends, each update takes 70 from A and 10 from B and C: 1000 becomes 930, then
  // 860, while the others go to 990 and 980.
  EXPECT_EQ(levels(), (std::vector<int32_t>{930, 990, 990}));
  updateTo(1600);
  EXPECT_EQ(levels(), (std::vector<int32_t>{860, 980, 980}));
  // One send for the full levels and one for each of the two decayed sets; the unchanged updates
  // add none.
  EXPECT_EQ(sends(), 3);
}

TEST_F(Crowd, LastMinuteOfTheThirdPeriodRaisesTheLeadersLevel) {
  g_AD.period = 2;
  g_AD.secondsLeft = 59;
  const int16_t first = STATS_TeamWord(0, TEAMSTAT_GOALS), second = STATS_TeamWord(1, TEAMSTAT_GOALS);
  // Adds the difference from the present score, so the goals become exactly 2 and 1 whatever
  // earlier tests left behind.
  STATS_AddTeamWord(0, TEAMSTAT_GOALS, 2 - first);
  STATS_AddTeamWord(1, TEAMSTAT_GOALS, 1 - second);
  AUDIO_GetCuePlayer()->SelectCue(22);  // output C 900: level A 1900 before the clamp
  updateTo(1050);
  EXPECT_EQ(levels(), (std::vector<int32_t>{1000, 0, 0}));
  STATS_AddTeamWord(1, TEAMSTAT_GOALS, 2);  // the second team ahead
  updateTo(1100);
  // The lead's 1000 moves to B at 2-3, so A falls back to the cue's own 900.
  EXPECT_EQ(levels(), (std::vector<int32_t>{900, 1000, 0}));
  g_AD.secondsLeft = 60;
  updateTo(1150);
  // At 60 seconds the last-minute bonus is gone: B decays by 10 from 1000, and A stays at 900 from
  // the cue.
  EXPECT_EQ(levels(), (std::vector<int32_t>{900, 990, 0}));
  // The goals stand at 2 and 3 here, so these differences bring back the saved scores.
  STATS_AddTeamWord(0, TEAMSTAT_GOALS, first - 2);
  STATS_AddTeamWord(1, TEAMSTAT_GOALS, second - 3);
}

TEST_F(Crowd, OvertimeAndMatchTypeAddTheirShares) {
  const uint8_t savedType = g_GameSetup.data.gameType;
  g_AD.period = 3;
  g_GameSetup.data.gameType = 5;
  updateTo(1050);
  EXPECT_EQ(levels(), (std::vector<int32_t>{300, 100, 0}));
  AUDIO_GetCuePlayer()->SelectCue(8);
  updateTo(1100);
  // Cue 8 brings 500 to B and C on top of the shares: B is 100 + 500, C is 0 + 500 and A keeps its
  // 300.
  EXPECT_EQ(levels(), (std::vector<int32_t>{300, 600, 500}));
  g_GameSetup.data.gameType = savedType;
}

TEST_F(Crowd, DelayedOhPlaysAtTheFirstUpdateAfterItsDelay) {
  // The arguments are the kind, the level and the delay in ticks; the sound waits for an update,
  // so it starts on the 50-tick grid and not at the exact moment.
  AUDIO_ManageSoundObject(1, 600, 300);
  EXPECT_TRUE(callsOf("C_OHhigh_event").empty());
  updateTo(1300);
  EXPECT_TRUE(callsOf("C_OHhigh_event").empty());
  updateTo(1350);
  EXPECT_EQ(callsOf("C_OHhigh_event"), (std::vector<std::vector<int32_t>>{{600}}));
  // With no delay the sound plays at once, without an update. Its level of 2000 is cut to 1000,
  // and kind 2 on the next line adds no low call.
  AUDIO_ManageSoundObject(0, 2000, 0);
  AUDIO_ManageSoundObject(2, 5, 0);
  EXPECT_EQ(callsOf("C_OHLow_Event"), (std::vector<std::vector<int32_t>>{{1000}}));
}

TEST_F(Crowd, ChantsStartOneAtATimeAndNeverNumber76) {
  AUDIO_PostCrowdMessage(76);
  EXPECT_FALSE(AUDIO_IsChantActive());
  AUDIO_PostCrowdMessage(5);
  // Chant 5 is still running, so 7 is dropped and not queued; only 5 shows up in the calls.
  AUDIO_PostCrowdMessage(7);
  EXPECT_EQ(callsOf("C_ChantEvent"), (std::vector<std::vector<int32_t>>{{0, 5, 0, 15000, 0}}));
  EXPECT_TRUE(AUDIO_IsChantActive());
  AUDIO_StopCueStream();
  EXPECT_FALSE(AUDIO_IsChantActive());
  // Numbers above the range are clamped, not refused: 500 plays as chant 102.
  AUDIO_PostCrowdMessage(500);
  EXPECT_EQ(callsOf("C_ChantEvent").back(), (std::vector<int32_t>{0, 102, 0, 15000, 0}));
}

TEST_F(Crowd, ReactionsReplaceTheirSlots) {
  AUDIO_CrowdReaction(164);
  // The repeat plays again, giving two low cheers: a running reaction does not block a new one as
  // a running chant does.
  AUDIO_CrowdReaction(164);
  AUDIO_CrowdReaction(165);
  AUDIO_CrowdReaction(166);
  AUDIO_CrowdReaction(167);
  AUDIO_GoalReaction();
  AUDIO_StartGrunts();
  AUDIO_StopGrunts();
  EXPECT_EQ(callsOf("C_CheerLowEvent").size(), 2u);
  EXPECT_EQ(callsOf("C_CheerMed_Event").size(), 1u);
  EXPECT_EQ(callsOf("C_CheerHighEvent").size(), 1u);
  EXPECT_EQ(callsOf("C_GoalEvent").size(), 1u);
  EXPECT_EQ(callsOf("Sfx_Grunts").size(), 1u);
}

// Lays out a four-byte tag followed by the table, zero except for entry 0, which starts at byte 4.
std::vector<uint8_t> levelTableEvent(const char* tag, int32_t firstEntry, size_t tableBytes) {
  std::vector<uint8_t> bytes(4 + tableBytes, 0);
  std::memcpy(bytes.data(), tag, 4);
  if (tableBytes >= 4) std::memcpy(bytes.data() + 4, &firstEntry, 4);
  return bytes;
}

TEST_F(Crowd, LevelTableTakesTheFirstWholeTableOnly) {
  // Each event carries its own first entry, 11 to 14, so entry 0 read at the end tells which one
  // was taken.
  const auto shortEvent = levelTableEvent("RMSc", 11, 100);
  const auto wrongTag = levelTableEvent("RMSx", 12, 512);
  const auto table = levelTableEvent("RMSc", 13, 512);
  const auto second = levelTableEvent("RMSc", 14, 512);
  SndSampleEvent event{SNDEVENT_STREAM, shortEvent.data(), static_cast<int32_t>(shortEvent.size()), 0};
  AUDIO_CrowdLevelTableEvent(&event);
  EXPECT_FALSE(AUDIO_CrowdLevelTableReady()) << "a shorter event is ignored";
  event = {SNDEVENT_STREAM, wrongTag.data(), static_cast<int32_t>(wrongTag.size()), 0};
  AUDIO_CrowdLevelTableEvent(&event);
  // The bytes are right but the event type is not, so the table must still be refused.
  event = {SNDEVENT_NOTE, table.data(), static_cast<int32_t>(table.size()), 0};
  AUDIO_CrowdLevelTableEvent(&event);
  EXPECT_FALSE(AUDIO_CrowdLevelTableReady());
  event = {SNDEVENT_STREAM, table.data(), static_cast<int32_t>(table.size()), 0};
  AUDIO_CrowdLevelTableEvent(&event);
  event = {SNDEVENT_STREAM, second.data(), static_cast<int32_t>(second.size()), 0};
  AUDIO_CrowdLevelTableEvent(&event);
  EXPECT_TRUE(AUDIO_CrowdLevelTableReady());
  // 13 and not 14: once a table is in, a later complete one does not replace it.
  EXPECT_EQ(AUDIO_CrowdLevelTableEntry(0), 13);
}

TEST_F(Crowd, HeldLevelCFallsBackAfter10000Ticks) {
  // The level changes go to the ambience instance already running, not into new calls, so the test
  // watches the parameters posted to it.
  watchPosts(lastCall.at("C_CrowdsEvents"));
  AUDIO_SetCrowdLevelC(700, true);
  EXPECT_EQ(posts.back(), (std::vector<int32_t>{0, 0, 700}));
  audioTestTicks() += 10000;
  AUDIO_UpdateCrowd();
  EXPECT_EQ(posts.back(), (std::vector<int32_t>{0, 0, 700})) << "not past the hold yet";
  // The hold is inclusive: at exactly 10000 ticks the level stays, and at 10001 it returns to 0.
  audioTestTicks() += 1;
  AUDIO_UpdateCrowd();
  EXPECT_EQ(posts.back(), (std::vector<int32_t>{0, 0, 0}));
  // The false leaves the level unheld, so no expiry applies, even 20000 ticks later; 2000 is cut
  // to 1000.
  AUDIO_SetCrowdLevelC(2000, false);
  EXPECT_EQ(posts.back(), (std::vector<int32_t>{0, 0, 1000}));
  audioTestTicks() += 20000;
  AUDIO_UpdateCrowd();
  EXPECT_EQ(posts.back()[2], 1000) << "an unheld level stays";
}

TEST_F(Crowd, ChantLoudnessFollowsTheLevelTable) {
  AUDIO_PostCrowdMessage(5);
  watchPosts(lastCall.at("C_ChantEvent"));
  AUDIO_GetCuePlayer()->SelectCue(31);
  updateTo(1050);
  EXPECT_TRUE(posts.empty()) << "no table yet";
  std::vector<uint8_t> event = levelTableEvent("RMSc", 0, 512);
  const int32_t entry10 = 300;
  // Entry 10 lies at byte 4 + 10 * 4 = 44. Level A is still 1000 at tick 1100, so 1000 / 100 picks
  // this entry and the chant is posted at 300.
  std::memcpy(event.data() + 4 + 10 * 4, &entry10, 4);
  SndSampleEvent sample{SNDEVENT_STREAM, event.data(), static_cast<int32_t>(event.size()), 0};
  AUDIO_CrowdLevelTableEvent(&sample);
  updateTo(1100);
  ASSERT_FALSE(posts.empty());
  EXPECT_EQ(posts.back(), (std::vector<int32_t>{300, 5, 1})) << "entry A / 100 = 10";
}

// The first four fields are the carrier's input and the last three the expected result; a cheer of
// 0 means none.
struct CarrierRow {
  int side;
  float z, distance;
  uint32_t flag;
  int32_t a1, b1, cheer;
};

TEST(CrowdCarrier, RowsGiveTheirLevelsAndCheers) {
  // R = 1316, distances capped at 4800; first-team bonuses 500 (code 3), 200
  // (code 1), 500 (code 2), 350 (code 256). Each row starts with a pulse due.
  const CarrierRow rows[] = {
      {1, 2000.0f, 1200.0f, 0, 0, 600, 0},      {1, 658.0f, 0.0f, 4, 50, 0, 0},
      {1, 1316.0f, 0.0f, 128, 0, 0, 0},         {0, 100.0f, 2400.0f, 4, 600, 0, 166},
      {0, 100.0f, 0.0f, 1, 1000, 0, 165},        {0, 100.0f, 4800.0f, 0x8000, 500, 0, 165},
      {0, -658.0f, 100.0f, 128, 500, 150, 0},    {0, 0.0f, 4800.0f, 256, 350, 100, 0},
      {0, 2000.0f, 3600.0f, 7, 200, 0, 0},
  };
  for (const CarrierRow& row : rows) {
    // A new state for every row, so no pulse time or repeated action carries over from the row
    // before.
    CarrierState state;
    const CarrierLevels out = AUDIO_CarrierLevels(CrowdCarrier{row.side, row.z, row.distance, row.flag}, &state, 1000);
    EXPECT_EQ(out.a1, row.a1) << row.side << " " << row.z << " " << row.flag;
    EXPECT_EQ(out.b1, row.b1) << row.side << " " << row.z << " " << row.flag;
    EXPECT_EQ(out.cheer, row.cheer) << row.side << " " << row.z << " " << row.flag;
  }
}

TEST(CrowdCarrier, CheersWaitARandomTimeWhenTheActionRepeats) {
  PlatformRandom generator;
  generator.Seed(136);
  // Copied before any draw, so model yields the same sequence and can predict the wait.
  PlatformRandom model = generator;
  RAND_setgenerator(&generator);
  CarrierState state;
  const CrowdCarrier carrier{0, 100.0f, 2400.0f, 4};
  EXPECT_EQ(AUDIO_CarrierLevels(carrier, &state, 1000).cheer, 166);
  EXPECT_EQ(AUDIO_CarrierLevels(carrier, &state, 1010).cheer, 0) << "no pulse within 25 ticks";
  EXPECT_EQ(AUDIO_CarrierLevels(carrier, &state, 1025).cheer, 166) << "the wait is 0 until the code repeats";
  // The remainder is at most 299, so the wait lies between 25 and 324 ticks. Using the model's
  // first number also shows that the earlier calls drew nothing.
  const int32_t wait = static_cast<int32_t>(model.Next() % 300) + 25;
  EXPECT_EQ(state.cheerWait, wait);
  // The generator is a local, so the global pointer must be cleared before it goes out of scope.
  RAND_setgenerator(nullptr);
}

}  // namespace crowd_test
