#include "cmn/leaguelogic/season_modes.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "captured_prints.h"
#include "cmn/ai/task_scheduler.h"
#include "cmn/league/league_playoffs.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/league_schedule_writers.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_stats_writers.h"
#include "cmn/league/records/records_fixture.h"
#include "platform/events/event_manager.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/text/date.h"

namespace {


// A game that ends in a home win without a match.
bool homeWin(int32_t game) {
  LeagueGameStats stats{};
  stats.game = game;
  stats.home.values[LeagueStatBlock::SCORE] = 3;
  stats.away.values[LeagueStatBlock::SCORE] = 1;
  return LeagueGameStatsWriter().Insert(stats) == TDB_OK;
}

// A season whose games end in a home win.
class HomeWinsSeason : public LeagueSeasonMode {
 public:
  explicit HomeWinsSeason(int32_t type) : LeagueSeasonMode(type) {}
  bool SimulateGame(int32_t game) override { return homeWin(game); }
};
// The playoffs-only league, its games home wins.
class HomeWinsPlayoffsOnly : public LeagueSeasonType2 {
 public:
  bool SimulateGame(int32_t game) override { return homeWin(game); }
};

// The playoff games' rounds in schedule order.
std::vector<int32_t> playoffRounds() {
  LeagueGameReader games;
  games.ReadAllGames();
  std::vector<int32_t> rounds;
  for (int32_t i = 0; i < games.Count(); ++i)
    if (games.Games()[i].round > 0) rounds.push_back(games.Games()[i].round);
  return rounds;
}

}  // namespace

class SeasonModes : public RecordsTest {
 protected:
  void SetUp() override {
    RecordsTest::SetUp();
    NewSeason();
  }

  // Empty league tables and a regular season of two games, the last on 10 October 2003.
  void NewSeason() {
    for (const char* table : {"'HCSL'", "'TSGL'", "'KSTL'", "'ATSL'", "'AWAL'"}) Empty(table);
    ScheduleGame(calendarDate(2003, 10, 8), 0, 1);
    ScheduleGame(calendarDate(2003, 10, 10), 0, 1);
  }

  // Runs the season's days from its current day until its playoffs are over
  // or the days run out.
  static void RunDays(LeagueSeasonMode* season, int days) {
    for (int d = 0; d < days && season->phase != LEAGUE_PHASE_SEASON_OVER; ++d) {
      CWorkQueue list(8);
      season->OnDayStart(season->currentDay, &list);
      while (!list.IsDone()) list.Step(1.0f);
      ++season->currentDay;
    }
  }
};

TEST_F(SeasonModes, ASeasonPlaysThroughItsCalendarToTheAwards) {
  const struct {
    int32_t type;
    std::vector<int32_t> rounds;  // of the playoff games, in schedule order
    uint16_t over;                // the day the final is decided
    uint16_t playoffsStart;       // period 8
  } cases[] = {
      // Best of one: 8 + 4 + 2 + 1 games; a round's odd pairs play a day after
      // its even ones, and the next round starts two days after it is over:
      // 12/13, 15/16, 18 and 20 October.
      {3, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4}, calendarDate(2003, 10, 20), calendarDate(2003, 10, 11)},
      // The tournament's two pools of eight play as the two groups; its
      // knock-out starts on the last pool day, after its games.
      {5, {1, 1, 1, 1, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 4}, calendarDate(2003, 10, 19), calendarDate(2003, 10, 10)},
      // Best of seven, every game needed with the home pattern (games two
      // days apart): round 2 from 12/13 October to the 25th, round 3 from
      // 27/28 October to 9 November, the final from the 11th to the 23rd.
      {6, {}, calendarDate(2003, 11, 23), calendarDate(2003, 10, 11)},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    NewSeason();
    HomeWinsSeason season(c.type);
    League_GetCurrent()->league = &season;
    ASSERT_TRUE(season.Initialise());
    EXPECT_EQ(season.playoffRound, 0);
    uint16_t start = 0, end = 0;
    ASSERT_TRUE(LeaguePeriodReader().ReadPeriod(8, &start, &end));
    EXPECT_EQ(start, c.playoffsStart);

    RunDays(&season, 60);
    EXPECT_EQ(season.playoffRound, 4);
    EXPECT_EQ(season.phase, LEAGUE_PHASE_SEASON_OVER);
    EXPECT_EQ(season.currentDay, c.over + 1);
    const std::vector<int32_t> rounds = playoffRounds();
    if (c.type != 6) {
      EXPECT_EQ(rounds, c.rounds);
    } else {
      std::vector<int32_t> expected(28, 2);
      expected.insert(expected.end(), 14, 3);
      expected.insert(expected.end(), 7, 4);
      EXPECT_EQ(rounds, expected);
    }
    // The first playoff game: the first group's top seed hosts its last.
    const LeagueTeamStructure* seeded =
        c.type == 6 ? season.TablePlayoffs()->GetStructure(2) : season.MainPlayoffs()->GetStructure(1)->Child(0);
    ASSERT_NE(seeded, nullptr);
    LeagueGameRecord first;
    ASSERT_TRUE(LeagueGameReader().ReadGame(2, &first));
    EXPECT_EQ(first.home, seeded->GetTeamByIndex(0));
    EXPECT_EQ(first.away, seeded->GetTeamByIndex(7));
    EXPECT_EQ(CountRows("AWAL"), 18);
    League_GetCurrent()->league = nullptr;
  }
}

