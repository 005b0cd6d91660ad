// Whole AI-against-AI matches of the default exhibition set-up, stepped to
// the game flow's match-over state: one seed gives one match (the same
// general-channel text and final state every time, another seed another),
// the final state of the golden match is the one both builds keep, every
// snapshot restore reads back exactly what was written, and each overtime
// mode ends the match as the period-end outcome rules say; a tie goes to the
// shootout, which ends with a winner. Each match plays
// in a child process of its own, as the game plays one match from a fresh
// start; a second match after the match shut-down in the same process plays
// as the first.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <vector>

#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/state/match_state.h"
#include "exhibition_match.h"
#include "platform/runtime/print.h"
#include "match_scene.h"

namespace {

constexpr int kShortPeriod = 20;
constexpr int kMaxSteps = 20000;
constexpr int kDecidingGoalSteps = 2000;  // the goal's stoppage to the match-over state

// What the general channel printed during a match, and how every restore
// read back compared with a snapshot written at once.
struct MatchWatch {
  uint32_t textCrc = 0;
  long lines = 0;
  int restores = 0;
  int restoresMatching = 0;
  int periods = 0;
  int periodStarts[16] = {};  // the most seconds on the clock in each period played
};

MatchWatch* watch = nullptr;

void checkRestore() {
  const CDesyncChecker* restored = Milestone_Current();
  CDesyncChecker now(MILESTONE_STREAM_BYTES, MILESTONE_STREAM_MASK);
  now.SetMode(CDesyncChecker::kWrite, nullptr);
  ++watch->restores;
  if (restored && Milestone_ProcessAll(&now) && now.Cursor() == restored->Cursor() &&
      std::memcmp(now.Data(), restored->Data(), static_cast<size_t>(now.Cursor())) == 0)
    ++watch->restoresMatching;
}

void watchText(int channel, const char* text) {
  if (!watch || channel != PRINT_GENERAL) return;
  ++watch->lines;
  const size_t length = std::strlen(text);
  // A running check value: the previous one's bytes, then the line.
  std::vector<uint8_t> bytes(4 + length);
  std::memcpy(bytes.data(), &watch->textCrc, 4);
  std::memcpy(bytes.data() + 4, text, length);
  watch->textCrc = CRC32_compute(bytes.data(), static_cast<int32_t>(bytes.size()));
  // The restore prints as soon as the records are read back.
  if (std::strncmp(text, "Milestone - snapshot restored", 29) == 0) checkRestore();
}

struct MatchResult {
  int steps = -1;
  int score[2] = {0, 0};
  int shotsOnGoal[2] = {0, 0};  // the team statistics records'
  int goals[2] = {0, 0};
  int period = 0;
  int periodCount = 0;
  uint32_t stateHash = 0;
  int attempt = 0;
  int flowState = 0;
  MatchWatch seen;
};

class WholeMatch : public ::testing::Test {
 protected:
  void SetUp() override {
    PRINT_reset();
    PRINT_installdevice(kTextDevice, "wholematch", watchText);
    PRINT_setdevice(PRINT_DEVICE_CONSOLE, false);
    PRINT_setdevice(kTextDevice, true);
    PRINT_setchannel(PRINT_GENERAL, true);
  }
  void TearDown() override {
    watch = nullptr;
    PRINT_setdevice(kTextDevice, false);
    PRINT_setchannel(PRINT_GENERAL, false);
    PRINT_reset();
  }

  // The match played in a child process; steps -1 when it failed.
  static MatchResult play(uint32_t seed, int tieBreak, int periodSeconds) {
    MatchResult result;
    if (!ExhibitionMatch_RunInChild(&result, [&] { return playHere(seed, tieBreak, periodSeconds); })) return MatchResult{};
    return result;
  }

