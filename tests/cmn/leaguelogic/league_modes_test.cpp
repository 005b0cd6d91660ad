/*
 * Checks the rules by which the league modes differ: standings points, series lengths, game kinds,
 * playoff flags, and what each mode does around a match. Most tests are tables of cases that build
 * a fresh mode per row, set its phase or round, and compare the answers. The match tests follow
 * the order of a real game: SetUpGame fills the executor from the schedule, PostGameResult adjusts
 * its options and settings, and FinishGame writes statistics derived from the results. The
 * standings points are shared by all modes, so tests overwrite them with marker values and
 * TearDown restores them.
 */
#include "cmn/leaguelogic/season_modes.h"

#include <algorithm>
#include <memory>
#include <vector>

#include "cmn/gameinterface/game_executor.h"
#include "cmn/league/league_game_view.h"
#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_arena.h"
#include "cmn/league/records/league_state_values.h"
#include "cmn/league/records/league_team_stats.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "cmn/leaguelogic/roster_brain.h"
#include "cmn/leaguelogic/roster_fixture.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "posted_events.h"
#include "platform/events/event_manager.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/text/named_value_list.h"

namespace {

// Returns a copy of the shared values, so it shows what the latest constructor or load left there,
// whichever mode did it.
std::vector<int32_t> pointValues() {
  int32_t values[4];
  LeagueStandings_GetPointValues(values);
  return {values[0], values[1], values[2], values[3]};
}

// The caller owns the result. LeagueSeason_Create hands out a raw pointer, which is wrapped at
// once so that each table row frees its mode.
std::unique_ptr<League> makeMode(int32_t type) {
  if (type == LEAGUE_TYPE_CREATED_DATA) return std::make_unique<LeagueExhibition>();
  return std::unique_ptr<League>(LeagueSeason_Create(type));
}

}  // namespace

class LeagueModes : public RosterFixtureTest {
 protected:
  // The point values outlive a test, so the 9s written as markers below would otherwise reach the
  // next one.
  void TearDown() override {
    LeagueStandings_SetPointValues(2, 1, 2, 1);
    RosterFixtureTest::TearDown();
  }
};

