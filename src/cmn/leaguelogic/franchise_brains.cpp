/*
 * Carries out the franchise calendar's orders on the league database. A step usually builds a
 * short-lived GMBrain, RosterBrain, reader or writer for one team, changes its record and stores
 * it, so nothing but the league pointer lives on between calls. That league object supplies the
 * team list, the current day, the season year and the playoff round, and PlayoffRoundStep moves
 * the round on. BeginMoneyDay and EndMoneyDay have to enclose a day's DailyMoney calls, because
 * they load and free the day's games. The end-of-season steps depend on the series results still
 * being in the team rows.
 */
#include "cmn/leaguelogic/franchise_brains.h"

#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

#include "automation/level_sets.h"
#include "cmn/league/league_condition.h"
#include "cmn/league/league_cpu_trades.h"
#include "cmn/league/league_playoffs.h"
#include "cmn/league/records/league_awards_writer.h"
#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/league/records/league_rules.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_info_reader.h"
#include "cmn/leaguelogic/gm_brain.h"
#include "cmn/leaguelogic/gm_finances.h"
#include "cmn/leaguelogic/retirement.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/season_modes.h"
#include "cmn/leaguelogic/stats_query.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"
#include "tdb/status.h"
#include "platform/text/str.h"

namespace {

// The general-manager list's sort orders of
// the accomplishments: attendance, profit and the ranking.
constexpr int ATTENDANCE_ORDER = 6;
constexpr int PROFIT_ORDER = 7;
constexpr int RANKING_ORDER = 3;
constexpr int DIFFICULTY_RULE = 1;
// The accomplishment groups of the regular season, the playoffs and the ranking.
constexpr int32_t REGULAR_SEASON_GROUP = 1;
constexpr int32_t PLAYOFF_GROUP = 2;
constexpr int32_t RANKING_GROUP = 3;
// The series result of the final's winner.
constexpr int32_t SERIES_CHAMPION = 10;

// The place of the team's general manager in the list sorted by the order.
int32_t placeOf(int32_t team, int order) {
  // The whole sorted list is read again on each call, so the place reflects the records as stored
  // now. Places count from 0, and a team without a record gives -1, which the callers pass on in
  // the facts unchanged.
  LeagueGMInfoReader all;
  all.ReadSorted(order);
  for (int32_t i = 0; i < all.Count(); ++i) {
    LeagueGMRecord record{};
    all.GetRecord(i, &record);
    if (record.index == team) return i;
  }
  return -1;
}

// One step of the team's general manager with its roster and the free agents open.
void runOpen(int32_t team, void (GMBrain::*step)()) {
  // The step is a member pointer so that Open and Close stay paired around whichever one runs.
  GMBrain brain(team);
  brain.Open();
  (brain.*step)();
  brain.Close();
}

}  // namespace

// The remainder keeps the result in 0 .. bound-1; a bound of 0 or less gives 0 without drawing,
// which avoids a division by zero. The result is an index into the league's team list, not a team
// id.
int32_t FranchiseBrains::DrawTeam(int32_t bound) { return bound > 0 ? RUNTIME_rand() % bound : 0; }

void FranchiseBrains::EvaluateFreeAgents(int32_t team) { runOpen(team, &GMBrain::EvaluateFreeAgents); }

void FranchiseBrains::ResignPlayers(int32_t team) { runOpen(team, &GMBrain::ResignPlayers); }

void FranchiseBrains::AgeContracts(int32_t team) { runOpen(team, &GMBrain::AgeContracts); }

void FranchiseBrains::RetireAndAge() { Retirement_Run(); }

void FranchiseBrains::BeginMoneyDay() { GMBrain::LoadTodaysGames(); }

