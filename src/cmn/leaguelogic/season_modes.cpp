/*
 * Runs the seasons of league types 2 to 8 as a small state machine of a phase and a playoff round.
 * Calendar periods drive it: writing a period plans a later OnCalendarEvent, which starts the
 * playoffs, steps a round or moves the phase. Finished games pass through FinishGame and
 * SetGameSeriesInfo, which update the match statistics and the teams' series statuses. One class
 * serves the types through a table of constants and one of two playoff objects, while the
 * tournament and the franchise override the steps that differ. PrepareSave and FinishLoad carry a
 * running playoff over a save through the league state values.
 */
#include "cmn/leaguelogic/season_modes.h"

#include <algorithm>
#include <memory>
#include <new>
#include <vector>

#include "platform/text/named_value_list.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_stats.h"

#include "cmn/db_/db_defaults.h"
#include "cmn/db_/db_file_ops.h"
#include "cmn/db_/db_manager.h"
#include "cmn/league/league_condition.h"
#include "cmn/league/league_game_view.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/league_player_pool.h"
#include "cmn/league/league_playoffs.h"
#include "cmn/league/league_season_calendar.h"
#include "cmn/league/league_structures.h"
#include "cmn/league/league_tasks.h"
#include "cmn/league/records/league_awards_writer.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/league_cpu_trades.h"
#include "platform/events/event_manager.h"
#include "cmn/league/records/league_team_structure.h"
#include "cmn/leaguelogic/franchise_brains.h"
#include "cmn/leaguelogic/gm_brain.h"
#include "cmn/leaguelogic/gm_finances.h"
#include "cmn/leaguelogic/league_tuning_readers.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "cmn/leaguelogic/schedule_brain.h"
#include "cmn/leaguelogic/stats_query.h"
#include "cmn/leaguelogic/tournament_schedule.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"

namespace {

// The values of league types 2 to 8: the database's league mode ("MODE"),
// the fixed schedule length (0: the settings' length), the descriptor's flag
// and competition code, the points for a win after a load and whether the
// constructor sets the point values.
struct ModeValues {
  int32_t databaseMode;
  int32_t scheduleLength;
  int32_t flag;
  int32_t competition;
  int32_t winPoints;
  bool pointsAtConstruction;
  int32_t overtimeLossPoints;  // at construction
};
// Rows follow the league types from 2 on, so type 4 is the third row: database mode 2 and a fixed
// schedule of 82 games.
constexpr ModeValues MODES[7] = {
    {6, 0, 1, 2, 2, true, 1},  {1, 0, 1, 2, 2, true, 1},  {2, 82, 1, 2, 2, true, 1}, {7, 0, 0, 3, 2, true, 0},
    {4, 50, 1, 4, 3, true, 1}, {3, 56, 1, 5, 3, false, 1}, {5, 52, 0, 6, 3, true, 1},
};
// A type outside 2 to 8 gets row 1, the values of type 3, instead of an index out of range.
const ModeValues& modeValues(int32_t type) { return MODES[type >= 2 && type <= 8 ? type - 2 : 1]; }

constexpr int32_t OVERTIME_WIN_POINTS = 2;
constexpr int32_t TIE_POINTS = 1;
// Game kinds: a regular-season game; playoff round r is this plus r.
constexpr int32_t REGULAR_SEASON_GAME = LEAGUE_GAME_KIND_REGULAR;
// Series lengths of rounds 2, 3 and 4 of types 7 and 8 (type 6 plays 7 each).
constexpr int32_t SHORT_SERIES = 5;
// Match team statistics the modes set: games left, and the round check's
// answer (1 in the round's tree, 2 not).
constexpr int TEAM_STAT_GAMES_LEFT = 10;
constexpr int TEAM_STAT_IN_ROUND = 12;
constexpr int TEAM_STAT_RESULTS[4] = {1, 2, 3, 4};  // wins, losses, ties, overtime losses

// A side's games so far: wins, losses, ties and overtime losses of the match's team statistics.
int32_t gamesPlayed(IGameStats* stats, int side) {
  int32_t played = 0;
  for (int kind : TEAM_STAT_RESULTS) played += stats->GetTeamStat(side, kind);
  return played;
}

constexpr int TEAM_ID = 0;
// The playoffs-only league's fixed start: 13 April 2004 (months and days from 0).
constexpr int PLAYOFFS_ONLY_YEAR = 2004, PLAYOFFS_ONLY_MONTH = 3, PLAYOFFS_ONLY_DAY = 12;
constexpr int32_t FRANCHISE_SALARY_CAP = 12000000;
constexpr int32_t FRANCHISE_SALARY_FLOOR = 300000;
// Type 7's rule: the 18 skaters' results of period 3, result 3, and player value 17.
constexpr int TYPE7_SKATERS = 18;
constexpr int TYPE7_PERIOD = 3;
constexpr int TYPE7_RESULT = 3;
constexpr int TYPE7_PLAYER_VALUE = 17;
// Calendar periods the modes act on.
constexpr int32_t PLAYOFFS_START_PERIOD = 8;
constexpr int32_t CONDITION_PERIOD = 14;
constexpr int32_t PHASE_PERIOD = 9;
constexpr int32_t DEADLINE_EVENT_PERIOD = 11;
constexpr int32_t TRADES_PERIOD = 21;
// Events: period 11's (immediate, argument 1) and the champion's (queued).
constexpr uint16_t DEADLINE_EVENT = 42;
constexpr uint16_t CHAMPION_EVENT = 46;
// Playoff rounds of the two families; past the final the round is this.
constexpr int32_t MAIN_FIRST_ROUND = 1;
constexpr int32_t LAST_ROUND = 4;
constexpr int32_t PLAYOFF_TEAMS_PER_CONFERENCE = 8;
// The tournament's knock-out games are one-game series; four of each pool go
// on, ranked by the standings of the season its league is made for.
constexpr int32_t TOURNAMENT_SERIES = 1;
constexpr int32_t TOURNAMENT_QUALIFIERS_PER_POOL = 4;
constexpr int32_t TOURNAMENT_YEAR = 2003;

}  // namespace