// The second point value is the one a load replaces with state value 30. For type 3 the
// constructor sets 2, 1, 2, 1 and FinishLoad turns that into 2, 0, 2, 1, because 0 was written to
// the state. Type 5 starts with 0 there, so its load changes nothing visible, and type 7 sets no
// points until it is loaded.
TEST_F(LeagueModes, EachTypeHasTheValuesOfItsTable) {
  const int32_t overtimeLoss = 0;  // league state value 30 at creation
  LeagueStateValueWriter().Write(LEAGUE_STATE_SETTING_30, overtimeLoss);
  LeagueStateValueWriter().Write(LEAGUE_STATE_SERIES_LENGTH, 2);  // best of 5
  const struct {
    int32_t type;
    int32_t mode;  // "MODE"; -1 writes none
    std::vector<int32_t> points;       // at construction; empty: none
    std::vector<int32_t> loadedPoints;  // after a load
    int32_t competition;
    std::vector<int32_t> series;  // rounds 0 to 4
    bool finances;
    int32_t seasons;
  } cases[] = {
      {2, 6, {2, 1, 2, 1}, {2, 0, 2, 1}, 2, {5, 5, 5, 5, 5}, false, 1},
      {3, 1, {2, 1, 2, 1}, {2, 0, 2, 1}, 2, {5, 5, 5, 5, 5}, false, 1},
      {4, 2, {2, 1, 2, 1}, {2, 0, 2, 1}, 2, {5, 5, 5, 5, 5}, true, 20},
      {5, 7, {2, 0, 2, 1}, {2, 0, 2, 1}, 3, {0, 0, 0, 0, 0}, false, 1},
      {6, 4, {3, 1, 2, 1}, {3, 0, 2, 1}, 4, {0, 0, 7, 7, 7}, false, 1},
      {7, 3, {}, {3, 0, 2, 1}, 5, {0, 0, 7, 5, 5}, false, 1},
      {8, 5, {3, 1, 2, 1}, {3, 0, 2, 1}, 6, {0, 0, 7, 5, 5}, false, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.type);
    // Must come before the mode is built, since the constructor may write the points. Nines that
    // survive prove that it didn't, as for type 7.
    LeagueStandings_SetPointValues(9, 9, 9, 9);
    std::unique_ptr<League> mode = makeMode(c.type);
    ASSERT_NE(mode, nullptr);
    EXPECT_EQ(mode->GetLeagueType(), c.type);
    EXPECT_EQ(LeagueFileManager_FileTypeOf(c.type), c.type - 1);
    const std::vector<int32_t> unset = {9, 9, 9, 9};
    EXPECT_EQ(pointValues(), c.points.empty() ? unset : c.points);
    EXPECT_TRUE(mode->FinishLoad());
    EXPECT_EQ(pointValues(), c.loadedPoints);
    NamedValueList settings;
    mode->WriteSettings(&settings);
    int written = -1;
    EXPECT_TRUE(settings.GetInt("MODE", &written));
    EXPECT_EQ(written, c.mode);
    // Every row fills a new list, so each is released before the next row starts.
    settings.Free();
    LeagueGameDescriptor descriptor;
    mode->GetGameDescriptor(0, &descriptor);
    EXPECT_EQ(descriptor.competition, c.competition);
    std::vector<int32_t> series;
    for (int32_t round = 0; round <= 4; ++round) series.push_back(mode->GetSeriesLength(round));
    EXPECT_EQ(series, c.series);
    EXPECT_EQ(mode->HasFinances(), c.finances);
    EXPECT_EQ(mode->GetSeasonCount(), c.seasons);
  }
}

// In the playoff rounds the kind is the round plus 5: round 1 gives 6 and round 4 gives 9. Type 2
// goes by the round alone, so phase 1 with round 2 still gives 7, while the others give 5 in the
// phases before the playoffs. Type 6 has no kind for round 1, and a phase or round without a kind
// leaves the descriptor's initial 0.
TEST_F(LeagueModes, TheGameKindFollowsThePhaseAndTheRound) {
  const struct {
    int32_t type, phase, round, kind;  // kind 0: unset
  } cases[] = {
      {2, 3, 0, 0},  {2, 3, 1, 6}, {2, 3, 4, 9}, {2, 1, 2, 7},
      {3, 1, 0, 5},  {3, 2, 0, 5}, {3, 3, 1, 6}, {3, 3, 4, 9}, {3, 7, 5, 0}, {3, 0, 0, 0},
      {4, 1, 0, 5},  {4, 3, 3, 8},
      {5, 1, 0, 5},  {5, 3, 2, 7}, {5, 3, 4, 9}, {5, 7, 5, 0},
      {6, 1, 0, 5},  {6, 3, 1, 0}, {6, 3, 2, 7}, {6, 3, 4, 9},
      {7, 2, 0, 5},  {7, 3, 3, 8}, {8, 1, 0, 5}, {8, 3, 2, 7},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " phase " << c.phase << " round " << c.round);
    std::unique_ptr<League> mode = makeMode(c.type);
    mode->phase = c.phase;
    mode->playoffRound = c.round;
    LeagueGameDescriptor descriptor;
    mode->GetGameDescriptor(0, &descriptor);
    EXPECT_EQ(descriptor.gameKind, c.kind);
  }
}

