// A team set up in its offensive zone runs tree A through the role
// framework, frame after frame: its skaters skate to the tree's spots, and an
// open carrier in the slot starts his shot where he stands.
#include <gtest/gtest.h>

#include <cmath>

#include "cmn/ai/offence/decision_scoring.h"
#include "cmn/ai/offence/decision_tables.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/world/ai_geometry.h"
#include "zone_world_fixture.h"

namespace {

class ZoneScenario : public ZoneWorld {
 protected:
  void TearDown() override {
    SKATER_ClearAttackingTeam();
    MATCH_GetCoach(0).attackZone = 0;
    ZoneWorld::TearDown();
  }
  // The own-frame points follow the skaters, as the team's frame set-up keeps them.
  static void RefreshOwnPoints() {
    for (int h = 0; h <= 4; ++h) {
      const CFVector3 at = Traj(h).Position();
      const AttackPoint own = ATTACK_FrameA(at.x, at.z);
      Role(h).ownX = own.x;
      Role(h).ownZ = own.z;
      Role(h).zoneFlags = SKATER_ClassifyRegion(own.x, own.z);
    }
  }
};

TEST_F(ZoneScenario, AttackersTakeTheSpotsOfTreeA) {
  // The key player holds the puck in the slot's high side; his team-mates
  // start at the attacking blue line.
  Put(0, 300, 3500);
  UserSteers(0);
  AtPosition(0, 1);
  GivePuck(0);
  OFFCOACH_SetKeyPlayer(SKATER_Get(0));
  const float startX[] = {0, -1200, -400, 400, 1200};
  for (int h = 1; h <= 4; ++h) {
    Put(h, startX[h], 1200);
    AtPosition(h, h + 1);
  }
  SKATER_SetAttackingTeam(0);
  MATCH_GetCoach(0).attackZone = 1;
  MATCH_GetCoach(0).zoneEntryFrames = 0;
  OFFCOACH_SetStrategyCode(1);
  RoleList* lists[5] = {};
  for (int h = 1; h <= 4; ++h) lists[h] = ListFor(h, ROLE_NODE_ROOT);

  for (int frame = 0; frame < 40 * 8; ++frame) {
    RefreshOwnPoints();
    STRAT_ZoneUpdate(Team(0));
    ROLE_UpdateAll();
    for (int h = 1; h <= 4; ++h) ROLE_RunList(lists[h]);
    TACTICIAN_UpdateAll();
  }

  // Key player at depth 3500 (between G - 1632 and G - 384) and x 300: tree
  // A's middle case. Spots: 50 wide behind the goal line on the puck side,
  // 48 the net front stepped aside of the carrier, 53 and 54 at the blue line.
  struct Expect {
    int handle;
    int node;
    float x, z;
  };
  const Expect expects[] = {
      {1, 50, 1320, 4416}, {2, 48, -432, 3456}, {3, 53, 1080, 1508}, {4, 54, -720, 1508}};
  for (const Expect& e : expects) {
    EXPECT_EQ(Node(e.handle), e.node) << e.handle;
    EXPECT_TRUE(ROLE_IsInChain(lists[e.handle], STRAT_ROOT_A)) << e.handle;
    EXPECT_TRUE(ROLE_IsInChain(lists[e.handle], e.node)) << e.handle;
    const CFVector3 at = Traj(e.handle).Position();
    EXPECT_LT(std::hypot(at.x - e.x, at.z - e.z), 360.0f) << e.handle << " at " << at.x << ", " << at.z;
  }
}

// The key player carries the puck in the slot with nobody near him and his
// team-mates spread over the zone: the route's decision winds up his shot
// there (his shot machine is armed on the first frame), rather than taking
// the puck back toward the blue line or passing it off.
TEST_F(ZoneScenario, AnOpenCarrierInTheSlotStartsHisShotWhereHeStands) {
  Put(0, 300, 3600);
  AtPosition(0, 1);
  GivePuck(0);
  OFFCOACH_SetKeyPlayer(SKATER_Get(0));
  const float mates[][2] = {{0, 0}, {-1500, 1900}, {1500, 1900}, {-1200, 4000}, {0, 2400}};
  for (int h = 1; h <= 4; ++h) {
    Put(h, mates[h][0], mates[h][1]);
    AtPosition(h, h + 1);
  }
  List(0, {0, 4, 3, 1, 2});
  SKATER_SetAttackingTeam(0);
  MATCH_GetCoach(0).attackZone = 1;
  MATCH_GetCoach(0).zoneEntryFrames = 0;
  OFFCOACH_SetStrategyCode(1);
  RoleList* carrierList = ListFor(0, ROLE_NODE_ROOT);
  RefreshOwnPoints();
  ASSERT_EQ(Role(0).zoneFlags, 0x2u) << "the slot";
  STRAT_ZoneUpdate(Team(0));
  ROLE_UpdateAll();
  ROLE_RunList(carrierList);

  EXPECT_TRUE(ROLE_IsInChain(carrierList, STRAT_ROOT_A));
  const PcaiDecision& decision = PCAI_LastDecision();
  EXPECT_EQ(decision.carrier, 0);
  EXPECT_EQ(decision.option, PCAI_OPTION_HOLD) << PCAI_OptionName(decision.option);
  EXPECT_EQ(SHOTM_Get(0)->releaseFlag, 0) << "the shot machine winds up from the ready state";
  EXPECT_EQ(AI_GetPuck()->puck.owner, 0) << "no pass or chip";
}

}  // namespace