// The layout is built first because a single-table league names its playoff structures after it.
// One of the two playoff objects is created, and later methods tell the families apart by which
// pointer is set. The allocation can fail and leave both null, so those methods test the pointer
// before use.
LeagueSeasonMode::LeagueSeasonMode(int32_t type) : type(type) {
  League_BuildStructureForType(0, type, &layout, nullptr);
  if (SingleTable())
    tablePlayoffs.reset(new (std::nothrow) LeaguePlayoffStructures(layout.Name()));
  else
    mainPlayoffs.reset(new (std::nothrow) LeagueSeasonStructures);
  if (!tablePlayoffs && !mainPlayoffs) PRINT_print(PRINT_DATABASE, "LeagueSeasonMode - no room for the playoffs\n");
  if (tablePlayoffs && type != LEAGUE_TYPE_6) {
    tablePlayoffs->SetSeriesLength(1, SHORT_SERIES);
    tablePlayoffs->SetSeriesLength(2, SHORT_SERIES);
  }
  const ModeValues& values = modeValues(type);
  // Type 7 is the one row that skips this: creating such a league leaves the standings' point
  // values as they were until FinishLoad sets them.
  if (values.pointsAtConstruction)
    LeagueStandings_SetPointValues(values.winPoints, values.overtimeLossPoints, OVERTIME_WIN_POINTS, TIE_POINTS);
}

LeagueSeasonMode::~LeagueSeasonMode() = default;

int32_t LeagueSeasonMode::DatabaseMode() const { return modeValues(type).databaseMode; }

// Types 2, 3 and 5 have 0 in the table and so take the length from the settings; type 8, for
// example, gives 52 whatever the settings say.
int32_t LeagueSeasonMode::ScheduleLengthFor(const LeagueSettings& settings) const {
  const int32_t fixed = modeValues(type).scheduleLength;
  return fixed ? fixed : League::ScheduleLengthFor(settings);
}

void LeagueSeasonMode::WriteSettings(NamedValueList* list) const {
  list->SetInt("MODE", DatabaseMode());
  if (type == LEAGUE_TYPE_SEASON || type == LEAGUE_TYPE_FRANCHISE) list->SetInt("SCHEDULE LENGTH", scheduleLength);
  if (type == LEAGUE_TYPE_FRANCHISE) list->SetInt("USER TEAM", userTeam);
}

void LeagueSeasonMode::SetPointValuesFromState() const {
  // Starts at one point, which stays in force if the read stores nothing. The win points come from
  // the type's table and not from the state.
  int32_t overtimeLoss = 1;
  LeagueStateValueReader().Read(LEAGUE_STATE_SETTING_30, &overtimeLoss);
  LeagueStandings_SetPointValues(modeValues(type).winPoints, overtimeLoss, OVERTIME_WIN_POINTS, TIE_POINTS);
}

void LeagueSeasonMode::GetGameDescriptor(int32_t row, LeagueGameDescriptor* out) {
  // The base class fills the descriptor first; the flag, the competition and the game kind are
  // then replaced by this type's values.
  League::GetGameDescriptor(row, out);
  const ModeValues& values = modeValues(type);
  out->flag = values.flag;
  out->competition = values.competition;
  // The phase after the last regular game still counts as regular, so a game in that gap keeps the
  // regular kind.
  const bool regular = phase == LEAGUE_PHASE_REGULAR_SEASON || phase == LEAGUE_PHASE_REGULAR_SEASON_OVER;
  const bool playoffs = phase == LEAGUE_PHASE_PLAYOFFS;
  // Stays 0 when no case below applies, for example in a main season that is already over.
  out->gameKind = 0;
  switch (type) {
    case LEAGUE_TYPE_TWO_CONFERENCES:
      if (InPlayoffs()) out->gameKind = REGULAR_SEASON_GAME + playoffRound;
      break;
    case LEAGUE_TYPE_TOURNAMENT:
      // Round 0 is the pool stage and gives the regular kind itself; a final in round 4 gives that
      // kind plus 4. The phase is not asked, so the kind stays after the champion is known.
      if (playoffRound >= 0 && playoffRound <= LAST_ROUND) out->gameKind = REGULAR_SEASON_GAME + playoffRound;
      break;
    default: {
      // The single-table types play rounds 2 to 4 only.
      const int32_t firstRound = SingleTable() ? LeaguePlayoffStructures::FIRST_ROUND : MAIN_FIRST_ROUND;
      if (regular) out->gameKind = REGULAR_SEASON_GAME;
      // Both tests are needed: the main season sets its round before the phase reaches the
      // playoffs, and until then its games are of the regular kind.
      if (playoffs && playoffRound >= firstRound && playoffRound <= LAST_ROUND)
        out->gameKind = REGULAR_SEASON_GAME + playoffRound;
    }
  }
}

void LeagueSeasonMode::GetTeamDescriptor(IGameExecutor* game, LeagueTeamDescriptor* out) {
  if (type != LEAGUE_TYPE_TWO_CONFERENCES) {
    League::GetTeamDescriptor(game, out);
    return;
  }
  // The playoffs-only league reads no arena.
  out->homeTeam = game->GetTeams()->GetTeamOption(0, TEAM_ID);
  out->arenaFlag = 0;
  out->arenaFlagCopy = 0;
  // Full strength, on the scale of the franchise's override, where 100 percent attendance gives
  // 1.0.
  out->strength = 1.0f;
  LeagueStateValueReader().Read(LEAGUE_STATE_SETTING_26, &out->periodValue);
}

// Each side is counted by its own results. With a length of 82 and 40 wins, 20 losses, 2 ties and
// 5 overtime losses, 67 games are played and 15 are left.
void LeagueSeasonMode::SetGamesLeft(IGameExecutor* game, int32_t length) const {
  IGameStats* stats = game->GetStats();
  for (int side = 0; side < 2; ++side) stats->SetTeamStat(side, TEAM_STAT_GAMES_LEFT, length - gamesPlayed(stats, side));
}