TEST_F(SeasonModes, APlayoffRoundInProgressIsSavedAndLoadedWithTheLeague) {
  HomeWinsSeason season(3);
  League_GetCurrent()->league = &season;
  ASSERT_TRUE(season.Initialise());
  RunDays(&season, 6);  // 8 to 13 October: round 1 is over on the 12th
  ASSERT_EQ(season.playoffRound, 2);
  ASSERT_TRUE(season.PrepareSave());

  HomeWinsSeason loaded(3);
  loaded.playoffRound = 2;
  ASSERT_TRUE(loaded.FinishLoad());
  for (int32_t round = 1; round <= 2; ++round) {
    const LeagueTeamStructure* saved = season.MainPlayoffs()->GetStructure(round);
    const LeagueTeamStructure* read = loaded.MainPlayoffs()->GetStructure(round);
    ASSERT_EQ(read->CountTeams(), saved->CountTeams());
    for (int i = 0; i < saved->CountTeams(); ++i) EXPECT_EQ(read->GetTeamByIndex(i), saved->GetTeamByIndex(i));
  }
  // Home teams win: the second group's first winner is its top seed.
  EXPECT_EQ(loaded.MainPlayoffs()->GetStructure(2)->GetTeamByIndex(4),
            season.MainPlayoffs()->GetStructure(1)->Child(1)->GetTeamByIndex(0));
  League_GetCurrent()->league = nullptr;
}

namespace {

struct PostedEvent {
  int type;
  int32_t argument;
};
std::vector<PostedEvent> postedWithArguments;
void recordEventWithArgument(EventNode* event) {
  int32_t argument = 0;
  if (event->length >= sizeof argument) std::memcpy(&argument, event->Data(), sizeof argument);
  postedWithArguments.push_back({event->type, argument});
}

std::pair<uint16_t, uint16_t> period(int32_t type) {
  uint16_t start = 0, end = 0;
  LeaguePeriodReader().ReadPeriod(type, &start, &end);
  return {start, end};
}

}  // namespace

TEST_F(SeasonModes, PeriodEightWritesTheRoundBeforePeriodNineRaisesThePhase) {
  HomeWinsSeason season(3);
  League_GetCurrent()->league = &season;
  ASSERT_TRUE(season.Initialise());
  ASSERT_EQ(season.phase, LEAGUE_PHASE_REGULAR_SEASON);
  season.AdvancePeriod();  // 22 March, before the playoffs
  EXPECT_EQ(season.phase, LEAGUE_PHASE_REGULAR_SEASON_OVER);
  EXPECT_EQ(period(9), period(8)) << "period 9 moves to period 8's day";

  season.currentDay = period(8).first;
  season.OnCalendarEvent(8);
  EXPECT_EQ(season.playoffRound, 1);
  EXPECT_EQ(season.phase, LEAGUE_PHASE_REGULAR_SEASON_OVER);
  EXPECT_EQ(playoffRounds().size(), 8u) << "round 1's games are written first";
  season.OnCalendarEvent(9);
  EXPECT_EQ(season.phase, LEAGUE_PHASE_PLAYOFFS);

  // Playoff format 0: single games, each at the higher seed's home.
  const LeagueTeamStructure* round1 = season.MainPlayoffs()->GetStructure(1);
  LeagueGameReader games;
  games.ReadAllGames();
  std::vector<std::pair<int32_t, int32_t>> written, seeded;
  for (int32_t i = 0; i < games.Count(); ++i)
    if (games.Games()[i].round == 1) written.push_back({games.Games()[i].home, games.Games()[i].away});
  for (int group = 0; group < 2; ++group)
    for (int i = 0; i < 4; ++i)
      seeded.push_back({round1->Child(group)->GetTeamByIndex(i), round1->Child(group)->GetTeamByIndex(7 - i)});
  std::sort(written.begin(), written.end());
  std::sort(seeded.begin(), seeded.end());
  EXPECT_EQ(written, seeded);
  League_GetCurrent()->league = nullptr;
}

