// A player receiving the puck is taken over by a user of his team: the
// user's control follows his team's carrier, so his pass button passes
// instead of calling for a pass.
#include <gtest/gtest.h>

#include "../usercontrols/user_controls_fixture.h"

namespace {

class PuckReception : public UserControlsWorld {
 protected:
  static constexpr int kMate = 4;
  static constexpr int kOpponent = 23;
  void SetUp() override {
    UserControlsWorld::SetUp();
    // Controller 0 is the only one connected, and no object is steered yet.
    USERASS_Init();
    Controller().team = 0;
    ASSERT_EQ(USERASS_Bind(kSkater, &Controller()), 1);
    Place(kSkater, 0.0f, 0.0f);
    Place(kMate, 600.0f, 900.0f);
    Place(kOpponent, -600.0f, 900.0f);
  }
  void TearDown() override {
    USERASS_Release(&Controller());
    Controller().object = kSkater;
    UserControlsWorld::TearDown();
  }
};

TEST_F(PuckReception, ATeamMateReceivingThePuckIsTakenOverByTheUser) {
  ASSERT_NE(AI_GetPuck(), nullptr);
  ASSERT_EQ(USERASS_ObjectController(kSkater), 0);
  GivePuck(kMate);
  ASSERT_EQ(AI_GetPuck()->puck.owner, kMate);
  EXPECT_EQ(Controller().object, kMate);
  EXPECT_EQ(USERASS_ObjectController(kMate), 0);
  EXPECT_EQ(USERASS_ObjectController(kSkater), -1) << "the user's former player goes back to the computer";
  EXPECT_EQ(Skating(kSkater).canSkate.controller, -1);
}

TEST_F(PuckReception, AnOpponentOrTheUsersOwnPlayerReceivingThePuckChangesNothing) {
  GivePuck(kOpponent);
  EXPECT_EQ(Controller().object, kSkater);
  EXPECT_EQ(USERASS_ObjectController(kOpponent), -1);
  SKATER_ReleasePuck();
  AI_GetPuck()->SetOwner(-1);
  GivePuck(kSkater);
  EXPECT_EQ(Controller().object, kSkater);
}

TEST_F(PuckReception, AUserOnAFixedPositionKeepsHisPlayer) {
  Controller().fixedPosition = 1;
  GivePuck(kMate);
  EXPECT_EQ(Controller().object, kSkater);
  EXPECT_EQ(USERASS_ObjectController(kMate), -1);
}

}  // namespace
