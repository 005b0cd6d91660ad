// Recording a played game into the league: standings, player statistics,
// per-game rows, the game's team statistics, conditions and news.

#include <cstring>
#include <iterator>

#include "cmn/db_/db_file_ops.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/gameinterface/game_stats.h"
#include "cmn/league/league.h"
#include "cmn/league/league_condition.h"
#include "cmn/league/league_game_view.h"
#include "cmn/league/league_news.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_player_stats_reader.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/league_team_stats_reader.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "platform/math/rand.h"
#include "platform/runtime/print.h"

namespace {

constexpr int SIDES = 2;
constexpr int STARS = 3;
// Star numbers run across both sides: 0 to 19 name a slot of side 0, and 20 or more a slot of side
// 1 after taking 20 off. Star 23 is therefore slot 3 of the away side.
constexpr int AWAY_STAR_SLOTS = 20;
// Indexes for GetSmallResult, which gives the three stars at 0 to 2 and these two flags behind
// them. A flag counts as set only when it reads exactly 1.
constexpr int GAME_VALUE_AFTER_REGULATION = 3;
constexpr int GAME_VALUE_SHOOTOUT = 4;
constexpr int32_t UNSET_KIND = 2;
constexpr int32_t LARGE_ROSTER = 20;
constexpr int32_t ROSTER_BRAIN_SCALED_KIND = 4;
// A skater left with a kind above this one lowers the count of available skaters for the slots
// still to come in recordPlayers.
constexpr int32_t LAST_PASSING_CONDITION = 5;
constexpr int32_t SECONDS_PER_MINUTE = 60;

// Game result: which side won, or a tie.
constexpr int32_t GAME_TIE = 2;

// Goalie decisions in the per-game row.
constexpr int32_t DECISION_WIN = 1, DECISION_LOSS = 2, DECISION_TIE = 3;

// Team values.
constexpr int TEAM_GOALS = GAMESTATS_TEAM_GOALS, TEAM_POWER_PLAYS = GAMESTATS_TEAM_POWER_PLAYS,
              TEAM_PP_GOALS = GAMESTATS_TEAM_PP_GOALS, TEAM_SH_GOALS = GAMESTATS_TEAM_SH_GOALS;
// The order is part of the stored data: entry i is added to working[i] of the standings row.
// Reordering would add new games to totals of another statistic.
constexpr int TEAM_WORKING_VALUES[] = {GAMESTATS_TEAM_SHOTS, GAMESTATS_TEAM_PENALTY_MINUTES, GAMESTATS_TEAM_PENALTIES,
                                       GAMESTATS_TEAM_FACEOFFS_WON, 23};
// The stored game row's values, each from the match's team statistic of its kind.
constexpr struct {
  int slot, kind;
} STAT_BLOCK_SOURCES[] = {
    {LeagueStatBlock::SCORE, GAMESTATS_TEAM_GOALS},
    {LeagueStatBlock::PP_CHANCES, GAMESTATS_TEAM_POWER_PLAYS},
    {LeagueStatBlock::PP_GOALS, GAMESTATS_TEAM_PP_GOALS},
    {LeagueStatBlock::SH_GOALS, GAMESTATS_TEAM_SH_GOALS},
    {LeagueStatBlock::EN_GOALS, GAMESTATS_TEAM_EMPTY_NET_GOALS},
    {LeagueStatBlock::SHOTS, GAMESTATS_TEAM_SHOTS},
    {LeagueStatBlock::PENALTIES, GAMESTATS_TEAM_PENALTIES},
    {LeagueStatBlock::PENALTY_MINUTES, GAMESTATS_TEAM_PENALTY_MINUTES},
};

// Goalie values.
constexpr int GOALIE_SECONDS = 0, GOALIE_GOALS = 1, GOALIE_ASSISTS = 2, GOALIE_PIM = 3, GOALIE_AGAINST = 4,
              GOALIE_SHOTS_AGAINST = 5, GOALIE_DECISION = 6;

// Skater values 0 to 14 in the statistics record.
constexpr int32_t LeaguePlayerStats::* SKATER_FIELDS[15] = {
    &LeaguePlayerStats::timeOnIce,        &LeaguePlayerStats::goals,           &LeaguePlayerStats::assists,
    &LeaguePlayerStats::penaltyMinutes,   &LeaguePlayerStats::counterF008,     &LeaguePlayerStats::plusMinus,
    &LeaguePlayerStats::shots,            &LeaguePlayerStats::powerPlayGoals,  &LeaguePlayerStats::shortHandedGoals,
    &LeaguePlayerStats::gameWinningGoals, &LeaguePlayerStats::gameTyingGoals,  &LeaguePlayerStats::counterF002,
    &LeaguePlayerStats::counterF003,      &LeaguePlayerStats::counterF009,     &LeaguePlayerStats::counterF010};

// Skater values in the per-game row: goals, assists, plus/minus, shots.
constexpr int PER_GAME_SKATER_VALUES[4] = {1, 2, 5, 6};

// The game result is the winning side's number, so it can be compared with the side directly.
// Exactly one column rises per call. After a 3-2 home win in overtime, side 0 raises overtimeWins
// and returns the plain win code, while side 1 raises overtimeLosses and returns the overtime loss
// code.
int32_t teamResult(int32_t gameResult, int side, bool afterRegulation, LeagueTeamStatsRecord* record) {
  if (gameResult == side) {
    ++(afterRegulation ? record->overtimeWins : record->wins);
    return LEAGUE_RESULT_WIN;
  }
  if (gameResult == GAME_TIE) {
    ++record->ties;
    return LEAGUE_RESULT_TIE;
  }
  if (afterRegulation) {
    ++record->overtimeLosses;
    return LEAGUE_RESULT_OVERTIME_LOSS;
  }
  ++record->losses;
  return LEAGUE_RESULT_LOSS;
}

// The split has no overtime columns. An overtime win arrives as the plain win code, and an
// overtime loss falls through to the last branch and counts as a home or away loss.
void countSplit(int side, int32_t result, LeagueTeamStatsRecord* record) {
  const bool home = side == 0;
  if (result == LEAGUE_RESULT_WIN) ++(home ? record->homeWins : record->awayWins);
  else if (result == LEAGUE_RESULT_TIE) ++(home ? record->homeTies : record->awayTies);
  else ++(home ? record->homeLosses : record->awayLosses);
}

// The newest result sits at index 0 and the oldest drops off the end. The ranges overlap, hence
// memmove, and the shift has to come before the new result is stored.
void pushLastTen(uint32_t result, LeagueTeamStatsRecord* record) {
  std::memmove(&record->lastTen[1], &record->lastTen[0], sizeof(record->lastTen[0]) * (LeagueTeamStatsRecord::LAST_TEN - 1));
  record->lastTen[0] = result;
  record->AddResult(result);
}

// What one recording knows of the game and holds open while it runs.
struct GameRecording {
  League* league;
  IGameExecutor* game;
  IGameStats* stats;
  uint16_t today;
  int32_t year;
  int32_t gameIndex;
  int32_t teamKind;
  int32_t playerKind;
  int32_t teams[SIDES];
  int32_t goals[SIDES];
  // 0 when home won, 1 when away won, 2 for a tie. The first two double as side numbers.
  int32_t gameResult;
  bool shutout[SIDES];
  // Slot numbers of this side's stars, with -1 for a star who belongs to the other side. Slots
  // count from 0, so -1 matches nobody in isStar.
  int32_t stars[SIDES][STARS];
  LeagueGameStats row;
  LeagueTeamStatsReader teamStatsReader;
  LeaguePlayerStatsReader playerStatsReader;
  // Every row the game changes, written at once when the game is recorded.
  LeagueStatsBatch writes;