// The match kind passed in selects the game kind and decides whether the seed is cleared; teams,
// flag and competition are the same for every kind. An unknown kind such as 4 still gets those
// common values but keeps game kind 0.
TEST_F(LeagueModes, TheExhibitionDescribesItsFourKindsOfMatch) {
  LeagueExhibition exhibition;
  const struct {
    int32_t kind, gameKind;
    bool zeroSeed;
  } cases[] = {{0, 1, false}, {1, 2, true}, {2, 3, true}, {3, 10, false}, {4, 0, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.kind);
    LeagueGameDescriptor descriptor;
    // A marker that no case produces, so a seed that was cleared can be told from one that was
    // never touched.
    descriptor.seed = -7;
    exhibition.GetGameDescriptor(c.kind, &descriptor);
    EXPECT_EQ(descriptor.home, 17);
    EXPECT_EQ(descriptor.away, 0);
    EXPECT_EQ(descriptor.flag, 1);
    EXPECT_EQ(descriptor.competition, 1);
    EXPECT_EQ(descriptor.gameKind, c.gameKind);
    if (c.zeroSeed) {
      EXPECT_EQ(descriptor.seed, 0);
    }
    if (c.kind == 4) {
      EXPECT_EQ(descriptor.seed, -7) << "another kind leaves the seed unset";
    }
  }
  // Overwrites what the constructor may have set, so the values checked next must come from Load.
  LeagueStandings_SetPointValues(9, 9, 9, 9);
  exhibition.Load();
  EXPECT_EQ(pointValues(), (std::vector<int32_t>{2, 1, 2, 1}));
  EXPECT_FALSE(exhibition.IsComputerTeam(3));
}

// For types 3 and 6, round 0 writes 0 to both flags and round 3 writes 1. Type 3 writes neither in
// round 5, so a caller has to set them beforehand. Type 5 writes 1 whatever the round.
TEST_F(LeagueModes, PlayoffFlagsFollowTheRoundAndTheTournamentAlwaysHasThem) {
  const struct {
    int32_t type, round, flag;  // flag -1: left as it was
  } cases[] = {{3, 0, 0}, {3, 3, 1}, {3, 5, -1}, {6, 0, 0}, {6, 3, 1}, {5, 0, 1}, {5, 5, 1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.round);
    std::unique_ptr<League> mode = makeMode(c.type);
    mode->playoffRound = c.round;
    int32_t a = -1, b = -1;
    mode->GetPlayoffFlags(&a, &b);
    EXPECT_EQ(a, c.flag);
    EXPECT_EQ(b, c.flag);
  }
}

// The two arrays run in parallel up to teamCount: team 4 finds flag 0 at index 0 and team 9 finds
// flag 1 at index 1. Team 12 isn't found, and the answer for that is true, not false.
TEST_F(LeagueModes, ATeamOutsideTheListIsAComputerTeam) {
  std::unique_ptr<League> mode = makeMode(LEAGUE_TYPE_SEASON);
  mode->teamCount = 2;
  mode->teams[0] = 4;
  mode->teams[1] = 9;
  mode->computerFlags[0] = 0;
  mode->computerFlags[1] = 1;
  EXPECT_FALSE(mode->IsComputerTeam(4));
  EXPECT_TRUE(mode->IsComputerTeam(9));
  EXPECT_TRUE(mode->IsComputerTeam(12));
}

namespace {


// A season whose state cannot be written, and one whose file is missing.
class CountingSeason : public LeagueZYVSeason {
 public:
  bool SaveState() override { return stateWrites; }
  // Replaces the real file write with a counter, so the test sees whether Save got this far and
  // leaves no file behind.
  bool SaveLeagueFile() override {
    ++fileSaves;
    return true;
  }
  bool stateWrites = false;
  int fileSaves = 0;
};

}  // namespace

