#pragma once
// The team-import table: the players of the teams a new league is created
// from, each entry a player record with three ints of its own (its team slot,
// its place on that team and one free value), and per team slot a team id and
// 40 int values. One reference-counted table per process.

#include <cstdint>
#include <string>
#include <vector>

#include "cmn/league/records/league_player_record.h"

// The value kinds GetTeamValue answers.
enum LeagueTeamValueKind : int {
  LEAGUE_TEAM_VALUE_LAST_NAME = 0,
  LEAGUE_TEAM_VALUE_FIRST_NAME = 1,
  LEAGUE_TEAM_VALUE_SHORT_NAME = 2,  // "F. Last"
  LEAGUE_TEAM_VALUE_POSITION = 5,    // 4 is a goalie
  LEAGUE_TEAM_VALUE_SHIPPED_ID = 43,
};

// One answer of GetTeamValue: a text (kinds 0 to 2) or a number.
struct LeagueTeamValue {
  bool isText = false;
  std::string text;
  int32_t number = 0;
};

class LeagueTeamTable {
 public:
  static constexpr int32_t SLOTS = 30;
  static constexpr int32_t SLOT_VALUES = 40;

  LeagueTeamTable() { Clear(); }

  // Entries.
  int32_t EntryCount() const { return int32_t(entries.size()); }
  // Appends an entry of the team slot; its second int is its place on the team.
  void AddEntry(int32_t slot, const LeaguePlayerRecord& record, int32_t value = 0);
  // Kind `kind` of entry `entry`'s player into *out; false (out left alone)
  // for an entry out of range or a kind the table does not hold.
  bool GetTeamValue(int32_t entry, int kind, LeagueTeamValue* out) const;
  // The player id of entry n (-1 out of range).
  int32_t PlayerId(int32_t entry) const;

  // Team slots.
  void SetSlotTeam(int32_t slot, int32_t teamId);
  // The slot of a team id, -1 when no slot holds it.
  int32_t SlotOf(int32_t teamId) const;
  // Value k of the slot of team t; 0 when the team or k is unknown.
  int32_t SlotValue(int32_t teamId, int32_t k) const;
  bool SetSlotValue(int32_t teamId, int32_t k, int32_t value);

  // The teams in slot order: the slots that have entries, or a team id.
  int32_t TeamCount() const { return teamCount; }
  // The last index of the team's players on its team (-1 for a team without
  // players or outside the table).
  int32_t PlayerValue(int32_t team) const;
  // The player id of the team's `place`-th player (-1 past its players).
  int32_t TeamPlayerId(int32_t team, int32_t place) const;
  // Appends a team (the next slot, its id the slot number) with players of
  // these ids.
  void AddTeam(const std::vector<int32_t>& playerIds);
  void Clear();

 private:
  struct Entry {
    int32_t ints[3];  // team slot, place on the team, free value
    LeaguePlayerRecord record;
  };
  const Entry* FindOnTeam(int32_t team, int32_t place) const;

  std::vector<Entry> entries;
  int32_t slotTeams[SLOTS];
  int32_t slotValues[SLOTS][SLOT_VALUES];
  int32_t teamPlayers[SLOTS];
  int32_t teamCount = 0;
};

// The process-wide table; each call takes a reference.
LeagueTeamTable* LeagueTeamTable_Get();
// Drops a reference; the last one empties the table.
void LeagueTeamTable_Release();
