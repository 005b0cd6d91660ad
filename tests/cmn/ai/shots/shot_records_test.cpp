/*
 * Writes the pass record (passer and target) and the shot record (flags and shooter) directly,
 * runs the SHOT calls that end a pass or a shot, and checks the records and the events the fixture
 * captured. A pass ends through SHOT_OnPuckGained or SHOT_EndPass, and a shot through
 * SHOT_UpdateRecord, which depends on who carries the puck. The captured list is shared by a whole
 * test, so it is cleared before each call whose events are counted.
 */
#include <gtest/gtest.h>

#include "cmn/ai/shots/shot_world_fixture.h"
#include "cmn/ai/state/match_state.h"

namespace {

class ShotRecords : public ShotWorld {
 protected:
  // The two fields differ in kind: the passer is an object word with 0 for none, the target a
  // player handle.
  static void StartPass(int passer, int target) {
    SHOT_ReleaseRecord().passer = SHOT_ObjectWord(&Object(passer));
    SHOT_ReleaseRecord().target = static_cast<int16_t>(target);
  }
};

TEST_F(ShotRecords, AZeroFilledRecordNamesNoPassNorShooter) {
  GAME_ResetState();
  EXPECT_FALSE(SHOT_HasTargetPlayer());
  EXPECT_EQ(SHOT_GetTargetPlayer(), nullptr);
  EXPECT_FALSE(SHOT_IsInFlight());
  EXPECT_EQ(SHOT_GetShooter(), nullptr);
  SHOT_Record().flags = SHOT_FLAG_ONE_TIMER;
  EXPECT_FALSE(SHOT_IsOneTimer()) << "only while in flight";
  SHOT_Record().flags |= SHOT_FLAG_IN_FLIGHT;
  EXPECT_TRUE(SHOT_IsOneTimer());
}

TEST_F(ShotRecords, ThePuckGainedEndsThePassAsCompletedInterceptedOrUnpassed) {
  struct Row {
    int target;  // -1 no pass
    int gainer;
    int kind;
  };
  // Player 3 passes, so a gain by any teammate completes the pass (5 or 7), while 25 of the other
  // team intercepts it. The last row starts no pass and relies on the gain before it having
  // cleared the target.
  const Row rows[] = {{5, 5, 29}, {5, 7, 29}, {5, 25, 31}, {-1, 7, 34}};
  for (const Row& r : rows) {
    Seen().clear();
    if (r.target >= 0) StartPass(3, r.target);
    SHOT_OnPuckGained(&Object(r.gainer));
    ASSERT_EQ(Seen().size(), 1u) << r.gainer;
    EXPECT_EQ(Seen()[0].kind, r.kind) << r.gainer;
    EXPECT_FALSE(SHOT_HasTargetPlayer());
    EXPECT_EQ(SHOT_ReleaseRecord().passer, 0u);
  }
  StartPass(3, 5);
  Seen().clear();
  SHOT_OnPuckGained(&Object(5));
  const auto done = Payload<CompletedPassEvent>(Find(29));
  EXPECT_EQ(done.passer, 3);
  EXPECT_EQ(done.receiver, 5);
  EXPECT_EQ(done.receiverTeam, 0);
  StartPass(3, 5);
  Seen().clear();
  SHOT_OnPuckGained(&Object(25));
  EXPECT_EQ(Word(Find(31), 0), 25);
  EXPECT_EQ(Word(Find(31), 1), 3);
}

TEST_F(ShotRecords, EndingAPassReportsByItsOutcome) {
  struct Row {
    int outcome;
    bool withTarget;
    int kind;  // 0 none
  };
  // Outcome 2 sends nothing yet still clears the target; outcome 4 sends 30 with a target and 34
  // without.
  const Row rows[] = {{0, true, 29}, {1, true, 29}, {2, true, 0}, {3, true, 31}, {4, true, 30}, {4, false, 34}};
  for (const Row& r : rows) {
    Seen().clear();
    if (r.withTarget) StartPass(3, 5);
    SHOT_EndPass(r.outcome, &Object(25));
    if (r.kind == 0) {
      EXPECT_TRUE(Seen().empty()) << r.outcome;
    } else {
      ASSERT_EQ(Seen().size(), 1u) << r.outcome;
      EXPECT_EQ(Seen()[0].kind, r.kind) << r.outcome;
    }
    EXPECT_FALSE(SHOT_HasTargetPlayer()) << r.outcome;
  }
  StartPass(3, 5);
  Seen().clear();
  // No player is needed for a miss: the receiver, 5, comes from the recorded target.
  SHOT_EndPass(PASS_MISSED, nullptr);
  const auto missed = Payload<MissedPassEvent>(Find(30));
  EXPECT_EQ(missed.receiver, 5);
  EXPECT_EQ(missed.passer, 3);
}

TEST_F(ShotRecords, TheRecordClearsOnceSomebodyCarriesAgainOrTheShooterLosesThePuck) {
  SHOT_Record().flags = SHOT_FLAG_IN_FLIGHT | SHOT_FLAG_RELEASED;
  SHOT_Record().shooter = SHOT_ObjectWord(&Object(2));
  SHOT_UpdateRecord();
  EXPECT_TRUE(SHOT_IsInFlight()) << "nobody carries yet";
  GivePuck(25);
  // Written after GivePuck, so the check holds whatever taking possession does to the record.
  SHOT_Record().flags = SHOT_FLAG_IN_FLIGHT | SHOT_FLAG_RELEASED;
  SHOT_Record().shooter = SHOT_ObjectWord(&Object(2));
  SHOT_UpdateRecord();
  EXPECT_FALSE(SHOT_IsInFlight());
  EXPECT_EQ(SHOT_Record().shooter, 0u);

  // Without the flight flag the shooter stays as long as he is the carrier, here still 25.
  SHOT_Record().flags = 0;
  SHOT_Record().shooter = SHOT_ObjectWord(&Object(25));
  SHOT_UpdateRecord();
  EXPECT_EQ(SHOT_Record().shooter, SHOT_ObjectWord(&Object(25))) << "the shooter still owns the puck";
  GivePuck(7);
  SHOT_Record().shooter = SHOT_ObjectWord(&Object(25));
  SHOT_UpdateRecord();
  EXPECT_EQ(SHOT_Record().shooter, 0u);
}

}  // namespace