// Save writes the state first and goes on to the league file only if that succeeded. With
// stateWrites false it returns false and the counter stays 0; once the state can be written, the
// same call raises it to 1.
TEST_F(LeagueModes, AFailedLoadPostsEvent109OnceAndAFailedStateWriteSavesNoFile) {
  ASSERT_TRUE(CNSMem::Init());
  CNSMem::Get(0);
  EVMGR_create();
  EVMGR_get()->AddHandler(recordPostedEvent, 0);
  // The list is shared between tests, so older events have to go before 109 is counted.
  postedEvents().clear();
  {
    CountingSeason season;
    EXPECT_FALSE(season.LoadLeague("NoSuchLeague"));
    EXPECT_EQ(std::count(postedEvents().begin(), postedEvents().end(), 109), 1);
    EXPECT_FALSE(season.Save());
    EXPECT_EQ(season.fileSaves, 0);
    season.stateWrites = true;
    EXPECT_TRUE(season.Save());
    EXPECT_EQ(season.fileSaves, 1);
  }
  // The inner block has ended by now, so the season is destroyed while the event manager still
  // exists.
  EVMGR_destroy();
}

class LeagueModesMatch : public LeagueModes {
 protected:
  void SetUp() override {
    LeagueModes::SetUp();
    executor.ResetSetup();
  }
  CGameExecutorType1 executor;
};

// Sets up row 0 of the schedule, team 0 at home to team 1, and reads the executor back field by
// field. The phase and round are set first because they decide the game kind, here 5. Both teams
// use the same fixture roster, so the two sides differ only in their player indices and the home
// and away options.
TEST_F(LeagueModesMatch, SetUpGameFillsTheBlockFromTheScheduleRow) {
  WriteTeam(ValidTeam(), 0);
  WriteTeam(ValidTeam(), 1);
  ScheduleGame(DATE_fromymd(nullptr, 2003, 9, 8), 0, 1);
  league->phase = LEAGUE_PHASE_REGULAR_SEASON;
  league->playoffRound = 0;
  league->SetUpGame(&executor, 0);

  EXPECT_EQ(executor.GetGameIndex(), 0);
  EXPECT_EQ(executor.GetModeOption(0), 0);
  EXPECT_EQ(executor.GetModeOption(2), 2) << "competition of the main league";
  EXPECT_EQ(executor.GetModeOption(3), 5) << "a regular-season game";
  IGameTeams* teams = executor.GetTeams();
  EXPECT_EQ(teams->GetTeamOption(0, 0), 0);
  EXPECT_EQ(teams->GetTeamOption(1, 0), 1);
  EXPECT_EQ(teams->GetTeamOption(0, 10), 1) << "the main league's flag";
  EXPECT_EQ(teams->GetTeamOption(0, 5), 1);
  EXPECT_EQ(teams->GetTeamOption(1, 5), 0);
  for (int side = 0; side < 2; ++side) {
    SCOPED_TRACE(side);
    EXPECT_EQ(teams->GetTeamOption(side, 3), 2);
    EXPECT_EQ(teams->GetTeamOption(side, 12), 8);
    EXPECT_EQ(teams->GetTeamOption(side, 13), 8);
    EXPECT_EQ(teams->GetTeamOption(side, 14), 0);
    // Rows 0-17 are the dressed skaters, 18 and 19 the dressed goalies.
    const int32_t first = FIXTURE_FIRST_INDEX + 23 * side;
    for (int entry = 0; entry < 20; ++entry) {
      EXPECT_EQ(LeagueGameView::PlayerItem(&executor, side, LEAGUE_GAME_PLAYER_INDEX, entry), first + entry) << entry;
      // The forwards repeat in threes: entries 0, 1 and 2 have positions 2, 1 and 3, and so do
      // entries 9, 10 and 11. Entries 12 to 17 have position 4 and the goalies 5, although
      // RosterBrain numbers goalies 4.
      EXPECT_EQ(LeagueGameView::PlayerItem(&executor, side, LEAGUE_GAME_PLAYER_POSITION, entry),
                entry < 18 ? (entry < 12 ? (entry % 3 == 0 ? 2 : entry % 3 == 1 ? 1 : 3) : 4) : 5)
          << entry;
    }
    EXPECT_STREQ(teams->GetPlayerText(side, 0, 0), "First0");
    EXPECT_STREQ(teams->GetPlayerText(side, 1, 19), "Last19");
    // Every line slot names the entry of the player in the league slot.
    RosterBrain roster(side);
    // Pairs each roster line with its place in the executor, which stores lines as a list plus a
    // group within it: LINE_SC3 is group 2 of the forwards.
    const struct {
      int32_t kind;
      int list, group;
    } lists[] = {{LINE_SC1, LINESLOT_FORWARDS, 0},    {LINE_SC2, LINESLOT_FORWARDS, 1},
                 {LINE_SC3, LINESLOT_FORWARDS, 2},    {LINE_SC4, LINESLOT_FORWARDS, 3},
                 {LINE_D1, LINESLOT_DEFENCE, 0},      {LINE_D2, LINESLOT_DEFENCE, 1},
                 {LINE_D3, LINESLOT_DEFENCE, 2},      {LINE_5PP1, LINESLOT_UNITS_OF_5, 0},
                 {LINE_5PP2, LINESLOT_UNITS_OF_5, 1}, {LINE_4PP1, LINESLOT_UNITS_OF_4, 0},
                 {LINE_4PP2, LINESLOT_UNITS_OF_4, 1}, {LINE_4PK1, LINESLOT_UNITS_OF_4B, 0},
                 {LINE_4PK2, LINESLOT_UNITS_OF_4B, 1}, {LINE_3PK1, LINESLOT_UNITS_OF_3, 0},
                 {LINE_3PK2, LINESLOT_UNITS_OF_3, 1}, {LINE_EXTRA, LINESLOT_LIST_OF_2, 0},
                 {LINE_GOAL, LINESLOT_GOALIES, 0},    {LINE_SHOOTOUT, LINESLOT_LIST_OF_9, 0},
                 {LINE_HERO, LINESLOT_LIST_OF_5, 0}};
    for (const auto& l : lists)
      for (int32_t slot = 0; slot < LineSlot_Count(l.kind); ++slot) {
        // The roster position can be compared with the slot directly because the dressed players
        // come first in this team, which makes position and entry equal. The next test has to
        // translate between them.
        const int32_t pos = roster.GetLineEntry(l.kind, slot);
        ASSERT_GE(pos, 0) << l.kind << " " << slot;
        EXPECT_EQ(teams->GetLineSlot(l.list, side, l.group, slot), pos) << l.kind << " " << slot;
      }
  }
}

