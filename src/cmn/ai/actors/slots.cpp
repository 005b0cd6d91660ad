// The 13 on-ice slots: who should be on the ice (desired) and who is
// (current), brought in line once a step.
#include <algorithm>

#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "geomlib/groups/collision_groups.h"

namespace {
constexpr uint8_t kNoRole = 255;
// The last slot, after both teams' own. teamOfSlot counts it to team 1, and followDesired treats
// it apart when nobody is desired in it.
constexpr int kSpareSlot = 12;
constexpr int kTeamSkaters = 18;
constexpr int kExtraAttackerEvent = 33;
constexpr int kAIDriven = 2;  // the control mode of a figure the AI drives
// Shift states and placement statuses of a skater record.
enum Shift { kShiftOnIce = 0, kShiftBench = 1, kShiftRemoved = 2, kShiftGone = 3 };
// A player gets kPlacedOnIce when ACTOR_StartPlay or a reset puts him there directly, and kOnIce
// when he arrives during play. Code asking whether he is on the ice must accept both.
enum Placement { kPlacedOnIce = 0, kBenchFirst = 1, kBenchSecond = 2, kPlacedOff = 3, kOut = 4, kOnIce = 5 };
// Stored in penaltyCount as a flag, not a count: ACTOR_MarkForReset writes it and
// ACTOR_ResetReturningPlayers looks for it.
constexpr int kResetMark = 255;
// Bit 11 of a team's settings word: the coach asks for the goalie to be pulled.
constexpr uint32_t kGoaliePullRequest = 1u << 11;
// The line block of a team's set-up: forward lines (4 x 3) from byte 0,
// defence pairs (3 x 2) from byte 12.
constexpr int kForwardLines = 4, kForwardLineSize = 3, kDefencePairs = 3, kDefencePairSize = 2, kDefenceStart = 12;

// Raised by each write to the desired tables, so that ACTOR_UpdateSlots rebuilds the bench flags
// only after a change.
bool slotsChanged = false;
// Indexed by handle and kept in step with the current slots: arrive sets it, while leaving or
// being removed clears it.
bool active[ACTOR_PLAYERS] = {};
// A non-null entry is a group this table holds and must give back through
// COLLIDE_ReleasePlayerGroup.
CCollisionGroup* groups[ACTOR_PLAYERS] = {};

bool validSlot(int slot) { return slot >= 0 && slot < ACTOR_SLOTS; }

// Words made by SKATER_Word are compared directly with ACTOR_NO_PLAYER in the slot tables, so both
// must use the same value for nobody.
static_assert(ACTOR_NO_PLAYER == SKATER_NO_WORD);

// The word of a real player is his handle; a word without a record gives -1.
int handleOf(uint32_t word) {
  const Skater* record = SKATER_FromWord(word);
  return record ? int(word) : -1;
}

Skater* player(uint32_t word) { return SKATER_FromWord(word); }

uint32_t wordOf(const Skater* record) { return SKATER_Word(record); }

uint32_t wordOf(int handle) { return SKATER_Word(SKATER_Get(handle)); }

// Shared reader of the desired and current tables. A bad slot gives -1 and role 255; an empty slot
// gives -1 with whatever role is stored there. The role pointer may be null.
int read(const uint32_t* players, const uint8_t* roles, int slot, int* role) {
  if (!validSlot(slot)) {
    if (role) *role = kNoRole;
    return -1;
  }
  if (role) *role = roles[slot];
  return handleOf(players[slot]);
}

void setActive(const Skater* record, bool on) {
  if (record && record->handle >= 0 && record->handle < ACTOR_PLAYERS) active[record->handle] = on;
}

int teamOfSlot(int slot) { return slot < ACTOR_TEAM_SLOTS ? 0 : 1; }

// Being desired lifts a player from the bench state, but one who is removed or gone keeps that
// state.
void prepareForPlay(Skater* record) {
  if (record && record->shiftState != kShiftRemoved && record->shiftState != kShiftGone) record->shiftState = kShiftOnIce;
}

void setOrder(Skater* record, int order) {
  // A record without a role cannot carry an order, so the order is dropped.
  if (!record->role) return;
  record->role->order = order;
  record->role->orderChanged = true;
}

void setDesired(int slot, Skater* record, int role) {
  ACTOR_GLOB& glob = ACTOR_Glob();
  glob.desired[slot] = wordOf(record);
  glob.desiredRoles[slot] = uint8_t(role);
  slotsChanged = true;
}

// The slot's desired player arrives: he takes the slot with its desired role.
void arrive(int slot) {
  ACTOR_GLOB& glob = ACTOR_Glob();
  Skater* record = player(glob.desired[slot]);
  // The copy comes before the null test, so a slot with nobody desired is emptied as well.
  glob.current[slot] = glob.desired[slot];
  glob.currentRoles[slot] = glob.desiredRoles[slot];
  if (!record) return;
  // Must be tested before placementStatus is overwritten below: only a player coming back from
  // kPlacedOff has his penalty count cleared.
  if (record->placementStatus == kPlacedOff) record->penaltyCount = 0;
  record->shiftState = kShiftOnIce;
  record->placementStatus = kOnIce;
  setActive(record, true);
  if (glob.desiredRoles[slot] == ROLE_EXTRA_ATTACKER && g_PlayGlob.rules.pendingWhistle != 0 &&
      GAMEFLOW_IsPlayLive() && !CLOCK_IsStopped())
    ZYVBC_BroadcastEvent(kExtraAttackerEvent, record->handle, MATCH_GetOnIce(record->team).slots[ROLE_GOALIE], -1,
                         -1);
}

// The current player of the slot leaves: ordered off, and, with an order,
// off at once (standing in for his skate to the bench or the box).
void leave(int slot, Skater* record) {
  // Only the on-ice state is replaced. A removed player keeps kShiftRemoved, which the next test
  // needs to choose ORDER_OFF_REMOVED.
  if (record->shiftState == kShiftOnIce) record->shiftState = record->injured ? kShiftGone : kShiftBench;
  int order = ORDER_NONE;
  if (record->shiftState == kShiftRemoved) order = ORDER_OFF_REMOVED;
  else if (SKATER_MayLeaveIce(record)) order = ORDER_TO_BENCH;
  setOrder(record, order);
  // He may not leave yet, so he keeps the slot; followDesired finds it still taken and tries again
  // on the next update.
  if (order == ORDER_NONE) return;
  ACTOR_GLOB& glob = ACTOR_Glob();
  glob.current[slot] = ACTOR_NO_PLAYER;
  glob.currentRoles[slot] = kNoRole;
  setActive(record, false);
  if (record->shiftState == kShiftRemoved) record->placementStatus = kPlacedOff;
  else if (record->shiftState == kShiftGone) record->placementStatus = kOut;
  else record->placementStatus = kBenchFirst;
}

// Step 1: a player already on the ice keeps his slot when the desired
// tables merely moved him to another slot of his team.
void avoidSwaps() {
  // With current A, B and desired B, A, slot 0 wants B, who stands in slot 1, so the two desired
  // words are exchanged and both slots already match. Without this, both players would be ordered
  // off for a mere change of slot. Only the words move; the desired roles stay with their slots.
  ACTOR_GLOB& glob = ACTOR_Glob();
  for (int i = 0; i < ACTOR_SLOTS; ++i) {
    if (glob.desired[i] == glob.current[i] || glob.desired[i] == ACTOR_NO_PLAYER) continue;
    const int first = teamOfSlot(i) * ACTOR_TEAM_SLOTS;
    const int last = first == 0 ? ACTOR_TEAM_SLOTS : ACTOR_SLOTS;
    for (int j = first; j < last; ++j) {
      if (j == i || glob.current[j] != glob.desired[i]) continue;
      const Skater* other = player(glob.desired[j]);
      // No exchange is made when the other slot wants nobody or wants a goalie; those cases go
      // through the normal leaving and arriving.
      if (other && !SKATER_IsGoalie(other->handle)) std::swap(glob.desired[i], glob.desired[j]);
      break;
    }
  }
}

// Brings one slot towards its desired player and returns true when the slot changed or a leaving
// order was withdrawn. A player who may not leave yet gives false and holds up the newcomer.
bool followDesired(int slot) {
  ACTOR_GLOB& glob = ACTOR_Glob();
  Skater* current = player(glob.current[slot]);
  if (glob.desired[slot] == glob.current[slot]) {
    if (!current || !current->role) return false;
    const int order = current->role->order;
    // The player is wanted again after being told to leave, so the order is withdrawn. For a
    // goalie the coach's pull request is cleared too.
    if (order != ORDER_TO_BENCH && order != ORDER_OFF_REMOVED) return false;
    setOrder(current, ORDER_NONE);
    if (SKATER_IsGoalie(current->handle) && (current->team == 0 || current->team == 1))
      g_GameSetup.data.teamSettings[current->team] &= ~kGoaliePullRequest;
    return true;
  }
  // With no replacement the slot is emptied at once, without leave(): the player gets no order,
  // and his shift state is left for rebuildBenchFlags to correct. The spare slot skips this
  // shortcut and goes through leave() and arrive().
  if (glob.desired[slot] == ACTOR_NO_PLAYER && slot < kSpareSlot) {
    glob.current[slot] = ACTOR_NO_PLAYER;
    glob.currentRoles[slot] = kNoRole;
    setActive(current, false);
    return true;
  }
  if (current) {
    leave(slot, current);
    if (glob.current[slot] != ACTOR_NO_PLAYER) return false;
  }
  arrive(slot);
  return true;
}

// Step 3: a player standing in two current slots keeps the one he is desired
// in (the earlier one when both or neither); the other takes its desired player.
bool resolveDuplicates() {
  ACTOR_GLOB& glob = ACTOR_Glob();
  bool changed = false;
  for (int a = 0; a < ACTOR_SLOTS; ++a) {
    for (int b = a + 1; b < ACTOR_SLOTS; ++b) {
      if (glob.current[a] == ACTOR_NO_PLAYER || glob.current[a] != glob.current[b]) continue;
      // If a player stands in slots 2 and 4 and is desired only in 4, both tests fail and slot 2
      // is freed. Desired in neither, the second test holds and slot 4 is freed.
      const bool keepA = glob.desired[a] == glob.current[a] || glob.desired[b] != glob.current[b];
      const int freed = keepA ? b : a;
      glob.current[freed] = ACTOR_NO_PLAYER;
      glob.currentRoles[freed] = kNoRole;
      // The freed slot is filled only if its desired player is not already on the ice, since that
      // would make a new duplicate.
      if (glob.desired[freed] != ACTOR_NO_PLAYER && !ACTOR_IsInOnIceSlot(handleOf(glob.desired[freed]))) arrive(freed);
      changed = true;
    }
  }
  return changed;
}

bool inSlots(const uint32_t* players, int first, int last, uint32_t word) {
  return std::find(players + first, players + last, word) != players + last;
}

// A desired player is flagged as on the ice before he arrives. Whoever has that flag but stands in
// none of his team's current slots goes back to the bench state, so this must run after the slots
// have been updated.
void rebuildBenchFlags() {
  const ACTOR_GLOB& glob = ACTOR_Glob();
  for (int handle = 0; handle < ACTOR_PLAYERS; ++handle) {
    Skater* record = SKATER_Get(handle);
    const int first = handle < SKATER_TEAM_PLAYERS ? 0 : ACTOR_TEAM_SLOTS;
    if (record->shiftState == kShiftOnIce && !inSlots(glob.current, first, first + ACTOR_TEAM_SLOTS, wordOf(record)))
      record->shiftState = kShiftBench;
  }
  slotsChanged = false;
}

// Only the two bench statuses count, which leaves out players on the ice, in the box and out of
// the match.
bool available(int handle) {
  const Skater* record = SKATER_Get(handle);
  return record && (record->placementStatus == kBenchFirst || record->placementStatus == kBenchSecond);
}

// Searches count bytes of the team's line block from start, so earlier lines have priority. Bytes
// outside the roster are passed over, and -1 means nobody is free.
int firstAvailable(int team, int start, int count) {
  const uint8_t* lines = g_GameSetup.data.teams[team].lines;
  for (int i = start; i < start + count; ++i)
    if (lines[i] < SKATER_TEAM_PLAYERS && available(team * SKATER_TEAM_PLAYERS + lines[i]))
      return team * SKATER_TEAM_PLAYERS + lines[i];
  return -1;
}
}  // namespace