TEST_F(SeasonModes, TheFinalPostsTheChampionOnceOpensTheTradesAndEndsTheSeason) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  EVMGR_create();
  EVMGR_get()->AddHandler(recordEventWithArgument, 0);
  postedWithArguments.clear();
  HomeWinsSeason season(3);
  League_GetCurrent()->league = &season;
  ASSERT_TRUE(season.Initialise());
  season.lastDay = calendarDate(2004, 9, 30);
  for (int d = 0; d < 60 && season.phase != LEAGUE_PHASE_SEASON_OVER; ++d) {
    CWorkQueue list(8);
    season.OnDayStart(season.currentDay, &list);
    while (!list.IsDone()) list.Step(1.0f);
    EVMGR_processall();
    ++season.currentDay;
  }
  EXPECT_EQ(season.phase, LEAGUE_PHASE_SEASON_OVER);
  const uint16_t over = uint16_t(season.currentDay - 1);
  std::vector<int32_t> champions;
  int series = 0, starts = 0;
  for (const PostedEvent& e : postedWithArguments) {
    if (e.type == 46) champions.push_back(e.argument);
    series += e.type == 54;
    starts += e.type == 49;
  }
  int32_t champion = -1;
  ASSERT_TRUE(LeagueStateValueReader().Read(LEAGUE_STATE_CHAMPION, &champion));
  EXPECT_EQ(champions, std::vector<int32_t>{champion});
  EXPECT_EQ(series, 15);
  EXPECT_EQ(starts, 1);
  EXPECT_EQ(period(21), std::make_pair(over, season.lastDay));
  // Nothing moves once the season is over.
  season.AdvancePeriod();
  EXPECT_EQ(season.phase, LEAGUE_PHASE_SEASON_OVER);
  League_GetCurrent()->league = nullptr;
  EVMGR_destroy();
}

TEST_F(SeasonModes, PhasesMoveOnlyForwardAndTheNextRoundIsAnnouncedInThePlayoffs) {
  HomeWinsSeason season(3);
  capturePrints(PRINT_GENERAL);
  const struct {
    int32_t phase, after;
    bool announces;
  } cases[] = {{0, 0, false}, {1, 2, false}, {2, 3, false}, {3, 7, true}, {7, 7, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.phase);
    season.phase = c.phase;
    season.playoffRound = 0;
    capturedPrints().clear();
    season.OnScheduleNextRound();
    EXPECT_EQ(capturedPrints(), c.announces ? "Update the schedule and schedule next round\n" : "");
    season.AdvancePeriod();
    EXPECT_EQ(season.phase, c.after);
  }
  PRINT_setdevice(5, false);
}

TEST_F(SeasonModes, ASeasonSavedAndLoadedInEachPhaseAndRoundResumesThere) {
  const struct {
    int32_t phase, round;
  } cases[] = {{1, 0}, {2, 0}, {2, 1}, {3, 1}, {3, 2}, {3, 3}, {3, 4}, {7, 4}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.phase << "/" << c.round);
    HomeWinsSeason season(3);
    League_GetCurrent()->league = &season;
    season.phase = c.phase;
    season.playoffRound = c.round;
    ASSERT_TRUE(season.SaveState());
    HomeWinsSeason loaded(3);
    League_GetCurrent()->league = &loaded;
    ASSERT_TRUE(loaded.LoadState());
    EXPECT_EQ(loaded.phase, c.phase);
    EXPECT_EQ(loaded.playoffRound, c.round);
    League_GetCurrent()->league = nullptr;
  }
}

// A playoffs-only league saved during its first round and loaded again plays
// on to its champion, whatever its playoff format.
TEST_F(SeasonModes, APlayoffsOnlyLeagueSavedAndLoadedPlaysToItsChampion) {
  for (int32_t format = 0; format <= 3; ++format) {
    SCOPED_TRACE(format);
    for (const char* table : {"'HCSL'", "'TSGL'", "'KSTL'", "'ATSL'", "'AWAL'"}) Empty(table);
    HomeWinsPlayoffsOnly made;
    League_GetCurrent()->league = &made;
    LeagueSettings settings;
    settings.playoffFormat = format;
    made.SetUpSeason(settings);
    made.GenerateScheduleAndCalendar(made.seasonYear, nullptr);  // the season starts: phase 3, round 1
    ASSERT_EQ(made.phase, LEAGUE_PHASE_PLAYOFFS);
    RunDays(&made, 2);
    ASSERT_TRUE(made.PrepareSave());
    ASSERT_TRUE(made.SaveState());

    HomeWinsPlayoffsOnly loaded;
    League_GetCurrent()->league = &loaded;
    ASSERT_TRUE(loaded.LoadState());
    ASSERT_TRUE(loaded.FinishLoad());
    EXPECT_EQ(loaded.playoffRound, 1);
    RunDays(&loaded, 120);
    EXPECT_EQ(loaded.phase, LEAGUE_PHASE_SEASON_OVER);
    EXPECT_EQ(loaded.playoffRound, 4);
    int32_t champion = -1;
    EXPECT_TRUE(LeagueStateValueReader().Read(LEAGUE_STATE_CHAMPION, &champion));
    const LeagueTeamStructure* last = loaded.MainPlayoffs()->GetStructure(4);
    ASSERT_NE(last, nullptr);
    EXPECT_TRUE(champion == last->GetTeamByIndex(0) || champion == last->GetTeamByIndex(1)) << champion;
    League_GetCurrent()->league = nullptr;
  }
}
