// One side of a league match's set-up filled from the league: the team's
// values and names, its dressed roster and its lines.

#include <algorithm>

#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/league.h"
#include "cmn/league/league_column_maps.h"
#include "cmn/league/league_game_view.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/line_slots.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_line_builder.h"

namespace {

constexpr int TEAM_ID = 0;
constexpr int TEAM_AUDIO = 1;
constexpr int TEAM_ART = 2;
constexpr int TEAM_JERSEYS = 4;
constexpr int TEAM_HOME_CREDIT = 5;
constexpr int TEAM_INAU = 6;
constexpr int TEAM_ORIG = 7;
// These two values receive the team's home and away colours. Which of them comes first depends on
// the flag read from value 10.
constexpr int TEAM_GOALIE_A = 8;
constexpr int TEAM_GOALIE_B = 9;
constexpr int TEAM_FLAG = 10;
constexpr int TEAM_NUMBERS = 10;

// Player values of a dressed entry.
constexpr int PLAYER_AUDIO = 2;
constexpr int PLAYER_ART = 3;
constexpr int PLAYER_JERSEY = 9;
// Goalies are numbered from this entry on.
constexpr int32_t FIRST_GOALIE_ENTRY = 18;
constexpr int32_t NO_ENTRY = -1;
constexpr int SKATER_RATINGS = 24;
constexpr int GOALIE_RATINGS = 21;

// Where each line-slot kind lies in the match's line-slot lists: the list,
// and the group for the grouped kinds.
struct MatchSlots {
  int list;
  int group;
};
// Indexed by line kind, so the order must follow the numbering of the kinds: kind 5 is defence
// group 1, kind 8 the second unit of five. A missing entry would compile and silently read as list
// 0, group 0.
constexpr MatchSlots MATCH_SLOTS[LINE_KINDS] = {
    {LINESLOT_FORWARDS, 0},   {LINESLOT_FORWARDS, 1},    {LINESLOT_FORWARDS, 2},    {LINESLOT_FORWARDS, 3},
    {LINESLOT_DEFENCE, 0},    {LINESLOT_DEFENCE, 1},     {LINESLOT_DEFENCE, 2},     {LINESLOT_UNITS_OF_5, 0},
    {LINESLOT_UNITS_OF_5, 1}, {LINESLOT_UNITS_OF_4, 0},  {LINESLOT_UNITS_OF_4, 1},  {LINESLOT_UNITS_OF_4B, 0},
    {LINESLOT_UNITS_OF_4B, 1}, {LINESLOT_UNITS_OF_3, 0}, {LINESLOT_UNITS_OF_3, 1},  {LINESLOT_LIST_OF_2, 0},
    {LINESLOT_GOALIES, 0},    {LINESLOT_LIST_OF_9, 0},   {LINESLOT_LIST_OF_5, 0}};

// The record's twelve appearance and handling values, in the order of the
// set-up's common player slots.
void commonValues(const LeaguePlayerRecord& p, int32_t out[12]) {
  // Position k here pairs with CommonAttributeToSetUp(k) in loadPlayer. Swapping two values would
  // send each to the other's slot.
  const int32_t values[12] = {p.hand,   p.helmetA, p.neck, p.skin,  p.helmetB, p.featured,
                              p.stick,  p.hbra,    p.skates, p.rookie, p.source, p.port};
  std::copy(values, values + 12, out);
}

void loadPlayer(IGameTeams* teams, int side, int32_t entry, const LeaguePlayerRecord& p) {
  int32_t common[12];
  commonValues(p, common);
  for (int k = 0; k < 12; ++k) teams->SetPlayerOption(side, LeagueColumnMap::CommonAttributeToSetUp(k), entry, common[k]);
  // The entry's own values last: they share slots with the common ones.
  teams->SetPlayerText(side, 0, entry, p.firstName);
  teams->SetPlayerText(side, 1, entry, p.lastName);
  teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_INDEX, entry, p.playerIndex);
  teams->SetPlayerOption(side, PLAYER_JERSEY, entry, p.jersey);
  teams->SetPlayerOption(side, PLAYER_ART, entry, p.art);
  teams->SetPlayerOption(side, PLAYER_AUDIO, entry, p.audi);
  teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_POSITION, entry, LeagueColumnMap::PositionToSetUp(p.position));
  teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_CONDITION, entry, p.conditionKind);
  const bool goalie = p.position == LEAGUE_POSITION_GOALIE;
  const int ratings = goalie ? GOALIE_RATINGS : SKATER_RATINGS;
  // Goalies and skaters have different numbers of ratings and different slot maps, yet both read
  // RatingElement from 0. The position therefore decides what element k means.
  for (int k = 0; k < ratings; ++k) {
    const int slot = goalie ? LeagueColumnMap::GoalieAttributeToSetUp(k) : LeagueColumnMap::SkaterAttributeToSetUp(k);
    teams->SetPlayerRating(side, slot, entry, p.RatingElement(k));
  }
}

