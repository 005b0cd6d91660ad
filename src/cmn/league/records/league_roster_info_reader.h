#pragma once
// Team rosters with their lines, the team of a player and the draft picks a
// team owns. Rosters come from the league copy LROS while a league is active,
// else from ROST; draft picks exist only in a league (LDP_).

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

constexpr int LEAGUE_ROSTER_ROWS = 40;
constexpr int LEAGUE_ROSTER_LINE_SLOTS = 64;
constexpr int LEAGUE_PLAYER_MAP_SIZE = 4096;
// Outside a league only teams below this bound count.
constexpr int32_t LEAGUE_SHIPPED_TEAM_BOUND = 93;

// The line slot codes in the order of a roster row's 64 slots.
extern const char* const LEAGUE_ROSTER_LINE_ORDER[LEAGUE_ROSTER_LINE_SLOTS];

struct LeagueTeamRoster {
  // Set by the caller: above 1 reads the players whose dressed value is
  // below it, any other value those whose dressed value equals it.
  int32_t selection;
  int32_t unused;
  uint8_t playerCount;
  int16_t playerIndex[LEAGUE_ROSTER_ROWS];
  uint8_t dressed[LEAGUE_ROSTER_ROWS];
  uint8_t jersey[LEAGUE_ROSTER_ROWS];
  uint8_t spare[2];
  int32_t captaincy[LEAGUE_ROSTER_ROWS][2];  // captain (CAPT 1), alternate (CAPT 2)
  uint8_t lines[LEAGUE_ROSTER_ROWS][LEAGUE_ROSTER_LINE_SLOTS];
};

struct LeagueDraftPick {
  uint8_t index;
  int8_t team;
  int8_t owner;
  int8_t round;
  int32_t player;
};
static_assert(sizeof(LeagueDraftPick) == 8);

class LeagueRosterInfoReader : public LeagueReaderWriterMixin {
 public:
  ~LeagueRosterInfoReader() override;

  // True when at least one row was read.
  bool ReadRoster(int32_t team, LeagueTeamRoster* roster);
  // From ROST whether or not a league is active (a new league's rosters).
  bool ReadShippedRoster(int32_t team, LeagueTeamRoster* roster);
  int32_t FindTeamOfPlayer(int32_t player);
  void ReadAllRosterLinks();
  int32_t GetTeamOfPlayerFromLinks(int32_t player) const;
  // Replaces the picks held by every LDP_ row the owner owns.
  void ReadDraftPicksOwnedBy(int32_t owner);
  int32_t DraftPickCount() const { return pickCount; }
  // An all-zero pick past the count.
  void GetDraftPick(int32_t index, LeagueDraftPick* out) const;
  // The pick a team had in a round, wherever it belongs now; the engine's status.
  int ReadDraftPick(int32_t team, int32_t round, LeagueDraftPick* out);
  int32_t RowCount() const { return rowCount; }

 private:
  bool ReadRosterOf(bool league, int32_t team, LeagueTeamRoster* roster);

  struct Staging {
    int16_t index;
    int8_t jersey;
    int8_t dressed;
    int8_t lines[LEAGUE_ROSTER_LINE_SLOTS];
    int32_t captaincy;
  };

  int32_t rowCount = 0;
  LeagueTeamRoster* roster = nullptr;
  Staging staging{};
  LeagueDraftPick* picks = nullptr;
  int32_t pickCount = 0;
  int32_t* playerTeams = nullptr;
  int32_t linkRows = 0;
};