void ACTOR_SetDesiredSlot(int slot, int handle, int role) { ACTOR_SetDesiredSlot(SKATER_Get(handle), slot, role); }

// Changes only the desired tables; the player takes the slot at the next ACTOR_UpdateSlots or
// ACTOR_StartPlay. Note that the two overloads take slot and player in opposite order.
void ACTOR_SetDesiredSlot(Skater* record, int slot, int role) {
  if (!validSlot(slot)) return;
  setDesired(slot, record, role);
  prepareForPlay(record);
}

void ACTOR_ClearDesiredSlots() {
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) setDesired(slot, nullptr, kNoRole);
}

int ACTOR_GetDesiredSlot(int slot, int* role) {
  const ACTOR_GLOB& glob = ACTOR_Glob();
  return read(glob.desired, glob.desiredRoles, slot, role);
}

int ACTOR_GetSlot(int slot, int* role) {
  const ACTOR_GLOB& glob = ACTOR_Glob();
  return read(glob.current, glob.currentRoles, slot, role);
}

void ACTOR_RemoveFromDesired(int handle) {
  const uint32_t word = wordOf(handle);
  // Without this test the word for nobody would match every empty slot.
  if (word == ACTOR_NO_PLAYER) return;
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot)
    if (ACTOR_Glob().desired[slot] == word) setDesired(slot, nullptr, kNoRole);
}

