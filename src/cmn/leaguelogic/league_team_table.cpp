/*
 * Holds one process-wide table of player records grouped into team slots, and answers questions
 * about them by entry index, team id or place on a team. AddEntry numbers the players of each slot
 * from 0 in order of arrival, and FindOnTeam later searches for that slot and place. The slot
 * values are reached through the team id, so SetSlotTeam has to come before SetSlotValue. Users
 * share the table through LeagueTeamTable_Get and LeagueTeamTable_Release, and the last release
 * empties it.
 */
#include "cmn/leaguelogic/league_team_table.h"

#include <algorithm>
#include <cstddef>
#include <cstdio>

namespace {
LeagueTeamTable g_table;
int g_references = 0;

// Kinds 10 to 15: the overall, then five ratings of the player's own layout.
constexpr int SUMMARY_FIRST = 10;
// The order is the order of kinds 11 to 15, so moving an element changes what a kind returns. Both
// layouts need five elements.
constexpr int SKATER_SUMMARY[5] = {SkaterRating::SPEE, SkaterRating::SHPW, SkaterRating::PASS, SkaterRating::CHKG,
                                   SkaterRating::DEKG};
constexpr int GOALIE_SUMMARY[5] = {GoalieRating::SPEE, GoalieRating::GSH_, GoalieRating::SSH_, GoalieRating::REBC,
                                   GoalieRating::POSI};
// Kinds 33 to 38: these rating elements.
constexpr int SUB_RATING_FIRST = 33;
// Indexed by kind minus 33: kind 33 reads element 6 and kind 38 reads element 7.
constexpr int SUB_RATINGS[6] = {6, 1, 2, 4, 5, 7};

// Single record fields by kind.
bool recordField(const LeaguePlayerRecord& r, int kind, int32_t* out) {
  switch (kind) {
    case 3: *out = r.height; return true;
    case LEAGUE_TEAM_VALUE_POSITION: *out = r.position; return true;
    case 6: *out = r.weight; return true;
    case 7: *out = r.hand; return true;
    case 8: *out = r.jersey; return true;
    case 19: *out = r.birthMonth; return true;
    case 20: *out = r.birthDay; return true;
    case 21: *out = r.port; return true;
    case 22: *out = r.helmetA; return true;
    case 23: *out = r.neck; return true;
    case 24: *out = r.skin; return true;
    case 25: *out = r.helmetB; return true;
    case 26: *out = r.rookie; return true;
    case 27: *out = r.featured; return true;
    case 28: *out = r.stick; return true;
    case 29: *out = r.hbra; return true;
    case 30: *out = r.skates; return true;
    case 39: *out = r.morale; return true;
    case 40: *out = r.conditionKind; return true;
    case 41: *out = r.contractYears; return true;
    case 80: *out = r.source; return true;
    case LEAGUE_TEAM_VALUE_SHIPPED_ID: *out = r.playerIndex; return true;
    default: break;
  }
  if (kind == SUMMARY_FIRST) {
    *out = r.overall;
    return true;
  }
  if (kind > SUMMARY_FIRST && kind < SUMMARY_FIRST + 6) {
    // Goalies and skaters answer the same kind with different ratings: kind 13 gives index 2,
    // which is PASS for a skater and SSH_ for a goalie.
    const int* layout = r.position == LEAGUE_POSITION_GOALIE ? GOALIE_SUMMARY : SKATER_SUMMARY;
    *out = r.Rating(layout[kind - SUMMARY_FIRST - 1]);
    return true;
  }
  if (kind >= SUB_RATING_FIRST && kind < SUB_RATING_FIRST + 6) {
    *out = r.RatingElement(SUB_RATINGS[kind - SUB_RATING_FIRST]);
    return true;
  }
  // An unknown kind leaves out untouched, which GetTeamValue relies on when it fails.
  return false;
}
}  // namespace

void LeagueTeamTable::Clear() {
  entries.clear();
  // Free slots hold -1 because 0 is a usable team id; AddTeam gives it to the first slot.
  std::fill(std::begin(slotTeams), std::end(slotTeams), -1);
  for (auto& values : slotValues) std::fill(std::begin(values), std::end(values), 0);
  std::fill(std::begin(teamPlayers), std::end(teamPlayers), 0);
  teamCount = 0;
}

void LeagueTeamTable::AddEntry(int32_t slot, const LeaguePlayerRecord& record, int32_t value) {
  if (slot < 0 || slot >= SLOTS) return;
  // The three numbers are the slot, the place within it and the caller's value. The place is the
  // player count before this entry, so the first player gets 0 and teamPlayers ends up as the
  // count.
  entries.push_back(Entry{{slot, teamPlayers[slot]++, value}, record});
  // This is the highest used slot plus one, not the number of filled slots: using slot 4 alone
  // gives 5.
  teamCount = std::max(teamCount, slot + 1);
}