// SetUpGame must repair an invalid roster before it copies it, or the executor would receive empty
// lines. Taking out row 1 leaves 17 dressed skaters, so the 18 expected afterwards show that the
// rebuild also fills the free place.
TEST_F(LeagueModesMatch, UndressedPlayersHaveNoEntryAndInvalidLinesAreRebuiltFirst) {
  std::vector<FixtureRow> rows = ValidTeam();
  for (FixtureRow& row : rows) row.slots.clear();  // no lines at all
  rows[1].dressed = false;                          // the first centre sits out
  WriteTeam(rows, 0);
  WriteTeam(ValidTeam(), 1);
  {
    // Confirms that the roster is invalid beforehand; otherwise the valid result after SetUpGame
    // would prove nothing.
    RosterLineBuilder before(0);
    ASSERT_NE(before.Validate(), ROSTER_CHECK_VALID);
  }
  ScheduleGame(DATE_fromymd(nullptr, 2003, 9, 8), 0, 1);
  league->SetUpGame(&executor, 0);
  RosterLineBuilder after(0);
  EXPECT_EQ(after.Validate(), ROSTER_CHECK_VALID);
  RosterBrain* roster = after.Roster();
  // Maps roster positions to game entries, with -1 for players who aren't dressed. Skaters are
  // numbered from 0 and goalies from 18, so if position 1 stays out, position 2 gets entry 1. The
  // counters must end at 18 and 20, meaning 18 skaters and two goalies.
  std::vector<int32_t> entryOf(size_t(roster->GetPlayerCount()), -1);
  int32_t skaters = 0, goalies = 18;
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos)
    if (roster->IsDressed(pos)) entryOf[size_t(pos)] = roster->GetPosition(pos) == 4 ? goalies++ : skaters++;
  EXPECT_EQ(skaters, 18);
  EXPECT_EQ(goalies, 20);
  for (int32_t pos = 0; pos < roster->GetPlayerCount(); ++pos) {
    const int32_t entry = entryOf[size_t(pos)];
    if (entry < 0) continue;
    EXPECT_EQ(LeagueGameView::PlayerItem(&executor, 0, LEAGUE_GAME_PLAYER_INDEX, entry), roster->GetPlayerId(pos));
  }
  // Line entries are roster positions, while the executor's slots hold game entries, hence the
  // lookup.
  for (int32_t slot = 0; slot < 3; ++slot)
    EXPECT_EQ(executor.GetLineSlot(LINESLOT_FORWARDS, 0, 0, slot), entryOf[size_t(after.Entry(LINE_SC1, slot))]);
}