bool ACTOR_IsInDesiredSlot(int handle) {
  const uint32_t word = wordOf(handle);
  return word != ACTOR_NO_PLAYER && inSlots(ACTOR_Glob().desired, 0, ACTOR_SLOTS, word);
}

bool ACTOR_IsInOnIceSlot(int handle) {
  const uint32_t word = wordOf(handle);
  return word != ACTOR_NO_PLAYER && inSlots(ACTOR_Glob().current, 0, ACTOR_SLOTS, word);
}

// Takes the team's first empty desired slot and uses its offset as the role. The shift state is
// set directly, so even a removed player is cleared for the ice, which prepareForPlay would
// refuse. With no empty slot nothing changes.
void ACTOR_AddToFreeSlot(int handle) {
  Skater* record = SKATER_Get(handle);
  const int team = SKATER_TeamOf(handle);
  if (!record || team < 0) return;
  for (int position = 0; position < ACTOR_TEAM_SLOTS; ++position) {
    const int slot = team * ACTOR_TEAM_SLOTS + position;
    if (ACTOR_Glob().desired[slot] != ACTOR_NO_PLAYER) continue;
    setDesired(slot, record, position);
    record->penaltyCount = 0;
    record->shiftState = kShiftOnIce;
    return;
  }
}

// Leaves the current slot to the next update; the gone state makes ACTOR_StartPlay mark him kOut.
void ACTOR_Eject(int handle) {
  Skater* record = SKATER_Get(handle);
  if (!record) return;
  record->shiftState = kShiftGone;
  ACTOR_RemoveFromDesired(handle);
}

