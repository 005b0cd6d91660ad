// One franchise off-season run by hand over a league made by the test: the
// computer team re-signs and the user team's contracts age, the money day,
// a rookie class of 150, the draft signing, retirement and ageing; then the
// league is saved, changed, loaded back and every step's rows read again.
#include <gtest/gtest.h>

#include <cstring>
#include <filesystem>
#include <string>
#include <vector>

#include "cmn/league/records/league_rookie_info_reader.h"
#include "cmn/league/league_tasks.h"
#include "cmn/league/records/league_roster_info_reader.h"
#include "cmn/leaguelogic/franchise_brains.h"
#include "cmn/leaguelogic/free_agent_pool.h"
#include "cmn/leaguelogic/league_file_manager.h"
#include "cmn/leaguelogic/league_tuning_readers.h"
#include "cmn/leaguelogic/retirement.h"
#include "cmn/leaguelogic/rookie_generator.h"
#include "cmn/leaguelogic/roster_line_builder.h"
#include "franchise_fixture.h"
#include "platform/files/fileloc.h"
#include "tuning_data.h"

namespace {

constexpr int32_t CPU_TEAM = 0, USER_TEAM = 1;

class GMBrainOffSeason : public FranchiseTest {
 protected:
  void SetUp() override {
    FranchiseTest::SetUp();
    FILELOC_initfolders();
    std::filesystem::create_directories(FILELOC_makepath(FILELOC_DB, false));
    franchise->teamCount = 2;
    franchise->computerFlags[USER_TEAM] = 0;
    franchise->phase = LEAGUE_PHASE_PLAYOFFS;
    franchise->playoffRound = 4;
    for (const char* table : {"'TBRL'", "'APRL'", "'AGRL'"}) Empty(table);
  }
  void TearDown() override {
    Rookie_FreeTemplate();
    FranchiseTest::TearDown();
  }
  static std::vector<int32_t> RosterIds(int32_t team) {
    RosterBrain roster(team);
    std::vector<int32_t> ids;
    for (int32_t pos = 0; pos < roster.GetPlayerCount(); ++pos) ids.push_back(roster.GetPlayerId(pos));
    return ids;
  }
  // Every rookie's names and ratings, skaters then goalies.
  static std::vector<std::string> RookieNames() {
    std::vector<std::string> names;
    LeagueRookieInfoReader reader;
    for (int kind : {1, 0}) {
      reader.ReadRookiesByPosition(kind);
      for (int32_t i = 0; i < reader.Count(); ++i) {
        const LeaguePlayerRecord& r = reader.Records()[i];
        names.push_back(std::string(r.firstName) + " " + r.lastName + " " +
                        std::string(reinterpret_cast<const char*>(r.ratings), sizeof r.ratings));
      }
    }
    return names;
  }
  static void AddPick(int32_t index, int32_t owner, int32_t round, int32_t rookie) {
    TdbResult result{};
    ASSERT_EQ(TDB_Execute(&result,
                          "insert into '_PDL' set '_PDL'.'XDNI' = %d4 and '_PDL'.'MAET' = %d4 and '_PDL'.'_NWO' = %d4 "
                          "and '_PDL'.'NUOR' = %d4 and '_PDL'.'YALP' = %d4\n",
                          index, owner, owner, round, rookie),
              TDB_OK);
  }
};

}  // namespace

