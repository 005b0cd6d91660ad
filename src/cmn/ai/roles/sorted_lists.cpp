// The three sorted player lists of a team, rebuilt every frame: by the
// along-coordinate of the player's own attack frame (rearmost first), by
// distance to the puck, and by distance to the team's reference net.
#include <cmath>

#include "cmn/ai/coach.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_geometry.h"

namespace {

constexpr float kMissingDistance = 100000000.0f;
constexpr int kNet44 = 44;
constexpr int kNet45 = 45;

// The list's key of a player, computed once per frame and cached in his link.
float key(Skater& player, int list, int referenceNet) {
  SortLink& link = player.sortLinks[list];
  if (list == 0) return player.role ? player.role->ownZ : 0.0f;
  if (link.distance >= 0.0f) return link.distance;
  const CAIObject* object = AI_GetObject(player.handle);
  const CAIObject* target = list == 1 ? static_cast<const CAIObject*>(AI_GetPuck()) : AI_GetObject(referenceNet);
  float distance = kMissingDistance;
  if (object && target) distance = std::sqrt(AI_DistSq(*object, *target));
  link.distance = distance;
  link.distanceSq = distance * distance;
  return distance;
}

}  // namespace

void ROLE_InitListHead(SortedPlayerList* list) {
  if (list) *list = SortedPlayerList{-1, -1, {0, 0, 0}};
}

void ROLE_SortTeamLists(Coach* team) {
  if (!team) return;
  TeamOnIce& onIce = team->OnIce();
  Skater* players[ONICE_SLOTS] = {};
  int count = 0;
  for (int slot = 0; slot < ONICE_SLOTS; ++slot) {
    Skater* player = onIce.SlotPlayer(slot);
    if (!player) continue;
    for (SortLink& link : player->sortLinks) {
      link.distance = -1.0f;
      link.distanceSq = 1.0f;
    }
    players[count++] = player;
  }
  for (int list = 0; list < ONICE_SORTED_LISTS; ++list) {
    SortedPlayerList& head = onIce.lists[list];
    ROLE_InitListHead(&head);
    if (list == 2) head.words[0] = team->IsOnFlaggedEnd() ? kNet45 : kNet44;
    // Insertion in slot order, each before the first that compares higher:
    // equal keys keep the earlier slot first.
    Skater* order[ONICE_SLOTS] = {};
    for (int i = 0; i < count; ++i) {
      const float k = key(*players[i], list, head.words[0]);
      int at = i;
      while (at > 0 && k < key(*order[at - 1], list, head.words[0])) {
        order[at] = order[at - 1];
        --at;
      }
      order[at] = players[i];
    }
    for (int i = 0; i < count; ++i) {
      SortLink& link = order[i]->sortLinks[list];
      link.previous = i > 0 ? order[i - 1]->handle : -1;
      link.next = i + 1 < count ? order[i + 1]->handle : -1;
      link.position = i;
    }
    head.head = count > 0 ? order[0]->handle : -1;
    head.tail = count > 0 ? order[count - 1]->handle : -1;
    head.words[1] = count;
  }
}
