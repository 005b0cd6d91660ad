/*
 * Creates, owns and destroys the match's objects and hands them out by handle, role or index.
 * Building fills one handle table plus typed tables that point at the same objects, so lookups
 * need no casts. The world must be built before the clear-and-bind, resync and dump passes have
 * anything to walk; they go through the handle table in ascending order. Freeing empties the
 * tables, so pointers fetched earlier dangle afterwards.
 */
#include "cmn/ai/world/ai_world.h"

#include <new>

#include "cmn/ai/helmets/helmets.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/runtime/print.h"

namespace {

// The owning table: deletion goes through it alone, and the typed tables below only alias its
// entries.
CAIObject* objects[AI_WORLD_OBJECTS] = {};
tPlayer* players[AI_WORLD_PLAYERS] = {};
tSkater* skaters[AI_WORLD_SKATERS] = {};
tGoalie* goalies[AI_WORLD_GOALIES] = {};
tReferee* referee = nullptr;
tCrowdGuy* crowdGuy = nullptr;
tCoach* coaches[2] = {};
tNet* nets[2] = {};
tPuck* puck = nullptr;
bool built = false;

void ClearTables() {
  for (CAIObject*& object : objects) object = nullptr;
  for (tPlayer*& player : players) player = nullptr;
  for (tSkater*& skater : skaters) skater = nullptr;
  for (tGoalie*& goalie : goalies) goalie = nullptr;
  referee = nullptr;
  crowdGuy = nullptr;
  coaches[0] = coaches[1] = nullptr;
  nets[0] = nets[1] = nullptr;
  puck = nullptr;
}

template <typename T>
T* Create(int handle) {
  // A failed allocation yields null instead of throwing; the null is stored and the build carries
  // on, leaving the caller to notice.
  T* object = new (std::nothrow) T(handle);
  objects[handle] = object;
  return object;
}

const char* TeamText(int team) { return team == 0 ? "0" : team == 1 ? "1" : "2"; }

}  // namespace

bool AI_BuildWorld() {
  if (built) return true;
  ClearTables();
  // A new match's scene figures and helmet pool.
  RENDER_ResetPlayerObjects();
  HELMET_FreeAll();
  bool complete = true;
  for (int team = 0; team < 2; ++team) {
    for (int n = 0; n < 18; ++n) {
      // Handles leave room for two goalies after each team's 18 skaters, while the skater list is
      // dense: team 1, n = 3 gives handle 23 but list index 21.
      const int handle = 20 * team + n;
      tSkater* skater = Create<tSkater>(handle);
      skaters[18 * team + n] = skater;
      players[handle] = skater;
      complete = complete && skater;
    }
    for (int n = 0; n < 2; ++n) {
      // Team 1, n = 1 gives handle 39 and goalie index 3.
      const int handle = 20 * team + 18 + n;
      tGoalie* goalie = Create<tGoalie>(handle);
      goalies[2 * team + n] = goalie;
      players[handle] = goalie;
      complete = complete && goalie;
    }
  }
  referee = Create<tReferee>(AI_REFEREE);
  coaches[0] = Create<tCoach>(AI_COACH_0);
  coaches[1] = Create<tCoach>(AI_COACH_1);
  crowdGuy = Create<tCrowdGuy>(AI_CROWD_GUY);
  nets[0] = Create<tNet>(AI_NET_0);
  nets[1] = Create<tNet>(AI_NET_1);
  puck = Create<tPuck>(AI_PUCK);
  complete = complete && referee && coaches[0] && coaches[1] && crowdGuy && nets[0] && nets[1] && puck;
  built = true;
  if (!complete) {
    // No half-built world is used: everything goes again.
    PRINT_alert("AI_InitObjects - out of memory while building the 47 objects; the match has no world\n");
    AI_FreeWorld();
    return false;
  }
  return true;
}

void AI_FreeWorld() {
  // Deleting a null entry does nothing, so this also cleans up a partly built world.
  for (CAIObject* object : objects) delete object;
  ClearTables();
  HELMET_FreeAll();
  built = false;
}

bool AI_WorldExists() { return built; }

CAIObject* AI_GetObject(int handle) { return handle >= 0 && handle < AI_WORLD_OBJECTS ? objects[handle] : nullptr; }
tPlayer* AI_GetPlayer(int handle) { return handle >= 0 && handle < AI_WORLD_PLAYERS ? players[handle] : nullptr; }
tSkater* AI_GetSkater(int index) { return index >= 0 && index < AI_WORLD_SKATERS ? skaters[index] : nullptr; }
tGoalie* AI_GetGoalie(int index) { return index >= 0 && index < AI_WORLD_GOALIES ? goalies[index] : nullptr; }
tReferee* AI_GetReferee() { return referee; }
tCrowdGuy* AI_GetCrowdGuy() { return crowdGuy; }
tCoach* AI_GetCoach(int team) { return team == 0 || team == 1 ? coaches[team] : nullptr; }
tNet* AI_GetNet(int index) { return index == 0 || index == 1 ? nets[index] : nullptr; }
tPuck* AI_GetPuck() { return puck; }

void AI_ClearAndBindAll() {
  // Each object is bound before the next is cleared, so during a Bind the objects with higher
  // handles still hold their old state.
  for (CAIObject* object : objects) {
    if (!object) continue;
    object->Clear();
    object->Bind();
  }
}

void AI_ResyncAll() {
  for (CAIObject* object : objects)
    if (object) object->Resync();
}

void AI_PutHelmetsBack() {
  for (tSkater* skater : skaters) {
    if (!skater) continue;
    HELMET_Free(skater->skater.helmetSlot);
    // Forgetting the slot keeps a later pass from freeing it again after another skater's helmet
    // may have taken it.
    skater->skater.helmetSlot = -1;
  }
  for (int handle = 0; handle < RENDER_PLAYER_OBJECTS; ++handle) RENDER_GetPlayerObject(handle)->helmetOn = 1;
}

bool AI_DumpAllStates(CDesyncChecker* stream) {
  bool ok = built;
  // DumpState stands first in the && so that one failure does not keep later objects from being
  // written.
  for (CAIObject* object : objects)
    if (object) ok = object->DumpState(stream) && ok;
  return ok;
}

void AI_PrintWorld() {
  for (const CAIObject* object : objects) {
    if (!object) continue;
    // Null for the nets and the puck, which have no side and print "-".
    const auto* biped = dynamic_cast<const tThinkingBiped*>(object);
    PRINT_print(PRINT_GENERAL, "AI object %2d %-9s team %s side %s\n", object->Handle(), object->ClassName(),
                TeamText(object->fields.teamIndex), biped ? (biped->Side() ? "1" : "0") : "-");
  }
}
