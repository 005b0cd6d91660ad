// Off-play idles: which animation starts, when an idle is refused, room
// around the player, the carrier letting the puck go, the idle's end.
#include "cmn/ai/locomotion/offplay.h"

#include <gtest/gtest.h>

#include "../motion_fixture.h"
#include "cmn/ai/solver/solver_data.h"

namespace {

// The carrier is shared state, so it is released before the base fixture takes the world down.
class OffPlay : public MotionWorld {
 protected:
  static LocoAnimNode& Node(int handle) { return *LOCO_GetAnimNode(handle); }
  void TearDown() override {
    SKATER_ReleasePuck();
    MotionWorld::TearDown();
  }
};

// Each idle picks from a small range of animations, so it is started eight times. The action is
// cleared before each start, because a player already animating is refused.
TEST_F(OffPlay, TheIdlesPlayTheirAnimationsAndMarkThePlayerAnimating) {
  for (int i = 0; i < 8; ++i) {
    ACTION_Clear(3);
    OFFPLAY_StartIdle2(&Object(3));
    EXPECT_TRUE(Node(3).animation == 570 || Node(3).animation == 571) << Node(3).animation;
    EXPECT_NE(ACTION_GetState(3)->flags & ACTION_ANIMATING, 0u);
    ACTION_Clear(4);
    OFFPLAY_StartIdle3(&Object(4));
    EXPECT_TRUE(Node(4).animation >= 229 && Node(4).animation <= 231) << Node(4).animation;
  }
  // Already animating, scripted or in an action: refused.
  Node(3).animation = 35;
  OFFPLAY_StartIdle2(&Object(3));
  EXPECT_EQ(Node(3).animation, 35);
  // Each refusal is tested alone: the earlier reason is removed before the next is set. Animation
  // 35 serves as a marker that a started idle would overwrite.
  ACTION_Clear(3);
  Object(3).fields.scriptControlled = 1;
  OFFPLAY_StartIdle3(&Object(3));
  EXPECT_EQ(Node(3).animation, 35);
  Object(3).fields.scriptControlled = 0;
  SolverAnimData move{};
  AI_GetPlayer(3)->actionRecord = &move;
  OFFPLAY_StartIdle2(&Object(3));
  EXPECT_EQ(Node(3).animation, 35);
  // The record is a local of this test, so the player must not keep pointing at it.
  AI_GetPlayer(3)->actionRecord = nullptr;
}

TEST_F(OffPlay, ACarrierLetsThePuckGoForHisIdle) {
  AI_GetPuck()->SetOwner(5);
  SKATER_SetCarrier(SKATER_Get(5));
  OFFPLAY_StartIdle2(&Object(5));
  EXPECT_EQ(AI_GetPuck()->puck.owner, -1);
  EXPECT_EQ(SKATER_GetCarrier(), nullptr);
}

// 233 is played with room, 232 without. The mate at (100, 400) is about 412 away and 14 degrees
// off the heading, so he blocks. At (0, -400) he is as near but behind, which leaves room.
TEST_F(OffPlay, TheIdleBySpaceLooksForTeamMatesAhead) {
  Place(6, 0, 0);
  Place(7, 3000, 3000);
  OFFPLAY_StartIdleBySpace(&Object(6));
  EXPECT_EQ(Node(6).animation, 233) << "room";
  ACTION_Clear(6);
  Place(7, 100, 400);  // ahead, within 720 and 60 degrees
  OFFPLAY_StartIdleBySpace(&Object(6));
  EXPECT_EQ(Node(6).animation, 232);
  ACTION_Clear(6);
  Place(7, 0, -400);  // behind him
  OFFPLAY_StartIdleBySpace(&Object(6));
  EXPECT_EQ(Node(6).animation, 233);
  ACTION_Clear(6);
  // The mate is still behind him, so this byte alone turns the answer to 232.
  SKATER_GetRole(6)->status[1] = 1;
  OFFPLAY_StartIdleBySpace(&Object(6));
  EXPECT_EQ(Node(6).animation, 232) << "a status byte leaves no room";
  SKATER_GetRole(6)->status[1] = 0;
}

// The margin of 3 is inclusive: with four frames left the idle goes on, with exactly three it ends
// and the animating flag drops with it.
TEST_F(OffPlay, AnIdleEndsWithinTheAnimationMarginOfItsEnd) {
  OFFPLAY_StartIdle2(&Object(8));
  LocoAnimNode& node = Node(8);
  node.currentTime = node.endTime - 4.0f;
  OFFPLAY_IdleEnd(&node);
  EXPECT_TRUE(Loco(8).InState(LOCO_ANIMATION));
  EXPECT_NE(ACTION_GetState(8)->flags & ACTION_ANIMATING, 0u);
  node.currentTime = node.endTime - 3.0f;
  OFFPLAY_IdleEnd(&node);
  EXPECT_FALSE(Loco(8).InState(LOCO_ANIMATION));
  EXPECT_EQ(ACTION_GetState(8)->flags & ACTION_ANIMATING, 0u);
}

}  // namespace