// Marks at most one skater a side: the first of the 18 whose result for the period is 1. Nothing
// happens unless the rule's state value can be read and is not zero.
void LeagueSeasonMode::MarkType7Skater(IGameExecutor* game) const {
  int32_t rule = 0;
  if (!LeagueStateValueReader().Read(LEAGUE_STATE_TYPE7_RULE, &rule) || !rule) return;
  for (int side = 0; side < 2; ++side) {
    // Outside the playoffs a side is passed over until its results add up to at least three games;
    // in a playoff round there is no such wait.
    if (playoffRound == 0 && gamesPlayed(game->GetStats(), side) <= 2) continue;
    for (int j = 0; j < TYPE7_SKATERS; ++j)
      if (game->GetResults()->GetPeriodPlayerResult(side, j, TYPE7_PERIOD, TYPE7_RESULT) == 1) {
        game->GetTeams()->SetPlayerOption(side, TYPE7_PLAYER_VALUE, j, 1);
        break;
      }
  }
}

// Writes an answer for both sides in every case. A null tree counts as holding no team, so both
// sides then get 2.
void LeagueSeasonMode::CheckRound(IGameExecutor* game, const LeagueTeamStructure* tree) {
  for (int side = 0; side < 2; ++side) {
    const int32_t team = game->GetTeams()->GetTeamOption(side, TEAM_ID);
    bool found = false;
    for (int i = 0; tree && i < tree->CountTeams() && !found; ++i) found = tree->GetTeamByIndex(i) == team;
    game->GetStats()->SetTeamStat(side, TEAM_STAT_IN_ROUND, found ? 1 : 2);
  }
}

// Playoff games ask whether the teams are in the round's tree, regular games refresh the games
// left. The franchise counts down from its fixed 82 games, the season from the length kept in the
// league.
void LeagueSeasonMode::FinishGame(IGameExecutor* game) {
  if (!game) return;
  switch (type) {
    // This type has no regular season, so the round is checked without asking InPlayoffs first.
    case LEAGUE_TYPE_TWO_CONFERENCES: CheckRound(game, FirstRoundGroup()); break;
    case LEAGUE_TYPE_SEASON:
    case LEAGUE_TYPE_FRANCHISE:
      if (InPlayoffs())
        CheckRound(game, FirstRoundGroup());
      else
        SetGamesLeft(game, type == LEAGUE_TYPE_FRANCHISE ? modeValues(type).scheduleLength : scheduleLength);
      break;
    case LEAGUE_TYPE_TOURNAMENT:
      // The tournament looks through the whole tree of the round being played, where the other
      // types look only in the first group of round 1.
      if (InPlayoffs()) CheckRound(game, GetStructure(playoffRound));
      break;
    default:
      // The single-table types set only the games left, and only before the playoffs; type 7 marks
      // its skater in either stage.
      if (!InPlayoffs()) SetGamesLeft(game, modeValues(type).scheduleLength);
      if (type == LEAGUE_TYPE_7) MarkType7Skater(game);
  }
}

// The single-table types keep a length for each round. The tournament answers 0, as its knock-out
// games are run by its own methods. The others share one length for all rounds, decoded from the
// format that SetUpSeason stored in the state.
int32_t LeagueSeasonMode::GetSeriesLength(int32_t round) const {
  if (tablePlayoffs) return tablePlayoffs->GetSeriesLength(round);
  if (type == LEAGUE_TYPE_TOURNAMENT) return 0;
  int32_t format = 0;
  LeagueStateValueReader().Read(LEAGUE_STATE_SERIES_LENGTH, &format);
  return LeaguePlayoff_SeriesLength(format);
}

const LeagueTeamStructure* LeagueSeasonMode::GetStructure(int32_t index) {
  const bool round = index >= MAIN_FIRST_ROUND && index <= LAST_ROUND;
  // Index 0 is the regular layout for every type. Outside rounds 1 to 4 the playoffs-only league
  // also answers with its layout, so index 5 gives the layout there and null elsewhere.
  if (index == 0 || (!round && type == LEAGUE_TYPE_TWO_CONFERENCES)) return &layout;
  if (!round) return nullptr;
  // Single tables have no round 1, so that index gives null although it passed the range test
  // above.
  if (tablePlayoffs) return index >= LeaguePlayoffStructures::FIRST_ROUND ? tablePlayoffs->GetStructure(index) : nullptr;
  return mainPlayoffs ? mainPlayoffs->GetStructure(index) : nullptr;
}

void LeagueSeasonMode::GetPlayoffFlags(int32_t* a, int32_t* b) const {
  // Both flags are fixed at 1 for the tournament; the base class is not asked.
  if (type == LEAGUE_TYPE_TOURNAMENT) {
    *a = *b = 1;
    return;
  }
  League::GetPlayoffFlags(a, b);
}

int32_t LeagueSeasonMode::GetSeasonCount() const { return IsFranchise() ? FRANCHISE_SEASONS : 1; }

void LeagueSeasonMode::SetGameSeriesInfo(IGameExecutor* game) {
  // Round 0 has no series, so a regular-season game leaves here.
  if (!game || playoffRound == 0) return;
  IGameTeams* teams = game->GetTeams();
  const int32_t home = teams->GetTeamOption(0, TEAM_ID), away = teams->GetTeamOption(1, TEAM_ID);
  // DecideSeries is called for its side effect, the two teams' series statuses. Its answer is
  // dropped because StepKnockOut judges the whole round again when period 10 comes.
  if (type == LEAGUE_TYPE_TOURNAMENT) {
    // The knock-out rounds are single games the schedule brain judges.
    if (InPlayoffs()) ScheduleBrain_Get()->DecideSeries(home, away, playoffRound, TOURNAMENT_SERIES, nullptr, nullptr);
    return;
  }
  // At most one of the two pointers is set, so at most one of these calls runs.
  if (tablePlayoffs) tablePlayoffs->SeriesStatus(playoffRound, home, away);
  if (mainPlayoffs) mainPlayoffs->SeriesStatus(playoffRound, home, away);
}