// The removed state lasts until play starts, when ACTOR_StartPlay passes him to
// ACTOR_RemoveFromIce.
void ACTOR_SendToBox(int handle) {
  Skater* record = SKATER_Get(handle);
  if (!record) return;
  record->shiftState = kShiftRemoved;
  ACTOR_RemoveFromDesired(handle);
}

// Unlike ACTOR_SendToBox, this takes effect at once: the player leaves both tables, and every
// current slot is searched in case he stands in two.
void ACTOR_RemoveFromIce(int handle) {
  Skater* record = SKATER_Get(handle);
  if (!record) return;
  ACTOR_RemoveFromDesired(handle);
  ACTOR_GLOB& glob = ACTOR_Glob();
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    if (glob.current[slot] != wordOf(record)) continue;
    glob.current[slot] = ACTOR_NO_PLAYER;
    glob.currentRoles[slot] = kNoRole;
  }
  if (record->presence == 2) record->presence = 0;
  record->shiftState = kShiftRemoved;
  record->placementStatus = kPlacedOff;
  setActive(record, false);
  SKATER_MarkListsDirty();
}

void ACTOR_OrderInjuredOff(int handle) {
  Skater* record = SKATER_Get(handle);
  if (record) setOrder(record, ORDER_INJURED_OFF);
}

