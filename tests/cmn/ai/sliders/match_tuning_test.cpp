/*
 * Checks the match tuning record against fixed numbers, both as MATCHTUNING_Constants() returns it
 * and after SLIDERS_ApplyMatchTuning() has filled g_MatchTuning from g_GameSetup. The tests that
 * apply settings write slider or rules words into the global set-up, apply them and read
 * g_MatchTuning. They then put the saved set-up back and apply once more, so the globals agree
 * again for whatever test runs next. The other tests only inspect the constants and need no
 * set-up.
 */
#include "cmn/ai/ai_tuning.h"

#include <gtest/gtest.h>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/sliders/sliders.h"

namespace {

struct Expected {
  float MatchTuning::*member;
  float low, high;  // slider positions 0 and 7
};

TEST(MatchTuning, EveryValueAtSliderPositionsZeroAndSeven) {
  // Rows with equal low and high values do not react to sliders. Four rows do: puckFrictionScale,
  // puckRestitution, boardElasticity and boardFriction.
  const Expected floats[] = {
      {&MatchTuning::animationMargin, 3.0f, 3.0f},   {&MatchTuning::settleAllowance, 20.0f, 20.0f},
      {&MatchTuning::hardestPickupSpeed, 160.0f, 160.0f}, {&MatchTuning::stickHeight, 24.0f, 24.0f},
      {&MatchTuning::reachFactor, 22.0f, 22.0f},     {&MatchTuning::goalieReach, 300.0f, 300.0f},
      {&MatchTuning::gravity, 2.5f, 2.5f},           {&MatchTuning::backwardSkatingAngle, 67.0f, 67.0f},
      {&MatchTuning::puckFrictionScale, 2.0f, 6.3f}, {&MatchTuning::puckRestitution, 0.05f, 0.95f},
      {&MatchTuning::goalieNearFeet, 15.0f, 15.0f},  {&MatchTuning::goalieFarFeet, 30.0f, 30.0f},
      {&MatchTuning::skaterNearFeet, 10.0f, 10.0f},  {&MatchTuning::skaterFarFeet, 22.0f, 22.0f},
      {&MatchTuning::idleSpeedMargin, 3.0f, 3.0f},   {&MatchTuning::idleSpeedFactor, 0.99f, 0.99f},
      {&MatchTuning::boardElasticity, 0.1f, 0.65f},  {&MatchTuning::boardFriction, 0.95f, 1.0f},
      {&MatchTuning::flatPuckSpeed, 55.0f, 55.0f},
  };
  const GameSetupBlock saved = g_GameSetup;
  for (uint32_t position : {0u, 7u}) {
    // Each word packs eight four-bit sliders, so multiplying by 0x11111111 sets all of them at
    // once: position 7 gives 0x77777777.
    for (uint32_t& word : g_GameSetup.data.sliders) word = position * 0x11111111u;
    SLIDERS_ApplyMatchTuning();
    for (const Expected& row : floats)
      EXPECT_FLOAT_EQ(g_MatchTuning.*row.member, position == 0 ? row.low : row.high) << position;
    // The pause and window counts are integers, which the float member pointer in Expected cannot
    // address, so they are checked apart from the table.
    EXPECT_EQ(g_MatchTuning.stoppagePause, 60);
    EXPECT_EQ(g_MatchTuning.goalPause, 160);
    EXPECT_EQ(g_MatchTuning.postReleaseDelay, 2);
    EXPECT_EQ(g_MatchTuning.oneTimerWindow, 10);
    // Both names must denote one object, or code reading AI_Tuning would miss what was applied to
    // g_MatchTuning.
    EXPECT_EQ(&AI_Tuning, &g_MatchTuning);
  }
  g_GameSetup = saved;
  // Restoring the set-up alone would leave g_MatchTuning at the values for position 7. The EXPECT
  // checks above do not return on failure, so this clean-up still runs.
  SLIDERS_ApplyMatchTuning();
}

TEST(MatchTuning, TheGoalieRecordInItsOrder) {
  // The 23 values by index; 11, 20 and 21 are whole numbers.
  const float expected[23] = {306.0f, 4.79f, 70.0f,     -1.0f, 1.0f, 22.0f, 128.0f, 60.0f, 25.0f, 1.0f, 1.35f, 6.0f,
                              100.0f, 11.36669f, 3.7f, 9.3f, 3.7f, 15.0f, 5.0f, 40.0f, 80.0f, 20.0f, 2000.0f};
  const MatchTuning t = MATCHTUNING_Constants();
  // The order here must match expected[]; note that the Post8 pair (indexes 13 and 14) precedes
  // the Post7 pair. The casts are required because braces reject a narrowing int to float
  // conversion.
  const float actual[23] = {t.goalieRecoveryReach, t.goalieIdleTurnLimit, t.goalieValue2,
                            t.goalieMoveLateral,   t.goalieValue4,        t.goalieSlideThreshold,
                            t.goaliePuckReach,     t.goalieValue7,        t.goalieValue8,
                            t.goalieValue9,        t.goalieValue10,       static_cast<float>(t.goalieValue11),
                            t.goalieTargetOffset,  t.goaliePost8X,        t.goaliePost8Z,
                            t.goaliePost7X,        t.goaliePost7Z,        t.goalieValue17,
                            t.goalieDropPrediction, t.goalieLateralTolerance, static_cast<float>(t.goalieHoldLimit),
                            static_cast<float>(t.goalieValue21), t.goalieValue22};
  for (int i = 0; i < 23; ++i) EXPECT_FLOAT_EQ(actual[i], expected[i]) << "index " << i;
}

TEST(MatchTuning, ConstantsStandBeforeTheMatchStart) {
  const MatchTuning constants = MATCHTUNING_Constants();
  EXPECT_EQ(constants.stoppagePause, 60);
  EXPECT_EQ(constants.reachFactor, 22.0f);
  // Zero marks a value not yet filled in: even slider position 0 gives 2.0 once applied.
  EXPECT_EQ(constants.puckFrictionScale, 0.0f) << "slider values come with the slider record";
}

TEST(MatchTuning, DecisionValuesFollowTheDifficultyLevel) {
  struct Row {
    int passWait, dekeA, dekeB;
  };
  const Row byLevel[] = {{15, 90, 89}, {11, 90, 86}, {8, 86, 83}, {7, 83, 80}};
  const GameSetupBlock saved = g_GameSetup;
  for (uint32_t level = 0; level < 4; ++level) {
    // The level sits in the low two bits; masking with ~3u keeps the other rule bits as they were.
    g_GameSetup.data.rulesWord = (saved.data.rulesWord & ~3u) | level;
    SLIDERS_ApplyMatchTuning();
    EXPECT_EQ(g_MatchTuning.passWaitFrames, byLevel[level].passWait) << level;
    EXPECT_EQ(g_MatchTuning.actWaitFrames, byLevel[level].passWait) << level;
    EXPECT_EQ(g_MatchTuning.dekeLimitA, byLevel[level].dekeA) << level;
    EXPECT_EQ(g_MatchTuning.dekeLimitB, byLevel[level].dekeB) << level;
    // These three stay the same at all four levels.
    EXPECT_EQ(g_MatchTuning.passRange, 672.0f);
    EXPECT_EQ(g_MatchTuning.dekePercent, 10);
    EXPECT_EQ(g_MatchTuning.goalieHoldLimit, 80);
  }
  g_GameSetup = saved;
  SLIDERS_ApplyMatchTuning();
}

TEST(MatchTuning, FoulAndPuckControlValues) {
  const MatchTuning constants = MATCHTUNING_Constants();
  // Exact comparison works because the expected literal and the stored value must round to the
  // same float.
  EXPECT_EQ(constants.foulThresholdBase, 0.711f);
  EXPECT_EQ(constants.foulThresholdStep, 0.006f);
  EXPECT_EQ(constants.receiveBase, 0.3f);
  EXPECT_EQ(constants.controlMaximum, 1.0f);
  EXPECT_EQ(constants.controlRecovery, 0.023f);
  EXPECT_EQ(constants.pressureRange, 816.0f);
  EXPECT_EQ(constants.pressureFloor, 48.0f);
  EXPECT_EQ(constants.pressureFactor, 0.03f);
  EXPECT_EQ(constants.controlLossCountdown, 7);
}

}  // namespace