TEST_F(GMBrainOffSeason, EveryStepsRowsSurviveASaveAndALoad) {
  std::vector<FixtureRow> rows = ValidTeam();
  for (FixtureRow& row : rows) row.birthYear = 1975, row.money = 1000000, row.years = 2;
  rows[21].years = 0;  // the spare defenceman's contract runs out
  WriteTeam(rows, CPU_TEAM);
  rows[21].years = 2;
  rows[20].years = 0;  // the user team's spare forward
  WriteTeam(rows, USER_TEAM);

  // The season's end: re-signing for the computer team, ageing for the user's.
  GMBrain(CPU_TEAM).ResignPlayers();
  GMBrain(USER_TEAM).AgeContracts();
  const int32_t userSpare = FIXTURE_FIRST_INDEX + 23 + 20;
  EXPECT_EQ(Contract(FIXTURE_FIRST_INDEX).years, 1);
  EXPECT_EQ(RosterIds(USER_TEAM).size(), rows.size() - 1) << "the user's spare forward went";
  EXPECT_GE(FreeAgentPool().FindPlayer(userSpare), 0);

  // The money day: the computer team spends its points, both run their day.
  LeagueGMRecord gm = ReadGM(CPU_TEAM);
  gm.points[GM_UPTS] = 3;
  gm.reve = 30000000;
  GMUpgrades::Spend(&gm);
  WriteGM(gm);
  for (int32_t team : {CPU_TEAM, USER_TEAM}) GMBrain(team).UpdateDay(false);
  gm = ReadGM(CPU_TEAM);
  EXPECT_EQ(gm.points[GM_UPTS], 0);
  EXPECT_EQ(gm.prof, 30000000 - 7250000 - 3 * 25000);

  // A class of 150 and the draft: two picks of the computer team, one of the user's.
  RookieGenerator& generator = *Rookie_GetTemplate();
  generator.Names().LoadTexts(TuningDataText("DraftPlayersFirstName.txt"), TuningDataText("DraftPlayersLastName.txt"));
  LeagueTuning_LoadRookiesText(TuningDataText("tuneRookies.txt"));
  RUNTIME_srand(77);
  ASSERT_EQ(generator.GenerateClass(150), 150);
  std::vector<int32_t> strong;
  for (int32_t rookie = 0; rookie < 150 && strong.size() < 3; ++rookie) {
    LeaguePlayerRecord record{};
    // Skaters: the roster keeps 22 skaters and 3 goalies, so nobody is beyond its limits.
    if (LeagueRookieInfoReader().ReadRookie(rookie, &record) && record.overall > 10 &&
        record.position != LEAGUE_POSITION_GOALIE)
      strong.push_back(rookie);
  }
  ASSERT_EQ(strong.size(), 3u);
  AddPick(0, CPU_TEAM, 0, strong[0]);
  AddPick(1, CPU_TEAM, 1, strong[1]);
  AddPick(5, USER_TEAM, 0, strong[2]);
  const size_t before = RosterIds(CPU_TEAM).size();
  GMBrain(CPU_TEAM).SignDraftPicks();
  GMBrain(USER_TEAM).ClearDraftPicks();
  EXPECT_EQ(CountRows("_PDL"), 0);
  EXPECT_EQ(RosterIds(CPU_TEAM).size(), before + 2) << "the computer team's rookies signed";

  // Retirement and ageing of both teams.
  Retirement_Run();
  for (int32_t team : {CPU_TEAM, USER_TEAM}) EXPECT_EQ(RosterLineBuilder(team).Validate(), ROSTER_CHECK_VALID) << team;

  // Saved, changed, loaded back: the rows of every step are read again.
  const std::vector<int32_t> cpuRoster = RosterIds(CPU_TEAM), userRoster = RosterIds(USER_TEAM);
  const LeagueGMRecord cpuManager = ReadGM(CPU_TEAM);
  const LeagueContract rookieContract = Contract(cpuRoster.back());
  const std::vector<std::string> rookies = RookieNames();
  ASSERT_EQ(rookies.size(), 150u);
  LeagueFileManager files;
  ASSERT_EQ(files.SaveLeague(3, "OffSeason", 0), 0);
  Empty("'TBRL'");
  Empty("'ADMG'");
  WriteTeam({{0}, {4}}, CPU_TEAM);
  ASSERT_EQ(files.LoadLeague(3, "OffSeason"), 0);
  EXPECT_EQ(RosterIds(CPU_TEAM), cpuRoster);
  EXPECT_EQ(RosterIds(USER_TEAM), userRoster);
  const LeagueGMRecord loaded = ReadGM(CPU_TEAM);
  EXPECT_EQ(std::memcmp(&loaded, &cpuManager, sizeof loaded), 0);
  EXPECT_EQ(RookieNames(), rookies) << "the same class of 150";
  EXPECT_EQ(Contract(cpuRoster.back()).money, rookieContract.money);
  EXPECT_GT(rookieContract.money, 0);
  EXPECT_GE(FreeAgentPool().FindPlayer(userSpare), 0);
}

TEST_F(GMBrainOffSeason, TheUsersDraftStepGivesUpOnlyTheUsersUnsignedPicks) {
  AddPick(0, CPU_TEAM, 0, 3);
  AddPick(5, USER_TEAM, 0, 4);
  AddPick(6, USER_TEAM, 1, 5);
  FranchiseBrains(franchise.get()).UserDraftStep(USER_TEAM);
  EXPECT_EQ(CountRows("_PDL"), 1);
  LeagueRosterInfoReader picks;
  picks.ReadDraftPicksOwnedBy(CPU_TEAM);
  EXPECT_EQ(picks.DraftPickCount(), 1) << "the computer team keeps its pick";
}

TEST_F(GMBrainOffSeason, EverySeasonsRookieClassTakesThePoolOfTheLastOne) {
  LeagueTuning_LoadRookiesText(TuningDataText("tuneRookies.txt"));
  for (int season = 0; season < 2; ++season) {
    SCOPED_TRACE(season);
    Rookie_GetTemplate()->Names().LoadTexts(TuningDataText("DraftPlayersFirstName.txt"),
                                            TuningDataText("DraftPlayersLastName.txt"));
    LeagueRookieGenerationTask task(LEAGUE_ROOKIE_CLASS);
    task.Step();
    EXPECT_EQ(CountRows("TBRL"), 150);
    EXPECT_EQ(CountRows("APRL") + CountRows("AGRL"), 150) << "every rookie has his ratings";
  }
}