  static MatchResult playHere(uint32_t seed, int tieBreak, int periodSeconds) {
    MatchResult result;
    watch = &result.seen;
    if (!ExhibitionMatch_Start(seed, tieBreak, periodSeconds)) return result;
    int period = -2;
    result.steps = 0;
    // A goal that decides the match just before the limit still ends it.
    auto tied = [] { return MATCH_GetCoach(0).score == MATCH_GetCoach(1).score; };
    for (; (result.steps < kMaxSteps || (!tied() && result.steps < kMaxSteps + kDecidingGoalSteps)) &&
           !ExhibitionMatch_Over();
         ++result.steps) {
      ExhibitionMatch_Step();
      if (g_AD.period < 0 || g_AD.period == 255) continue;
      if (g_AD.period != period && result.seen.periods < 16) ++result.seen.periods;
      period = g_AD.period;
      int& most = result.seen.periodStarts[result.seen.periods - 1];
      most = std::max(most, CLOCK_GetSeconds());
    }
    if (!ExhibitionMatch_Over()) result.steps = -1;
    for (int team = 0; team < 2; ++team) {
      result.score[team] = MATCH_GetCoach(team).score;
      result.shotsOnGoal[team] = STATS_TeamWord(team, TEAMSTAT_SHOTS_ON_GOAL);
      result.goals[team] = STATS_TeamWord(team, TEAMSTAT_GOALS);
    }
    result.period = g_AD.period;
    result.periodCount = g_AD.periodCount;
    result.attempt = GAME_GetShootoutAttempt();
    result.flowState = GAMEFLOW_GetState();
    result.stateHash = ExhibitionMatch_StateHash();
    watch = nullptr;
    ExhibitionMatch_End();
    return result;
  }
};

TEST_F(WholeMatch, OneSeedPlaysOneMatchAndAnotherSeedAnother) {
  const MatchResult first = play(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, kShortPeriod);
  const MatchResult again = play(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, kShortPeriod);
  const MatchResult other = play(EXHIBITION_GOLDEN_SEED + 1, EXHIBITION_GOLDEN_TIE_BREAK, kShortPeriod);
  ASSERT_GT(first.steps, 0);
  EXPECT_EQ(again.steps, first.steps);
  EXPECT_EQ(again.seen.lines, first.seen.lines);
  EXPECT_EQ(again.seen.textCrc, first.seen.textCrc) << "the general channel printed another match";
  EXPECT_EQ(again.stateHash, first.stateHash);
  EXPECT_EQ(again.score[0], first.score[0]);
  EXPECT_EQ(again.score[1], first.score[1]);
  ASSERT_GT(other.steps, 0);
  EXPECT_NE(other.stateHash, first.stateHash);
  EXPECT_NE(other.seen.textCrc, first.seen.textCrc);
}

// The game can play match after match in one process: what one match leaves
// behind (role lists, possession, the director's and the flow's state, pools
// and tables) is taken down by the match end, so the second match of a seed
// plays exactly as the first.
TEST_F(WholeMatch, ASecondMatchInOneProcessPlaysAsTheFirst) {
  struct Pair {
    MatchResult match[2];
  };
  Pair pair;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&pair, [] {
    Pair out;
    // What an earlier test of this process left up is taken down first, as a match end would.
    ExhibitionMatch_End();
    for (MatchResult& match : out.match) match = playHere(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, kShortPeriod);
    return out;
  }));
  const MatchResult& first = pair.match[0];
  const MatchResult& second = pair.match[1];
  ASSERT_GT(first.steps, 0);
  EXPECT_EQ(second.steps, first.steps);
  EXPECT_EQ(second.stateHash, first.stateHash) << std::hex << first.stateHash << " then " << second.stateHash;
  EXPECT_EQ(second.seen.textCrc, first.seen.textCrc) << "the general channel printed another match";
  EXPECT_EQ(second.score[0], first.score[0]);
  EXPECT_EQ(second.score[1], first.score[1]);
}

// Recorded from this match; a change to it is a change of the match itself.
TEST_F(WholeMatch, TheGoldenMatchEndsInItsRecordedState) {
  const MatchResult golden = play(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, EXHIBITION_GOLDEN_PERIOD_SECONDS);
  ASSERT_GT(golden.steps, 0);
  EXPECT_EQ(golden.stateHash, EXHIBITION_GOLDEN_HASH) << std::hex << golden.stateHash;
}