// Compares players only; a slot whose role alone differs counts as settled.
bool ACTOR_SlotsSettled() {
  const ACTOR_GLOB& glob = ACTOR_Glob();
  return std::equal(glob.desired, glob.desired + ACTOR_SLOTS, glob.current);
}

void ACTOR_MarkForReset(int handle) {
  if (Skater* record = SKATER_Get(handle)) record->penaltyCount = kResetMark;
}

void ACTOR_ResetReturningPlayers() {
  for (int handle = 0; handle < ACTOR_PLAYERS; ++handle) {
    Skater* record = SKATER_Get(handle);
    if (record->penaltyCount != kResetMark) continue;
    record->penaltyCount = 0;
    record->shiftState = kShiftOnIce;
    record->placementStatus = kPlacedOnIce;
  }
}

// Looks in the desired tables, so it finds a player who is to take the role even before he has
// arrived.
int ACTOR_FindHandleByRole(int team, int role) {
  if (team != 0 && team != 1) return -1;
  for (int position = 0; position < ACTOR_TEAM_SLOTS; ++position) {
    int slotRole = kNoRole;
    const int handle = ACTOR_GetDesiredSlot(team * ACTOR_TEAM_SLOTS + position, &slotRole);
    if (handle >= 0 && slotRole == role) return handle;
  }
  return -1;
}

// Finds the slot the goalie now holds and returns whoever is desired there. The result is -1 when
// the goalie stays, when nobody is to replace him or when the team has no goalie on the ice.
int ACTOR_GetIncoming(int team) {
  if (team != 0 && team != 1) return -1;
  const uint32_t reference = wordOf(MATCH_GetOnIce(team).slots[ROLE_GOALIE]);
  if (reference == ACTOR_NO_PLAYER) return -1;
  const ACTOR_GLOB& glob = ACTOR_Glob();
  const int first = team * ACTOR_TEAM_SLOTS;
  for (int slot = first; slot < first + ACTOR_TEAM_SLOTS; ++slot)
    if (glob.current[slot] == reference) return glob.desired[slot] == reference ? -1 : handleOf(glob.desired[slot]);
  return -1;
}

void ACTOR_FillSlotWithSubstitute(int handle) {
  const Skater* leaving = SKATER_Get(handle);
  const int team = SKATER_TeamOf(handle);
  if (!leaving || team < 0) return;
  const ACTOR_GLOB& glob = ACTOR_Glob();
  const uint32_t word = wordOf(leaving);
  // The leaving player is looked up in the desired table, so this must be called before he is
  // removed from it; otherwise no slot is found and nothing happens.
  const int slot = int(std::find(glob.desired, glob.desired + ACTOR_SLOTS, word) - glob.desired);
  if (slot == ACTOR_SLOTS) return;
  const int role = glob.desiredRoles[slot];
  // Roles 1 and 2 draw from the defence pairs in bytes 12 to 17, all others from the forward lines
  // in bytes 0 to 11.
  int substitute = role == 1 || role == 2 ? firstAvailable(team, kDefenceStart, kDefencePairs * kDefencePairSize)
                                          : firstAvailable(team, 0, kForwardLines * kForwardLineSize);
  // When those lines have nobody free, any benched skater will do; the loop does not stop at a
  // match, so the highest roster entry wins.
  if (substitute < 0)
    for (int entry = 0; entry < kTeamSkaters; ++entry)
      if (available(team * SKATER_TEAM_PLAYERS + entry)) substitute = team * SKATER_TEAM_PLAYERS + entry;
  if (substitute < 0) return;
  ACTOR_SetDesiredSlot(SKATER_Get(substitute), slot, role);
}

// The order matters. Swaps are settled first so that nobody is sent off needlessly, duplicates are
// cleared after arrivals because an arrival can create one, and the bench flags come last because
// they read the final slots.
bool ACTOR_UpdateSlots() {
  avoidSwaps();
  bool dirty = false;
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) dirty |= followDesired(slot);
  dirty |= resolveDuplicates();
  if (slotsChanged) rebuildBenchFlags();
  return dirty;
}

