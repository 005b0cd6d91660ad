/*
 * Turns a team's season so far into a morale score per player and a morale score into a rating
 * change. The constructor gathers the team context and each player's games and ice time; Compute
 * starts at 100 and adds modifiers from the shared tuning model. The model is read at each call,
 * so a change to the tables affects existing objects.
 */
#include "cmn/leaguelogic/player_morale.h"

#include <algorithm>
#include <iterator>

#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_team_stats_reader.h"
#include "cmn/leaguelogic/gm_brain.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/roster_brain.h"

namespace {

constexpr int32_t CHAMPION_RUN = 5;
constexpr int32_t ICE_TIME_FROM_GAMES = 5;
constexpr int32_t FORM_FROM_GAMES = 10;
constexpr int32_t RATING_OFFSET = 50;

// The modifier of the first threshold (highest first) the value reaches; 0 when none.
template <size_t N>
int32_t firstReached(const int32_t (&thresholds)[N], const int32_t (&modifiers)[N], int32_t value) {
  // Thresholds must descend, because the first match wins. With 8, 6, 4 a value of 7 takes the
  // second modifier.
  for (size_t i = 0; i < N; ++i)
    if (value >= thresholds[i]) return modifiers[i];
  return 0;
}

}  // namespace

PlayerMorale::PlayerMorale(const RosterBrain& roster) {
  const int32_t year = GMBrain_SeasonYear();
  LeagueTeamStatsRecord stats{};
  LeagueTeamStatsReader().Read(roster.TeamId(), year, 0, &stats);
  // Half the points of the last ten results, truncated: 5 wins and 1 overtime loss give 11 / 2 =
  // 5.
  form = (2 * stats.CountInLastTen(LEAGUE_RESULT_WIN) + stats.CountInLastTen(LEAGUE_RESULT_OVERTIME_LOSS) +
          stats.CountInLastTen(LEAGUE_RESULT_TIE)) /
         2;
  teamGames = stats.wins + stats.losses + stats.ties + stats.overtimeWins + stats.overtimeLosses;
  if (const RosterBlock* block = roster.Block()) {
    locker = block->gm.upgrades[UPGRADE_LOCKER_ROOM];
    champion = block->gm.prun == CHAMPION_RUN;
    LeaguePlayerStatsReader reader;
    // Roster entries beyond MORALE_PLAYERS are left out, and Compute then sees 0 minutes for them.
    for (int32_t pos = 0; pos < block->playerCount && playerCount < MORALE_PLAYERS; ++pos) {
      const LeaguePlayerRecord& p = block->players[pos];
      LeaguePlayerStats season{};
      season.Reset();
      reader.Read(p.playerIndex, year, &season,
                  p.position == LEAGUE_POSITION_GOALIE ? LEAGUE_STATS_GOALIE : LEAGUE_STATS_SKATER, 0);
      const int32_t seconds = p.position == LEAGUE_POSITION_GOALIE ? season.goalieSeconds : season.timeOnIce;
      AddPlayer(p.playerIndex, season.gamesPlayed, seconds);
    }
  }
}

void PlayerMorale::AddPlayer(int32_t player, int32_t games, int32_t seconds) {
  if (playerCount < MORALE_PLAYERS) players[playerCount++] = {player, games, seconds};
}

int32_t PlayerMorale::Compute(int32_t player, int32_t rating) const {
  const LeagueMoraleModel& model = LeagueTuning_MoraleModel();
  int32_t minutes = 0;
  // 54,000 seconds over 50 games are 900 minutes, so 18 a game. Players without games keep 0,
  // which also avoids a division by zero.
  for (int32_t i = 0; i < playerCount; ++i)
    if (players[i].id == player && players[i].games > 0) minutes = players[i].seconds / 60 / players[i].games;
  int32_t morale = 100;
  // The strict comparison brings ice time in from the sixth team game and form from the eleventh.
  if (teamGames > ICE_TIME_FROM_GAMES) morale += IceTimeModifier(rating + RATING_OFFSET, minutes);
  if (teamGames > FORM_FROM_GAMES) morale += firstReached(model.teamPointsThresholds, model.teamPointsModifiers, form);
  morale += model.lockerModifiers[std::clamp(locker, 0, LEAGUE_UPGRADE_LEVELS - 1)];
  return morale;
}

int32_t PlayerMorale::IceTimeModifier(int32_t v, int32_t minutes) {
  const LeagueMoraleModel& model = LeagueTuning_MoraleModel();
  const int32_t expected = firstReached(model.iceTimeOverallThresholds, model.iceTimeOverallTargets, v);
  // Percent of the expected minutes: 12 of 16 gives 75. Without a target the share counts as 0,
  // not as met.
  const int32_t p = expected != 0 ? minutes * 100 / expected : 0;
  if (p >= 100) return 0;
  return firstReached(model.iceTimeThresholds, model.iceTimeModifiers, p);
}

int32_t PlayerMorale::Modifier(int32_t morale) {
  const LeagueMoraleModel& model = LeagueTuning_MoraleModel();
  return firstReached(model.moralThresholds, model.moralModifiers, morale);
}
