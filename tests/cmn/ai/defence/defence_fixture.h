#pragma once
// A match world with team 1 attacking the +z net and team 0 defending it:
// players are put into their team's slots at points given in the
// attackers' frame (along-coordinate toward the +z net).

#include <initializer_list>

#include "../motion_fixture.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/defence/coverage.h"
#include "cmn/ai/defence/defence.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"

class DefenceWorld : public MotionWorld {
 protected:
  static constexpr int kAttackers = 1;
  static constexpr int kDefenders = 0;

  void SetUp() override {
    MotionWorld::SetUp();
    for (int team = 0; team < 2; ++team) {
      MATCH_GetCoach(team).Reset(team);
      MATCH_GetOnIce(team).Clear();
    }
    AI_GetCoach(kAttackers)->coach.attackedNet = AI_NET_1;
    AI_GetCoach(kAttackers)->coach.defendedNet = AI_NET_0;
    AI_GetCoach(kDefenders)->coach.attackedNet = AI_NET_0;
    AI_GetCoach(kDefenders)->coach.defendedNet = AI_NET_1;
    AI_GetNet(0)->SetPosition(CFVector3{0, 0, -4176});
    AI_GetNet(1)->SetPosition(CFVector3{0, 0, 4176});
    SKATER_ReleasePuck();
    SKATER_SetAttackingTeam(kAttackers);
    CPuckReceive::Reset();
    DEFENSE_CreateGrid();
    g_GameSetup.data.rulesWord = 2;  // difficulty level 2
    Place(AI_PUCK, 0, 0);
  }
  void TearDown() override {
    if (ROLE_IsInitialised()) ROLE_FreeAll();
    SKATER_ReleasePuck();
    SKATER_ClearAttackingTeam();
    CPuckReceive::Reset();
    DEFENSE_Reset();
    MotionWorld::TearDown();
  }

  // A player of the team in the slot at (x, along) of the attackers' frame.
  static int Put(int team, int slot, float x, float along) {
    const int handle = slot == 0 ? team * 20 + 18 : team * 20 + slot - 1;
    MATCH_GetOnIce(team).PutInSlot(SKATER_Get(handle), slot);
    AI_GetObject(handle)->fields.offIce = 0;
    Place(handle, x, along);
    return handle;
  }
  static void PuckAt(float x, float along) { Place(AI_PUCK, x, along); }
  static Skater* S(int handle) { return SKATER_Get(handle); }
  static int AttackingRoleHandle(int role) {
    const Skater* s = DEFENSE_AttackingRole(role);
    return s ? s->handle : -1;
  }
  static int DefendingRoleHandle(int role) {
    const Skater* s = DEFENSE_DefendingRole(role);
    return s ? s->handle : -1;
  }
  // Lines of five with goalies, the attackers' goalie pulled for a sixth.
  static void PutLines(int attackers, int defenders) {
    const float attackX[6] = {-700, 0, 700, -1200, 1200, 300};
    const float attackAlong[6] = {3700, 3500, 3700, 2000, 2000, 2300};
    for (int i = 0; i < attackers; ++i) Put(kAttackers, i + 1, attackX[i], attackAlong[i]);
    if (attackers < 6) Put(kAttackers, 0, 0, -4000);
    const float defendX[5] = {-500, 0, 500, -900, 900};
    const float defendAlong[5] = {3800, 3700, 3800, 2400, 2400};
    Put(kDefenders, 0, 0, 4000);
    for (int i = 0; i < defenders; ++i) Put(kDefenders, i + 1, defendX[i], defendAlong[i]);
    MATCH_GetCoach(kAttackers).skatersOnIce = static_cast<uint8_t>(attackers);
    MATCH_GetCoach(kDefenders).skatersOnIce = static_cast<uint8_t>(defenders);
  }
  static void SortLists() {
    for (int team = 0; team < 2; ++team) ROLE_SortTeamLists(&MATCH_GetCoach(team));
  }
};
