#include "cmn/ai/world/world_feed.h"

#include <cmath>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/world/ai_geometry.h"
#include "cmn/ai/world/ai_world.h"

namespace {

constexpr int32_t kInPosition = 2;
constexpr float kFeet = 48.0f;

bool OctantBehind(int octant) { return octant >= 3 && octant <= 5; }

// The octant of a target in the attacking frame of a biped: a team that
// attacks the net at -z (side 0) sees the rink turned half a turn.
int OctantFrom(const CAIObject& from, const CFVector3& to) {
  const CFVector3 at = from.Position();
  const auto* biped = dynamic_cast<const tThinkingBiped*>(&from);
  const float turn = biped && biped->Side() == 0 ? -1.0f : 1.0f;
  return AI_OctantOfPoints(0.0f, 0.0f, turn * (to.x - at.x), turn * (to.z - at.z));
}

}  // namespace

void AI_FeedRulesWorld() {
  if (!AI_WorldExists()) return;
  RulesWorld& world = RULES_World();
  for (int handle = 0; handle < AI_WORLD_PLAYERS; ++handle) {
    tPlayer* player = AI_GetPlayer(handle);
    const Skater* record = SKATER_Get(handle);
    // Out of position: off the ice. In position and in an on-ice slot: on it.
    // A player changed off keeps his bytes: clear while he skates to the
    // bench, set once he steps off at its door, until a slot takes him back.
    // A fighter keeps the bytes the fight set, so the collisions leave him alone.
    const bool inPosition = record && record->presence == kInPosition;
    if (!player->player.fighting && (!inPosition || ACTOR_IsInOnIceSlot(handle))) {
      const uint8_t off = inPosition ? 0 : 1;
      player->fields.offIce = off;
      player->fields.offIceCollisions = off;
    }
    RulesPlayer& seen = world.players[handle];
    seen.onIce = player->fields.offIce ? 0 : 1;
    seen.goalie = player->Kind() == AI_KIND_GOALIE ? 1 : 0;
    seen.body = player->Position();
    seen.skate[0] = seen.skate[1] = seen.body;
    seen.heading = player->Trajectory().angles[0].Value();
  }
  const tPuck* puck = AI_GetPuck();
  world.puck.position = puck->Position();
  world.puck.speed = puck->Speed();
  const Skater* carrier = SKATER_GetCarrier();
  const int32_t carrierHandle = carrier ? carrier->handle : RULES_NO_PLAYER;
  if (carrierHandle != world.carrier && world.carrier != RULES_NO_PLAYER) world.previousCarrier = world.carrier;
  world.carrier = carrierHandle;
  for (int team = 0; team < 2; ++team) world.goalieInNet[team] = MATCH_GetOnIce(team).slots[0];
}

void AI_NearbyOpponentOctants(const Skater* player, int team, uint8_t* nearMask, float nearRadius, uint8_t* farMask,
                              float farRadius) {
  *nearMask = 0;
  *farMask = 0;
  const CAIObject* self = player ? AI_GetObject(player->handle) : nullptr;
  if (!self) return;
  const CFVector3 at = self->Position();
  for (int handle = SKATER_FirstInPosition(team); handle >= 0 && handle < SKATER_PLAYERS;
       handle = SKATER_Get(handle)->next) {
    const CAIObject* other = AI_GetObject(handle);
    if (!other || other->Kind() == AI_KIND_GOALIE) continue;
    const CFVector3 there = other->Position();
    const float dx = there.x - at.x, dy = there.y - at.y, dz = there.z - at.z;
    const float distance = std::sqrt(dx * dx + dy * dy + dz * dz);
    const int octant = OctantFrom(*self, there);
    if (distance <= nearRadius) {
      *nearMask |= static_cast<uint8_t>(AI_BitForIndex(octant));
    } else if (distance <= farRadius) {
      if (OctantBehind(octant) && OctantBehind(OctantFrom(*other, at))) continue;
      *farMask |= static_cast<uint8_t>(AI_BitForIndex(octant));
    }
  }
}

void AI_UpdateProximityMasks() {
  if (!AI_WorldExists()) return;
  for (int team = 0; team < 2; ++team) {
    for (int handle = SKATER_FirstInPosition(team); handle >= 0 && handle < SKATER_PLAYERS;
         handle = SKATER_Get(handle)->next) {
      Skater* record = SKATER_Get(handle);
      if (!record->role) continue;
      const bool goalie = SKATER_IsGoalie(handle);
      const float inner = SLIDERS_GetTuning(goalie ? 400 : 402) * kFeet;
      const float outer = SLIDERS_GetTuning(goalie ? 401 : 403) * kFeet;
      AI_NearbyOpponentOctants(record, 1 - team, &record->role->innerMask, inner, &record->role->outerMask, outer);
    }
  }
}