  bool isStar(int side, int slot) const {
    for (int32_t star : stars[side])
      if (star == slot) return true;
    return false;
  }

  // Adds one game to the side's standings row and fills the side's half of the game row. The
  // goals, the game result and the team kind must be set before this runs, because the row is read
  // by that kind and the totals use the rest.
  void recordTeam(int side, bool afterRegulation) {
    const int other = 1 - side;
    LeagueTeamStatsRecord record{};
    teamStatsReader.Read(teams[side], year, teamKind, &record);
    int32_t* block = side == 0 ? row.home.values : row.away.values;
    for (const auto& source : STAT_BLOCK_SOURCES) block[source.slot] = stats->GetTeamStat(side, source.kind);

    const int32_t result = teamResult(gameResult, side, afterRegulation, &record);
    pushLastTen(uint32_t(result), &record);
    countSplit(side, result, &record);
    record.goalsFor += goals[side];
    record.goalsAgainst += goals[other];
    record.powerPlays += stats->GetTeamStat(side, TEAM_POWER_PLAYS);
    record.powerPlayGoalsFor += stats->GetTeamStat(side, TEAM_PP_GOALS);
    record.shortHandedGoalsFor += stats->GetTeamStat(side, TEAM_SH_GOALS);
    // One side's power plays are the other's short-handed spells, so the "against" columns come
    // from the opponent's statistics. If away had 4 power plays and scored on 1, home gains 4
    // times short-handed and 1 power-play goal against.
    record.timesShortHanded += stats->GetTeamStat(other, TEAM_POWER_PLAYS);
    record.powerPlayGoalsAgainst += stats->GetTeamStat(other, TEAM_PP_GOALS);
    record.shortHandedGoalsAgainst += stats->GetTeamStat(other, TEAM_SH_GOALS);
    for (size_t i = 0; i < std::size(TEAM_WORKING_VALUES); ++i)
      record.working[i] += stats->GetTeamStat(side, TEAM_WORKING_VALUES[i]);
    writes.Standings(record);
  }