void LeagueZYVSeason::GenerateSchedule() {
  PRINT_print(PRINT_DATABASE, "Generating the LeagueZYVSeason schedule \n");
}

// Sets the starting phase and round, then writes the periods that later reach OnCalendarEvent. The
// games must be in the database already: with none, the method leaves after setting phase and
// round, and the season gets no calendar from here.
void LeagueSeasonMode::GenerateScheduleAndCalendar(int32_t year, CWorkQueue*) {
  // The games of this type come from SetUpSeason, which writes round 1 itself, so no calendar is
  // built here.
  if (type == LEAGUE_TYPE_TWO_CONFERENCES) {
    // The playoffs-only league starts in its first playoff round.
    phase = LEAGUE_PHASE_PLAYOFFS;
    playoffRound = 1;
    return;
  }
  if (type == LEAGUE_TYPE_SEASON) PRINT_print(PRINT_GENERAL, "Generating the zyv schedule\n");
  playoffRound = 0;
  phase = LEAGUE_PHASE_REGULAR_SEASON;
  if (LeagueGameReader().CountGames() <= 0) {
    PRINT_print(PRINT_DATABASE, "LeagueSeasonMode::GenerateScheduleAndCalendar - the league has no schedule\n");
    return;
  }
  if (SingleTable()) {
    LeagueSeasonStructureHolder::BuildCalendar(currentDay);
    return;
  }
  if (type == LEAGUE_TYPE_TOURNAMENT) {
    // The pool games end the day before the schedule's last game day is
    // over: the knock-out starts on that day, after its games.
    LeagueGameReader games;
    // The call gives the day after the last game, so one is taken off: with 120 as its answer the
    // last game day is 119. The cast brings the int result of the subtraction back to a day
    // number.
    const uint16_t lastGameDay = uint16_t(League_DayAfterLastGame(&games, nullptr, currentDay) - 1);
    LeagueCalendarWriter writer;
    writer.WritePeriod(lastGameDay, lastGameDay, PLAYOFFS_START_PERIOD);
    // The condition period runs to the league's last day, or to the last game day when no later
    // last day is set, so that its end is not taken from an unset value.
    writer.WritePeriod(currentDay, lastDay > currentDay ? lastDay : lastGameDay, CONDITION_PERIOD);
    return;
  }
  LeagueSeasonCommon::BuildCalendar(currentDay, year);
}

// Null when the type has no round 1 tree, which CheckRound takes as holding no team.
const LeagueTeamStructure* LeagueSeasonMode::FirstRoundGroup() {
  const LeagueTeamStructure* round = GetStructure(MAIN_FIRST_ROUND);
  return round ? round->Child(0) : nullptr;
}

// Goes by the round and not by the playoffs phase. For the main season it is therefore true as
// soon as round 1 is written, even while the phase is still a regular-season one.
bool LeagueSeasonMode::InPlayoffs() const {
  return playoffRound >= MAIN_FIRST_ROUND && playoffRound <= LAST_ROUND && phase != LEAGUE_PHASE_SEASON_OVER;
}

bool LeagueSeasonMode::MainSeason() const { return type == LEAGUE_TYPE_SEASON || type == LEAGUE_TYPE_FRANCHISE; }

// Starts the playoffs from round 0, called by period 8 or, for the playoffs-only league, by
// SetUpSeason. Single tables rank from their layout and begin in their own first round; the others
// begin in round 1.
void LeagueSeasonMode::WriteRoundRows() {
  if (tablePlayoffs) {
    tablePlayoffs->StartPlayoffs(currentDay, seasonYear, layout);
    playoffRound = LeaguePlayoffStructures::FIRST_ROUND;
    phase = LEAGUE_PHASE_PLAYOFFS;
    return;
  }
  if (!mainPlayoffs) return;
  // The main season seeds each conference's best eight by the standings and
  // leaves the phase to period 9; the playoffs-only league keeps its round-1
  // order.
  LeagueTeamStructure first(*mainPlayoffs->GetStructure(MAIN_FIRST_ROUND));
  if (MainSeason()) {
    // The query is owned here and has to live until the ranking is done. The ranking goes into the
    // local copy, which StartPlayoffs then takes as the seeding of round 1.
    const std::unique_ptr<StatsQuery> standings(StatsQuery::InitStandings(seasonYear, 0));
    ScheduleBrain_Get()->RankTeamsInStructure(standings.get(), layout, &first, PLAYOFF_TEAMS_PER_CONFERENCE);
  } else {
    phase = LEAGUE_PHASE_PLAYOFFS;
  }
  mainPlayoffs->StartPlayoffs(currentDay, first);
  // Leaving round 0 is also the guard against a second start, since period 8 acts only while the
  // round is 0.
  playoffRound = MAIN_FIRST_ROUND;
}

// Moves the phase one step on: regular season, regular season over, playoffs, season over. A
// season that is over stays so.
void LeagueSeasonMode::AdvancePeriod() {
  PRINT_print(PRINT_GENERAL, "Advance the period\n");
  switch (phase) {
    case LEAGUE_PHASE_REGULAR_SEASON: {
      // The playoffs may already run when the regular season ended before
      // this period: they are the playoffs' phase at once.
      if (playoffRound >= MAIN_FIRST_ROUND) {
        phase = LEAGUE_PHASE_PLAYOFFS;
        break;
      }
      phase = LEAGUE_PHASE_REGULAR_SEASON_OVER;
      uint16_t start = 0, end = 0;
      // Plans the next step: period 9 on the day the playoffs start calls this method again, and
      // that call moves the phase to the playoffs. Without a stored period 8 nothing is planned.
      if (LeaguePeriodReader().ReadPeriod(PLAYOFFS_START_PERIOD, &start, &end))
        LeagueCalendarWriter().WritePeriod(start, start, PHASE_PERIOD);
      break;
    }
    case LEAGUE_PHASE_REGULAR_SEASON_OVER: phase = LEAGUE_PHASE_PLAYOFFS; break;
    case LEAGUE_PHASE_PLAYOFFS: phase = LEAGUE_PHASE_SEASON_OVER; break;
    default: break;
  }
}