void FranchiseBrains::EndMoneyDay() {
  // The games can go first, since the totals below come from the stored manager records.
  GMBrain::FreeTodaysGames();
  int64_t revenue = 0, expenses = 0, profit = 0;
  const int32_t teams = std::min(league->teamCount, int32_t(LEAGUE_MAX_TEAMS));
  for (int32_t i = 0; i < teams; ++i) {
    LeagueGMRecord gm{};
    // A team whose record cannot be read is left out of the sums, though the printed team count
    // still includes it.
    if (LeagueGMInfoReader().ReadGM(league->teams[i], &gm) != 0) continue;
    revenue += gm.reve;
    expenses += gm.expe;
    profit += gm.prof;
  }
  int year = 0, month = 0, day = 0, dayOfYear = 0;
  DATE_toymd(league->currentDay, &year, &month, &day, &dayOfYear);
  PRINT_print(PRINT_GENERAL, "FranchiseBrains - money day %04d-%02d-%02d: %d teams, revenue %lld, expenses %lld, profit %lld\n",
              year, month, day, int(teams), static_cast<long long>(revenue), static_cast<long long>(expenses),
              static_cast<long long>(profit));
}

void FranchiseBrains::SpendUpgradePoints(int32_t team) {
  GMBrain brain(team);
  // Spend changes only the brain's record in memory. Write stores it, and has to do so before
  // DailyMoney builds its own brain for the same team.
  GMUpgrades::Spend(&brain.Record());
  brain.Write();
}

void FranchiseBrains::DailyMoney(int32_t team, bool userControlled) {
  GMBrain brain(team);
  brain.UpdateDay(userControlled);
}

void FranchiseBrains::ProcessContracts(uint16_t date) { LeagueCondition_EndExpired(date); }

void FranchiseBrains::RunDraft() {
  std::vector<int32_t> order;
  // Without standings the order stays empty here, and the loop below then fills it in team-list
  // order.
  if (const std::unique_ptr<StatsQuery> standings{StatsQuery::InitStandings(league->seasonYear, 0)}) {
    standings->Sort(STATS_COLUMN_POINTS, 1, 2);
    // The sort puts the best team in row 0, so walking up from the last row lets the worst team
    // pick first: with 30 rows the order is row 29, 28, down to 0.
    for (int32_t row = standings->GetRowCount() - 1; row >= 0; --row)
      order.push_back(standings->Value(row, STATS_COLUMN_TEAM));
  }
  // These flags are indexed by team id, while the draft order is a list of ids. Hence the range
  // check below; ids that are not in the league stay false.
  std::vector<bool> computer(GM_TEAMS, false);
  for (int32_t i = 0; i < league->teamCount && i < LEAGUE_MAX_TEAMS; ++i) {
    const int32_t team = league->teams[i];
    // The search keeps a team already placed by the standings from getting a second turn.
    if (std::find(order.begin(), order.end(), team) == order.end()) order.push_back(team);
    if (team >= 0 && team < GM_TEAMS) computer[size_t(team)] = league->IsComputerTeam(team);
  }
  const int32_t drafted = GMBrain::Draft(order, computer);
  PRINT_print(PRINT_GENERAL, "FranchiseBrains::RunDraft - %d rookies drafted\n", int(drafted));
}

void FranchiseBrains::SignDraftPicks(int32_t team) { runOpen(team, &GMBrain::SignDraftPicks); }

void FranchiseBrains::UserDraftStep(int32_t team) {
  // The rights are cleared before the refresh so that the cached rosters take in the change.
  GMBrain(team).ClearDraftPicks();
  RosterBrain_RefreshAllDraftPicks();
}

bool FranchiseBrains::OwnsDraftPicks(int32_t team) {
  const RosterBrain roster(team);
  // A team without a roster block counts as owning no picks.
  return roster.Block() && !roster.Block()->draftPicks.empty();
}

void FranchiseBrains::RunCpuTrades() { LeagueSeason_RunCpuTrades(league->Layout(), league->teamCount); }

void FranchiseBrains::StartPlayoffs() {
  // The league's playoff round is still 0 during this call; FranchiseCalendar sets it to 1 only
  // after it returns.
  league->WriteRoundRows();
  PRINT_print(PRINT_GENERAL, "FranchiseBrains::StartPlayoffs - round 1 of %d\n", int(league->seasonYear));
}