  // The goalie's statistics after the game (unchanged when he did not play).
  LeaguePlayerStats recordGoalie(int side, int slot, int32_t player, LeaguePlayerGameStats* perGame) {
    LeaguePlayerStats record{};
    record.Reset();
    const auto value = [&](int k) { return stats->GetGoalieStat(side, slot, k); };
    const int32_t seconds = value(GOALIE_SECONDS);
    int32_t decision = 0;
    // A goalie without ice time leaves his season row unread and unwritten, and the caller gets
    // the freshly reset record. His per-game row is still queued below, with decision 0.
    if (seconds > 0) {
      playerStatsReader.Read(player, year, &record, LEAGUE_STATS_GOALIE, playerKind);
      record.goals += value(GOALIE_GOALS);
      record.assists += value(GOALIE_ASSISTS);
      record.penaltyMinutes += value(GOALIE_PIM);
      record.goalieSeconds += seconds;
      record.goalsAgainst += value(GOALIE_AGAINST);
      record.shotsAgainst += value(GOALIE_SHOTS_AGAINST);
      // The statistic only says whether this goalie has the decision; win, tie or loss follows
      // from the game result. The shutout sits inside the same branch, so a goalie without the
      // decision gets none even if his side allowed no goal.
      if (value(GOALIE_DECISION)) {
        if (gameResult == side) {
          decision = DECISION_WIN;
          ++record.wins;
        } else if (gameResult == GAME_TIE) {
          decision = DECISION_TIE;
          ++record.ties;
        } else {
          decision = DECISION_LOSS;
          ++record.losses;
        }
        if (shutout[side]) ++record.shutouts;
      }
      ++record.gamesPlayed;
      if (isStar(side, slot)) ++record.starSelections;
      writes.PlayerRow(record, LEAGUE_STATS_GOALIE);
    }
    perGame->goalie[0] = value(GOALIE_AGAINST);
    perGame->goalie[1] = value(GOALIE_SHOTS_AGAINST);
    perGame->goalie[2] = decision;
    // Integer division keeps whole minutes: 3599 seconds are stored as 59. The season row keeps
    // the exact seconds.
    perGame->goalie[3] = seconds / SECONDS_PER_MINUTE;
    writes.PerGame(*perGame, LEAGUE_STATS_GOALIE);
    return record;
  }