// Every goal is scored on a shot on goal: over whole matches each team's
// records hold at least as many shots on goal as goals, whichever end it
// attacks.
TEST_F(WholeMatch, EveryGoalIsAShotOnGoalInTheRecords) {
  constexpr int kMatches = 8;
  MatchResult results[kMatches];
  ASSERT_TRUE(ExhibitionMatch_RunInChildren(kMatches, results, [](int index) {
    return playHere(EXHIBITION_GOLDEN_SEED + uint32_t(index), EXHIBITION_GOLDEN_TIE_BREAK, EXHIBITION_GOLDEN_PERIOD_SECONDS);
  }));
  int goals = 0;
  for (uint32_t seed = EXHIBITION_GOLDEN_SEED; seed < EXHIBITION_GOLDEN_SEED + kMatches; ++seed) {
    const MatchResult& r = results[seed - EXHIBITION_GOLDEN_SEED];
    ASSERT_GT(r.steps, 0) << "seed " << seed;
    for (int team = 0; team < 2; ++team) {
      SCOPED_TRACE(testing::Message() << "seed " << seed << " team " << team);
      EXPECT_EQ(r.goals[team], r.score[team]);
      EXPECT_GE(r.shotsOnGoal[team], r.goals[team]);
      goals += r.goals[team];
    }
  }
  EXPECT_GT(goals, 0) << "the matches scored nothing to check";
}

TEST_F(WholeMatch, EveryRestoreReadsBackTheSnapshotExactly) {
  const MatchResult result = play(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, kShortPeriod);
  ASSERT_GT(result.steps, 0);
  EXPECT_GT(result.seen.restores, 2) << "a faceoff set-up follows every period start and stoppage";
  EXPECT_EQ(result.seen.restoresMatching, result.seen.restores);
}

// A regulation that ends tied under overtime mode 1 goes to the shootout,
// whose attempts the AI plays out and scores. The shootout ends as soon as one
// team cannot catch up, and it becomes the winner's one extra goal.
TEST_F(WholeMatch, ATiedMatchIsDecidedByTheShootout) {
  struct ShootoutResult {
    bool over = false;
    bool tiedAfterRegulation = false;
    int period = 0;
    int attempt = -1;
    int score[2] = {};
    int shootoutGoals[2] = {};
  };
  ShootoutResult r;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&r, [] {
    ShootoutResult out;
    if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, 1, kShortPeriod)) return out;
    for (int step = 0; step < kMaxSteps && !ExhibitionMatch_Over(); ++step) {
      if (GAME_IsShootout() && !out.tiedAfterRegulation)
        out.tiedAfterRegulation = MATCH_GetCoach(0).score == MATCH_GetCoach(1).score;
      ExhibitionMatch_Step();
    }
    out.over = ExhibitionMatch_Over();
    out.period = g_AD.period;
    out.attempt = GAME_GetShootoutAttempt();
    for (int team = 0; team < 2; ++team) {
      out.score[team] = MATCH_GetCoach(team).score;
      out.shootoutGoals[team] = MATCH_GetCoach(team).shootoutGoals;
    }
    ExhibitionMatch_End();
    return out;
  }));
  if (!r.tiedAfterRegulation) GTEST_SKIP() << "this seed's regulation did not end tied";
  EXPECT_TRUE(r.over) << "attempt " << r.attempt;
  EXPECT_EQ(r.period, GAME_SHOOTOUT_PERIOD);
  ASSERT_NE(r.shootoutGoals[0], r.shootoutGoals[1]);
  const int winner = r.shootoutGoals[0] > r.shootoutGoals[1] ? 0 : 1;
  EXPECT_EQ(r.score[winner], r.score[1 - winner] + 1) << "the shootout winner's one extra goal";
  EXPECT_TRUE(r.attempt <= 10 || r.attempt % 2 == 0)
      << "attempt " << r.attempt << ": regulation rounds end once a lead cannot be caught, sudden-death rounds whole";
}