bool FranchiseBrains::PlayoffRoundStep(int32_t* champion) {
  LeagueSeasonStructures* playoffs = league->MainPlayoffs();
  // On both early returns *champion is left as the caller set it, which is -1 in
  // FranchiseCalendar.
  if (!playoffs || !playoffs->AdvanceRound(league->currentDay, league->playoffRound)) return false;
  // A finished round that is not the last only raises the round number. The champion is read once
  // the playoffs have stopped running or the round has reached ROUNDS.
  if (playoffs->PlayoffsRunning() && league->playoffRound < LeagueSeasonStructures::ROUNDS) {
    ++league->playoffRound;
    return false;
  }
  LeagueStateValueReader().Read(LEAGUE_STATE_CHAMPION, champion);
  PRINT_print(PRINT_GENERAL, "FranchiseBrains::PlayoffRoundStep - champion of %d: %s\n", int(league->seasonYear),
              LeagueTeam_DisplayName(*champion).c_str());
  return true;
}

void FranchiseBrains::RecordRegularSeasonAccomplishments() {
  const std::unique_ptr<StatsQuery> standings(StatsQuery::InitStandings(league->seasonYear, 0));
  if (standings) standings->Sort(STATS_COLUMN_POINTS, 1, 2);
  // Missing standings count as zero rows, so the draft position keeps its default while attendance
  // is still scored.
  const int32_t rows = standings ? standings->GetRowCount() : 0;
  for (int32_t i = 0; i < league->teamCount && i < LEAGUE_MAX_TEAMS; ++i) {
    const int32_t team = league->teams[i];
    GMAccomplishmentFacts facts;
    facts.attendanceRank = placeOf(team, ATTENDANCE_ORDER);
    // The row is turned round to match the draft order: with 30 teams the top row 0 gives position
    // 29 and the bottom row 29 gives 0. A team not in the standings keeps the default.
    for (int32_t row = 0; row < rows; ++row)
      if (standings->Value(row, STATS_COLUMN_TEAM) == team) facts.draftPosition = league->teamCount - 1 - row;
    const int32_t gained = GMAccomplishments(team).Score(REGULAR_SEASON_GROUP, facts);
    PRINT_print(PRINT_GENERAL, "FranchiseBrains::RecordRegularSeasonAccomplishments - %s: %d points\n",
                LeagueTeam_DisplayName(team).c_str(), int(gained));
  }
}

void FranchiseBrains::RecordPlayoffAccomplishments() {
  // The playoffs: each team's profit rank and the round it reached, read from
  // the series result its league row keeps; then its manager's last playoff
  // run (and a championship for the champion).
  for (int32_t i = 0; i < league->teamCount && i < LEAGUE_MAX_TEAMS; ++i) {
    const int32_t team = league->teams[i];
    // FranchiseNewSeasonTask sets this same field back to 0, so the results have to be scored
    // before the next season starts.
    const int32_t result = LeagueTeamInfoReader().ReadTeamCont(team);
    GMAccomplishmentFacts facts;
    facts.profitRank = placeOf(team, PROFIT_ORDER);
    facts.playoffRound = Franchise_PlayoffRank(result);
    const int32_t gained = GMAccomplishments(team).Score(PLAYOFF_GROUP, facts);
    PRINT_print(PRINT_GENERAL, "FranchiseBrains::RecordPlayoffAccomplishments - %s: %d points\n",
                LeagueTeam_DisplayName(team).c_str(), int(gained));
  }
  for (int32_t i = 0; i < league->teamCount && i < LEAGUE_MAX_TEAMS; ++i) {
    const int32_t team = league->teams[i];
    const int32_t result = LeagueTeamInfoReader().ReadTeamCont(team);
    LeagueGMRecord gm{};
    // The record is read whole, changed and written back whole, so a failed read has to skip the
    // team or a zeroed record would be stored.
    if (LeagueGMInfoReader().ReadGM(team, &gm) != TDB_OK) continue;
    // The value is overwritten on each run, but the cup count is added to: result 10 stores 5 and
    // one more cup, result 9 stores 3 and no cup. A second run for the same playoffs would count
    // the cup twice.
    gm.prun = Franchise_PlayoffValue(result);
    if (result == SERIES_CHAMPION) ++gm.points[GM_CUPS];
    LeagueGMWriter().WriteGM(gm);
  }
  // The ranking is a separate last pass because placeOf reads the list anew and so sees the
  // records of all teams after the writes above.
  for (int32_t i = 0; i < league->teamCount && i < LEAGUE_MAX_TEAMS; ++i) {
    const int32_t team = league->teams[i];
    GMAccomplishmentFacts facts;
    facts.gmRank = placeOf(team, RANKING_ORDER);
    GMAccomplishments(team).Score(RANKING_GROUP, facts);
  }
}

