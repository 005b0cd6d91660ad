#include "cmn/leaguelogic/franchise_calendar.h"

#include <algorithm>
#include <cstring>
#include <string>
#include <vector>

#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/league_settings.h"
#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/league/records/league_period_reader.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "cmn/leaguelogic/season_modes.h"
#include "platform/events/event_manager.h"
#include "platform/memory/memory.h"
#include "platform/text/date.h"

namespace {

// Shared by the handler and the tests, because the handler is a plain function with no object to
// write to. Entry i here belongs to entry i of calendarArguments, so the two must be cleared
// together.
std::vector<int> calendarEvents;
std::vector<int32_t> calendarArguments;
void recordCalendarEvent(EventNode* event) {
  calendarEvents.push_back(event->type);
  int32_t argument = -1;
  // A payload shorter than four bytes leaves -1, so an event without an argument still adds an
  // entry and the two lists stay in step. memcpy reads the value whatever the alignment of the
  // data.
  if (event->length >= sizeof argument) std::memcpy(&argument, event->Data(), sizeof argument);
  calendarArguments.push_back(argument);
}

// Records every call as "name team" (or "name"); draws come from a script.
class RecordingWork : public FranchiseWork {
 public:
  // Replays draws in order and starts over at its end: with {0, 1, 2, 3} the fifth draw gives 0
  // again. An empty script answers 0 every time, but the bound and the count are still recorded.
  int32_t DrawTeam(int32_t bound) override {
    bounds.push_back(bound);
    ++drawCount;
    if (draws.empty()) return 0;
    const int32_t value = draws[nextDraw % draws.size()];
    ++nextDraw;
    return value;
  }
  void EvaluateFreeAgents(int32_t team) override { Add("evaluate", team); }
  void ResignPlayers(int32_t team) override { Add("resign", team); }
  void AgeContracts(int32_t team) override { Add("age", team); }
  void RetireAndAge() override { Add("retire"); }
  void BeginMoneyDay() override { Add("begin money"); }
  void EndMoneyDay() override { Add("end money"); }
  void SpendUpgradePoints(int32_t team) override { Add("spend", team); }
  void DailyMoney(int32_t team, bool user) override { Add(user ? "money user" : "money cpu", team); }
  void ProcessContracts(uint16_t) override { Add("contracts"); }
  void RunDraft() override { Add("draft"); }
  void SignDraftPicks(int32_t team) override { Add("sign picks", team); }
  void UserDraftStep(int32_t team) override { Add("user draft", team); }
  bool OwnsDraftPicks(int32_t team) override {
    return std::find(teamsWithPicks.begin(), teamsWithPicks.end(), team) != teamsWithPicks.end();
  }
  void RunCpuTrades() override { Add("trades"); }
  void StartPlayoffs() override { Add("start playoffs"); }
  // The champion is filled in on every call; only the return value, taken from finalDecided, tells
  // the caller whether the final is settled.
  bool PlayoffRoundStep(int32_t* champion) override {
    Add("round step");
    *champion = 2;
    return finalDecided;
  }
  void RecordRegularSeasonAccomplishments() override { Add("regular accomplishments"); }
  void RecordPlayoffAccomplishments() override { Add("playoff accomplishments"); }
  void PickAwards(int32_t) override { Add("awards"); }
  // Periods go to their own list and not to calls, so a test that compares only calls does not
  // notice them.
  void WritePeriod(uint16_t start, uint16_t end, int32_t type) override {
    periods.push_back({start, end, type});
  }
  // Rule 2 with zero seconds makes the hall of fame score equal to the points, so a test can set
  // userPoints and expect that same number.
  void ReadUserRecord(int32_t* points, int32_t* seconds, int32_t* rule) override {
    *points = userPoints;
    *seconds = 0;
    *rule = 2;
  }
  void EnterHallOfFame(double score) override {
    Add("hall of fame");
    hallScore = score;
  }

