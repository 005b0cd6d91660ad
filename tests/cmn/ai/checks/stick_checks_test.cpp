// Stick checks, pokes and sweeps: the trip chances, the refusals, the
// knocked puck, the slowing contact, the sweep's stages and event 91.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "check_world_fixture.h"
#include "cmn/ai/checks/check_motion.h"
#include "cmn/ai/listeners/cue_services.h"
#include "cmn/ai/listeners/cues.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/twoplayer/two_player.h"

namespace {

class StickChecks : public CheckWorld {
 protected:
  void SetUp() override {
    CheckWorld::SetUp();
    Place(0, 0.0f, 0.0f, 0.0f);
  }
  // Lists the animations played, each entered when it differs from the one before: 25, 25, 26, 26,
  // 29 gives 25, 26, 29. It stops early when player 0 leaves the animation state, and after the
  // given steps if he does not.
  static std::vector<int> SweepStages(int steps) {
    std::vector<int> stages;
    for (int step = 0; step < steps && Loco(0).InState(LOCO_ANIMATION); ++step) {
      if (stages.empty() || stages.back() != Node(0).animation) stages.push_back(Node(0).animation);
      LOCO_AdvanceAnimation(0);
    }
    return stages;
  }
};

TEST_F(StickChecks, WithEqualRatingsATripConnectsFrom9Or12In20) {
  Place(20, 0.0f, 40.0f, kPi);
  SKATER_Get(0)->ratings[11] = 80;
  SKATER_Get(20)->ratings[3] = 80;
  ASSERT_EQ(PLAYER_GetRating(SKATER_Get(0), 11), PLAYER_GetRating(SKATER_Get(20), 3));
  // Each pair is a check kind and the least draw of 0-19 that connects: kind 4 from 9 (11 of 20),
  // kind 7 from 11 (9 of 20), kind 9 from 12 (8 of 20).
  for (const auto& [kind, least] : {std::pair{4, 9}, std::pair{9, 12}, std::pair{7, 11}}) {
    int connected = 0;
    for (int draw = 0; draw < 20; ++draw) {
      // Finding the seed uses up its draw, so the seed is set again for STICKCHECK_TryTrip to make
      // that draw itself.
      g_AIRandomState = SeedDrawing(20, draw);
      EXPECT_EQ(STICKCHECK_TryTrip(&Object(0), &Object(20), kind), draw >= least) << "kind " << kind << " draw " << draw;
      connected += draw >= least;
    }
    EXPECT_EQ(connected, 20 - least) << kind;
  }
}

TEST_F(StickChecks, AComputerNeverPokesALoosePuckAUserMay) {
  EXPECT_EQ(STICKCHECK_Request(&Object(0), nullptr, 1, std::nullopt), 0);
  EXPECT_TRUE(Seen().empty()) << "nothing started, nothing announced";
  // Controller 0 makes the same skater a user's, and the request refused above now goes through.
  Skating(0).canSkate.controller = 0;
  const int result = STICKCHECK_Request(&Object(0), nullptr, 1, std::nullopt);
  ASSERT_TRUE(result == 1 || result == 2) << result;
  EXPECT_EQ(Action(0).stateKind, result == 2 ? 4 : 8);
  ASSERT_EQ(Seen().size(), 1u);
  // Byte 0 is the checker's handle, byte 1 is 255 with no target, and byte 4 is one less than the
  // result: 0 for 1, 1 for 2, and 2 for the 3 of a plain stick check.
  const uint8_t expected[8] = {0, 255, 0, 0, static_cast<uint8_t>(result == 2 ? 1 : 0), 0, 0, 0};
  EXPECT_EQ(std::memcmp(Seen()[0].bytes, expected, 8), 0);
  EXPECT_EQ(Seen()[0].kind, STICKCHECK_EVENT);
}

TEST_F(StickChecks, APuckKnockedByAPlayerStandingStillMovesAt16To20) {
  for (uint32_t seed = 1; seed < 60; ++seed) {
    g_AIRandomState = seed;
    const int spread = AI_Random(45);
    const int slower = AI_Random(5);
    // The two draws are made in the order the knock makes them, then the seed is set back. A
    // spread of 44 turns the heading by 44 - 22 = 22 degrees and a spread of 0 by -22; a slower of
    // 4 gives speed 16.
    g_AIRandomState = seed;
    STICKCHECK_KnockPuck(&Object(0));
    const float speed = PUCKTRJ_Get()->Speed();
    EXPECT_NEAR(speed, 20.0f - static_cast<float>(slower), 1e-3f) << seed;
    EXPECT_GT(speed, 16.0f - 1e-3f);
    EXPECT_LT(speed, 20.0f + 1e-3f);
    EXPECT_NEAR(CAngle::Magnitude(PUCKTRJ_Get()->Heading() - CAngle::FromDegrees(spread - 22)).Value(), 0.0f, 1e-4f)
        << "the heading's spread is drawn first";
  }
}

TEST_F(StickChecks, APlainContactSlowsTheVictim7PercentAFrameAndReactsOnce) {
  Place(20, 0.0f, 40.0f, kPi);
  Move(20, 10.0f, kPi);
  // The target comes first and the checker second, the reverse of STICKCHECK_Request.
  ASSERT_EQ(STICKCHECK_Start(&Object(20), &Object(0)), 3);
  EXPECT_EQ(Node(0).animation, STICKCHECK_ANIMATION);
  EXPECT_TRUE(Action(20).flags & ACTION_FLAG_20);
  STICKCHECK_Update(&Object(0));
  EXPECT_NEAR(Traj(20).Speed(), 9.3f, 1e-4f);
  ASSERT_TRUE(Action(20).stateKind == 6 || Action(20).stateKind == 7) << "the victim reacts";
  const int reaction = Node(20).animation;
  // A time set by hand marks the running reaction: starting it again would move the time away from
  // 5.
  Node(20).currentTime = 5.0f;
  STICKCHECK_Update(&Object(0));
  EXPECT_NEAR(Traj(20).Speed(), 9.3f * 0.93f, 1e-4f);
  EXPECT_EQ(Node(20).animation, reaction);
  EXPECT_EQ(Node(20).currentTime, 5.0f) << "the reaction is not started again";
  // Position and speed are set afresh, so the exact 10 below shows that no slowing was applied at
  // this distance.
  Place(20, 0.0f, 400.0f, kPi);
  Move(20, 10.0f, kPi);
  STICKCHECK_Update(&Object(0));
  EXPECT_EQ(Traj(20).Speed(), 10.0f) << "out of reach";
}

TEST_F(StickChecks, AStickCheckWithNobodyInReachStillPlays24AndReturns3) {
  ASSERT_EQ(STICKCHECK_Request(&Object(0), nullptr, 0, std::nullopt), 3);
  EXPECT_EQ(Node(0).animation, STICKCHECK_ANIMATION);
  EXPECT_EQ(Action(0).partner & 1, 0) << "unpaired";
  EXPECT_TRUE(Action(0).flags & ACTION_STICK_CHECK);
  ASSERT_EQ(Seen().size(), 1u);
  const uint8_t expected[8] = {0, 255, 0, 0, 2, 0, 0, 0};
  EXPECT_EQ(std::memcmp(Seen()[0].bytes, expected, 8), 0);
}

// A pair of the second stick list meets its receiver by its stick contact
// frame (the second one when the pair has no board frame), the frame the
// contact is tested at; a body check's pair by its first.
TEST_F(StickChecks, TheSecondListsApproachAimsAtTheStickContactFrame) {
  CTwoPlayerAnim pair;
  pair.initiatorAnimation = STICKCHECK_ANIMATION;
  pair.contactFrame = 6.0f;
  pair.secondContactFrame = 12.0f;
  using Update = void (*)(CAIObject*);
  // From frame 2 the stick check has 12 - 2 = 10 frames left and the body check 6 - 2 = 4, so over
  // a distance of 400 the speeds would be 40 and 100 before the pair's offset is added.
  for (const auto& [update, framesLeft] : {std::pair<Update, float>{STICKCHECK_InteractionApproach, 10.0f},
                                           std::pair<Update, float>{CHECK_InteractionApproach, 4.0f}}) {
    Place(0, 0.0f, 0.0f, 0.0f);
    Place(20, 0.0f, 400.0f, 0.0f);
    ASSERT_EQ(STICKCHECK_Start(&Object(20), &Object(0)), 3);
    Action(0).flags |= ACTION_INITIATOR;
    Action(20).flags |= ACTION_RECEIVER;
    Action(0).pending = &pair;
    Node(0).currentTime = 2.0f;
    CFVector3 offset{};
    CAngle facing;
    pair.GetPlacement(&offset, &facing, &Object(0), &Object(20));
    update(&Object(0));
    EXPECT_NEAR(Traj(0).state.velocity.z, (400.0f + offset.z) / framesLeft, 1e-3f);
    EXPECT_NEAR(Traj(0).state.velocity.x, offset.x / framesLeft, 1e-3f);
    // pending points at the local pair, so both actions are cleared before the next pass and
    // before the pair goes out of scope.
    ACTION_Clear(0);
    ACTION_Clear(20);
  }
}

TEST_F(StickChecks, AStickCheckAtAGoalieOrWithoutTargetAtAGoalieCarrierIsRefused) {
  EXPECT_EQ(STICKCHECK_Request(&Object(0), &Object(38), 0, std::nullopt), 0);
  // The puck is put at the goalie's spot before he takes it. He stands 3000 away, so the refusal
  // comes from who carries the puck and not from reach.
  PUCKTRJ_Get()->InitPosition(0.0f, 0.0f, 3000.0f);
  Place(38, 0.0f, 3000.0f, kPi);
  ASSERT_TRUE(PUCK_TakePossession(&Object(38)));
  EXPECT_EQ(STICKCHECK_Request(&Object(0), nullptr, 0, std::nullopt), 0);
  EXPECT_TRUE(Seen().empty());
  Place(20, 0.0f, 40.0f, kPi);
  EXPECT_EQ(STICKCHECK_Request(&Object(0), &Object(20), 0, std::nullopt), 3) << "a skater target is still taken";
}

TEST_F(StickChecks, AComputerSweepGoesEntryOneHoldExitAUsersHoldsUntilReleased) {
  STICKCHECK_StartSweep(&Object(0), 0);
  const std::vector<int> computer = SweepStages(400);
  ASSERT_EQ(computer.size(), 3u);
  EXPECT_EQ(computer[0], 25);
  EXPECT_TRUE(computer[1] >= 26 && computer[1] <= 28) << computer[1];
  EXPECT_EQ(computer[2], 29);
  EXPECT_FALSE(Loco(0).InState(LOCO_ANIMATION)) << "released at the exit's end";

  Skating(0).canSkate.controller = 0;
  // The first sweep's action is wiped so that the second starts from an idle player.
  Action(0).flags &= ~ACTION_ANIMATING;
  Action(0).stateKind = 0;
  STICKCHECK_StartSweep(&Object(0), 0);
  const std::vector<int> held = SweepStages(400);
  EXPECT_EQ(held.front(), 25);
  EXPECT_NE(held.back(), 29) << "still holding";
  EXPECT_TRUE(Loco(0).InState(LOCO_ANIMATION));
  STICKCHECK_Release(&Object(0));
  const std::vector<int> released = SweepStages(400);
  // The list begins with the hold still playing, so only its last entry is checked.
  EXPECT_EQ(released.back(), 29);
  EXPECT_FALSE(Loco(0).InState(LOCO_ANIMATION));
}

}  // namespace

