/*
 * Keeps one team's on-ice record, naming players by handle with -1 for an empty place. PutInSlot
 * and FreeSlot change skaterCount together with the slot array, so a direct write to slots leaves
 * the count behind. Clear returns the record to empty but leaves the desync descriptor, which the
 * constructor registers and DumpDesync passes on with the object.
 */
#include "cmn/ai/teams/team_on_ice.h"

#include <algorithm>
#include <cstddef>

#include "cmn/ai/milestone/handle_kinds.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/skaters/skaters.h"
#include "platform/runtime/print.h"

namespace {

constexpr int32_t kMask = 2;

bool validSlot(int slot) { return slot >= 0 && slot < ONICE_SLOTS; }

}  // namespace

// Clear has to run here because slots, coverage and lists have no initialisers of their own in the
// class.
TeamOnIce::TeamOnIce() {
  Clear();
  const StateField table[] = {
      {MILESTONE_KIND_SKATER, kMask, static_cast<int32_t>(offsetof(TeamOnIce, puckChaser)), 4},
      {STATE_SHORT, kMask, static_cast<int32_t>(offsetof(TeamOnIce, shiftFrames)), 2},
      {STATE_CHAR, kMask, static_cast<int32_t>(offsetof(TeamOnIce, flags)), 1},
      {STATE_CHAR, kMask, static_cast<int32_t>(offsetof(TeamOnIce, skaterCount)), 1},
      {STATE_CHAR, kMask, static_cast<int32_t>(offsetof(TeamOnIce, goalieAway)), 1},
  };
  CDesyncChecker::AddBlock(&block, table, static_cast<int32_t>(std::size(table)));
}

void TeamOnIce::Clear() {
  ownFrameA = false;
  ClearSlots();
  std::fill(std::begin(coverage), std::end(coverage), -1);
  inPositionHead = -1;
  for (SortedPlayerList& list : lists) ROLE_InitListHead(&list);
  puckChaser = -1;
  shiftFrames = 0;
  flags = 0;
  goalieAway = 0;
}

void TeamOnIce::PutInSlot(Skater* skater, int slot) {
  if (!validSlot(slot)) {
    PRINT_print(PRINT_GENERAL, "TeamOnIce::PutInSlot - no slot %d\n", slot);
    return;
  }
  // Both tests need the old occupant, so they come before the write. Filling empty slot 3 takes a
  // count of 4 to 5; putting another skater there leaves it at 5.
  const bool wasEmpty = slots[slot] < 0;
  const bool goalieReplaced = slot == ONICE_EXTRA_ATTACKER_SLOT && !wasEmpty && SKATER_IsGoalie(slots[slot]);
  if ((wasEmpty && slot != ONICE_GOALIE_SLOT) || goalieReplaced) ++skaterCount;
  slots[slot] = skater ? skater->handle : -1;
}

void TeamOnIce::FreeSlot(int slot) {
  if (!validSlot(slot)) return;
  // An empty slot counts nothing, so freeing it again leaves the count alone.
  if (slots[slot] < 0) return;
  slots[slot] = -1;
  // The test above zero keeps the unsigned byte from wrapping to 255.
  if (slot != ONICE_GOALIE_SLOT && skaterCount > 0) --skaterCount;
}

void TeamOnIce::ClearSlots() {
  std::fill(std::begin(slots), std::end(slots), -1);
  skaterCount = 0;
}

Skater* TeamOnIce::SlotPlayer(int slot) const { return validSlot(slot) ? SKATER_Get(slots[slot]) : nullptr; }

Skater* TeamOnIce::CoveragePlayer(int position) const {
  return validSlot(position) ? SKATER_Get(coverage[position]) : nullptr;
}

bool TeamOnIce::DumpDesync(CDesyncChecker* checker) { return STATE_DumpObject(checker, "TeamOnIce", this, &block); }