  // The skater's game is added to his season row without reading it.
  void recordSkater(int side, int slot, int32_t player, LeaguePlayerGameStats* perGame) {
    LeaguePlayerStats game{};
    game.Reset();
    game.playerIndex = player;
    game.year = year;
    game.kind = playerKind;
    for (int i = 0; i < 4; ++i) perGame->skater[i] = stats->GetSkaterStat(side, slot, PER_GAME_SKATER_VALUES[i]);
    // Value k lands in SKATER_FIELDS[k], so that table must stay in the numbering of
    // GetSkaterStat: value 1 is goals, value 6 is shots. The per-game row above takes only values
    // 1, 2, 5 and 6.
    for (int k = 0; k < int(std::size(SKATER_FIELDS)); ++k) game.*SKATER_FIELDS[k] += stats->GetSkaterStat(side, slot, k);
    game.gamesPlayed = 1;
    if (isStar(side, slot)) game.starSelections = 1;
    writes.AddToPlayerRow(game, LEAGUE_STATS_SKATER);
    writes.PerGame(*perGame, LEAGUE_STATS_SKATER);
  }

  void recordPlayers(int side) {
    RosterBrain brain(teams[side]);
    // Counted once for the side and lowered in the loop, so the order of slots matters. With 21
    // available the first skaters are judged with a large roster; after one of them gets a kind
    // above 5, the count is 20 and later skaters are not.
    int32_t available = brain.CountAvailableSkaters();
    const int32_t index = brain.Kind() == ROSTER_BRAIN_SCALED_KIND ? brain.TeamValue() : 0;
    for (int slot = 0; slot < LEAGUE_GAME_SLOTS; ++slot) {
      const int32_t player = LeagueGameView::PlayerItem(game, side, LEAGUE_GAME_PLAYER_INDEX, slot);
      // A slot the set-up left empty dressed nobody: there is no one to credit.
      if (player < 0) continue;
      LeaguePlayerGameStats perGame{};
      perGame.playerIndex = player;
      perGame.gameIndex = gameIndex;
      LeagueContract condition{};
      bool changed = false;
      if (LeagueGameView::PlayerItem(game, side, LEAGUE_GAME_PLAYER_POSITION, slot) == LEAGUE_GAME_GOALIE_POSITION) {
        // The goalie is recorded first because the rest rule takes his season figures with this
        // game already added.
        const LeaguePlayerStats season = recordGoalie(side, slot, player, &perGame);
        changed = LeagueCondition_GoalieRest(game, side, slot, season, today, &condition, &writes);
      } else {
        recordSkater(side, slot, player, &perGame);
        changed = LeagueCondition_ApplyAfterGame(game, side, slot, today, &condition, available > LARGE_ROSTER, index,
                                                  &writes);
        if (LeagueCondition_Kind(condition) > LAST_PASSING_CONDITION) --available;
      }
      // Without a change the roster and the news stay as they are; the statistics are already
      // queued by now.
      if (!changed) continue;
      const int32_t kind = LeagueCondition_Kind(condition);
      const int32_t endDay = LeagueCondition_EndDay(condition);
      // A negative position means the roster does not list the player. Only the roster update is
      // skipped then; the news is still handled.
      const int32_t position = brain.FindPositionById(player);
      if (position >= 0) brain.UpdateCondition(position, kind, endDay);
      // The news gets a number of days, not a date: with today 100 and end day 107 it is 7.
      league->PostConditionNews(today, teams[side], player, kind, endDay - int32_t(today));
    }
  }
};

}  // namespace