namespace {

// The receiver of an interaction hears the hit (audio event 144, by the
// record's check class) once, on the step at which his reaction reaches the
// boards; a record that does not use the boards makes no sound.
TEST_F(StickChecks, TheReceiverHearsTheHitOnceAsHisReactionReachesTheBoards) {
  struct Sounds : CueServices {
    std::vector<std::vector<int32_t>> heard;
    void Event(int32_t id, std::initializer_list<int32_t> args) override {
      if (id == CUE_HIT_SOUND) heard.emplace_back(args);
    }
  } sounds;
  // The services are handed over by address, so they must be taken back before sounds leaves scope
  // at the end of the test.
  CUE_SetServices(&sounds);
  struct Row {
    float boardFrame;
    int32_t checkClass;
    size_t sounds;
    int32_t strength;
  };
  for (const Row& row : {Row{16.0f, 5, 1, 900}, Row{12.5f, 7, 1, 600}, Row{-1.0f, 5, 0, 0}}) {
    SCOPED_TRACE(row.boardFrame);
    sounds.heard.clear();
    CTwoPlayerAnimBoard pair;
    pair.contactFrame = 6.0f;
    pair.boardFrame = row.boardFrame;
    pair.checkClass = row.checkClass;
    pair.receiverAnimation = 600;
    Place(20, 0.0f, 400.0f, 0.0f);
    Action(20).pending = &pair;
    Node(20).animation = pair.receiverAnimation;
    // The time runs past both board frames, 12.5 and 16, up to 20, so a hit sounded again on a
    // later step would be counted.
    for (float time = 0.0f; time < 20.0f; time += LOCO_FRAMES_PER_STEP) {
      Node(20).currentTime = time;
      CHECK_InteractionReaction(&Object(20));
    }
    ASSERT_EQ(sounds.heard.size(), row.sounds);
    if (row.sounds) {
      EXPECT_EQ(sounds.heard[0].size(), 4u) << "strength, level, pan, flag";
      EXPECT_EQ(sounds.heard[0][0], row.strength);
      EXPECT_EQ(sounds.heard[0][3], row.checkClass == 7 ? 4 : 0);
    }
    ACTION_Clear(20);
  }
  CUE_SetServices(nullptr);
}

}  // namespace
