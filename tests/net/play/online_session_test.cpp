// The online session: MD5 against the published test suite, the settings
// fingerprint's text over the executor's set-up, the report's pairs by
// status, its 500-byte limit, the score call and the client's refusals.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/executor_manager.h"
#include "debug_breaks.h"
#include "net/play/online_session.h"

namespace {

TEST(OnlineSession, DigestsTheMd5TestSuite) {
  // The last two texts, 62 and 80 characters, do not fit with their padding in one 64-byte MD5
  // block, so the digest has to carry its state over to a second one.
  const std::pair<const char*, const char*> suite[] = {
      {"", "d41d8cd98f00b204e9800998ecf8427e"},
      {"a", "0cc175b9c0f1b6a831c399e269772661"},
      {"abc", "900150983cd24fb0d6963f7d28e17f72"},
      {"message digest", "f96b697d7cb7938d525a2f31aaf161d0"},
      {"abcdefghijklmnopqrstuvwxyz", "c3fcd3d76192e4007dfb496cca67e13b"},
      {"ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789", "d174ab98d277d9f5a5611c2c9f419d9f"},
      {"12345678901234567890123456789012345678901234567890123456789012345678901234567890",
       "57edf4a22be3c955ac49da2e2107b67a"}};
  for (const auto& [text, digest] : suite) {
    // 32 hexadecimal digits and the terminator.
    char out[33];
    COnlineSession::DigestText(text, out);
    EXPECT_STREQ(out, digest) << text;
  }
}

TEST(OnlineSession, WithoutAnExecutorTheFingerprintDigestsNosettings) {
  // The executor manager is shared by the whole process. A test that left one behind would change
  // the text being digested, so the precondition is asserted before anything else.
  ASSERT_EQ(CGameExecutorManager::Get(), nullptr);
  char out[ONLINE_FINGERPRINT_BYTES];
  ASSERT_TRUE(COnlineSession::SettingsFingerprint(out, sizeof out));
  EXPECT_STREQ(out, "dcd7be23db08e6a554cb61cacb93ab14");
  EXPECT_FALSE(COnlineSession::SettingsFingerprint(out, 32)) << "no room for the terminator";
}

TEST(OnlineSession, TheFingerprintTextReadsTheExecutorsSetUp) {
  g_GameSetup = GameSetupBlock{};
  g_GameSetup.data.homeTeamChoice = 12;
  g_GameSetup.data.awayTeamChoice = 7;
  // The fields read back in the text as 2 from the lowest bits, 5 for the clock speed of 0, 3 from
  // bit 6, 1 from bit 10 and 2 from bit 13, after the team choices 12 and 7.
  g_GameSetup.data.rulesWord = 2u | 0u << 2 | 3u << 6 | 1u << 10 | 2u << 13;
  ASSERT_TRUE(CGameExecutorManager::CreateInstance());
  CGameExecutorManager::Get()->CreateExecutor(GAMEEXEC_MATCH);
  char text[256];
  COnlineSession::FingerprintText(text, sizeof text);
  // Destroyed before the checks, because the manager outlives the test and the fingerprint without
  // an executor depends on there being none.
  CGameExecutorManager::DestroyInstance();
  EXPECT_STREQ(text, "12-7-2-5-3-0-1-2-0-0-0-0-0-0-0-0-0-0-") << "clock speed 0 gives 5";
  // The lowest 32-bit number is written as a subtraction because 2147483648 does not fit in an
  // int. A dash follows every value, the last included, so a negative value after another shows
  // two dashes in a row.
  const int32_t values[ONLINE_FINGERPRINT_VALUES] = {-3, 0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, -2147483647 - 1};
  COnlineSession::FormatValues(values, text, sizeof text);
  EXPECT_STREQ(text, "-3-0-1-2-3-4-5-6-7-8-9-10-11-12-13-14-15--2147483648-");
}

// Match result whose numbers tell where they came from: side 1, number 6 gives 16, so a report
// that asks for the wrong side or statistic shows it in its text.
struct Result final : COnlineMatchResult {
  bool OpponentDisconnected() override { return disconnected; }
  bool PeriodQuery(int argument) override { return argument == 3 && overtime; }
  // Number 25 is the penalty time in seconds, 119 for side 0 and 120 for side 1. The two lie on
  // either side of a full minute and show that the report rounds down: 1 and 2.
  int32_t Statistic(int side, int number) override { return number == 25 ? 119 + side : 10 * side + number; }
  bool disconnected = false;
  bool overtime = false;
};

// Service client that records each call as text and returns a result the test can choose.
struct Client final : COnlineServiceClient {
  int32_t ReportResult(const char* text, const char* empty) override {
    reports.push_back(text);
    EXPECT_STREQ(empty, "");
    return answer;
  }
  int32_t ReportScore(const char* localId, int32_t localScore, const char* opponentId, int32_t opponentScore,
                      int16_t count) override {
    scores.push_back(std::string(localId) + " " + std::to_string(localScore) + " " + opponentId + " " +
                     std::to_string(opponentScore) + " " + std::to_string(count));
    return answer;
  }
  std::vector<std::string> reports;
  std::vector<std::string> scores;
  // With 0 the session's report calls succeed; a negative answer makes them return false.
  int32_t answer = 0;
};

// Fixture for a session between Aurel, the local player, and Brisk, the opponent. Client, match
// result and score counter are static in COnlineSession, while the objects behind them belong to
// the fixture, so TearDown has to clear the pointers before those members go.
class OnlineReport : public ::testing::Test {
 protected:
  void SetUp() override {
    COnlineSession::SetClient(&client);
    COnlineSession::SetMatchResult(&result);
    // The score calls below carry 5, one more than the counter set here.
    COnlineSession::SetScoreCounter(4);
    ASSERT_TRUE(session.SetPlayerIds("Aurel", "Brisk"));
  }
  void TearDown() override {
    COnlineSession::SetClient(nullptr);
    COnlineSession::SetMatchResult(nullptr);
    COnlineSession::SetScoreCounter(0);
  }
  Client client;
  Result result;
  COnlineSession session;
};

// No executor exists in these tests, so the fingerprint is the fixed one for "nosettings". The
// pair ends the report in all three statuses tested.
const std::string kAtime = "atime 'dcd7be23db08e6a554cb61cacb93ab14' ";

TEST_F(OnlineReport, PairsFollowTheStatus) {
  session.SetHostFlag(true);
  ASSERT_TRUE(session.ReportResult(false));
  // The host is side 0 and is listed first with its own numbers, so score1 is 10 * 0 + 0 and
  // score2 is 10 * 1 + 0.
  EXPECT_EQ(client.reports.back(),
            "status '0' playerId1 'Aurel' score1 '0' SH1 '9' EG1 '8' PIM1 '1' PP1 '5' PPG1 '6' SHG1 '7' "
            "playerId2 'Brisk' score2 '10' SH2 '19' EG2 '18' PIM2 '2' PP2 '15' PPG2 '16' SHG2 '17' period '3' " +
                kAtime)
      << "119 s of penalties are 1 minute";
  // Without the host flag the opponent is listed first. A disconnect also names the opponent as
  // discID and leaves out the statistics and the period.
  session.SetHostFlag(false);
  result.disconnected = true;
  ASSERT_TRUE(session.ReportResult(false));
  EXPECT_EQ(client.reports.back(), "discID 'Brisk' status '2' playerId1 'Brisk' playerId2 'Aurel' " + kAtime);
  // Status 3 must not touch the match result, which is why it still works once the object is gone;
  // the same call with false needs the object, breaks once and returns false.
  COnlineSession::SetMatchResult(nullptr);
  ASSERT_TRUE(session.ReportResult(true));
  EXPECT_EQ(client.reports.back(), "status '3' playerId1 'Brisk' playerId2 'Aurel' " + kAtime) << "no result asked";
  DebugBreakCapture breaks;
  EXPECT_FALSE(session.ReportResult(false));
  EXPECT_EQ(debugBreaks().size(), 1u) << "a result expected without its object";
}

TEST_F(OnlineReport, APairPastFiveHundredBytesIsLeftOutAndLaterOnesTried) {
  char report[ONLINE_REPORT_BYTES] = {};
  // A pair takes its name and value plus four bytes for the space, the two quotes and the closing
  // space. "long" with 16 characters needs 24, and 480 + 24 is past the limit, so the report stays
  // as it was; "k" with 10 needs 15 and brings it to 495.
  std::memset(report, 'x', 480);
  COnlineSession::AddPair(report, "long", "0123456789abcdef");
  EXPECT_EQ(std::strlen(report), 480u);
  COnlineSession::AddPair(report, "k", "0123456789");
  EXPECT_EQ(std::string(report + 480), "k '0123456789' ");
  // Five more bytes would make 500 and leave none for the terminator; the pair of two empty texts
  // needs four and ends at 499.
  COnlineSession::AddPair(report, "k", "");
  EXPECT_EQ(std::strlen(report), 495u) << "the last byte holds the terminator";
  COnlineSession::AddPair(report, "", "");
  EXPECT_EQ(std::strlen(report), 499u);
}

TEST_F(OnlineReport, ScoresGoLocalFirstOnTheScoreEventsOfAStartedSession) {
  session.SetHostFlag(false);
  // Game events arrive through a static function, which reaches the session only once it is
  // installed here.
  COnlineSession::Install(&session);
  COnlineSession::OnGameEvent(14);
  EXPECT_TRUE(client.scores.empty()) << "not started";
  session.SetHostFlag(true);
  session.StartIdle();
  // Three of these four kinds lead to a score call. The counter is not advanced by them, hence
  // three equal entries.
  for (int kind : {14, 15, 22, 110}) COnlineSession::OnGameEvent(kind);
  EXPECT_EQ(client.scores, (std::vector<std::string>(3, "Aurel 0 Brisk 10 5")));
  // The local player stays first in the call, but without the host flag his score comes from side
  // 1.
  session.SetHostFlag(false);
  ASSERT_TRUE(session.ReportScore());
  EXPECT_EQ(client.scores.back(), "Aurel 10 Brisk 0 5");
  // Stopped and uninstalled before the fixture's session is destroyed, since the static pointer
  // would otherwise outlive it.
  session.StopIdle();
  COnlineSession::Install(nullptr);
}

TEST_F(OnlineReport, RefusalsAreReportedAndAssertionsGuardTheIdleRegistration) {
  client.answer = -2147467259;
  EXPECT_FALSE(session.ReportResult(true));
  EXPECT_FALSE(session.ReportScore());
  DebugBreakCapture breaks;
  // Stopping a session that was not started and starting one without the host flag give two breaks
  // between them.
  session.StopIdle();
  session.SetHostFlag(false);
  session.StartIdle();
  EXPECT_EQ(debugBreaks().size(), 2u);
  session.StopIdle();
  // Report values stand between single quotes, so an apostrophe in an id would end its value
  // early. Control characters are refused as well, and the longest id accepted has 62 characters.
  for (const char* id : {"O'Hara", "tab\there", "\x7f"}) EXPECT_FALSE(session.SetPlayerIds(id, "Brisk")) << id;
  EXPECT_FALSE(session.SetPlayerIds("Aurel", std::string(63, 'a').c_str()));
  EXPECT_TRUE(session.SetPlayerIds("Aurel", std::string(62, 'a').c_str()));
}

}  // namespace
