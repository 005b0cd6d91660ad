// The director's edge cases and the calls the game flow and the snapshot
// restore make on it.
#include <gtest/gtest.h>
#include <xmmintrin.h>

#include <cmath>
#include <string>
#include <vector>

#include "camera/camera_system.h"
#include "cmn/ai/penalties/penalty_slots.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/director/director_state.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "director_fixture.h"
#include "platform/events/event_dispatcher.h"
#include "platform/input/input_pace.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/cpu.h"
#include "platform/runtime/fpu.h"

namespace {

// A fresh match in live play with the clock running.
class DirectorEdges : public ::testing::Test {
 protected:
  // The state under test is global, so each test starts from a zeroed setup and a fresh DIR_Init.
  // goLive comes last, so that the test begins with play live and the clock running.
  void SetUp() override {
    g_GameSetup = {};
    AI_InitObjects();
    AIARENA_SetRinkSize();
    DIR_Init();
    goLive();
  }
  // The cue handler, rules world, flow state and period outlive the fixture object, so they are
  // put back here. A handler left installed would go on counting events for later tests.
  void TearDown() override {
    g_GameSetup = {};
    EVENTS_SetGroupHandler(EVENT_GROUP_CUES, nullptr);
    RULES_ResetWorld();
    GAMEFLOW_Reset();
    GAME_SetPeriod(0);
  }
  // Live play with a running clock takes three separate settings: the flow state, no whistle, and
  // a clock that is not stopped. Tests below change one of them at a time to see which one a call
  // depends on.
  static void goLive() {
    GAMEFLOW_SetState(GAMEFLOW_LIVE);
    g_AD.whistle = 0;
    CLOCK_SetStopped(false);
  }
};

TEST_F(DirectorEdges, TheFirstAIFrameAfterTheResetDoesNotTickTheClockTheSecondDoes) {
  CLOCK_SetSeconds(600);
  DIR_AIFrame();
  EXPECT_EQ(g_AD.secondsLeft, 600);
  EXPECT_EQ(g_AD.tickCountdown, 0);
  EXPECT_EQ(g_Director.firstFrame, 0);
  // The live conditions are set again in case the first frame changed them, so a clock that stands
  // still in the second frame cannot be put down to stopped play.
  goLive();
  DIR_AIFrame();
  // One tick may change only the countdown within the second, so a change in either value counts
  // as a tick.
  EXPECT_TRUE(g_AD.secondsLeft != 600 || g_AD.tickCountdown != 0) << "the second frame ticks";
}

// The present delay counts world updates down; a pass presents once it is 0.
TEST_F(DirectorEdges, ANewMatchWaitsOutItsPresentDelayAResumedOnePresentsAtOnce) {
  struct Row {
    int delay;
    std::vector<bool> presented;  // after each of four steps
  };
  // A delay of 4 is down to 3, 2 and 1 after the first three updates and reaches 0 on the fourth,
  // which is the first to present. With 0 there is nothing to wait for.
  for (const Row& row : {Row{4, {false, false, false, true}}, Row{0, {true, true, true, true}}}) {
    DIR_SetPresentDelay(row.delay);
    for (size_t step = 0; step < row.presented.size(); ++step) {
      DIR_UpdateWorld();
      // Both conditions must hold for a pass to present. The delay is compared with <= so the row
      // that starts at 0 passes even if the count goes on below it.
      EXPECT_EQ(g_Director.presentDelay <= 0 && g_Director.presentFlag, row.presented[step])
          << "delay " << row.delay << " step " << step + 1;
    }
  }
}

TEST_F(DirectorEdges, ThePuckGlidesLeastAtTheEndOfAPeriodWhateverItsLength) {
  GAMEFLOW_SetState(GAMEFLOW_MATCH_OVER_STATE);  // no whistle at 0:00
  struct Row {
    int period;
    int seconds;
    float friction;
  };
  // The rows fit -0.4 + 0.1 x seconds / 1200: 600 seconds give -0.35, and 300 seconds in period 3
  // give -0.375. Period 3 is thus measured against the same 1200 seconds, and 0:00 gives -0.4 in
  // either period.
  for (const Row& row : {Row{0, 1200, -0.3f}, Row{0, 600, -0.35f}, Row{0, 0, -0.4f}, Row{3, 300, -0.375f},
                         Row{3, 0, -0.4f}}) {
    g_AD.period = static_cast<int16_t>(row.period);
    CLOCK_SetSeconds(row.seconds);
    DIR_UpdateEvents();
    EXPECT_NEAR(PUCK_GetFrictionTerm(), row.friction, 1e-6f) << row.period << " " << row.seconds;
  }
}

int clockExpiredEvents = 0;
void countClockExpired(const GameEvent& event) {
  // Other kinds sent to the cue group also arrive here and must not disturb the count.
  if (event.kind == 53) ++clockExpiredEvents;
}

TEST_F(DirectorEdges, AtZeroLiveOutsideTheShootoutEveryFrameSendsEvent53AndAPeriodEndWhistle) {
  // The handler is installed before the dispatcher is shut down and started again, and the test
  // relies on it staying in place. The counter is zeroed after that, so nothing delivered during
  // the restart is counted.
  EVENTS_SetGroupHandler(EVENT_GROUP_CUES, countClockExpired);
  EVENTS_Shutdown();
  EVENTS_Init();
  clockExpiredEvents = 0;
  CLOCK_SetSeconds(0);
  for (int frame = 1; frame <= 2; ++frame) {
    // Clearing the pending whistle in each pass proves that this frame raised it. The count
    // matching the frame number shows that the event repeats instead of being sent once per
    // expiry.
    g_PlayGlob.rules.pendingWhistle = 0;
    DIR_UpdateEvents();
    EXPECT_EQ(clockExpiredEvents, frame);
    EXPECT_NE(g_PlayGlob.rules.pendingWhistle, 0);
    EXPECT_EQ(g_PlayGlob.rules.pendingCause, 3);
  }
  g_AD.whistle = 1;  // play stopped
  g_PlayGlob.rules.pendingWhistle = 0;
  DIR_UpdateEvents();
  EXPECT_EQ(clockExpiredEvents, 2);
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0);
  // The whistle is taken back so that play counts as live again and only the shootout period can
  // hold the event back.
  g_AD.whistle = 0;
  GAME_SetPeriod(GAME_SHOOTOUT_PERIOD);
  DIR_UpdateEvents();
  EXPECT_EQ(clockExpiredEvents, 2) << "not in the shootout";
}