  // One call leaves two entries, host first, so the expected lists show which side was passed as
  // home and which as away.
  void TakeGateMoney(int32_t home, int32_t away, float strength) override {
    Add("gate", home);
    Add("visitors", away);
    gateStrength = strength;
  }
  void UpdateMorale(int32_t team, bool won, bool sellOut) override {
    Add((std::string("morale") + (won ? " won" : " lost") + (sellOut ? " sold out" : "")).c_str(), team);
  }

  // A negative team means the call has no team and only the name is stored. Team 0 is a real id
  // and is written out.
  void Add(const char* name, int32_t team = -1) {
    calls.push_back(team < 0 ? std::string(name) : std::string(name) + " " + std::to_string(team));
  }
  struct Period {
    uint16_t start, end;
    int32_t type;
  };
  std::vector<std::string> calls;
  std::vector<Period> periods;
  std::vector<int32_t> draws, bounds, teamsWithPicks;
  // Clearing calls does not rewind the script; a later step in the same test goes on from where
  // the last draw stopped.
  size_t nextDraw = 0;
  int32_t drawCount = 0;
  bool finalDecided = false;
  int32_t userPoints = 5000;
  double hallScore = 0;
  float gateStrength = 0;
};

// Month counts from 0 and dayOfMonth from 1, while DATE_fromymd wants both from 0. So day(2004, 9,
// 6) is 6 October 2004.
uint16_t day(int year, int month, int dayOfMonth) {
  uint16_t number = 0;
  DATE_fromymd(&number, year, month, dayOfMonth - 1);
  return number;
}

}  // namespace

// Four teams (ids 10..13); the second entry is the user's.
class FranchiseCalendarTest : public RosterFixtureTest {
 protected:
  // The event manager has to exist before the handler can be added, and the lists are cleared so
  // that nothing from an earlier test is counted.
  void SetUp() override {
    RosterFixtureTest::SetUp();
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    EVMGR_create();
    EVMGR_get()->AddHandler(recordCalendarEvent, 0);
    calendarEvents.clear();
    calendarArguments.clear();
    franchise.SetWork(&work);
    franchise.teamCount = 4;
    for (int32_t i = 0; i < 4; ++i) {
      franchise.teams[i] = 10 + i;
      // A flag of 0 marks a user's team, so entry 1, team 11, is the user's and 10, 12 and 13 are
      // run by the computer.
      franchise.computerFlags[i] = i == 1 ? 0 : 1;
    }
    franchise.seasonYear = 2003;
    franchise.phase = LEAGUE_PHASE_REGULAR_SEASON;
    franchise.playoffRound = 0;
    franchise.currentDay = day(2004, 0, 10);
    franchise.lastDay = day(2004, 9, 6);
  }
  void TearDown() override {
    EVMGR_destroy();
    calendarEvents.clear();
    calendarArguments.clear();
    RosterFixtureTest::TearDown();
  }
  // Clears the lists, triggers the type, then processes the queue so the handler has run before
  // the result is copied. The arguments stay in calendarArguments for the caller to check.
  std::vector<int> Handle(int32_t type) {
    calendarEvents.clear();
    calendarArguments.clear();
    franchise.OnCalendarEvent(type);
    EVMGR_processall();
    return calendarEvents;
  }

  LeagueZYVFranchiseSeason franchise;
  RecordingWork work;
};