void ACTOR_ResetSlots() {
  ACTOR_ClearDesiredSlots();
  ACTOR_GLOB& glob = ACTOR_Glob();
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    glob.current[slot] = ACTOR_NO_PLAYER;
    glob.currentRoles[slot] = kNoRole;
  }
  std::fill(std::begin(active), std::end(active), false);
  // Clearing the desired slots raised this flag, so it is lowered last.
  slotsChanged = false;
}

bool ACTOR_IsActive(int handle) { return handle >= 0 && handle < ACTOR_PLAYERS && active[handle]; }

// Puts the desired line-up on the ice at once, without orders or arrivals. All players are first
// sent to the bench, the box or out of the match, then those in the slots are marked as on the
// ice.
void ACTOR_StartPlay() {
  SKATER_MarkListsDirty();
  ACTOR_SetControlMode(ACTOR_SPARE_FIGURE, 0);
  for (int handle = 0; handle < ACTOR_PLAYERS; ++handle) {
    Skater* record = SKATER_Get(handle);
    ACTOR_SetControlMode(handle, 0);
    record->presence = 0;
    active[handle] = false;
    // This also takes him out of the desired tables, so the copy below cannot bring him back.
    if (record->shiftState == kShiftRemoved) ACTOR_RemoveFromIce(handle);
    if (record->shiftState == kShiftGone) record->placementStatus = kOut;
    // Players in the box or out of the match keep their status; only the rest are sent to the
    // bench.
    if (record->placementStatus == kPlacedOff || record->placementStatus == kOut) continue;
    if (record->injured) {
      record->shiftState = kShiftGone;
      record->placementStatus = kOut;
    } else {
      record->shiftState = kShiftBench;
      record->placementStatus = kBenchFirst;
    }
  }
  ACTOR_GLOB& glob = ACTOR_Glob();
  std::copy(glob.desired, glob.desired + ACTOR_SLOTS, glob.current);
  std::copy(glob.desiredRoles, glob.desiredRoles + ACTOR_SLOTS, glob.currentRoles);
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    Skater* record = player(glob.current[slot]);
    if (!record || record->handle < 0 || record->handle >= ACTOR_PLAYERS) continue;
    record->placementStatus = kPlacedOnIce;
    record->shiftState = kShiftOnIce;
    setActive(record, true);
    // Off his bench seat: the AI drives his figure.
    ACTOR_SetControlMode(record->handle, kAIDriven);
  }
  slotsChanged = false;
  SKATER_RebuildLists();
  ACTOR_RestOfficials();
}

// Takes a collision group for each skater who has come onto the ice and gives back those of
// skaters who have left. Only entries 0 to 17 are visited, so goalies get none here. If the
// skeleton is not there yet, the next call tries again.
void ACTOR_UpdateCollisionGroups() {
  if (!ACTOR_IsCollisionReady()) return;
  for (int team = 0; team < 2; ++team) {
    for (int entry = 0; entry < kTeamSkaters; ++entry) {
      const int handle = team * SKATER_TEAM_PLAYERS + entry;
      const Skater* record = SKATER_Get(handle);
      const bool onIce = (record->placementStatus == kPlacedOnIce || record->placementStatus == kOnIce) && active[handle];
      if (onIce && !groups[handle] && SKEL_PlayerSkeleton()) {
        const Vector3 scales{1.0f, 1.0f, 1.0f};
        groups[handle] = COLLIDE_TakePlayerGroup(SKEL_PlayerSkeleton(), handle, scales);
      } else if (!onIce && groups[handle]) {
        COLLIDE_ReleasePlayerGroup(groups[handle]);
        groups[handle] = nullptr;
      }
    }
  }
}

// Drops the pointers without releasing them, so use it only when the groups need no release;
// otherwise call ACTOR_ReleaseCollisionGroups.
void ACTOR_ForgetCollisionGroups() { std::fill(std::begin(groups), std::end(groups), nullptr); }

void ACTOR_ReleaseCollisionGroups() {
  for (CCollisionGroup*& group : groups) {
    if (group) COLLIDE_ReleasePlayerGroup(group);
    group = nullptr;
  }
}

CCollisionGroup* ACTOR_GetCollisionGroup(int handle) {
  return handle >= 0 && handle < ACTOR_PLAYERS ? groups[handle] : nullptr;
}