// The shooter (handle 2, side 0) in a penalty shot, attacking +z or -z as the
// ends lie: depth is his distance toward the attacked goal, the heading is
// world heading (0 along +z). Turning away is judged against the goal he
// attacks, whichever end it lies at.
TEST_F(DirectorEdges, AnAttemptEndsOnTheFirstTriggerThatHolds) {
  struct Row {
    const char* name;
    bool goalAtPlusZ;
    int carrier;
    int changes;
    float depth;
    float headingDegrees;
    uint32_t controlWord;
    // The sign chooses the kind of possession: 601 means 601 frames carried, -601 means 601 frames
    // with the puck loose.
    int held;
    bool goalie;
    // 0 means the attempt goes on, 1 a repeated change of possession, 2 a turn back, 3 a carrier
    // behind the goal line, and 4 a puck held or loose too long or in a goalie's hands.
    int trigger;
  };
  const float blue = g_RinkExtents.blueLine, goal = g_RinkExtents.goalLine;
  // This depth is past the blue line and short of the goal line, so in the rows that use it only
  // the heading and the exemption decide the result.
  const float between = (blue + goal) / 2;
  const Row rows[] = {
      {"skating in to +z", true, 2, 0, between, 0.0f, 0, 10, false, 0},
      {"skating in to +z at 30 degrees", true, 2, 0, between, 30.0f, 0, 10, false, 0},
      {"skating in to -z", false, 2, 0, between, 180.0f, 0, 10, false, 0},
      {"possession changed twice", true, 25, 2, 0.0f, 0.0f, 0, 10, false, 1},
      {"turned back from +z", true, 2, 0, between, 180.0f, 0, 10, false, 2},
      {"turned back from +z at 140 degrees", true, 2, 0, between, 140.0f, 0, 10, false, 2},
      {"turned back from +z at 220 degrees", true, 2, 0, between, 220.0f, 0, 10, false, 2},
      {"turned back from -z", false, 2, 0, between, 30.0f, 0, 10, false, 2},
      {"turned back from -z past 315 degrees", false, 2, 0, between, 320.0f, 0, 10, false, 2},
      {"turned back but exempt", true, 2, 0, between, 180.0f, DIR_TURN_BACK_EXEMPT, 10, false, 0},
      {"turned back before the blue line", true, 2, 0, blue - 1.0f, 180.0f, 0, 10, false, 0},
      {"behind the +z goal line", true, 2, 0, goal + 1.0f, 0.0f, 0, 10, false, 3},
      {"behind the -z goal line", false, 2, 0, goal + 1.0f, 180.0f, 0, 10, false, 3},
      {"carried 601 frames", true, 2, 0, 0.0f, 0.0f, 0, 601, false, 4},
      {"carried 600 frames", true, 2, 0, 0.0f, 0.0f, 0, 600, false, 0},
      {"loose 601 frames", true, RULES_NO_PLAYER, 0, 0.0f, 0.0f, 0, -601, false, 4},
      {"the goalie has it", true, 18 + 20, 0, 0.0f, 0.0f, 0, 10, true, 4},
  };
  GAME_SetShooter(2);
  GAME_SetShooterSide(0);
  for (const Row& row : rows) {
    g_AD.endsFlag = row.goalAtPlusZ ? 1 : 0;  // side 0 attacks in frame A (+z) with the flag set
    RulesWorld& world = RULES_World();
    // A fresh world for each row keeps the goalie flag, control word and position of an earlier
    // row from setting off a trigger in this one.
    world = RulesWorld{};
    world.carrier = row.carrier;
    world.possessionChanges = row.changes;
    // Depth grows toward the attacked goal, so it becomes a negative z when that goal lies at -z.
    // Headings stay in world terms: 320 degrees is 140 away from the -z direction and counts as
    // turned back.
    world.players[2].body.z = row.goalAtPlusZ ? row.depth : -row.depth;
    world.players[2].heading = row.headingDegrees * kDegreesToRadians;
    world.players[2].controlWord = row.controlWord;
    // The loose puck row has no carrier, so there is no player entry to index.
    if (row.carrier >= 0) world.players[row.carrier].goalie = row.goalie ? 1 : 0;
    PUCK_ResetPossession();
    // The possession count is built up by real calls, one per frame. The limit is exclusive: 600
    // frames give no trigger and the 601st does.
    for (int frame = 0; frame < (row.held < 0 ? -row.held : row.held); ++frame)
      PUCK_CountPossession(true, row.held > 0);
    EXPECT_EQ(DIR_AttemptWhistleTrigger(), row.trigger) << row.name;
  }
  // The possession count is kept outside the rules world and TearDown does not reset it, so it
  // would carry over into the next test.
  PUCK_ResetPossession();
}