TEST_F(FranchiseCalendarTest, EveryPhaseIndependentTypeDoesItsWorkInEachPhaseAndMonth) {
  using Calls = std::vector<std::string>;
  struct Row {
    int32_t type;
    Calls calls;
    std::vector<int> events;
  };
  // Team 11 shows where the user is treated differently: type 2 ages its contracts instead of
  // re-signing its players, type 5 runs its daily money without spending points, and type 18 gives
  // it a draft step instead of signing its picks.
  const std::vector<Row> rows = {
      {2, {"resign 10", "age 11", "resign 12", "resign 13"}, {}},
      {3, {"retire"}, {}},
      {5,
       {"begin money", "spend 10", "money cpu 10", "money user 11", "spend 12", "money cpu 12", "spend 13",
        "money cpu 13", "end money"},
       {}},
      {6, {}, {}},
      {7, {}, {}},
      {11, {}, {42}},
      {12, {}, {44}},
      {13, {}, {45}},
      {14, {"contracts"}, {}},
      {15, {}, {57}},
      {16, {}, {56}},
      {18, {"sign picks 10", "user draft 11", "sign picks 12", "sign picks 13"}, {}},
      {19, {"draft"}, {40}},
      {20, {}, {41}},
      {21, {"trades"}, {}},
  };
  // Each of the 15 types runs in six phases and two months, 180 cases in all. July is tried
  // separately because type 1, tested further down, does depend on it.
  for (const Row& row : rows)
    for (int32_t phase : {1, 2, 3, 4, 6, 7})
      for (bool july : {false, true}) {
        SCOPED_TRACE(testing::Message() << "type " << row.type << " phase " << phase << " july " << july);
        work.calls.clear();
        // Phase and date are set anew for each case, and the phase is compared afterwards to show
        // that these types leave it alone.
        franchise.phase = phase;
        franchise.currentDay = day(2004, july ? 6 : 2, 15);
        EXPECT_EQ(Handle(row.type), row.events);
        EXPECT_EQ(work.calls, row.calls);
        EXPECT_EQ(franchise.phase, phase);
      }
}

TEST_F(FranchiseCalendarTest, TypesOutsideOneToTwentyTwoAnswerFalse) {
  // Built directly on the same season and work, because Handle returns the posted events and not
  // the true or false answer needed here.
  FranchiseCalendar calendar(&franchise, &work);
  for (int32_t type : {-1, 0, 23, 40}) EXPECT_FALSE(calendar.OnCalendarEvent(type)) << type;
  for (int32_t type = 1; type <= 22; ++type) {
    // Set again for each type, so a phase change made by one type cannot affect the next.
    franchise.phase = FRANCHISE_PHASE_OFFSEASON_DONE;
    EXPECT_TRUE(calendar.OnCalendarEvent(type)) << type;
  }
  EXPECT_TRUE(work.calls.size() > 0);
}

TEST_F(FranchiseCalendarTest, FreeAgentDrawsByPhaseAndMonth) {
  struct Row {
    int32_t phase;
    bool july;
    int32_t evaluations;
  };
  // Phase 1 evaluates two teams in either month and phase 2 none. The later phases evaluate five,
  // but only in July. With three computer teams, five evaluations mean that a team can come up
  // more than once.
  const Row rows[] = {{1, false, 2}, {1, true, 2}, {2, false, 0}, {2, true, 0}, {3, false, 0}, {3, true, 5},
                      {4, false, 0}, {4, true, 5}, {6, false, 0}, {6, true, 5}, {7, false, 0}, {7, true, 5}};
  // The draws are entry indexes, not team ids. In the first row 0 gives team 10, 1 is the user's
  // and is passed over, and 2 gives team 12: three draws for two evaluations.
  work.draws = {0, 1, 2, 3};
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "phase " << row.phase << " july " << row.july);
    work.calls.clear();
    franchise.phase = row.phase;
    franchise.currentDay = day(2004, row.july ? 6 : 7, 1);
    Handle(1);
    EXPECT_EQ(int32_t(work.calls.size()), row.evaluations);
    // The user's entry (team 11) is drawn again, never evaluated.
    EXPECT_EQ(std::count(work.calls.begin(), work.calls.end(), "evaluate 11"), 0);
  }
}