void FranchiseBrains::PickAwards(int32_t year) {
  LeagueSeason_WriteTeamAwards(year);
  LeagueSeason_WritePlayerAwards(year);
}

void FranchiseBrains::WritePeriod(uint16_t start, uint16_t end, int32_t type) {
  LeagueCalendarWriter().WritePeriod(start, end, type);
}

void FranchiseBrains::ReadUserRecord(int32_t* points, int32_t* seconds, int32_t* ruleLevel) {
  int32_t user = 0;
  LeagueStateValueReader().Read(LEAGUE_STATE_USER_TEAM, &user);
  // The second count is the manager's cups, the figure RecordPlayoffAccomplishments raises for a
  // champion. Each is worth 30 points in Franchise_HallOfFameScore.
  const GMBrain brain(user);
  *points = brain.Record().points[GM_EPTS];
  *seconds = brain.Record().points[GM_CUPS];
  RuleLevelSet rules;
  LeagueRulesReader().ReadLevels(&rules);
  *ruleLevel = rules.Get(DIFFICULTY_RULE);
}

void FranchiseBrains::EnterHallOfFame(double score) {
  int32_t user = 0, setting = 0;
  LeagueStateValueReader reader;
  reader.Read(LEAGUE_STATE_USER_TEAM, &user);
  reader.Read(LEAGUE_STATE_HALL_OF_FAME_RULE, &setting);
  const GMBrain brain(user);
  LeagueGMHallOfFameRecord entry{};
  STR_copy(entry.firstName, sizeof entry.firstName, brain.Record().firstName);
  STR_copy(entry.lastName, sizeof entry.lastName, brain.Record().lastName);
  STR_copy(entry.team, sizeof entry.team, LeagueTeam_DisplayName(user).c_str());
  // In a hall of fame entry this field carries the manager's points, the same figure that went
  // into the score.
  entry.expe = brain.Record().points[GM_EPTS];
  entry.cups = brain.Record().points[GM_CUPS];
  // The fraction is cut off, so 1007.9 is stored and compared as 1007.
  entry.scor = int32_t(score);
  entry.skil = setting;
  LeagueGMHallOfFameReader hall;
  hall.ReadAll();
  // A negative count is raised to 0 first, since converting it to size_t would ask for an enormous
  // vector.
  std::vector<LeagueGMHallOfFameRecord> entries(size_t(std::max<int32_t>(hall.Count(), 0)));
  for (int32_t i = 0; i < hall.Count(); ++i) hall.GetRecord(i, &entries[size_t(i)]);
  const int32_t place = Franchise_InsertIntoHallOfFame(&entries, entry);
  // No stored score is lower, so the table stays as it is.
  if (place < 0) return;
  LeagueGMHallOfFameWriter writer;
  // Entries above the place have not changed. Those from it down hold new contents under their old
  // indexes, so Update rewrites existing rows: with 10 entries and place 7, three rows are
  // written.
  for (size_t i = size_t(place); i < entries.size(); ++i) writer.Update(entries[i]);
  PRINT_print(PRINT_GENERAL, "FranchiseBrains::EnterHallOfFame - %s %s enters at place %d\n", entry.firstName,
              entry.lastName, int(place + 1));
}

void FranchiseBrains::TakeGateMoney(int32_t home, int32_t away, float strength) {
  // The open, step and close order is that of runOpen, written out because this step takes an
  // argument and runOpen's steps take none.
  GMBrain host(home);
  host.Open();
  host.AddHomeGateRevenue(strength);
  host.Close();
  GMBrain visitors(away);
  visitors.Open();
  visitors.Close();
}

void FranchiseBrains::UpdateMorale(int32_t team, bool, bool) {
  RosterBrain roster(team);
  roster.UpdateMorale();
}