void LeagueSeasonMode::OnAllStars() const { PRINT_print(PRINT_GENERAL, "AllStars will be selected\n"); }

void LeagueSeasonMode::OnTradeDeadline() const { PRINT_print(PRINT_GENERAL, "Trade deadline is coming\n"); }

void LeagueSeasonMode::OnScheduleNextRound() const {
  if (phase == LEAGUE_PHASE_PLAYOFFS) PRINT_print(PRINT_GENERAL, "Update the schedule and schedule next round\n");
}

// The daily step of the playoffs, called by period 10. It returns early while a series is open,
// moves to the next round when one is decided, and closes the season after the final.
void LeagueSeasonMode::AdvancePlayoffRound() {
  if (!InPlayoffs()) return;
  // An undecided round moves period 10 a day on; a decided one before the
  // final has its next round written from two days on.
  const bool finished = tablePlayoffs ? tablePlayoffs->AdvanceRound(currentDay, playoffRound)
                                      : mainPlayoffs && mainPlayoffs->AdvanceRound(currentDay, playoffRound);
  if (!finished) return;
  // With both playoff objects missing, finished is false and the method has returned, so
  // mainPlayoffs can be used here without a test.
  const bool running = tablePlayoffs ? tablePlayoffs->PlayoffsRunning() : mainPlayoffs->PlayoffsRunning();
  // The next round's games are written by AdvanceRound already; only the round number is left to
  // move.
  if (running && playoffRound < LAST_ROUND) {
    ++playoffRound;
    return;
  }
  int32_t champion = 0;
  LeagueStateValueReader().Read(LEAGUE_STATE_CHAMPION, &champion);
  if (EventNode* node = EVMGR_post(CHAMPION_EVENT, false)) node->SetData(&champion, sizeof champion);
  LeagueSeason_WriteTeamAwards(seasonYear);
  // The playoffs-only league gets its team awards but no player awards.
  if (type != LEAGUE_TYPE_TWO_CONFERENCES) LeagueSeason_WritePlayerAwards(seasonYear);
  // Computer trades go on in the off-season.
  LeagueCalendarWriter().WritePeriod(currentDay, lastDay > currentDay ? lastDay : currentDay, TRADES_PERIOD);
  if (MainSeason()) AdvancePeriod();
  // Set outright because one step of AdvancePeriod need not reach the end: from the regular season
  // it gets only as far as the playoffs. This also makes InPlayoffs false, so a later period 10
  // does nothing.
  phase = LEAGUE_PHASE_SEASON_OVER;
}

void LeagueSeasonMode::OnCalendarEvent(int32_t periodType) {
  // The playoffs-only league and the tournament act on the playoff periods
  // and contracts only.
  const bool fullCalendar = type != LEAGUE_TYPE_TWO_CONFERENCES && type != LEAGUE_TYPE_TOURNAMENT;
  switch (periodType) {
    case CONDITION_PERIOD: LeagueCondition_EndExpired(currentDay); break;
    case PLAYOFFS_START_PERIOD:
      // The test on round 0 keeps a repeated period 8 from seeding and writing the first round
      // again.
      if (playoffRound == 0) WriteRoundRows();
      break;
    // The main season steps through all its phases here. The single tables only close the regular
    // season, because WriteRoundRows sets their playoffs phase itself.
    case PHASE_PERIOD:
      if (MainSeason())
        AdvancePeriod();
      else if (fullCalendar && phase == LEAGUE_PHASE_REGULAR_SEASON)
        phase = LEAGUE_PHASE_REGULAR_SEASON_OVER;
      break;
    case LEAGUE_PLAYOFF_PERIOD: AdvancePlayoffRound(); break;
    case DEADLINE_EVENT_PERIOD:
      if (!fullCalendar) break;
      // The event may not be handed out, so its data is set only when there is a node.
      if (EventNode* node = EVMGR_post(DEADLINE_EVENT, true)) {
        const int32_t argument = 1;
        node->SetData(&argument, sizeof argument);
      }
      break;
    case TRADES_PERIOD:
      if (fullCalendar) LeagueSeason_RunCpuTrades(&layout, teamCount);
      break;
    default: break;
  }
}

// Expects phase and round to be loaded already, since InPlayoffs decides whether there is a series
// state to read. The point values are set on every load.
bool LeagueSeasonMode::FinishLoad() {
  SetPointValuesFromState();
  if (!InPlayoffs()) return true;
  if (tablePlayoffs) tablePlayoffs->ReadStateValues();
  // The main structures rebuild their state from their own round 1 tree, which is passed in as the
  // starting order.
  if (mainPlayoffs) mainPlayoffs->ReadStateValues(*mainPlayoffs->GetStructure(MAIN_FIRST_ROUND));
  return true;
}

// The counterpart of FinishLoad: outside the playoffs there is no series state, so nothing is
// written, and that counts as success.
bool LeagueSeasonMode::PrepareSave() {
  if (!InPlayoffs()) return true;
  if (tablePlayoffs) tablePlayoffs->WriteStateValues();
  if (mainPlayoffs) mainPlayoffs->WriteStateValues();
  return true;
}

bool LeagueSeasonMode::IsFranchise() const { return type == 4; }

// The file is found by the type's file kind and the league's name. The manager answers 0 for
// success, which is turned into true here.
bool LeagueSeasonMode::LoadLeagueFile() {
  return LeagueFileManager().LoadLeague(LeagueFileManager_FileTypeOf(type), Name().c_str()) == 0;
}

bool LeagueSeasonMode::SaveLeagueFile() {
  return LeagueFileManager().SaveLeague(LeagueFileManager_FileTypeOf(type), Name().c_str(), 0) == 0;
}