TEST_F(FranchiseCalendarTest, FreeAgentDrawsSpanTheTeamCountAndStopWithoutComputerTeams) {
  // Differs from the fixture's four teams, so a bound that did not follow teamCount would show up.
  // The draw script is empty, so each draw is 0 and lands on a computer team.
  franchise.teamCount = 12;
  for (int32_t i = 0; i < 12; ++i) {
    franchise.teams[i] = i;
    franchise.computerFlags[i] = 1;
  }
  Handle(1);
  ASSERT_FALSE(work.bounds.empty());
  for (int32_t bound : work.bounds) EXPECT_EQ(bound, 12);

  // With no computer team each draw is a miss. The count of misses is capped, without which the
  // search for a team would never end.
  for (int32_t i = 0; i < 12; ++i) franchise.computerFlags[i] = 0;
  work.calls.clear();
  work.drawCount = 0;
  Handle(1);
  EXPECT_TRUE(work.calls.empty());
  EXPECT_EQ(work.drawCount, FRANCHISE_MAX_MISSED_DRAWS);
}

TEST_F(FranchiseCalendarTest, PhaseStepsAndTheirWork) {
  struct Row {
    int32_t type;
    int32_t phase, round;
    int32_t phaseAfter, roundAfter;
    std::vector<std::string> calls;
    std::vector<int> events;
  };
  // Type 9 moves the phase on by one, except that 4 goes to 6, and 6 and 7 stay put. Type 8 opens
  // the playoffs at round 1 only from phase 2, and type 10 plays a round step only in phase 3.
  // finalDecided is false here, so that step does not end the playoffs.
  const std::vector<Row> rows = {
      {9, 1, 0, 2, 0, {}, {}},
      {9, 2, 0, 3, 0, {}, {}},
      {9, 3, 4, 4, 4, {"playoff accomplishments"}, {}},
      {9, 4, 4, 6, 4, {}, {}},
      {9, 6, 4, 6, 4, {}, {}},
      {9, 7, 4, 7, 4, {}, {}},
      {4, 4, 4, 6, 4, {}, {47}},
      {4, 1, 0, 2, 0, {}, {47}},
      {8, 2, 0, 3, 1, {"regular accomplishments", "start playoffs"}, {}},
      {8, 3, 2, 3, 2, {}, {}},
      {10, 3, 2, 3, 2, {"round step"}, {}},
      {10, 1, 0, 1, 0, {}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << "type " << row.type << " phase " << row.phase);
    work.calls.clear();
    franchise.phase = row.phase;
    franchise.playoffRound = row.round;
    EXPECT_EQ(Handle(row.type), row.events);
    EXPECT_EQ(franchise.phase, row.phaseAfter);
    EXPECT_EQ(franchise.playoffRound, row.roundAfter);
    EXPECT_EQ(work.calls, row.calls);
  }
}

TEST_F(FranchiseCalendarTest, TheFinalPostsTheChampionPicksAwardsAndWritesTheOffSeasonPeriods) {
  franchise.phase = LEAGUE_PHASE_PLAYOFFS;
  franchise.playoffRound = 4;
  franchise.currentDay = day(2004, 5, 2);
  work.finalDecided = true;
  EXPECT_EQ(Handle(10), std::vector<int>{46});
  // The argument is the champion that PlayoffRoundStep wrote, carried along by event 46.
  EXPECT_EQ(calendarArguments, std::vector<int32_t>{2});
  EXPECT_EQ(franchise.phase, FRANCHISE_PHASE_PLAYOFFS_OVER);
  EXPECT_EQ(work.calls, (std::vector<std::string>{"round step", "awards", "playoff accomplishments"}));
  // The final is on 2 June 2004. Type 21 runs to 6 October, the season's last day, type 1 to 31
  // July, type 14 lasts a single day, and type 17 starts on 3 June, the day after the final.
  ASSERT_EQ(work.periods.size(), 4u);
  EXPECT_EQ(work.periods[0].type, 21);
  EXPECT_EQ(work.periods[0].end, day(2004, 9, 6));
  EXPECT_EQ(work.periods[1].type, 1);
  EXPECT_EQ(work.periods[1].end, day(2004, 6, 31));
  EXPECT_EQ(work.periods[2].type, 14);
  EXPECT_EQ(work.periods[2].start, work.periods[2].end);
  EXPECT_EQ(work.periods[3].type, 17);
  EXPECT_EQ(work.periods[3].start, day(2004, 5, 3));
}