// Two values can change. Home value 8 stays if the home option 5 equals the flag and otherwise
// takes home value 9; away value 9 takes away value 8 if the away option 5 equals the flag and
// otherwise stays. With 1, 0, 1 the home side differs, so its 10 becomes 11, and the away side
// matches, so its 21 becomes 20. The eight rows cover every combination.
TEST_F(LeagueModesMatch, PostGameResultCreditsTheGoaliesByTheTable) {
  const struct {
    int32_t flag, home5, away5;
    int32_t home8, away9;  // expected, from home 8 = 10, home 9 = 11, away 8 = 20, away 9 = 21
  } cases[] = {
      {1, 1, 0, 10, 21}, {1, 0, 1, 11, 20}, {1, 1, 1, 10, 20}, {1, 0, 0, 11, 21},
      {0, 0, 1, 10, 21}, {0, 1, 0, 11, 20}, {0, 0, 0, 10, 20}, {0, 1, 1, 11, 21},
  };
  IGameTeams* teams = executor.GetTeams();
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.flag << c.home5 << c.away5);
    teams->SetTeamOption(0, 10, c.flag);
    teams->SetTeamOption(0, 5, c.home5);
    teams->SetTeamOption(1, 5, c.away5);
    // Written again for every row, because PostGameResult overwrites two of these four in some of
    // them.
    teams->SetTeamOption(0, 8, 10);
    teams->SetTeamOption(0, 9, 11);
    teams->SetTeamOption(1, 8, 20);
    teams->SetTeamOption(1, 9, 21);
    league->PostGameResult(&executor, false);
    EXPECT_EQ(teams->GetTeamOption(0, 8), c.home8);
    EXPECT_EQ(teams->GetTeamOption(1, 9), c.away9);
    EXPECT_EQ(teams->GetTeamOption(0, 9), 11);
    EXPECT_EQ(teams->GetTeamOption(1, 8), 20);
  }
}

TEST_F(LeagueModesMatch, SettingsOfTwoTakeTheArenaFlagAndTenTheMatchSetting) {
  LeagueArenaRecord arena{};
  LeagueArenaInfoReader().ReadTeamArena(0, &arena);
  // The home team has to be the one whose arena was read above, since its arena supplies the flag.
  executor.GetTeams()->SetTeamOption(0, 0, 0);
  IGameSettings* settings = executor.GetSettings();
  // A 2 means the arena decides, and the low two bits of TYPE replace it. The 1 in option 9 is a
  // choice already made and has to survive.
  settings->SetRuleOption(8, 2);
  settings->SetRuleOption(9, 1);
  settings->SetRuleOption(10, 3);
  league->playoffRound = 0;
  league->PostGameResult(&executor, false);
  EXPECT_EQ(settings->GetRuleOption(8), arena.TYPE & 3);
  EXPECT_EQ(settings->GetRuleOption(9), 1) << "a setting other than 2 stays";
  EXPECT_EQ(settings->GetRuleOption(10), 3) << "outside the playoffs the match's own period value";
  EXPECT_FLOAT_EQ(executor.GetFloatOption(), 1.0f);
}