void LeagueSeasonType2::SetUpSeason(const LeagueSettings& settings) {
  // The day has to be set before WriteRoundRows, which starts the first series from currentDay.
  DATE_fromymd(&currentDay, PLAYOFFS_ONLY_YEAR, PLAYOFFS_ONLY_MONTH, PLAYOFFS_ONLY_DAY);
  LeagueStateValueWriter().Write(LEAGUE_STATE_SERIES_LENGTH, settings.playoffFormat);
  playoffRound = 0;
  WriteRoundRows();
}

void LeagueZYVSeason::SetUpSeason(const LeagueSettings& settings) {
  // GetSeriesLength reads this format back when a round's length is asked for.
  LeagueStateValueWriter().Write(LEAGUE_STATE_SERIES_LENGTH, settings.playoffFormat);
}

// Answers from the table without a league object: 0 for type 5 and 1 for the other types.
int32_t LeagueSeason_StartingOvertimeLossPoints(int32_t type) { return modeValues(type).overtimeLossPoints; }

// Pairs the teams of the current layout and spreads the games over days; the result is the last
// game day, on which SetUpSeason puts period 8.
uint16_t LeagueSeasonType5::GenerateTournamentSchedule(int32_t cycles, RuntimeRandom* random) {
  return LeagueTournament_FillDays(LeagueTournament_Pairs(*Layout(), cycles, random), Layout()->CountTeams());
}

void LeagueSeasonType5::SetUpSeason(const LeagueSettings&) {
  const uint16_t lastGameDay = GenerateTournamentSchedule(1);
  LeagueCalendarWriter().WritePeriod(lastGameDay, lastGameDay, PLAYOFFS_START_PERIOD);
}

// Counts back from the final in round 4. Four teams send two a pool on, so four play semi-finals
// in round 3; 8 or 16 teams send four a pool, so eight start in round 2. The answer 0 means that
// no knock-out is played.
int32_t LeagueSeasonType5::FirstKnockOutRound(int32_t teams) {
  switch (teams) {
    case 4: return 3;
    case 8:
    case 16: return 2;
    default: return 0;
  }
}

// Replaces the two playoff periods with the tournament's own steps; every other period goes to the
// base class.
void LeagueSeasonType5::OnCalendarEvent(int32_t periodType) {
  switch (periodType) {
    case PLAYOFFS_START_PERIOD:
      if (playoffRound == 0) StartKnockOut();
      break;
    case LEAGUE_PLAYOFF_PERIOD: StepKnockOut(); break;
    default: LeagueSeasonMode::OnCalendarEvent(periodType);
  }
}

const LeagueTeamStructure* LeagueSeasonType5::GetStructure(int32_t index) {
  if (index == 0) return Layout();
  const int32_t first = FirstKnockOutRound(Layout()->CountTeams());
  // Rounds before the first knock-out round have no tree: with 4 teams index 2 gives null, with 8
  // teams it is the first round.
  if (first == 0 || index < first || index > LAST_ROUND || !MainPlayoffs()) return nullptr;
  return MainPlayoffs()->GetStructure(index);
}

// Needs the round's tree filled, because the games are written from it. Both the first games and
// the check by period 10 fall on the next day; if a game is still open then, StepKnockOut moves
// the check on by a day.
void LeagueSeasonType5::ScheduleKnockOutRound(int32_t round, const LeagueTeamStructure* losers) {
  int32_t pattern[SERIES_PATTERN_GAMES] = {};
  LeaguePlayoff_SeriesPattern(TOURNAMENT_SERIES, pattern);
  const uint16_t next = uint16_t(currentDay + 1);
  ScheduleBrain_Get()->SeedPlayoffRound(next, TOURNAMENT_SERIES, pattern, *MainPlayoffs()->GetStructure(round), round,
                                        losers);
  LeagueCalendarWriter().WritePeriod(next, next, LEAGUE_PLAYOFF_PERIOD);
}

// Ranks each pool, crosses the best teams into two groups and writes the first round's games. When
// it gives up, the round stays 0 and the phase is unchanged.
void LeagueSeasonType5::StartKnockOut() {
  const int32_t first = FirstKnockOutRound(Layout()->CountTeams());
  // Two pools are required, since the seeding below reads children 0 and 1 of the layout without
  // testing them.
  if (first == 0 || !MainPlayoffs() || Layout()->ChildCount() < 2) {
    PRINT_print(PRINT_DATABASE, "LeagueSeasonType5::StartKnockOut - no knock-out for %d teams\n",
                Layout()->CountTeams());
    return;
  }
  playoffRound = first;
  phase = LEAGUE_PHASE_PLAYOFFS;
  LeagueTeamStructure* tree = MainPlayoffs()->GetStructure(first);
  tree->CopyFrom(*Layout());
  // The smaller pool sets the number for both: pools of 8 are cut to 4 qualifiers, pools of 2 send
  // both teams.
  const int32_t perPool = std::min(Layout()->Child(0)->CountTeams(), Layout()->Child(1)->CountTeams());
  const int32_t ranked = std::min(perPool, TOURNAMENT_QUALIFIERS_PER_POOL);
  const std::unique_ptr<StatsQuery> standings(StatsQuery::InitStandings(TOURNAMENT_YEAR, 1));
  LeagueTeamStructure pools;
  ScheduleBrain_Get()->RankTeamsInStructure(standings.get(), *Layout(), &pools, ranked);
  // Places count from 1, so place(0, 1) is the team at index 0 of the first pool's ranking.
  auto place = [&](int pool, int32_t n) {
    const LeagueTeamStructure* child = pools.Child(pool);
    return child && n <= child->TeamCount() ? child->GetTeamByIndex(n - 1) : 0;
  };
  // Four a pool: the two best of one pool meet the third and fourth of the
  // other; two a pool: each winner meets the other pool's second.
  LeagueTeamStructure crossed[2];
  for (int pool = 0; pool < 2; ++pool) {
    const int other = 1 - pool;
    // The order in the list makes the pairs, as a series takes one team from each end. For pool 0
    // the four are its first and second, then the other pool's third and fourth: first meets
    // fourth and second meets third.
    const std::vector<int32_t> teams =
        ranked >= TOURNAMENT_QUALIFIERS_PER_POOL
            ? std::vector<int32_t>{place(pool, 1), place(pool, 2), place(other, 3), place(other, 4)}
            : std::vector<int32_t>{place(pool, 1), place(other, 2)};
    crossed[pool].SetName(Layout()->Child(pool)->Name());
    crossed[pool].SetTeams(int32_t(teams.size()), teams.data());
  }
  LeagueTeamStructure seeded;
  seeded.SetName(Layout()->Name());
  seeded.SetChildren(2, crossed);
  // The crossed groups must be in the round's tree before ScheduleKnockOutRound, which reads its
  // pairs from there.
  tree->CopyFrom(seeded);
  ScheduleKnockOutRound(first, nullptr);
  if (EventNode* node = EVMGR_post(LEAGUE_PLAYOFF_EVENT, false)) {
    const int32_t argument = 0;
    node->SetData(&argument, sizeof argument);
  }
}