TEST_F(FranchiseCalendarTest, PeriodTwentyTwoSignsOneComputerTeamsPicksADay) {
  // Team 11 has picks but is the user's, so it is skipped. Team 12 is the next entry with picks
  // and signs; 13 has to wait for another day.
  work.teamsWithPicks = {11, 12, 13};
  Handle(22);
  EXPECT_EQ(work.calls, std::vector<std::string>{"sign picks 12"});
  work.teamsWithPicks = {};
  work.calls.clear();
  Handle(22);
  EXPECT_TRUE(work.calls.empty());
  uint16_t start = 0, end = 0;
  // From 1 October 2003 the span is the month before the same date a year later: 1 September to 1
  // October 2004.
  Franchise_DraftSigningSpan(day(2003, 9, 1), &start, &end);
  EXPECT_EQ(start, day(2004, 8, 1));
  EXPECT_EQ(end, day(2004, 9, 1));
}

TEST_F(FranchiseCalendarTest, TheEndCheckOnlyPostsEvent58BeforeTheLastYear) {
  franchise.phase = FRANCHISE_PHASE_PLAYOFFS_OVER;
  // 2024 is in the list as well as the earlier years, so the ending depends on the year being
  // exactly 2023 and not on having passed it.
  for (int year : {2004, 2010, 2022, 2024}) {
    franchise.currentDay = day(year, 5, 20);
    EXPECT_EQ(Handle(17), std::vector<int>{58}) << year;
    EXPECT_EQ(franchise.phase, FRANCHISE_PHASE_PLAYOFFS_OVER);
  }
  EXPECT_TRUE(work.calls.empty());
  franchise.currentDay = day(2023, 5, 20);
  // 7499 is the lowest score of tier 3, and that tier is the argument of the third event, 43. The
  // hall of fame score stays 7499 because the recorded rule is 2 and the seconds are 0.
  work.userPoints = 7499;
  EXPECT_EQ(Handle(17), (std::vector<int>{58, 48, 43}));
  EXPECT_EQ(calendarArguments[2], 3);
  EXPECT_EQ(franchise.phase, LEAGUE_PHASE_SEASON_OVER);
  EXPECT_EQ(work.calls, std::vector<std::string>{"hall of fame"});
  EXPECT_DOUBLE_EQ(work.hallScore, 7499.0);
}

TEST(FranchiseScores, RatingTiersAtTheirBounds) {
  // Each tier's lower bound belongs to that tier: 3998 is still 0 and 3999 is already 1. The pairs
  // sit on both sides of the four bounds 3999, 5999, 7499 and 9499.
  const std::pair<int32_t, int32_t> rows[] = {{0, 0},    {3998, 0}, {3999, 1}, {5998, 1}, {5999, 2},
                                              {7498, 2}, {7499, 3}, {9498, 3}, {9499, 4}, {20000, 4}};
  for (const auto& [points, tier] : rows) EXPECT_EQ(Franchise_RatingTier(points), tier) << points;
}

// The score is points plus 30 for each second, times a factor for the rule level: 0.9 at level 0,
// 1.0 at 2 and 1.1 at 4. So 1000 points and 10 seconds at level 2 give 1300.
TEST(FranchiseScores, HallOfFameScoreWeighsTheRuleLevelAndSeconds) {
  EXPECT_DOUBLE_EQ(Franchise_HallOfFameScore(0, 1000, 0), 900.0);
  EXPECT_DOUBLE_EQ(Franchise_HallOfFameScore(2, 1000, 10), 1.0 * 1300.0);
  EXPECT_DOUBLE_EQ(Franchise_HallOfFameScore(4, 100, 1), 1.1 * 130.0);
}