namespace {

// Fills statistics 1 to 4, whose sum FinishGame uses as the number of games played.
void setResults(IGameStats* stats, int side, int32_t wins, int32_t losses, int32_t ties, int32_t overtimeLosses) {
  stats->SetTeamStat(side, 1, wins);
  stats->SetTeamStat(side, 2, losses);
  stats->SetTeamStat(side, 3, ties);
  stats->SetTeamStat(side, 4, overtimeLosses);
}

}  // namespace

// Games left are the season length minus wins, losses, ties and overtime losses. The home side has
// played 10 + 5 + 2 + 1 = 18 and the away side 3 + 4 + 2 + 1 = 10, so the away side has 8 more
// left. Only type 3 follows scheduleLength, 58 - 18 = 40; type 4, for instance, counts from 82 and
// gives 64. Playoff rounds and type 5 don't write the value.
TEST_F(LeagueModesMatch, FinishGameCountsTheGamesLeftOfEachType) {
  const struct {
    int32_t type, round, left;  // left -1: unchanged
  } cases[] = {{3, 0, 40}, {4, 0, 64}, {6, 0, 32}, {7, 0, 38}, {8, 0, 34}, {6, 2, -1}, {8, 3, -1}, {5, 0, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.type << " " << c.round);
    std::unique_ptr<League> mode = makeMode(c.type);
    mode->scheduleLength = 58;
    mode->playoffRound = c.round;
    IGameStats* stats = executor.GetStats();
    setResults(stats, 0, 10, 5, 2, 1);
    setResults(stats, 1, 3, 4, 2, 1);
    // A marker that no row expects as a result, so an untouched statistic can be recognised.
    stats->SetTeamStat(0, 10, 99);
    stats->SetTeamStat(1, 10, 99);
    mode->FinishGame(&executor);
    EXPECT_EQ(stats->GetTeamStat(0, 10), c.left < 0 ? 99 : c.left);
    EXPECT_EQ(stats->GetTeamStat(1, 10), c.left < 0 ? 99 : c.left + 8);
  }
}

// Statistic 12 becomes 1 for a team found in the first group of the running round and 2 for one
// that isn't. The home team is taken from group 0 and the away team from group 1, so one game
// shows both results.
TEST_F(LeagueModesMatch, TheRoundCheckLooksForTheTeamInTheRoundsFirstGroup) {
  for (int32_t type : {2, 3}) {
    SCOPED_TRACE(type);
    std::unique_ptr<League> mode = makeMode(type);
    mode->playoffRound = 1;
    const LeagueTeamStructure* round = mode->GetStructure(1);
    ASSERT_NE(round, nullptr);
    ASSERT_NE(round->Child(1), nullptr);
    IGameTeams* teams = executor.GetTeams();
    teams->SetTeamOption(0, 0, round->Child(0)->GetTeamByIndex(0));
    teams->SetTeamOption(1, 0, round->Child(1)->GetTeamByIndex(0));
    mode->FinishGame(&executor);
    EXPECT_EQ(executor.GetStats()->GetTeamStat(0, 12), 1);
    EXPECT_EQ(executor.GetStats()->GetTeamStat(1, 12), 2);
  }
}

