/*
 * Turns a team's general-manager record and the tuning tables into a TV contract value, a home
 * crowd percentage and accomplishment points. The constructors here copy what they need from the
 * record, and the methods then work on that copy, so later changes made elsewhere do not reach an
 * existing object. Negotiate and Percent only compute. Score is the one step that changes the
 * record: it updates its own copy, hands it to the cached roster and then writes it.
 */
#include "cmn/leaguelogic/gm_finances.h"

#include <algorithm>
#include <cmath>

#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_stats_reader.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "platform/text/date.h"

namespace {

// Has to match the six-element arrays in TVContract, which are filled and searched up to this
// count.
constexpr int32_t TV_BRACKETS = 6;
constexpr int32_t FEWEST_GAMES_COUNTED = 5;
constexpr int32_t ATTENDANCE_BASE = 70;
constexpr int32_t PLAYOFF_BONUS = 7;
constexpr int32_t SATURDAY = 6;
constexpr int32_t SUNDAY = 0;

const League* currentLeague() {
  const LeagueHolder* holder = League_GetCurrent();
  return holder ? holder->league : nullptr;
}

int32_t playoffRound() {
  const League* league = currentLeague();
  // No league and a negative stored round both read as 0, which the attendance code takes as the
  // regular season.
  return league ? std::max(0, league->playoffRound) : 0;
}

// A points percentage's class: 9 - w / 10, held to 0..7.
int32_t winClass(int32_t percent) { return std::clamp(9 - percent / 10, 0, 7); }

// The points of the first bracket whose upper bound is above the rank.
int32_t bracketPoints(const LeagueAccomplishmentBracket* brackets, int32_t count, int32_t rank) {
  // A rank of -1 means the item was not supplied; without this test it would fall into the first
  // bracket. Upper bounds are exclusive and must ascend: with bounds 5 and 10, rank 4 takes the
  // first bracket and rank 5 the second.
  if (rank < 0) return 0;
  for (int32_t i = 0; i < count; ++i)
    if (brackets[i].upper > rank) return brackets[i].points;
  return 0;
}

}  // namespace

int32_t GMFinances_PrestigeBase(int32_t run) {
  if (run <= 0) return 15;
  if (run <= 2) return 35;
  if (run <= 4) return 50;
  return 60;
}

TVContract::TVContract(int32_t team, bool readFile) {
  LeagueGMRecord gm{};
  LeagueGMInfoReader().ReadGM(team, &gm);
  prestige = gm.points[GM_PPTS];
  // Has to run before the loop below copies the table, or the object would keep the earlier
  // values.
  if (readFile) GMBrain::LoadTVContract();
  int32_t year = 0;
  // When the season year cannot be read, no years are counted and the contracts stay at their
  // first-season values.
  const int32_t years = LeagueStateValueReader().Read(LEAGUE_STATE_SEASON_YEAR, &year) ? year - LEAGUE_FIRST_SEASON_YEAR : 0;
  const LeagueTVContractTuning& tv = LeagueTuning_TVContract();
  for (int32_t i = 0; i < TV_BRACKETS; ++i) {
    dollars[i] = tv.contractDollars[i] + years * tv.franchiseYear;
    thresholds[i] = tv.prestige[i];
  }
}

// Takes the first match, so the thresholds must run from highest to lowest: with 80, 60 and 40, a
// prestige of 65 skips the first and earns the second.
int32_t TVContract::Negotiate() const {
  for (int32_t i = 0; i < TV_BRACKETS; ++i)
    if (prestige >= thresholds[i]) return dollars[i];
  // Below every threshold: the lowest bracket.
  return dollars[TV_BRACKETS - 1];
}

int32_t Attendance_TeamPercent(int32_t team, int32_t seasonYear, bool playoffs) {
  LeagueTeamStatsRecord stats{};
  LeagueTeamStatsReader().Read(team, seasonYear, playoffs ? 1 : 0, &stats);
  const int32_t games = stats.wins + stats.losses + stats.ties + stats.overtimeWins + stats.overtimeLosses;
  // Too few games say little about a team, so it counts as an even 50; this also covers a team
  // with no games at all.
  if (games < FEWEST_GAMES_COUNTED) return 50;
  return int32_t(stats.GetPointsPercentage());
}

