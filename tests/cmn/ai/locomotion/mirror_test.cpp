// The skating states are symmetric: a run mirrored across the rink's long
// axis, with the other handedness, passes through the same states at the
// same steps and mirrored positions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "../motion_fixture.h"

namespace {

class Mirror : public MotionWorld {
 protected:
  struct Step {
    const CLocomotionStateBase* state;
    float x, z;
  };
  // Player 3 from (sign * 300, -1500) heading up the ice, sent to the far
  // side, then back behind him (a sharp turn), then to a stop.
  std::vector<Step> Run(float sign) {
    g_GameSetup.data.teams[0].players[3].flags =
        sign > 0 ? g_GameSetup.data.teams[0].players[3].flags & ~(1u << 30) : g_GameSetup.data.teams[0].players[3].flags | (1u << 30);
    Place(3, sign * 300.0f, -1500.0f);
    std::vector<Step> steps;
    const struct {
      int from;
      float x, z;
      int speedMode;
    } legs[] = {{0, 900, 1500, SPEED_NORMAL}, {200, -600, -1200, SPEED_SPRINT}, {400, -600, -1200, SPEED_STOP}};
    for (int frame = 0; frame < 600; ++frame) {
      for (const auto& leg : legs)
        if (frame >= leg.from) {
          Tact(3).SetTarget(sign * leg.x, 0, leg.z);
          Tact(3).fields.speedMode = leg.speedMode;
        }
      TACTICIAN_UpdateAll();
      steps.push_back({Loco(3).current, Traj(3).Position().x, Traj(3).Position().z});
    }
    return steps;
  }
};

TEST_F(Mirror, AMirroredRunPassesTheSameStatesAtMirroredPositions) {
  const std::vector<Step> right = Run(1.0f);
  TearDown();
  SetUp();
  const std::vector<Step> left = Run(-1.0f);
  ASSERT_EQ(right.size(), left.size());
  int switches = 0;
  for (size_t i = 0; i < right.size(); ++i) {
    ASSERT_EQ(right[i].state, left[i].state) << "step " << i << " " << right[i].state->name << " / " << left[i].state->name;
    ASSERT_NEAR(right[i].x, -left[i].x, 0.05f) << "step " << i;
    ASSERT_NEAR(right[i].z, left[i].z, 0.05f) << "step " << i;
    if (i > 0 && right[i].state != right[i - 1].state) ++switches;
  }
  EXPECT_GE(switches, 3) << "the run went through several states";
}

}  // namespace