TEST_F(DirectorEdges, TheAttemptWhistleActsOnlyWhileTheClockIsStoppedInLivePlay) {
  RULES_World().carrier = RULES_NO_PLAYER;
  // 601 loose frames are the shortest run that meets the time trigger. It already holds before the
  // first check, so only the clock differs between the two calls.
  for (int frame = 0; frame < 601; ++frame) PUCK_CountPossession(true, false);
  g_PlayGlob.rules.pendingWhistle = 0;
  DIR_CheckAttemptWhistle();
  EXPECT_EQ(g_PlayGlob.rules.pendingWhistle, 0) << "clock running";
  CLOCK_SetStopped(true);
  DIR_CheckAttemptWhistle();
  EXPECT_NE(g_PlayGlob.rules.pendingWhistle, 0);
  EXPECT_EQ(g_PlayGlob.rules.pendingCause, 5);
  PUCK_ResetPossession();
}

void setJersey(int team, int entry, int jersey) {
  // The jersey number sits above bit 0 of the word. The assignment replaces the whole word, so any
  // other field packed there becomes zero.
  g_GameSetup.data.teams[team].players[entry].word = static_cast<uint32_t>(jersey) << 1;
}

TEST_F(DirectorEdges, TheScoreboardShowsTheFiveLeastPenalisedAndZerosInEmptyEntries) {
  for (int entry = 0; entry < 20; ++entry) setJersey(0, entry, 10 + entry);
  setJersey(1, 4, 77);
  // Team 0: six players in the box; one serves two penalties (all four slots count).
  struct Penalty {
    int entry, slot, seconds;
  };
  // Entry 2 leaves slot 2 empty and uses slot 3, so a sum that stopped at the first inactive slot
  // would miss 60 seconds.
  for (const Penalty& p : {Penalty{0, 0, 120}, Penalty{1, 0, 30}, Penalty{2, 0, 90}, Penalty{2, 1, 120},
                           Penalty{2, 3, 60}, Penalty{3, 0, 45}, Penalty{4, 0, 30}, Penalty{5, 0, 600},
                           Penalty{19, 0, 5}}) {
    PENALTY_Slot(p.entry, p.slot)->active = 1;
    PENALTY_Slot(p.entry, p.slot)->seconds = p.seconds;
  }
  // Penalty slots are indexed across both teams, 20 entries each, so 20 + 4 is entry 4 of team 1,
  // the player given jersey 77 above.
  PENALTY_Slot(20 + 4, 0)->active = 1;
  PENALTY_Slot(20 + 4, 0)->seconds = 75;
  g_GameSetup.stats.teamStats[0][2] = 3;  // goals
  g_GameSetup.stats.teamStats[1][0] = 17;  // shots
  GAME_SetPeriod(GAME_SHOOTOUT_PERIOD);
  DIR_UpdateScoreboard();
  const DirectorScoreboard& board = *DIR_GetScoreboardInfo();
  EXPECT_EQ(board.period, 3);
  EXPECT_EQ(board.goals[0], 3);
  EXPECT_EQ(board.shots[1], 17);
  // Ties by number: jersey 11 (0:30) before 14 (0:30); entry 19 (a goalie) is not shown.
  const uint8_t numbers[10] = {11, 14, 13, 10, 12, 77, 0, 0, 0, 0};
  // Times are a player's summed penalties: entry 2 has 90 + 120 + 60 = 270 seconds, shown as 4:30.
  // Entry 5 with 600 seconds is the sixth and drops out. The last five places belong to team 1,
  // whose 75 seconds read 1:15.
  const uint8_t minutes[10] = {0, 0, 0, 2, 4, 1, 0, 0, 0, 0};
  const uint8_t seconds[10] = {30, 30, 45, 0, 30, 15, 0, 0, 0, 0};
  for (int i = 0; i < 10; ++i) {
    EXPECT_EQ(board.penaltyNumbers[i], numbers[i]) << i;
    EXPECT_EQ(board.penaltyMinutes[i], minutes[i]) << i;
    EXPECT_EQ(board.penaltySeconds[i], seconds[i]) << i;
  }
  for (uint8_t reserved : board.reserved) EXPECT_EQ(reserved, 0);
  // TearDown leaves the penalty slots alone, so the test empties them itself.
  PENALTY_ClearAll();
}