// Fills out with either text or a number and marks which through isText. When the answer is false,
// out is as the caller passed it.
bool LeagueTeamTable::GetTeamValue(int32_t entry, int kind, LeagueTeamValue* out) const {
  if (!out || entry < 0 || entry >= EntryCount()) return false;
  const Entry& e = entries[size_t(entry)];
  const LeaguePlayerRecord& r = e.record;
  switch (kind) {
    case LEAGUE_TEAM_VALUE_LAST_NAME:
    case LEAGUE_TEAM_VALUE_FIRST_NAME:
    case LEAGUE_TEAM_VALUE_SHORT_NAME: {
      // The longest result is an initial, a dot, a space and 255 characters, 259 bytes with the
      // terminator, so it fits.
      char text[300];
      // Without a first name there is no initial: the last name alone.
      if (kind == LEAGUE_TEAM_VALUE_SHORT_NAME && r.firstName[0])
        std::snprintf(text, sizeof text, "%c. %.255s", r.firstName[0], r.lastName);
      else if (kind == LEAGUE_TEAM_VALUE_SHORT_NAME)
        std::snprintf(text, sizeof text, "%.255s", r.lastName);
      else
        std::snprintf(text, sizeof text, "%.255s", kind == LEAGUE_TEAM_VALUE_LAST_NAME ? r.lastName : r.firstName);
      out->isText = true;
      out->text = text;
      out->number = 0;
      return true;
    }
    case 16:
    case 17:
    case 18:
      out->number = e.ints[kind - 16];
      break;
    case 45:
      out->number = e.ints[0];
      break;
    default:
      if (!recordField(r, kind, &out->number)) return false;
  }
  out->isText = false;
  // Clears a name left from an earlier call when the caller reuses the same object.
  out->text.clear();
  return true;
}

int32_t LeagueTeamTable::PlayerId(int32_t entry) const {
  return entry >= 0 && entry < EntryCount() ? entries[size_t(entry)].record.playerIndex : -1;
}

void LeagueTeamTable::SetSlotTeam(int32_t slot, int32_t teamId) {
  if (slot < 0 || slot >= SLOTS) return;
  slotTeams[slot] = teamId;
  teamCount = std::max(teamCount, slot + 1);
}

int32_t LeagueTeamTable::SlotOf(int32_t teamId) const {
  // If two slots hold the same team id, the lower slot wins.
  for (int32_t slot = 0; slot < SLOTS; ++slot)
    if (slotTeams[slot] == teamId) return slot;
  return -1;
}

int32_t LeagueTeamTable::SlotValue(int32_t teamId, int32_t k) const {
  const int32_t slot = SlotOf(teamId);
  // An unknown team or an index out of range gives 0, which a caller cannot tell from a stored 0.
  return slot >= 0 && k >= 0 && k < SLOT_VALUES ? slotValues[slot][k] : 0;
}

bool LeagueTeamTable::SetSlotValue(int32_t teamId, int32_t k, int32_t value) {
  const int32_t slot = SlotOf(teamId);
  if (slot < 0 || k < 0 || k >= SLOT_VALUES) return false;
  slotValues[slot][k] = value;
  return true;
}

int32_t LeagueTeamTable::PlayerValue(int32_t team) const {
  // Gives the last place on the team, not the count: 20 players give 19. An empty slot gives -1,
  // as does a team out of range.
  return team >= 0 && team < teamCount ? teamPlayers[team] - 1 : -1;
}

const LeagueTeamTable::Entry* LeagueTeamTable::FindOnTeam(int32_t team, int32_t place) const {
  // Here team is the slot number given to AddEntry, not a team id. The returned pointer leads into
  // the entries vector, so adding entries or clearing the table can invalidate it.
  for (const Entry& e : entries)
    if (e.ints[0] == team && e.ints[1] == place) return &e;
  return nullptr;
}

int32_t LeagueTeamTable::TeamPlayerId(int32_t team, int32_t place) const {
  const Entry* e = FindOnTeam(team, place);
  return e ? e->record.playerIndex : -1;
}

void LeagueTeamTable::AddTeam(const std::vector<int32_t>& playerIds) {
  if (teamCount >= SLOTS) return;
  const int32_t slot = teamCount;
  // The team id is simply the slot number. This call also raises teamCount when the player list is
  // empty, so the next AddTeam takes a new slot.
  SetSlotTeam(slot, slot);
  for (const int32_t id : playerIds) {
    // Only the player index is filled in; the other record fields stay at their initial values.
    LeaguePlayerRecord record{};
    record.playerIndex = id;
    AddEntry(slot, record);
  }
}

LeagueTeamTable* LeagueTeamTable_Get() {
  ++g_references;
  return &g_table;
}

void LeagueTeamTable_Release() {
  // The test for a positive count keeps a surplus release from driving it below zero, which would
  // upset later pairs of calls.
  if (g_references > 0 && --g_references == 0) g_table.Clear();
}
