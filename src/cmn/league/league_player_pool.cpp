/*
 * Turns stored player rows into league players listed as free agents. The two filling functions
 * differ only in where the players come from: one walks the shipped free agents' records, the
 * other collects indexes from the team table and the created players and reads each record whole.
 * Both hand each record to one entrant object, which assigns a contract when asked, adds the
 * player and then lists him.
 */
#include "cmn/league/league_player_pool.h"

#include <vector>

#include "cmn/league/records/league_free_agents_reader.h"
#include "cmn/league/records/league_player_contracts.h"
#include "cmn/league/records/league_player_info_reader.h"
#include "cmn/league/records/league_player_links.h"
#include "cmn/league/records/league_roster_writer.h"
#include "cmn/league/records/league_team_links.h"
#include "cmn/leaguelogic/league_team_table.h"
#include "tdb/execute.h"
#include "tdb/status.h"

namespace {

// Enters players into the league as free agents, each with a contract when asked.
class FreeAgentEntrant {
 public:
  explicit FreeAgentEntrant(bool withContracts) : withContracts(withContracts) {}

  // The record holds the player's PLAY index.
  void Enter(LeaguePlayerRecord* record) {
    // Runs before AddPlayer, so whatever the assignment changes in the record is there when the
    // player is added.
    if (withContracts) LeagueContract_Assign(&contracts, record, record->playerIndex, false);
    // A player who could not be added is not listed as a free agent either.
    if (writer.AddPlayer(record)) freeAgents.Add(record->playerIndex);
  }

  // The player of a PLAY index, read whole, then entered.
  void EnterByIndex(int32_t index) {
    LeaguePlayerRecord record{};
    info.ReadPlayerShipped(index, &record);
    Enter(&record);
  }

 private:
  bool withContracts;
  LeaguePlayerContractReader contracts;
  LeaguePlayerContractWriter writer;
  LeagueFreeAgentWriter freeAgents;
  LeaguePlayerInfoReader info;
};

// The PLAY indexes of every created player (source table 1 or more).
class CreatedPlayerList : public LeagueReaderWriterMixin {
 public:
  std::vector<int32_t> Read() {
    std::vector<int32_t> indexes;
    if (!cursor) return indexes;
    TdbResult result{};
    const int status = TDB_Execute(&result, "declare %c cursor for select * from 'YALP' where 'YALP'.'ELBT' >= %d4\n",
                                   cursor, LEAGUE_TABLE_CREATED);
    // A failed declare counts as no rows; the cursor is closed on that path too.
    const int rows = status == TDB_OK ? result.rows : 0;
    for (int i = 0; i < rows; ++i) {
      int32_t index = 0;
      // A failed fetch ends the reading, and the indexes gathered so far are still returned.
      if (TDB_Execute(&result, "fetch from %c 'YALP'.'XDNI' into %d4\n", cursor, &index) != TDB_OK) break;
      indexes.push_back(index);
    }
    TDB_CloseCursor(cursor);
    return indexes;
  }
};

}  // namespace

void LeagueSeason_ProcessFreeAgents(bool createdOnly, bool withContracts) {
  LeagueFreeAgentsReader reader;
  reader.ReadAllShipped();
  FreeAgentEntrant pool(withContracts);
  LeaguePlayerRecord record{};
  // There is no count to test: the first n that GetRecord refuses ends the loop.
  for (int32_t n = 0; reader.GetRecord(n, &record); ++n) {
    if (createdOnly && record.source == LEAGUE_TABLE_SHIPPED) continue;
    pool.Enter(&record);
  }
}

void LeagueSeason_PoolAllPlayers(bool withContracts) {
  FreeAgentEntrant pool(withContracts);
  const LeagueTeamTable* table = LeagueTeamTable_Get();
  for (int32_t team = 0; team < table->TeamCount(); ++team) {
    // The value is the last entry's number, not a count, hence the <= below: 24 gives the 25
    // entries 0 to 24, and a negative value gives none.
    const int32_t last = table->PlayerValue(team);
    for (int32_t entry = 0; entry <= last; ++entry) {
      const int32_t index =
          LeaguePlayerLinks_FindShippedIndex(table->TeamPlayerId(team, entry));
      // A negative index means the id has no shipped player, and the entry is passed over.
      if (index >= 0) pool.EnterByIndex(index);
    }
  }
  LeagueTeamTable_Release();
  // The whole index list is read and its cursor closed before the first created player is entered,
  // so no player is written while that query is open.
  for (const int32_t index : LeaguePlayers_CreatedIndexes()) pool.EnterByIndex(index);
}

std::vector<int32_t> LeaguePlayers_CreatedIndexes() { return CreatedPlayerList().Read(); }