std::vector<EVArg> commandTargets;
void RecordCommand(EVArg player, EVArg data, EVArg command, EVArg value) {
  // Only a command whose data, command and value are all zero is recorded, in order of arrival.
  if (data == 0 && command == 0 && value == 0) commandTargets.push_back(player);
}

TEST_F(DirectorEdges, GameplayAfterARestoreSendsRenderCommandZeroToEveryActor) {
  EVInit();
  EVAddHandler(EV_STATE_CODES, RecordCommand);
  commandTargets.clear();
  DIR_EnterGameplay();
  EVShutdown();
  std::vector<EVArg> every(65);
  for (int i = 0; i < 65; ++i) every[i] = i;
  // Comparing whole vectors checks the order as well: actors 0 to 64, once each and ascending.
  EXPECT_EQ(commandTargets, every);
}

TEST(DirectorHelpers, SetBitTakesTheBitModulo32) {
  struct Row {
    uint32_t before;
    int bit, on;
    uint32_t after;
  };
  // Bit 35 acts as bit 3 and bit 32 as bit 0. In the last row an "on" of 2 clears the bit, so a
  // caller must pass exactly 1 to set it and not just a nonzero value.
  for (const Row& row : {Row{0, 3, 1, 8}, Row{0, 35, 1, 8}, Row{0xFF, 32, 0, 0xFE}, Row{0, 31, 1, 0x80000000u},
                         Row{8, 3, 2, 0}}) {
    uint32_t word = row.before;
    EXPECT_EQ(DIR_SetBit(&word, row.bit, row.on), &word);
    EXPECT_EQ(word, row.after) << row.bit;
    EXPECT_EQ(DIR_TestBit(row.after, row.bit + 64), (row.after >> (row.bit % 32)) & 1u);
  }
}

// A roster without a height would draw and pose its player at size 0.
TEST(DirectorHelpers, HeightScaleIsTheHeightOver68AndOneWithoutAHeight) {
  EXPECT_FLOAT_EQ(DIR_HeightScale(68), 1.0f);
  EXPECT_FLOAT_EQ(DIR_HeightScale(74), 74.0f / 68.0f);
  EXPECT_EQ(DIR_HeightScale(0), 1.0f);
  EXPECT_EQ(DIR_HeightScale(-3), 1.0f);
}