// Called by period 10. It lets the schedule brain judge the round and then waits a day, sets up
// the next round or ends the tournament.
void LeagueSeasonType5::StepKnockOut() {
  if (!InPlayoffs() || !GetStructure(playoffRound)) return;
  const int32_t round = playoffRound;
  LeagueTeamStructure winners, losers;
  switch (ScheduleBrain_Get()->AdvanceRound(*GetStructure(round), &winners, round, TOURNAMENT_SERIES, &losers)) {
    // A game is still open, for example because the second pair of a list plays a day after the
    // first, so the check is planned again for tomorrow.
    case 0: {
      const uint16_t next = uint16_t(currentDay + 1);
      LeagueCalendarWriter().WritePeriod(next, next, LEAGUE_PLAYOFF_PERIOD);
      break;
    }
    case 1:
      // Round 4 has no round after it, so the step ends here without touching round or trees.
      if (round >= LAST_ROUND) break;
      playoffRound = round + 1;
      // The winners become the next round's tree before its games are written. They keep their
      // pair order, and so the bracket.
      MainPlayoffs()->GetStructure(playoffRound)->CopyFrom(winners);
      // The semi-finals' losers play their game beside the final.
      ScheduleKnockOutRound(playoffRound, round == LAST_ROUND - 1 ? &losers : nullptr);
      break;
    default: {
      // With the champion decided, the winners' tree holds that team first. The phase set below
      // ends InPlayoffs, so a further period 10 returns at once.
      const int32_t champion = winners.GetTeamByIndex(0);
      PRINT_print(PRINT_GENERAL, "The tournament's champion is team %d\n", champion);
      if (EventNode* node = EVMGR_post(CHAMPION_EVENT, false)) node->SetData(&champion, sizeof champion);
      phase = LEAGUE_PHASE_SEASON_OVER;
    }
  }
}

bool LeagueSeasonType5::FinishLoad() {
  SetPointValuesFromState();
  // The constructor built the layout for a team count of 0. The stored count rebuilds it at its
  // real size, and this has to come before the layout is used below to restore the rounds.
  int32_t teams = 0;
  if (LeagueStateValueReader().Read(LEAGUE_STATE_TEAM_COUNT, &teams) && teams > 0)
    League_BuildStructureForType(teams, LEAGUE_TYPE_TOURNAMENT, MutableLayout(), nullptr);
  if (!MainPlayoffs()) return true;
  if (InPlayoffs()) MainPlayoffs()->ReadStateValues(*Layout());
  // Tree 1 is the pools whatever their size.
  MainPlayoffs()->GetStructure(1)->CopyFrom(*Layout());
  return true;
}

// The pool stage has no knock-out state, so nothing is written before the first knock-out round.
bool LeagueSeasonType5::PrepareSave() {
  if (InPlayoffs() && MainPlayoffs()) MainPlayoffs()->WriteStateValues();
  return true;
}

void LeagueZYVFranchiseSeason::OnCalendarEvent(int32_t periodType) {
  FranchiseBrains brains(this);
  // A work object that was set takes the place of the local brains. The calendar is a temporary,
  // and the brains live on the stack until its call is done.
  FranchiseCalendar(this, work ? work : &brains).OnCalendarEvent(periodType);
}

void LeagueZYVFranchiseSeason::GetTeamDescriptor(IGameExecutor* game, LeagueTeamDescriptor* out) {
  // The base call comes first because it fills the home team that the attendance is worked out
  // from. An attendance of 85 percent gives a strength of 0.85.
  LeagueSeasonMode::GetTeamDescriptor(game, out);
  const int32_t away = game->GetTeams()->GetTeamOption(1, TEAM_ID);
  out->strength = float(Attendance(out->homeTeam, away).Percent()) * 0.01f;
}

void LeagueZYVFranchiseSeason::FinishGame(IGameExecutor* game) {
  // The base call has to run first: it adds up team statistics 1 to 4 for the games left, while
  // the loop below writes statistics from 0 on.
  LeagueSeasonMode::FinishGame(game);
  if (!game) return;
  for (int side = 0; side < 2; ++side) {
    const int32_t team = game->GetTeams()->GetTeamOption(side, TEAM_ID);
    // Only a user's team gets its upgrades written, each one higher than stored, so an upgrade of
    // 0 shows as 1.
    if (!IsUserTeam(team)) continue;
    const GMBrain brain(team);
    for (int i = 0; i < LEAGUE_GM_UPGRADES; ++i) game->GetStats()->SetTeamStat(side, i, brain.Record().upgrades[i] + 1);
  }
}