// In round 0 the check doesn't run and statistic 12 keeps its value. In round 2 a team from the
// second pool counts as found and gets 1, unlike in the test above, while 999 gets 2.
TEST_F(LeagueModesMatch, TheTournamentChecksItsKnockOutGamesAgainstTheRunningRound) {
  std::unique_ptr<League> mode = makeMode(5);
  const LeagueTeamStructure* round = mode->GetStructure(2);
  ASSERT_NE(round, nullptr);
  ASSERT_NE(round->Child(1), nullptr);
  const int32_t late = round->Child(1)->GetTeamByIndex(0);  // in the second pool
  IGameTeams* teams = executor.GetTeams();
  teams->SetTeamOption(0, 0, late);
  teams->SetTeamOption(1, 0, 999);
  IGameStats* stats = executor.GetStats();
  const struct {
    int32_t round, home, away;  // statistic 12 of both sides; 0 unchanged
  } cases[] = {{0, 0, 0}, {2, 1, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.round);
    // Cleared for each row, so that a skipped check shows as 0 and not as the result of an earlier
    // row.
    stats->SetTeamStat(0, 12, 0);
    stats->SetTeamStat(1, 12, 0);
    mode->playoffRound = c.round;
    mode->FinishGame(&executor);
    EXPECT_EQ(stats->GetTeamStat(0, 12), c.home);
    EXPECT_EQ(stats->GetTeamStat(1, 12), c.away);
  }
}

// With the rule set, round 0 marks a skater only once enough games are played: 3 do, 2 don't. In a
// playoff round the count doesn't matter, so round 2 marks one with 0 games. Without the rule
// nobody is marked, even with 9.
TEST_F(LeagueModesMatch, TypeSevenMarksTheFirstSkaterOfPeriodThreeWhenItsRuleIsSet) {
  const struct {
    int32_t rule, round, played;  // the home side's games so far
    int32_t marked;               // the home entry that gets value 17, -1 none
  } cases[] = {{1, 0, 3, 4}, {1, 0, 2, -1}, {1, 2, 0, 4}, {0, 2, 9, -1}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.rule << " " << c.round << " " << c.played);
    executor.ResetSetup();
    LeagueStateValueWriter().Write(LEAGUE_STATE_TYPE7_RULE, c.rule);
    std::unique_ptr<League> mode = makeMode(LEAGUE_TYPE_7);
    mode->playoffRound = c.round;
    executor.GetStats()->SetTeamStat(0, 1, c.played);
    IGameResults* results = executor.GetResults();
    for (int j = 0; j < 18; ++j) results->SetPeriodPlayerResult(0, j, 3, 3, 0);
    // Entries 4 and 9 both qualify, so a mark on 4 alone shows that the search stops at the first.
    results->SetPeriodPlayerResult(0, 4, 3, 3, 1);
    results->SetPeriodPlayerResult(0, 9, 3, 3, 1);
    // Value 17 is what FinishGame sets, so it starts at 0 for all skaters and a 1 can only come
    // from this row.
    for (int j = 0; j < 18; ++j) executor.GetTeams()->SetPlayerOption(0, 17, j, 0);
    mode->FinishGame(&executor);
    for (int j = 0; j < 18; ++j)
      EXPECT_EQ(executor.GetTeams()->GetPlayerOption(0, 17, j), j == c.marked ? 1 : 0) << j;
  }
}

// Generating the schedule also sets the starting point of the season: type 2 goes straight to
// playoff round 1, while an ordinary season starts in the regular phase with round 0. Round 0
// would leave type 2 without a game kind, as the table of kinds shows.
TEST_F(LeagueModes, ThePlayoffsOnlyLeagueStartsInItsFirstPlayoffRound) {
  Empty("'HCSL'");
  for (int32_t type : {LEAGUE_TYPE_TWO_CONFERENCES, LEAGUE_TYPE_SEASON}) {
    // This local hides the fixture's league of the same name, so the checks below read the mode
    // built here.
    std::unique_ptr<League> league = makeMode(type);
    ASSERT_TRUE(league);
    league->GenerateScheduleAndCalendar(2004, nullptr);
    const bool playoffsOnly = type == LEAGUE_TYPE_TWO_CONFERENCES;
    EXPECT_EQ(league->phase, playoffsOnly ? LEAGUE_PHASE_PLAYOFFS : LEAGUE_PHASE_REGULAR_SEASON) << type;
    EXPECT_EQ(league->playoffRound, playoffsOnly ? 1 : 0) << type;
  }
}
