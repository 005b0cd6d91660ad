// A rush from the neutral zone into the offensive zone: three skaters of a
// computer team, the carrier skating up the middle. The offensive coach
// starts the zone-entry play as he crosses the line, the carrier takes a
// rush spot and the other two fill the lanes of their positions.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "cmn/ai/offence/attack_world_fixture.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/world/attack_frame.h"

namespace {

class RushScenario : public AttackWorld {
 protected:
  void SetUp() override {
    AttackWorld::SetUp();
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
    for (int team : {0, 1}) MATCH_GetOnIce(team).ClearSlots();
  }
  void TearDown() override {
    for (int team : {0, 1}) MATCH_GetOnIce(team).ClearSlots();
    ROLE_FreeAll();
    AttackWorld::TearDown();
  }
  static std::vector<int32_t> Chain(int handle) {
    int32_t ids[32];
    const int n = ROLE_ChainIds(ROLE_GetList(Role(handle).roleList), ids, 32);
    return std::vector<int32_t>(ids, ids + n);
  }
};

TEST_F(RushScenario, TheCarrierCrossingTheBlueLineStartsTheRush) {
  const int carrier = 3, wingA = 4, wingB = 5;
  struct Start {
    int handle, slot;
    float x, along;
  } starts[] = {{carrier, 3, 0.0f, 800.0f}, {wingA, 4, -1400.0f, 700.0f}, {wingB, 5, 1400.0f, 400.0f}};
  for (const Start& s : starts) {
    OnIce(s.handle, s.x, s.along);
    MATCH_GetOnIce(0).PutInSlot(SKATER_Get(s.handle), s.slot);
    Role(s.handle).role = static_cast<uint8_t>(s.slot);
    ROLE_NewList(&Role(s.handle), ROLE_NODE_ROOT);
  }
  for (int team : {0, 1}) MATCH_GetOnIce(team).skaterCount = 3;
  MATCH_GetCoach(0).activeTactics.lineStrategy[0] = 1;
  MATCH_GetCoach(0).currentLine = 0;
  GivePuck(carrier);
  const float ahead = AI_GetAttackedNet(&Object(carrier))->Position().z < 0.0f ? -1.0f : 1.0f;
  int entered = -1;
  for (int frame = 0; frame < 12; ++frame) {
    const float along = 800.0f + 60.0f * frame;
    PlaceInAttack(carrier, 0.0f, along);
    for (const Start& s : starts) Role(s.handle).ownZ = s.handle == carrier ? along : s.along + 60.0f * frame;
    ATTACK_UpdatePuckPoints(0.0f, ahead * along);
    ROLE_SortTeamLists(&MATCH_GetCoach(0));
    ROLE_SortTeamLists(&MATCH_GetCoach(1));
    OFFCOACH_Update();
    for (const Start& s : starts) ROLE_RunList(ROLE_GetList(Role(s.handle).roleList));
    const Coach& coach = MATCH_GetCoach(0);
    if (along < 1220.0f) {
      EXPECT_EQ(coach.attackZone, 2) << along;
      EXPECT_EQ(Chain(carrier), (std::vector<int32_t>{0, 2, 18, 26, 27})) << along;
      continue;
    }
    EXPECT_EQ(coach.attackZone, 1) << along;
    if (entered < 0) entered = frame;
    // The first frame of the entry has already run the rush once.
    EXPECT_EQ(coach.zoneEntryFrames, 100 - 1 - (frame - entered));
    EXPECT_EQ(OFFCOACH_KeyPlayer(), SKATER_Get(carrier));
    EXPECT_EQ(Role(carrier).coveragePlace, 1);
    const int node = Role(carrier).roleNodeId;
    EXPECT_TRUE(node == 43 || node == 44 || node == 46) << node;
    EXPECT_EQ(Chain(carrier), (std::vector<int32_t>{0, 2, 18, 32, node}));
    // Three skaters: the others hold positions 4 and 5, the blue-line lanes.
    for (int h : {wingA, wingB}) {
      const int position = Role(h).coveragePlace;
      ASSERT_TRUE(position == 4 || position == 5) << h;
      const int lane = position == 4 ? 39 : 40;
      EXPECT_EQ(Chain(h), (std::vector<int32_t>{0, 2, 18, 32, lane})) << h;
      const float depth = position == 4 ? 1316.0f + 240.0f : 1316.0f + 480.0f;
      EXPECT_NEAR(Tact(h).fields.target.z, ahead * depth, 1.0f) << h;
    }
    // The two lanes lie on opposite boards.
    EXPECT_LT(Tact(wingA).fields.target.x * Tact(wingB).fields.target.x, 0.0f);
  }
  EXPECT_GE(entered, 0);
}

}  // namespace