TEST(FranchiseScores, PlayoffResultCodes) {
  // Indexed by code minus 7. The value is the rank plus one for each code from 7 to 14; outside
  // that range the rank is -1 and the value 0.
  const int32_t rank[] = {0, 1, 2, 4, 0, 1, 2, 3};
  const int32_t value[] = {1, 2, 3, 5, 1, 2, 3, 4};
  for (int32_t code = 7; code <= 14; ++code) {
    EXPECT_EQ(Franchise_PlayoffRank(code), rank[code - 7]) << code;
    EXPECT_EQ(Franchise_PlayoffValue(code), value[code - 7]) << code;
  }
  EXPECT_EQ(Franchise_PlayoffRank(6), -1);
  EXPECT_EQ(Franchise_PlayoffValue(15), 0);
}

TEST(FranchiseScores, TheUsersEntryGoesAboveTheFirstLowerScoreAndTheRestMoveDown) {
  std::vector<LeagueGMHallOfFameRecord> hall(4);
  const int32_t scores[] = {900, 700, 500, 300};
  for (int32_t i = 0; i < 4; ++i) {
    hall[size_t(i)] = LeagueGMHallOfFameRecord{};
    hall[size_t(i)].index = i;
    hall[size_t(i)].scor = scores[i];
    hall[size_t(i)].expe = 100 + i;
  }
  LeagueGMHallOfFameRecord entry{};
  entry.scor = 600;
  entry.expe = 42;
  // 600 goes in above 500, at position 2. 500 moves down to position 3 and 300 drops off, since
  // the list keeps its length of four.
  EXPECT_EQ(Franchise_InsertIntoHallOfFame(&hall, entry), 2);
  const int32_t after[] = {900, 700, 600, 500};
  const int32_t expe[] = {100, 101, 42, 102};
  for (int32_t i = 0; i < 4; ++i) {
    EXPECT_EQ(hall[size_t(i)].scor, after[i]);
    EXPECT_EQ(hall[size_t(i)].expe, expe[i]);
    // index is renumbered to match the position, while expe moves along with its record. The entry
    // came in with index 0 and must leave with 2.
    EXPECT_EQ(hall[size_t(i)].index, i);
  }
  entry.scor = 500;  // equal is not below
  // The lowest score is now 500, so an entry of 500 finds no place and gets -1. An empty list
  // gives the same answer, as there is no score to be above.
  EXPECT_EQ(Franchise_InsertIntoHallOfFame(&hall, entry), -1);
  std::vector<LeagueGMHallOfFameRecord> empty;
  EXPECT_EQ(Franchise_InsertIntoHallOfFame(&empty, entry), -1);
}

TEST_F(FranchiseCalendarTest, AfterAGameTheHostTakesTheGateAndBothSidesMoraleFollowsTheScore) {
  struct Row {
    int32_t homeGoals, awayGoals;
    float strength;
    int32_t userTeam;
    std::vector<std::string> calls;
    std::vector<int> events;
  };
  // Strength 1.0 counts as sold out and 0.99 does not, and only the host's morale hears of it. A
  // 2-2 tie counts as not won for both sides. Event 55 comes only when the user's team is one of
  // the two playing.
  const std::vector<Row> rows = {
      {3, 1, 1.0f, -1, {"gate 12", "visitors 13", "morale won sold out 12", "morale lost 13"}, {}},
      {1, 3, 0.99f, 13, {"gate 12", "visitors 13", "morale lost 12", "morale won 13"}, {55}},
      {2, 2, 0.5f, 12, {"gate 12", "visitors 13", "morale lost 12", "morale lost 13"}, {55}},
      {2, 0, 1.2f, 11, {"gate 12", "visitors 13", "morale won sold out 12", "morale lost 13"}, {}},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(testing::Message() << row.homeGoals << "-" << row.awayGoals << " user " << row.userTeam);
    work.calls.clear();
    calendarEvents.clear();
    calendarArguments.clear();
    FranchiseGame game;
    game.row = 77;
    game.home = 12;
    game.away = 13;
    game.homeGoals = row.homeGoals;
    game.awayGoals = row.awayGoals;
    game.strength = row.strength;
    FranchiseCalendar(&franchise, &work).AfterGame(game, row.userTeam);
    EVMGR_processall();
    EXPECT_EQ(work.calls, row.calls);
    EXPECT_FLOAT_EQ(work.gateStrength, row.strength);
    EXPECT_EQ(calendarEvents, row.events);
    // Without an event the argument list is empty, and reading its first element would be out of
    // range.
    if (!row.events.empty()) {
      EXPECT_EQ(calendarArguments[0], 77);
    }
  }
}