void loadTeamValues(IGameTeams* teams, int side, int32_t team) {
  LeagueTeamRecord record{};
  LeagueTeamInfoReader().ReadTeam(team, &record);
  teams->SetTeamOption(side, TEAM_ID, team);
  teams->SetTeamOption(side, TEAM_AUDIO, record.audi);
  teams->SetTeamOption(side, TEAM_ART, record.art);
  // The flag is read from the set-up, not from the team record, so it must be in place before the
  // team is loaded.
  const bool flagged = teams->GetTeamOption(side, TEAM_FLAG) == 1;
  // The value is 1 for side 0 with the flag and for side 1 without it, and 0 in the two other
  // cases.
  teams->SetTeamOption(side, TEAM_HOME_CREDIT, (side == 0) == flagged ? 1 : 0);
  teams->SetTeamOption(side, TEAM_GOALIE_A, flagged ? record.homeColour : record.awayColour);
  teams->SetTeamOption(side, TEAM_GOALIE_B, flagged ? record.awayColour : record.homeColour);
  teams->SetTeamOption(side, TEAM_JERSEYS, record.jersey);
  teams->SetTeamOption(side, TEAM_INAU, record.inau);
  teams->SetTeamOption(side, TEAM_ORIG, record.orig);
  teams->SetTeamText(side, 0, record.fullName);
  teams->SetTeamText(side, 1, record.shortName);
  teams->SetTeamText(side, 3, record.abbreviation);
  // The ten strategy values are written twice, to options 0 to 9 and again to 10 to 19, so both
  // sets start out equal.
  for (int k = 0; k < TEAM_NUMBERS; ++k) {
    teams->SetLineOption(side, k, record.strategy[k]);
    teams->SetLineOption(side, TEAM_NUMBERS + k, record.strategy[k]);
  }
}

}  // namespace

// Fills one side in a fixed order: team values, a check of the lines, the dressed players, then
// the lines. The lines come last because they name players by the entry number given out here.
void League::LoadTeamIntoGame(IGameTeams* teams, int side, int32_t team) {
  if (!teams) return;
  loadTeamValues(teams, side, team);
  {
    RosterLineBuilder lines(team);
    // Lines that pass the check are kept as they are. Otherwise they are reset and built anew, and
    // only a computer team has its starting goalie picked again first.
    if (lines.Validate() != ROSTER_CHECK_VALID) {
      if (IsComputerTeam(team)) lines.RepickStartingGoalie();
      lines.Reset();
      lines.BuildLines();
    }
  }
  RosterBrain roster(team);
  int32_t entryOf[ROSTER_MAX_PLAYERS];
  // Maps a roster position to its entry in the set-up. Positions not dressed, or left out below,
  // keep -1.
  std::fill(std::begin(entryOf), std::end(entryOf), NO_ENTRY);
  int32_t nextSkater = 0, nextGoalie = FIRST_GOALIE_ENTRY;
  for (int32_t pos = 0; pos < roster.GetPlayerCount() && pos < ROSTER_MAX_PLAYERS; ++pos) {
    if (!roster.IsDressed(pos)) continue;
    const bool goalie = roster.GetPosition(pos) == LEAGUE_POSITION_GOALIE;
    // A reference, so the increment below advances the counter of the right group. It moves only
    // after the player was copied, which leaves no gap in the entries.
    int32_t& next = goalie ? nextGoalie : nextSkater;
    // A 19th dressed skater or a third goalie finds his range full and is left out, so skaters
    // cannot run into the goalie entries.
    if (next >= (goalie ? LEAGUE_GAME_SLOTS : FIRST_GOALIE_ENTRY)) continue;
    LeaguePlayerRecord record{};
    if (!roster.CopyPlayerInfo(pos, &record, 1)) continue;
    entryOf[pos] = next++;
    loadPlayer(teams, side, entryOf[pos], record);
  }
  // Unused entries get player index -1. RecordGameResult relies on this after the game, as it
  // skips slots with a negative player.
  for (int32_t entry = nextSkater; entry < FIRST_GOALIE_ENTRY; ++entry)
    teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_INDEX, entry, NO_ENTRY);
  for (int32_t entry = nextGoalie; entry < LEAGUE_GAME_SLOTS; ++entry)
    teams->SetPlayerOption(side, LEAGUE_GAME_PLAYER_INDEX, entry, NO_ENTRY);
  for (int32_t kind = 0; kind < LINE_KINDS; ++kind)
    for (int32_t slot = 0; slot < LineSlot_Count(kind); ++slot) {
      const int32_t pos = roster.GetLineEntry(kind, slot);
      // An empty line slot, or one naming a player who got no entry, is passed on as -1. The test
      // on the position also guards the array access.
      const int32_t entry = pos >= 0 && pos < ROSTER_MAX_PLAYERS ? entryOf[pos] : NO_ENTRY;
      teams->SetLineSlot(MATCH_SLOTS[kind].list, side, MATCH_SLOTS[kind].group, slot, entry);
    }
  // Runs after the loop above has set the names of the side's players.
  teams->MarkDuplicateNames(side);
}