TEST(DirectorHelpers, GirthScaleIsOneWithoutAHeightAndStaysWithinItsBounds) {
  EXPECT_EQ(DIR_GirthScale(0, 300), 1.0f);
  EXPECT_EQ(DIR_GirthScale(-5, 100), 1.0f);
  EXPECT_FLOAT_EQ(DIR_GirthScale(72, 200), 1.0f);  // 200 / ((72 - 68) x 5 + 180)
  // At height 68 the height term is zero, leaving 189 / 180 = 1.05.
  EXPECT_FLOAT_EQ(DIR_GirthScale(68, 189), 1.05f);
  // The sweep includes heights where the plain quotient is useless: at 29 the divisor is (29 - 68)
  // x 5 + 180 = -15, and at 36 it is 20, so a weight of 390 would give 19.5. The bounds must hold
  // there too.
  for (int h = 1; h <= 120; h += 7) {
    for (int w = 0; w <= 400; w += 13) {
      float scale = DIR_GirthScale(h, w);
      EXPECT_GE(scale, 0.8f) << h << " " << w;
      EXPECT_LE(scale, 1.2f) << h << " " << w;
    }
  }
}

TEST(DirectorHelpers, FreeAndNullRefusesANullBlock) {
  void* block = nullptr;
  // Both levels of null are refused: a valid pointer to a null block, and no pointer at all.
  EXPECT_FALSE(DIR_FreeAndNull(&block));
  EXPECT_FALSE(DIR_FreeAndNull(nullptr));
}

uint32_t modeAtFirstStep = 0;
int netStepsSeen = 0;
int noFrame(uint8_t*) { return 0; }

// Network peers step by their frame clock, not by the local input pacing,
// and each step starts from the network's control word.
TEST_F(DirectorEdges, NetworkStepsRunWithNoInputFrameDueAfterTheControlWordIsPutBack) {
  CPU_detect();
  // With a pace source that reports no frame due, any step that runs must come from the network
  // path.
  INPUTPACE_install(noStart, noStop, noFrame, noTime);
  g_GameSetup.data.networkSessionKind = 1;
  netStepsSeen = 0;
  DIR_SetTrace([](const char* step) {
    if (std::string(step) == "AD.aiFrame") {
      ++netStepsSeen;
      // The low six bits are the processor's sticky exception flags, which ordinary arithmetic
      // sets, so they are masked off before comparing. Each AI frame overwrites the value, so it
      // ends as that of the last step in the pass.
      modeAtFirstStep = FPU_getmode() & ~0x3Fu;
    }
  });
  int before = DIR_StepCount();
  // The processor's default control word is loaded just before the pass, so the network's word has
  // to be put in by the pass itself.
  _mm_setcsr(0x1F80);
  DIR_NetSimSteps();
  DIR_SetTrace(nullptr);
  EXPECT_EQ(DIR_StepCount() - before, DIR_NET_STEPS_PER_PASS);
  EXPECT_EQ(netStepsSeen, DIR_NET_STEPS_PER_PASS);
  EXPECT_EQ(modeAtFirstStep, DIR_NetworkControlWord());
  // The control word and the input pacing reach beyond this test, so both are put back for the
  // tests that follow.
  FPU_setmode();
  INPUTPACE_install();
}

