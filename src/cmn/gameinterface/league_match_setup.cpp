/*
 * Stores the roster, team ids and league figures of one match in fixed arrays and hands them back
 * unchanged. Every access tests all its indexes first, so a bad one never reaches an array. The
 * arrays start zeroed, so a figure never set reads the same 0 as one out of range; only the team
 * items can tell the two from a stored 0. Setters are independent of each other and may run in any
 * order.
 */
#include "cmn/gameinterface/league_match_setup.h"

namespace {
bool In(int value, int count) { return value >= 0 && value < count; }
}  // namespace

// Writes both items of the slot together, so a player index is never left beside the position of
// an earlier player.
void LeagueMatchSetUp::SetRoster(int side, int slot, int32_t playerIndex, int32_t position) {
  if (!In(side, kSides) || !In(slot, kRosterSlots)) return;
  roster[side][slot][kItemPlayerIndex] = playerIndex;
  roster[side][slot][kItemPosition] = position;
}

void LeagueMatchSetUp::SetTeamId(int side, int32_t id) {
  if (In(side, kSides)) teamIds[side] = id;
}

// The arguments come as item then slot, but the array is indexed by slot then item; each is
// checked against its own limit.
int32_t LeagueMatchSetUp::GetRosterItem(int side, int item, int slot) {
  return In(side, kSides) && In(item, 2) && In(slot, kRosterSlots) ? roster[side][slot][item] : 0;
}

int32_t LeagueMatchSetUp::GetTeamId(int side) { return In(side, kSides) ? teamIds[side] : 0; }

void LeagueMatchSetUp::SetSkaterValue(int side, int slot, int kind, int column, int32_t value) {
  if (In(side, kSides) && In(slot, kRosterSlots) && In(kind, kValueKinds) && In(column, kPlayerColumns))
    skater[side][slot][kind][column] = value;
}

// Goalie figures have their own array, so the same slot and kind can hold both skater and goalie
// values. The slot's position is not consulted.
void LeagueMatchSetUp::SetGoalieValue(int side, int slot, int kind, int column, int32_t value) {
  if (In(side, kSides) && In(slot, kRosterSlots) && In(kind, kValueKinds) && In(column, kPlayerColumns))
    goalie[side][slot][kind][column] = value;
}

void LeagueMatchSetUp::SetTeamValue(int side, int kind, int column, int32_t value) {
  if (In(side, kSides) && In(kind, kValueKinds) && In(column, kTeamColumns)) team[side][kind][column] = value;
}

void LeagueMatchSetUp::SetTeamTotal(int side, int column, int32_t value) {
  if (In(side, kSides) && In(column, kTeamTotals)) totals[side][column] = value;
}

// An empty value overwrites the stored one, which is how an item is cleared.
void LeagueMatchSetUp::SetTeamItem(int side, int item, std::optional<int32_t> value) {
  if (In(side, kSides) && In(item, kTeamItems)) items[side][item] = value;
}

int32_t LeagueMatchSetUp::SkaterValue(int side, int slot, int kind, int column) const {
  return In(side, kSides) && In(slot, kRosterSlots) && In(kind, kValueKinds) && In(column, kPlayerColumns)
             ? skater[side][slot][kind][column]
             : 0;
}

int32_t LeagueMatchSetUp::GoalieValue(int side, int slot, int kind, int column) const {
  return In(side, kSides) && In(slot, kRosterSlots) && In(kind, kValueKinds) && In(column, kPlayerColumns)
             ? goalie[side][slot][kind][column]
             : 0;
}

int32_t LeagueMatchSetUp::TeamValue(int side, int kind, int column) const {
  return In(side, kSides) && In(kind, kValueKinds) && In(column, kTeamColumns) ? team[side][kind][column] : 0;
}

int32_t LeagueMatchSetUp::TeamTotal(int side, int column) const {
  return In(side, kSides) && In(column, kTeamTotals) ? totals[side][column] : 0;
}

// Empty for an item never set, cleared or out of range; a stored 0 comes back as a value.
std::optional<int32_t> LeagueMatchSetUp::TeamItem(int side, int item) const {
  return In(side, kSides) && In(item, kTeamItems) ? items[side][item] : std::nullopt;
}
