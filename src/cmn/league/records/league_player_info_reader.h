#pragma once
// Lists players and reads one player into a player record: by index in PLAY
// (outside a league) or LPLA (inside one), from the family his link names
// (the cached shipped tables, the created tables CPBT/CPAI/CGAI or their league
// copies LCPT/LPAI/LGAI), or by name. Missing bio or rating rows leave the
// record's fields as they were.

#include <cstdint>
#include <string>
#include <vector>

#include "cmn/league/records/league_player_record.h"
#include "cmn/league/records/league_reader_writer.h"

// Kind 1 of the lists: created players only; any other kind: all players.
constexpr int LEAGUE_PLAYERS_CREATED = 1;

class LeaguePlayerInfoReader : public LeagueReaderWriterMixin {
 public:
  // PLAY (LPLA in a league) rows of the kind. No row keeps the list and sets
  // the count to 0.
  void ListPlayers(int kind);
  int32_t ListedCount() const { return listedCount; }
  // -1 when i is outside the list.
  int32_t GetListedIndex(int32_t i) const;

  // League players of the kind with a condition (none outside a league).
  void ListPlayersWithCondition(int kind);
  int32_t ConditionCount() const { return conditionCount; }
  // False (outputs untouched) when i is outside the list.
  bool GetCondition(int32_t i, int32_t* index, int32_t* kind, int32_t* endDay) const;

  // The INDX values of SZYV.
  void ListMoneyTableIndexes();
  int32_t MoneyTableCount() const { return moneyCount; }
  bool GetMoneyTableIndex(int32_t i, int32_t* index) const;

  // ReadPlayerLeague in a league, else ReadPlayerShipped.
  void ReadPlayer(int32_t index, LeaguePlayerRecord* record);
  // By PLAY index; the record leaves in real (converted) values.
  void ReadPlayerShipped(int32_t index, LeaguePlayerRecord* record);
  // By LPLA index, with the link's contract, condition and modifier values. An
  // index without an LPLA row reads no bio and no ratings (source -1).
  void ReadPlayerLeague(int32_t index, LeaguePlayerRecord* record);

  // From the cached shipped tables by player id, in stored values; false when
  // the cache does not hold the id.
  bool ReadShippedBio(int32_t id, LeaguePlayerRecord* record);
  bool ReadShippedSkaterRatings(int32_t id, LeaguePlayerRecord* record);
  bool ReadShippedGoalieRatings(int32_t id, LeaguePlayerRecord* record);

  // A shipped player of that name first (the last name compared on its first
  // 16 characters, case ignored), then a created one. With a record, fills
  // the bio (and for a shipped player the ratings and overall) in stored
  // values; a created match without a record answers false.
  bool FindPlayerIdByName(const char* first, const char* last, LeaguePlayerRecord* record);

 private:
  std::vector<int32_t> listed;
  int32_t listedCount = 0;
  std::vector<int32_t> conditionIndex, conditionKind, conditionEnd;
  int32_t conditionCount = 0;
  std::vector<int32_t> moneyIndex;
  int32_t moneyCount = 0;
};

// "First Last" of a record, each name cut at its field's end.
std::string LeaguePlayer_DisplayName(const LeaguePlayerRecord& record);
// The display name of player index (read as ReadPlayer does); "player N" when
// the record has no name.
std::string LeaguePlayer_DisplayName(int32_t player);