// The calls the game flow and the snapshot restore make on the director, one row each.
TEST_F(DirectorEdges, TheFlowsCallsOnTheDirector) {
  EXPECT_FLOAT_EQ(DIR_PlayerHeightScale(68), 1.0f);
  EXPECT_FLOAT_EQ(DIR_PlayerHeightScale(85), 1.25f);
  EXPECT_EQ(DIR_PlayerWidthScale(72, 200), DIR_GirthScale(72, 200));

  int a = 0, b = 0;
  // The shown pair is cleared first, so FocusFighters finds nobody to show. The locals start at 0,
  // so reading -1 proves that the call wrote it.
  DIR_ShowTwoPlayers(-1, -1);
  DIR_FocusFighters();
  DIR_ShownPlayers(&a, &b);
  EXPECT_EQ(a, -1) << "no fight, no shot";
  DIR_ShowTwoPlayers(3, 24);
  DIR_ShownPlayers(&a, &b);
  EXPECT_EQ(a, 3);
  EXPECT_EQ(b, 24);

  g_GameSetup.stats.teamStats[1][2] = 4;
  DIR_RefreshSituation();
  EXPECT_EQ(DIR_GetScoreboardInfo()->goals[1], 4);
  // A second, different goal count shows that the period start refreshes the board itself and does
  // not just leave the 4 from the call before.
  g_GameSetup.stats.teamStats[1][2] = 5;
  DIR_OnPeriodStart();
  EXPECT_EQ(DIR_GetScoreboardInfo()->goals[1], 5);

  {
    StepTrace trace;
    DIR_ResetStoppageObjects();
    EXPECT_EQ(trace.steps(), (std::vector<std::string>{"net 45", "net 44"}));
  }
  // Each net stands 10 units short of its goal line and faces centre ice: net 1 at +z is turned by
  // pi, net 0 at -z looks along +z.
  const float spot = g_RinkExtents.goalLine - 10.0f;
  EXPECT_FLOAT_EQ(AI_GetNetTrajectory(1)->keys[0].z, spot);
  EXPECT_FLOAT_EQ(AI_GetNetTrajectory(1)->angles[0].Value(), kPi);
  EXPECT_FLOAT_EQ(AI_GetNetTrajectory(0)->keys[0].z, -spot);
  EXPECT_FLOAT_EQ(AI_GetNetTrajectory(0)->angles[0].Value(), 0.0f);
  EXPECT_EQ(AI_GetNetTrajectory(1)->keys[1].z, 0.0f);

  g_AD.period = 1;
  {
    StepTrace trace;
    DIR_Restart();
    EXPECT_EQ(trace.steps(), (std::vector<std::string>{"DIR_Restart", "DIR_RestoreWorld", "DIR_UpdateScoreboard",
                                                       "DIR_EnterGameplay"}));
  }
  EXPECT_TRUE(DIR_IsRestarting());
  EXPECT_TRUE(DIR_IsGameplayCalled());
  EXPECT_TRUE(DIR_IsRestoredPlay());
  EXPECT_TRUE(AI_IsRefereeActive());
  EXPECT_EQ(g_Director.overlayCountdown, DIR_OVERLAY_EVENT_STEPS);
  DIR_ClearGameplayCalled();  // live play begins
  EXPECT_FALSE(DIR_IsRestarting());
  // Restarting again raises the flags, so the checks below show that DIR_Init clears them.
  DIR_Restart();
  DIR_Init();
  EXPECT_FALSE(DIR_IsRestarting());
  EXPECT_FALSE(DIR_IsRestoredPlay());

  CM_GameplayCoverage(1);
  DIR_RefreshDisplay();
  EXPECT_TRUE(CM_IsGameplayCoverage());

  DIR_SetRestartValue(7);
  EXPECT_EQ(DIR_GetRestartValue(), 7);
  // Storing 0 after 7 shows that zero is kept as an ordinary value.
  DIR_SetRestartValue(0);
  EXPECT_EQ(DIR_GetRestartValue(), 0);

  DIR_MarkAnimationReset();
  EXPECT_TRUE(DIR_IsAnimationResetMarked());
}

// After a restore the scoreboard follows the clock once a second, and live
// play queues the clock overlay every 900 steps.
TEST_F(DirectorEdges, RestoredPlayRefreshesTheScoreboardAndCountsTheOverlayEvent) {
  g_AD.period = 1;
  DIR_Restart();
  // The overlay count runs in live play, so the live conditions are set again after the restart.
  goLive();
  g_GameSetup.stats.teamStats[0][2] = 9;
  g_AD.tickCountdown = 1;
  DIR_UpdateOverlays();
  EXPECT_NE(DIR_GetScoreboardInfo()->goals[0], 9) << "mid-second";
  g_AD.tickCountdown = 0;
  DIR_UpdateOverlays();
  EXPECT_EQ(DIR_GetScoreboardInfo()->goals[0], 9);
  EXPECT_EQ(g_Director.overlayCountdown, DIR_OVERLAY_EVENT_STEPS - 2);
  // Two updates have already run, so the loop starts at 2 and brings the total to a full interval.
  // The last update uses up the countdown and reloads it.
  for (int step = 2; step < DIR_OVERLAY_EVENT_STEPS; ++step) DIR_UpdateOverlays();
  EXPECT_EQ(g_Director.overlayCountdown, DIR_OVERLAY_EVENT_STEPS) << "restarted after the event";
  // The restart and restored play flags are global and TearDown does not touch them, so DIR_Init
  // clears them here.
  DIR_Init();
}

}  // namespace