TEST_F(FranchiseCalendarTest, ASaveWritesTheFirstUserTeamIntoStateValueFour) {
  franchise.phase = LEAGUE_PHASE_REGULAR_SEASON;
  franchise.playoffRound = 0;
  ASSERT_TRUE(franchise.PrepareSave());
  int32_t user = -1;
  ASSERT_TRUE(LeagueStateValueReader().Read(LEAGUE_STATE_USER_TEAM, &user));
  // The stored value is the position in the teams array, 1, and not the team id 11.
  EXPECT_EQ(user, 1);
}

TEST_F(FranchiseCalendarTest, AUserSidesTeamStatisticsCarryItsUpgradeLevelsAndGamesLeftStayRight) {
  Empty("'ADMG'");
  for (int32_t team : {11, 12}) {
    Run("insert into 'ADMG' set 'ADMG'.'XDNI' = %d4\n", team);
    LeagueGMRecord record{};
    record.index = team;
    // Team 12 gets levels from 5 upwards, so if they were copied to the away side its statistic 0
    // would read 6 and not stay 0.
    for (int32_t i = 0; i < LEAGUE_GM_UPGRADES; ++i) record.upgrades[i] = i % 4 + (team == 12 ? 5 : 0);
    ASSERT_TRUE(LeagueGMWriter().WriteGM(record));
  }
  CGameExecutorType1 executor;
  executor.ResetSetup();
  IGameTeams* teams = executor.GetTeams();
  teams->SetTeamOption(0, 0, 11);  // the user's team at home
  teams->SetTeamOption(1, 0, 12);
  IGameStats* stats = executor.GetStats();
  // Home: 5 wins, 3 losses, 1 tie, 1 overtime loss; away: 7 wins.
  const int32_t home[4] = {5, 3, 1, 1};
  for (int kind = 1; kind <= 4; ++kind) stats->SetTeamStat(0, kind, home[kind - 1]);
  stats->SetTeamStat(1, 1, 7);
  franchise.phase = LEAGUE_PHASE_REGULAR_SEASON;
  franchise.playoffRound = 0;
  franchise.FinishGame(&executor);
  // An upgrade level is stored one higher in the statistics, so level 0 reads as 1.
  for (int i = 0; i < LEAGUE_GM_UPGRADES; ++i) EXPECT_EQ(stats->GetTeamStat(0, i), i % 4 + 1) << i;
  EXPECT_EQ(stats->GetTeamStat(1, 0), 0) << "a computer side keeps its statistics";
  EXPECT_EQ(stats->GetTeamStat(1, 1), 7);
  // Games left are 82 minus the sum of kinds 1 to 4. The home side has played 5 + 3 + 1 + 1 = 10
  // and has 72 left; the away side has played 7 and has 75 left.
  EXPECT_EQ(stats->GetTeamStat(0, 10), 82 - 10);
  EXPECT_EQ(stats->GetTeamStat(1, 10), 82 - 7);
}