Attendance::Attendance(int32_t home, int32_t visitors) {
  LeagueGMRecord gm{};
  LeagueGMInfoReader().ReadGM(home, &gm);
  // Removes the part of prestige that comes from the playoff run: 62 points with a run of 3 leave
  // 62 - 50 = 12. The floor of 0 covers prestige below its base.
  in.prestige = std::max(0, gm.points[GM_PPTS] - GMFinances_PrestigeBase(gm.prun));
  in.marketing = gm.upgrades[UPGRADE_MARKETING];
  // Reverses the run into a table index: run 5 gives 0, run 1 gives 4, and a run outside 1..5
  // gives 5.
  in.lastSeason = gm.prun >= 1 && gm.prun <= 5 ? 5 - gm.prun : 5;
  in.playoffRound = playoffRound();
  in.ticketPrice = in.playoffRound != 0 ? gm.tppl : gm.tpse;
  in.seasonYear = GMBrain_SeasonYear();
  // In the playoffs the percentages come from the playoff statistics, so a team starts again at 50
  // until its fifth playoff game.
  const bool playoffs = in.playoffRound != 0;
  in.homePercent = Attendance_TeamPercent(home, in.seasonYear, playoffs);
  in.visitorPercent = Attendance_TeamPercent(visitors, in.seasonYear, playoffs);
  if (const League* league = currentLeague()) {
    const int day = DATE_dayofweek(league->currentDay);
    in.weekend = day == SATURDAY || day == SUNDAY;
  }
}

int32_t Attendance::Percent() const {
  const LeagueAttendanceTuning& t = LeagueTuning_Attendance();
  // The clamps keep each table index in range whatever the inputs hold. A home percentage of 64
  // gives class 9 - 6 = 3, and anything below 30 gives class 7. Each unit of ticket price takes
  // one point off the crowd.
  int64_t result = t.lastSeason[std::clamp(in.lastSeason, 0, 5)] + t.prestige[std::clamp(in.prestige / 10, 0, 6)] +
                   t.marketingLevel[std::clamp(in.marketing, 0, 9)] + t.homeWin[winClass(in.homePercent)] +
                   t.visitWin[winClass(in.visitorPercent)] + t.nightOfWeek[in.weekend ? 1 : 0] +
                   t.playoff[std::clamp(in.playoffRound, 0, 4)] +
                   int64_t(t.franchiseYear) * (in.seasonYear - LEAGUE_FIRST_SEASON_YEAR) - in.ticketPrice +
                   ATTENDANCE_BASE;
  // A flat bonus on top of the table entry for the round.
  if (in.playoffRound != 0) result += PLAYOFF_BONUS;
  return int32_t(std::clamp<int64_t>(result, 0, 100));
}

GMAccomplishments::GMAccomplishments(int32_t team) {
  gm.index = team;
  LeagueGMInfoReader().ReadGM(team, &gm);
  startPoints = gm.points[GM_EPTS];
  // Set once here: 10000 EPTS give 70 percent. Later Score calls on the same object keep this
  // multiplier even though the points have grown.
  multiplier = 100.0 - 0.003 * startPoints;
}

int32_t GMAccomplishments::Score(int32_t group, const GMAccomplishmentFacts& facts) {
  const LeagueAccomplishments& t = LeagueTuning_Accomplishments();
  int64_t sum = 0;
  switch (group) {
    case 0:
      if (facts.win) sum += 2;
      if (facts.tradeMoves > 0 && gm.points[GM_TPTS] < t.tradeCap) {
        // Only the room left under the cap counts: with 10 points a move, a cap of 100 and 95
        // already held, two moves add 5, not 20. TPTS tracks these listed points before the
        // multiplier is applied.
        const int64_t add = std::min<int64_t>(int64_t(facts.tradeMoves) * t.tradePoints, t.tradeCap - gm.points[GM_TPTS]);
        gm.points[GM_TPTS] += int32_t(add);
        sum += add;
      }
      if (facts.sellOut) sum += t.sellOutPoints;
      break;
    case 1:
      sum += bracketPoints(t.draftPosition, 3, facts.draftPosition);
      sum += bracketPoints(t.attendance, 5, facts.attendanceRank);
      break;
    case 2:
      sum += std::min<int64_t>(int64_t(std::max(0, facts.playerAwards)) * t.awardPoints, t.awardCap);
      sum += bracketPoints(t.profit, 5, facts.profitRank);
      // There is no early exit, so every pair listed for the round adds its points.
      for (const LeagueAccomplishmentBracket& pair : t.playoffs)
        if (facts.playoffRound >= 0 && pair.lower == facts.playoffRound) sum += pair.points;
      break;
    case 3:
      sum += bracketPoints(t.gmRankings, 6, facts.gmRank);
      break;
    default:
      break;
  }
  if (sum == 0) return 0;
  // A percentage of the listed points, rounded up.
  const int32_t gained = int32_t(std::ceil(multiplier * double(sum) / 100.0));
  gm.points[GM_EPTS] += gained;
  gm.points[GM_YPTS] += gained;
  // Grants one upgrade point for each multiple of 100 EPTS crossed: going from 195 to 210 gives 2
  // - 1 = 1. Moving startPoints up afterwards keeps the next call from granting the same point
  // again.
  gm.points[GM_UPTS] += gm.points[GM_EPTS] / 100 - startPoints / 100;
  startPoints = gm.points[GM_EPTS];
  RosterBrain_SetCachedGM(gm);
  LeagueGMWriter().WriteGM(gm);
  return gained;
}
