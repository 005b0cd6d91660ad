#pragma once
// A match world for the zone strategies: team 0 attacks the +z end (side 1,
// frame A) and team 1 the -z end, both at full strength with nobody placed,
// the role framework up and the offensive coach at code 1 with no key player.

#include <initializer_list>

#include "cmn/ai/coach.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/offence/decision_world_fixture.h"
#include "cmn/ai/offence/offensive_coach.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy/zone_strategies.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/attack_frame.h"

class ZoneWorld : public DecisionWorld {
 protected:
  static constexpr float G = 4176.0f;
  static constexpr float B = 1316.0f;

  void SetUp() override {
    DecisionWorld::SetUp();
    ASSERT_TRUE(ROLE_Init(ROLE_NODE_ROWS, ROLE_ELEMENTS, ROLE_LIST_COUNT, ROLE_WorldFlags, ROLE_IsExcluded));
    ROLE_RegisterAll();
    SHOTM_CreateAll();
    g_AD.endsFlag = 1;
    g_RinkExtents.halfWidth = 2040.0f;
    for (int team : {0, 1}) {
      MATCH_GetOnIce(team).Clear();
      MATCH_GetCoach(team).teamIndex = static_cast<uint8_t>(team);
      MATCH_GetCoach(team).skatersOnIce = 5;
    }
    OFFCOACH_Reset();
  }
  void TearDown() override {
    SHOTM_FreeAll();
    OFFCOACH_Reset();
    for (int team : {0, 1}) MATCH_GetOnIce(team).Clear();
    ROLE_FreeAll();
    g_AD.endsFlag = 0;
    DecisionWorld::TearDown();
  }

  static int TeamOf(int handle) { return handle / 20 % 2; }
  // The player on the ice at world (x, z), his side flag and his own-frame
  // point kept with it.
  static void Put(int handle, float x, float z) {
    SKATER_Get(handle)->presence = 2;
    Object(handle).fields.active = 1;
    Place(handle, x, z);
    static_cast<tThinkingBiped&>(Object(handle)).biped.side = TeamOf(handle) == 0 ? 1 : 0;
    const AttackPoint own = ATTACK_UsesFrameA(TeamOf(handle)) ? ATTACK_FrameA(x, z) : ATTACK_FrameB(x, z);
    Role(handle).ownX = own.x;
    Role(handle).ownZ = own.z;
  }
  // The player at the coverage position of his team.
  static void AtPosition(int handle, int position) {
    MATCH_GetOnIce(TeamOf(handle)).coverage[position] = handle;
    Role(handle).coveragePlace = static_cast<uint8_t>(position);
  }
  static Coach* Team(int team) { return &MATCH_GetCoach(team); }
  static int32_t Node(int handle) { return Role(handle).roleNodeId; }
  // A user steers the player, so his go-to target is kept as requested.
  static void UserSteers(int handle) { Skating(handle).canSkate.controller = 0; }
  static void ShotUnderWay(int handle) { SHOTM_Get(handle)->current = &SHOTM_WindUp(); }
  static RoleList* ListFor(int handle, int rootId) {
    RoleList* list = ROLE_NewList(&Role(handle), rootId);
    Role(handle).roleList = ROLE_ListIndex(list);
    return list;
  }
  // The list descends to the node and the node runs next, as the framework runs it.
  static void Enter(RoleList* list, int id) {
    ASSERT_NE(ROLE_FindNode(list, id), nullptr) << id;
    list->current = list->last;
  }
  static CFVector3 Target(int handle) { return Tact(handle).fields.target; }
};