// Shootout shooters against the goalie: over the shootouts of a few tied
// matches, some attempts score and most are saved or missed, as a player
// would believe. A goalie whose body the puck passes through lets in every
// attempt, and the shootout's sudden death never ends.
TEST_F(WholeMatch, ShootoutAttemptsScoreAtAPlausibleRate) {
  struct Shootout {
    bool reached = false;
    bool over = false;
    int attempts = 0;
    int goals = 0;
  };
  int attempts = 0, goals = 0, shootouts = 0;
  for (uint32_t seed = EXHIBITION_GOLDEN_SEED; seed < EXHIBITION_GOLDEN_SEED + 3; ++seed) {
    Shootout r;
    ASSERT_TRUE(ExhibitionMatch_RunInChild(&r, [seed] {
      Shootout out;
      if (!ExhibitionMatch_Start(seed, 1, kShortPeriod)) return out;
      for (int step = 0; step < kMaxSteps && !ExhibitionMatch_Over(); ++step) ExhibitionMatch_Step();
      out.reached = GAME_IsShootout();
      out.over = ExhibitionMatch_Over();
      out.attempts = GAME_GetShootoutAttempt() + 1;
      out.goals = MATCH_GetCoach(0).shootoutGoals + MATCH_GetCoach(1).shootoutGoals;
      ExhibitionMatch_End();
      return out;
    }));
    if (!r.reached) continue;
    EXPECT_TRUE(r.over) << "seed " << seed << ": the shootout ends, " << r.goals << " goals in " << r.attempts
                        << " attempts";
    shootouts += 1;
    attempts += r.attempts;
    goals += r.goals;
  }
  if (shootouts == 0) GTEST_SKIP() << "no seed's regulation ended tied";
  EXPECT_GT(goals, 0) << "shooters score";
  EXPECT_LE(goals * 10, attempts * 6) << goals << " goals in " << attempts << " attempts";
}

// Per overtime mode, what the period-end outcome rules allow the match to
// end with: the period it ends in and whether it may end tied. Each mode's
// match reaches its match-over state within the step limit: the overtimes
// that follow a tied overtime and the shootout's rounds end by rule, with a
// goal or a winner. Sudden death alone has no rule that ends it but a goal:
// one still tied at the limit must be playing a further overtime.
class TieBreakWholeMatch : public WholeMatch, public ::testing::WithParamInterface<int> {};

TEST_P(TieBreakWholeMatch, EndsAsTheOutcomeRulesSay) {
  const int mode = GetParam();
  const MatchResult r = play(EXHIBITION_GOLDEN_SEED + uint32_t(mode), mode, kShortPeriod);
  SCOPED_TRACE(testing::Message() << "mode " << mode << " period " << r.period << " count " << r.periodCount
                                  << " score " << r.score[0] << "-" << r.score[1] << " attempt " << r.attempt
                                  << " state " << r.flowState << " steps " << r.steps << " shots on goal " << r.shotsOnGoal[0]
                                  << "-" << r.shotsOnGoal[1]);
  const bool tied = r.score[0] == r.score[1];
  const bool suddenDeath = mode == 0 || mode == 6 || mode == 7;
  const bool shootout = mode == 1 || mode == 2;
  ASSERT_GE(r.seen.periods, 3) << "regulation is always played";
  for (int i = 0; i < r.seen.periods; ++i)
    EXPECT_EQ(r.seen.periodStarts[i], kShortPeriod) << "every period starts with the chosen length, period " << i;
  if (suddenDeath && r.steps < 0) {
    EXPECT_TRUE(tied) << "only a goal ends sudden death";
    EXPECT_EQ(r.period, 3);
    EXPECT_GT(r.periodCount, 3) << "a tied overtime is followed by another";
    return;
  }
  ASSERT_GT(r.steps, 0) << "the match reached its match-over state";
  EXPECT_EQ(r.flowState, GAMEFLOW_MATCH_OVER_STATE);
  switch (r.period) {
    case 2:  // regulation decides, or mode 5 ends a tie
      EXPECT_TRUE(!tied || mode == 5);
      break;
    case 3:  // overtime: a goal decides, or modes 3 and 4 end a tied overtime
      EXPECT_TRUE(mode != 1 && mode != 5);
      EXPECT_TRUE(!tied || mode == 3 || mode == 4);
      if (!suddenDeath) { EXPECT_EQ(r.periodCount, 3) << "only modes 0, 6 and 7 play another overtime"; }
      break;
    case 255:  // the shootout: only modes 1 and 2 go there, and it always has a winner
      EXPECT_TRUE(shootout);
      EXPECT_FALSE(tied);
      break;
    default:
      ADD_FAILURE() << "the match ended in an unexpected period";
  }
  if (mode == 5) { EXPECT_EQ(r.period, 2) << "mode 5 never plays overtime"; }
}

INSTANTIATE_TEST_SUITE_P(EveryMode, TieBreakWholeMatch, ::testing::Range(0, 8));

}  // namespace
