// What the synchronisation reads of the match: the game-state checksum over
// the world's objects, the final state hash line, the match result the
// report reads and the report at the match end.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"
#include "match_world.h"
#include "net/play/comm.h"
#include "net/play/sync/match_checks.h"
#include "nil_test_session.h"

namespace {

class MatchChecksTest : public ::testing::Test {
 protected:
  // The world is global, so it is freed here to keep it from reaching the next test.
  void TearDown() override { AI_FreeWorld(); }
};

}  // namespace

TEST_F(MatchChecksTest, TheChecksumFollowsEveryActiveObjectsPositionAndIsNoneWithoutAWorld) {
  AI_FreeWorld();
  EXPECT_EQ(NETSYNC_GameChecksum(), -1);
  ASSERT_TRUE(MatchWorld_Create());
  ASSERT_TRUE(AI_WorldExists());
  const int32_t before = NETSYNC_GameChecksum();
  EXPECT_NE(before, -1);
  // Asking twice gives the same value: taking the checksum must not change the state it measures.
  EXPECT_EQ(NETSYNC_GameChecksum(), before);
  int moved = 0;
  for (int handle = 0; handle < AI_OBJECTS && moved < 3; ++handle) {
    CAIObject* object = AI_GetObject(handle);
    if (!object || !object->fields.active) continue;
    const CFVector3 at = object->Position();
    // A step of one unit along a single axis has to show in the checksum.
    object->SetPosition({at.x, at.y, at.z + 1.0f});
    EXPECT_NE(NETSYNC_GameChecksum(), before) << "object " << handle;
    // Puts back the saved position instead of subtracting 1, which could leave a rounding error
    // and a different checksum.
    object->SetPosition(at);
    EXPECT_EQ(NETSYNC_GameChecksum(), before) << "object " << handle;
    ++moved;
  }
  // Without this the test would pass on a world with no active objects, where the loop checks
  // nothing.
  EXPECT_EQ(moved, 3);
}

TEST(MatchChecks, TheHashLineShowsSixteenHexDigits) {
  // The value starts with zeros to show that they are kept.
  EXPECT_EQ(NETSYNC_StateHashLine(0x00ab00cd00ef0012ull), "final state hash 00ab00cd00ef0012");
}

namespace {

// Stands in for the online service and keeps the text of each result report, so that the test can
// count the reports and read them.
struct MatchEndReports final : COnlineServiceClient {
  std::vector<std::string> reports;
  int32_t ReportResult(const char* text, const char*) override {
    reports.emplace_back(text);
    return 0;
  }
  int32_t ReportScore(const char*, int32_t, const char*, int32_t, int16_t) override { return 0; }
};

// A match executor whose team statistics hold the scores 3 and 2 and six and
// zero penalty minutes (in seconds).
void matchEndStatistics() {
  // The order matters: the manager must exist before it can create the executor, and the
  // statistics belong to that executor.
  CGameExecutorManager::CreateInstance();
  CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_MATCH);
  IGameStats* stats = CGameExecutorManager::Get()->GetExecutor()->GetStats();
  stats->SetTeamStat(0, 0, 3);
  stats->SetTeamStat(1, 0, 2);
  // The arguments are team, statistic and value. 360 seconds are the 6 minutes that the report
  // shows as PIM1.
  stats->SetTeamStat(0, 25, 360);
  stats->SetTeamStat(1, 9, 17);
}

}  // namespace

TEST(MatchChecks, TheMatchResultReadsTheTeamStatisticsAndTheInGameFlag) {
  matchEndStatistics();
  // The result object holds no copy of the statistics: it looks them up at each call. That is why
  // the same pointer answers 0 at the end, once the executor is gone.
  COnlineMatchResult* result = NETSYNC_MatchResult();
  EXPECT_EQ(result->Statistic(0, 0), 3);
  EXPECT_EQ(result->Statistic(1, 0), 2);
  EXPECT_EQ(result->Statistic(0, 25), 360);
  EXPECT_EQ(result->Statistic(1, 9), 17);
  EXPECT_FALSE(result->PeriodQuery(3)) << "the clock stands in the first period";
  EXPECT_FALSE(result->OpponentDisconnected()) << "no comm object";
  auto* comm = new CZYVComm();
  CZYVComm::Install(comm);
  EXPECT_FALSE(result->OpponentDisconnected());
  // Flag 1 alone counts as a disconnection; neither a new comm object nor flag 2 does.
  comm->SetInGameFlag(1);
  EXPECT_TRUE(result->OpponentDisconnected());
  comm->SetInGameFlag(2);
  EXPECT_FALSE(result->OpponentDisconnected()) << "the menus' flag is no disconnection";
  CZYVComm::Destroy();
  CGameExecutorManager::DestroyInstance();
  EXPECT_EQ(result->Statistic(0, 0), 0) << "no executor";
}

TEST(MatchChecks, TheMatchEndReportsTheResultAndLeavesTheSession) {
  matchEndStatistics();
  MatchEndReports client;
  COnlineSession::SetClient(&client);
  NilTestSession session(2, 1);
  CZYVComm::Install(new CZYVComm(COMM_JOINED, &session.session, nullptr, nullptr));
  auto* online = new COnlineSession();
  // The report names these the other way round: Aurel, given second, becomes playerId1 beside team
  // 0's score of 3.
  ASSERT_TRUE(online->SetPlayerIds("Brisk", "Aurel"));
  COnlineSession::Install(online);
  NETSYNC_MatchEnd();
  ASSERT_EQ(client.reports.size(), 1u);
  const std::string& report = client.reports[0];
  for (const char* pair : {"status '0' ", "playerId1 'Aurel' ", "score1 '3' ", "PIM1 '6' ", "playerId2 'Brisk' ",
                           "score2 '2' ", "SH2 '17' ", "period '3' "})
    EXPECT_NE(report.find(pair), std::string::npos) << pair << " in " << report;
  // The match end takes down both the session and the comm object, so the test doesn't destroy
  // them itself.
  EXPECT_EQ(COnlineSession::Instance(), nullptr);
  EXPECT_EQ(CZYVComm::Instance(), nullptr);
  // The client lives on this test's stack, so the static pointer to it must be cleared before the
  // test returns.
  COnlineSession::SetClient(nullptr);
  CGameExecutorManager::DestroyInstance();
}