// Runs after regular games too: the base class returns early in round 0, but the franchise's work
// after a game follows in every stage.
void LeagueZYVFranchiseSeason::SetGameSeriesInfo(IGameExecutor* game) {
  if (!game) return;
  LeagueSeasonMode::SetGameSeriesInfo(game);
  FranchiseGame played;
  played.row = game->GetGameIndex();
  played.home = game->GetTeams()->GetTeamOption(0, TEAM_ID);
  played.away = game->GetTeams()->GetTeamOption(1, TEAM_ID);
  played.homeGoals = game->GetStats()->GetTeamStat(0, LEAGUE_GAME_TEAM_GOALS);
  played.awayGoals = game->GetStats()->GetTeamStat(1, LEAGUE_GAME_TEAM_GOALS);
  LeagueTeamDescriptor descriptor;
  // The strength is worked out again through the franchise's own descriptor, so the record carries
  // the attendance of this pairing.
  GetTeamDescriptor(game, &descriptor);
  played.strength = descriptor.strength;
  // Stays -1, which is no team's id, if the state gives no user team.
  int32_t user = -1;
  LeagueStateValueReader().Read(LEAGUE_STATE_USER_TEAM, &user);
  FranchiseBrains brains(this);
  FranchiseCalendar(this, work ? work : &brains).AfterGame(played, user);
}

void LeagueZYVFranchiseSeason::SetUpSeason(const LeagueSettings& settings) {
  LeagueTuning_LoadGMContractLogic();
  GMBrain::LoadAccomplishments();
  GMBrain::LoadTVContract();
  LeagueSeason_ProcessFreeAgents(settings.rosterSource == LEAGUE_ROSTERS_CUSTOM, true);
  // These values live in the league state, where other methods read them back. The schedule length
  // is the table's 82 games, whatever the settings ask for.
  LeagueStateValueWriter state;
  state.Write(LEAGUE_STATE_SERIES_LENGTH, settings.playoffFormat);
  state.Write(LEAGUE_STATE_HALL_OF_FAME_RULE, settings.ruleLevels.Get(0));
  state.Write(LEAGUE_STATE_HIGHEST_MONEY, FRANCHISE_SALARY_CAP);
  state.Write(LEAGUE_STATE_SALARY_FLOOR, FRANCHISE_SALARY_FLOOR);
  state.Write(LEAGUE_STATE_SCHEDULE_LENGTH, modeValues(LEAGUE_TYPE_FRANCHISE).scheduleLength);
}

void LeagueZYVFranchiseSeason::GenerateSchedule() { GMBrain::StartSeason(); }

// Clears last season's tables before a new one is made. Both database objects are checked first,
// so that either the whole reset is tried or none of it.
void LeagueZYVFranchiseSeason::StartAfterLastSeason(int32_t year) {
  dbManager* manager = dbManager::Get();
  dbDefaults* defaults = dbDefaults::Get();
  if (!manager || !defaults) {
    PRINT_print(PRINT_DATABASE, "LeagueZYVFranchiseSeason::StartAfterLastSeason - no database to reset\n");
    return;
  }
  // Last season's box scores, per-game rows, rookie class and draft picks go
  // and its schedule (with its playoff games) is read afresh: the games'
  // numbers come back this season. The franchise plays the long schedule.
  manager->ResetLeagueTables(true);
  // The practice plan went with them: the user team's, for this season's days.
  int32_t team = userTeam;
  LeagueStateValueReader().Read(LEAGUE_STATE_USER_TEAM, &team);
  // The two flags follow the year's place in a cycle of four: 2007 leaves 3 and sets the second,
  // 2008 leaves 0 and sets the first, 2006 leaves 2 and sets neither.
  defaults->LoadPracticeDefaults(team, year % 4 == 0, year % 4 == 3);
}

// Without a queue nothing is done, not even the reset. The reset is skipped in the first season,
// which has none before it.
void LeagueZYVFranchiseSeason::GenerateScheduleAndCalendar(int32_t year, CWorkQueue* list) {
  if (!list) return;
  if (year != LEAGUE_FIRST_SEASON_YEAR) StartAfterLastSeason(year);
  // The rookie class is queued ahead of the new-season task. Both tasks are handed to the queue as
  // raw pointers and are not deleted here.
  list->AddItem(new (std::nothrow) LeagueRookieGenerationTask(LEAGUE_ROOKIE_CLASS));
  list->AddItem(new (std::nothrow) FranchiseNewSeasonTask(this, year));
}

bool LeagueZYVFranchiseSeason::FinishLoad() {
  // The defaults go in before the load further down, so a field that the load does not set cannot
  // keep a value from a league opened earlier.
  LeagueTuning_GMContractLogic() = LeagueTuning_DefaultGMContractLogic();
  LeagueTuning_LoadAttendance();
  LeagueTuning_LoadGMContractLogic();
  GMBrain::LoadAccomplishments();
  LeagueTuning_LoadDayEffect();
  LeagueTuning_LoadUpgradeEffects();
  LeagueTuning_LoadMoraleModel();
  LeagueTuning_LoadTrading();
  return LeagueSeasonMode::FinishLoad();
}

bool LeagueZYVFranchiseSeason::PrepareSave() {
  const bool saved = LeagueSeasonMode::PrepareSave();
  // Keeps the index inside the flags when the team count is larger than the maximum.
  const int32_t count = teamCount < LEAGUE_MAX_TEAMS ? teamCount : LEAGUE_MAX_TEAMS;
  // Stores the first team not run by the computer: flags 1, 1, 0, 0 store team 2. If every team is
  // the computer's, the stored value stays as it was.
  for (int32_t i = 0; i < count; ++i)
    if (computerFlags[i] == 0) {
      LeagueStateValueWriter().Write(LEAGUE_STATE_USER_TEAM, i);
      break;
    }
  return saved;
}

// The caller owns the new league. Null means either a type outside 2 to 8 or a failed allocation,
// so the result has to be tested.
League* LeagueSeason_Create(int32_t type) {
  switch (type) {
    case 2: return new (std::nothrow) LeagueSeasonType2;
    case 3: return new (std::nothrow) LeagueZYVSeason;
    case 4: return new (std::nothrow) LeagueZYVFranchiseSeason;
    case 5: return new (std::nothrow) LeagueSeasonType5;
    case 6: return new (std::nothrow) LeagueSeasonType6;
    case 7: return new (std::nothrow) LeagueSeasonType7;
    case 8: return new (std::nothrow) LeagueSeasonType8;
    default: return nullptr;
  }
}
