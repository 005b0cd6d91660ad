// The pre-faceoff presentation's opening script: the match opening before the
// match's first faceoff, the period opening before a period's first, none
// once the clock has run or while it is stopped; the match opening's start
// tells the match (game event 15) at the easiest level only.
#include "cmn/storyteller2/story_teller.h"

#include <gtest/gtest.h>

#include <vector>

#include "../../support/match_world.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"

namespace {

std::vector<int> openings;

class StoryOpening : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(MatchWorld_Create());
    GAMEFLOW_Reset();
    EVENTS_Shutdown();
    ASSERT_TRUE(EVENTS_Init());
    openings.clear();
    EVENTS_Broadcaster()->AddListener(STORY_MATCH_OPENING_EVENT, [](const GameEvent& event) {
      openings.push_back(event.payload == nullptr ? 1 : -1);
    }, 0);
    g_AD.period = 0;
    g_AD.secondsLeft = static_cast<int16_t>(CLOCK_GetPeriodLength());
  }
  void TearDown() override {
    EVENTS_Shutdown();
    CStoryReplay::StartSlot(1);  // empties the slot
    GAMEFLOW_Reset();
    AI_ShutdownObjects();
    GAME_ResetState();
  }
  static void SetLevel(int level) { g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~3u) | uint32_t(level); }
};

TEST_F(StoryOpening, TheScriptByClockAndFaceoffCounts) {
  const struct {
    int presentations, faceoffs, secondsOff, stopped, period, script;
  } rows[] = {
      {0, 0, 0, 0, 0, STORY_MATCH_OPENING_SCRIPT},
      {1, 0, 0, 0, 1, STORY_PERIOD_OPENING_SCRIPT},
      {3, 1, 0, 0, 0, STORY_NO_SCRIPT},  // a later faceoff of the period
      {0, 0, 1, 0, 0, STORY_NO_SCRIPT},  // the clock has run
      {0, 0, 0, 1, 0, STORY_NO_SCRIPT},  // a penalty shot's stopped clock
      {0, 0, 0, 0, 255, STORY_NO_SCRIPT},  // the shootout
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(testing::Message() << row.presentations << " " << row.faceoffs << " " << row.secondsOff << " "
                                    << row.stopped << " " << row.period);
    g_GameFlow.presentations = row.presentations;
    g_GameFlow.faceoffs = row.faceoffs;
    g_AD.period = static_cast<int16_t>(row.period);
    g_AD.secondsLeft = static_cast<int16_t>(CLOCK_GetPeriodLength() - row.secondsOff);
    g_AD.clockStopped = static_cast<uint8_t>(row.stopped);
    CStoryTeller::StartPresentation();
    EXPECT_EQ(CStoryReplay::SlotScript(1), row.script);
    CStoryTeller::OpenSequence();
    EXPECT_EQ(CStoryReplay::SlotScript(1), STORY_NO_SCRIPT) << "started and emptied";
  }
}

TEST_F(StoryOpening, TheMatchOpeningTellsTheMatchAtTheEasiestLevelOnly) {
  for (int level = 0; level < 4; ++level) {
    SCOPED_TRACE(level);
    SetLevel(level);
    openings.clear();
    CStoryTeller::StartPresentation();
    CStoryTeller::OpenSequence();
    EXPECT_EQ(openings, level == 0 ? std::vector<int>{1} : std::vector<int>{}) << "event 15 has no arguments";
  }
}

// The game flow's pre-faceoff presentation opens it, once for the match.
TEST_F(StoryOpening, ThePreFaceoffPresentationOpensTheMatch) {
  SetLevel(0);
  GAMEFLOW_SetState(GAMEFLOW_PRESENTATION_PRE_FACEOFF);
  EXPECT_EQ(openings, std::vector<int>{1});
  g_GameFlow.presentations = 1;
  g_GameFlow.faceoffs = 1;
  GAMEFLOW_SetState(GAMEFLOW_PRESENTATION_PRE_FACEOFF);
  EXPECT_EQ(openings, std::vector<int>{1});
}

}  // namespace