// Collects the facts of the game once, lets both sides queue their rows, writes the batch and then
// posts the result news. A null executor or a nonzero status ends the call before anything
// happens. An unscheduled or already recorded game changes no statistics but still reaches
// AfterGameRecorded.
void League::RecordGameResult(IGameExecutor* executor) {
  if (!executor) return;
  IGameStats* stats = executor->GetStats();
  if (stats->GetStatus() != 0) return;

  GameRecording recording{};
  recording.league = this;
  recording.game = executor;
  recording.stats = stats;
  recording.today = currentDay;
  recording.year = seasonYear;

  LeagueGameRecord scheduled;
  if (!LeagueGameReader().ReadGame(executor->GetGameIndex(), &scheduled)) {
    // Without its schedule row the game has no teams to credit.
    PRINT_print(PRINT_DATABASE, "League::RecordGameResult - game %d is not scheduled\n", int(executor->GetGameIndex()));
    AfterGameRecorded(executor);
    return;
  }
  recording.gameIndex = scheduled.index;
  recording.teams[0] = scheduled.home;
  recording.teams[1] = scheduled.away;
  LeagueGameStats existing{};
  // A stored row for this game means it was counted before. Since standings and player totals are
  // added to, counting it again would double them, so the whole block is skipped.
  if (!LeagueGameStatsReader().ReadGameStats(scheduled.index, &existing)) {
    // Both kinds start at 2, so a kind that GetPlayoffFlags leaves alone has a defined value.
    recording.teamKind = recording.playerKind = UNSET_KIND;
    GetPlayoffFlags(&recording.teamKind, &recording.playerKind);

    for (int i = 0; i < STARS; ++i) {
      const int32_t star = stats->GetSmallResult(i);
      recording.stars[0][i] = star < AWAY_STAR_SLOTS ? star : -1;
      recording.stars[1][i] = star < AWAY_STAR_SLOTS ? -1 : star - AWAY_STAR_SLOTS;
    }
    for (int side = 0; side < SIDES; ++side) recording.goals[side] = stats->GetTeamStat(side, TEAM_GOALS);
    recording.gameResult = recording.goals[0] > recording.goals[1]   ? 0
                           : recording.goals[0] < recording.goals[1] ? 1
                                                                     : GAME_TIE;
    // A side has a shutout when the other side scored nothing, so a 0-0 tie sets both.
    recording.shutout[0] = recording.goals[1] == 0;
    recording.shutout[1] = recording.goals[0] == 0;

    // Either flag makes this a game decided after regulation for the standings. The game row below
    // keeps the two flags apart.
    const bool afterRegulation =
        stats->GetSmallResult(GAME_VALUE_AFTER_REGULATION) == 1 || stats->GetSmallResult(GAME_VALUE_SHOOTOUT) == 1;
    for (int side = 0; side < SIDES; ++side) {
      recording.recordTeam(side, afterRegulation);
      recording.recordPlayers(side);
    }

    recording.row.game = scheduled.index;
    recording.row.overtime = uint8_t(stats->GetSmallResult(GAME_VALUE_AFTER_REGULATION) == 1);
    recording.row.shootout = uint8_t(stats->GetSmallResult(GAME_VALUE_SHOOTOUT) == 1);
    // The row is queued after the loop because recordTeam fills its home and away blocks there.
    recording.writes.Game(recording.row);
    recording.writes.Write();

    if (LeagueNews* items = News()) {
      LeagueNewsItem item{};
      item.type = LEAGUE_NEWS_GAME_RESULT;
      item.date = recording.today;
      item.values[0] = int16_t(recording.teams[0]);
      item.values[1] = int16_t(recording.teams[1]);
      // News values are 16 bits wide, so each number is narrowed on the way in.
      item.values[2] = int16_t(scheduled.index);
      item.values[3] = int16_t(recording.goals[0]);
      item.values[4] = int16_t(recording.goals[1]);
      items->Add(item);
    }
  }
  AfterGameRecorded(executor);
}

// Keeps the player's condition news in step with his condition. A negative kind or one above the
// injured kind adds an item; a kind from 0 up to the injured kind instead takes an earlier item
// about him out.
void League::PostConditionNews(uint16_t date, int32_t team, int32_t player, int32_t kind, int32_t days) {
  LeagueNews* items = News();
  if (!items) return;
  if (kind < 0 || kind > LEAGUE_CONDITION_INJURED) {
    LeagueNewsItem item{};
    item.type = LEAGUE_NEWS_PLAYER_CONDITION;
    item.date = date;
    item.values[0] = int16_t(team);
    // The player goes into values[2], narrowed to 16 bits. The search below narrows its player the
    // same way, so the two still compare equal.
    item.values[2] = int16_t(player);
    item.values[3] = int16_t(kind);
    item.values[4] = int16_t(days);
    item.values[5] = int16_t(RAND_next());
    items->Add(item);
    return;
  }
  // Listing everything first lets Remove simply shorten the listing, and drops whatever filter was
  // in force.
  items->Filter(LEAGUE_NEWS_ALL, 0, 0, 0, 0);
  for (int i = 0; i < items->Count(); ++i) {
    const LeagueNewsItem* item = items->GetItem(i);
    if (item && item->type == LEAGUE_NEWS_PLAYER_CONDITION && item->values[2] == int16_t(player)) {
      items->Remove(i);
      // Removal moves the later items down one place, so the loop must not carry on with this
      // index.
      return;
    }
  }
}