TEST_F(FranchiseCalendarTest, TheNewSeasonTaskOpensTheSeasonAndItsMoneyAndDraftSigningPeriods) {
  franchise.phase = FRANCHISE_PHASE_OFFSEASON_DONE;
  franchise.playoffRound = 4;
  franchise.currentDay = day(2004, 9, 8);
  // The whole job is done in one Step, so progress goes straight from 0 to 1.
  FranchiseNewSeasonTask task(&franchise, 2004);
  EXPECT_FLOAT_EQ(task.Progress(), 0.0f);
  task.Step();
  EXPECT_FLOAT_EQ(task.Progress(), 1.0f);
  EXPECT_EQ(franchise.phase, LEAGUE_PHASE_REGULAR_SEASON);
  EXPECT_EQ(franchise.playoffRound, 0);
  uint16_t start = 0, end = 0;
  // Read back from the stored league records, since RecordingWork only keeps periods in its own
  // list. The money period runs a full year from the current day, 8 October 2004, and the signing
  // period covers September 2005.
  LeaguePeriodReader periods;
  ASSERT_TRUE(periods.ReadPeriod(5, &start, &end));
  EXPECT_EQ(start, day(2004, 9, 8));
  EXPECT_EQ(end, day(2005, 9, 8));
  ASSERT_TRUE(periods.ReadPeriod(22, &start, &end));
  EXPECT_EQ(start, day(2005, 8, 1));
  EXPECT_EQ(end, day(2005, 9, 1));
  // A second step does nothing more.
  franchise.phase = LEAGUE_PHASE_PLAYOFFS;
  // The phase was moved to the playoffs first, so if the season were opened again it would show as
  // a return to the regular season.
  task.Step();
  EXPECT_EQ(franchise.phase, LEAGUE_PHASE_PLAYOFFS);
}

TEST_F(FranchiseCalendarTest, ANewFranchiseWritesItsSalaryBoundsScheduleLengthPlayoffFormatAndHallOfFameRule) {
  LeagueSettings settings;
  settings.ruleLevels.Set(0, 3);
  settings.playoffFormat = 2;
  franchise.SetUpSeason(settings);
  // Types 25 and 29 must follow the settings made above, format 2 and rule level 3. The others are
  // fixed values: the two salary bounds and 82 games.
  const std::pair<int, int32_t> rows[] = {{21, 300000}, {22, 12000000}, {24, 82}, {25, 2}, {29, 3}};
  for (const auto& [type, value] : rows) {
    // Starts at -1, which is none of the expected values, so a read that stores nothing cannot
    // pass.
    int32_t stored = -1;
    EXPECT_TRUE(LeagueStateValueReader().Read(type, &stored)) << type;
    EXPECT_EQ(stored, value) << type;
  }
  EXPECT_TRUE(franchise.ManagesContracts());
}

TEST_F(FranchiseCalendarTest, ALoadPutsTheContractLogicBackBeforeReadingTheTuningFilesAgain) {
  const LeagueGMContractLogic defaults = LeagueTuning_DefaultGMContractLogic();
  // The tables are shared by the whole program, and this change stands for a value left over from
  // before the load. FinishLoad has to bring the default back.
  LeagueTuning_GMContractLogic().categories[0].evaluateEveryXOf100 = defaults.categories[0].evaluateEveryXOf100 + 17;
  for (int32_t phase : {1, 2, 3, 4, 6, 7}) {
    franchise.phase = phase;
    franchise.playoffRound = phase >= 3 ? 4 : 0;
    EXPECT_TRUE(franchise.FinishLoad()) << phase;
    EXPECT_EQ(LeagueTuning_GMContractLogic().categories[0].evaluateEveryXOf100,
              defaults.categories[0].evaluateEveryXOf100)
        << phase;
    // Spoils the value again so the next phase also starts from a changed table; otherwise only
    // the first pass would prove anything.
    LeagueTuning_GMContractLogic().categories[0].evaluateEveryXOf100 += 17;
  }
  // The last pass leaves the table changed, so it is reset here to keep the change from reaching
  // later tests.
  LeagueTuning_ResetFranchiseTables();
}
