// The cue helpers: side choice, late score code, streaks, zone, rank, place
// and ratio codes, the infraction and call tables, and the cue player's states.
#include <functional>
#include <random>

#include "audio/crowd.h"
#include "audio/cues/cue_helpers.h"
#include "cue_fixture.h"

namespace cue_helpers_test {

using cue_fixture::CueTest;
using cue_fixture::matchView;

// Adds nothing to CueTest; it gives the helper tests a suite name of their own. The tests that
// need a match build a local CueMatchView and pass it in, so what one row sets cannot reach the
// next.
class CueHelpers : public CueTest {};

// The expected code adds up from parts. Trailing by one at the far spot gives 3, being outshot 30
// to 10 gives 4, and the first row has both, hence 7. Clearing the ends flag for team 0 turns the
// spot into the other end, so only the 4 is left. The clock window is open at 11 and 59 seconds
// and shut at 10 and 60.
TEST_F(CueHelpers, LateScoreCodeByPeriodClockScoreSpotAndShots) {
  const struct {
    const char* name;
    int team, period, seconds, goals, against;
    float spot;
    bool ends;
    int shots, otherShots, code;
  } rows[] = {
      {"trailing by one at the far spot, outshot", 0, 2, 30, 1, 2, 1400.0f, true, 10, 30, 7},
      {"the ends flag turns the spot", 0, 2, 30, 1, 2, 1400.0f, false, 10, 30, 4},
      {"team 1 keeps the spot with the flag clear", 1, 2, 30, 1, 2, 1400.0f, false, 10, 10, 3},
      {"leading by one at the own spot", 0, 2, 40, 3, 2, -1400.0f, true, 0, 0, 2},
      {"level at a spot", 0, 2, 59, 2, 2, 1400.0f, true, 0, 0, 2},
      {"level at centre", 0, 2, 59, 2, 2, 0.0f, true, 0, 0, 0},
      {"just inside the reference", 0, 2, 30, 2, 2, 1316.4f, true, 0, 0, 0},
      {"rounded past the reference", 0, 2, 30, 2, 2, 1316.6f, true, 0, 0, 2},
      {"eleven seconds", 0, 2, 11, 1, 2, 1400.0f, true, 0, 0, 3},
      {"ten seconds", 0, 2, 10, 1, 2, 1400.0f, true, 0, 0, 0},
      {"sixty seconds", 0, 2, 60, 1, 2, 1400.0f, true, 0, 0, 0},
      {"second period", 0, 1, 30, 1, 2, 1400.0f, true, 0, 0, 0},
      {"outshooting, early", 0, 0, 900, 0, 0, 0.0f, true, 16, 5, 8},
      {"twenty shots are too few", 0, 0, 900, 0, 0, 0.0f, true, 15, 5, 0},
      {"even shots", 0, 0, 900, 0, 0, 0.0f, true, 20, 20, 0},
  };
  for (const auto& row : rows) {
    CueMatchView m;
    m.period = row.period;
    m.seconds = row.seconds;
    m.teams[row.team].goals = row.goals;
    // Both halves of the score go into the told team's own entry. The other team's goals keep
    // their default, so the trailing and leading rows rest on goalsAgainst, not on a comparison of
    // two goals fields.
    m.teams[row.team].goalsAgainst = row.against;
    m.faceoffSpotZ = row.spot;
    m.endsFlag = row.ends;
    m.teams[row.team].shots = row.shots;
    m.teams[1 - row.team].shots = row.otherShots;
    EXPECT_EQ(AUDIO_LateScoreCode(m, row.team, 1 - row.team), row.code) << row.name;
  }
}

// Whatever its name says, AUDIO_PenaltyStreak is checked here on goals: it holds when the newest
// three goal entries all belong to the player asked about. A goal by someone else breaks the run,
// and two goals are not enough.
TEST_F(CueHelpers, ScoringStreakLooksAtGoalEntriesOnly) {
  // Handles are team times 20 plus slot, so 23 is team 1, slot 3 and 24 is team 1, slot 4. The log
  // builder below splits them the same way.
  constexpr int32_t A = 23, B = 24;
  auto log = [](std::initializer_list<int32_t> entries) {
    CueMatchView m;
    for (int32_t entry : entries) {
      // -1 stands for a penalty entry of player B.
      m.goalLog[m.goalLogCount++] = entry < 0 ? CueGoalEntry{0x80, 1, 4} : CueGoalEntry{0x20, entry / 20, entry % 20};
    }
    return m;
  };
  EXPECT_TRUE(AUDIO_PenaltyStreak(log({A, B, B, B}), B));
  EXPECT_FALSE(AUDIO_PenaltyStreak(log({A, B, B, B}), A));
  EXPECT_FALSE(AUDIO_PenaltyStreak(log({A, B, A}), A));
  // Three penalty entries lie between B's goals and must be skipped. Counting them as goals or as
  // breaks in the run would turn this false.
  EXPECT_TRUE(AUDIO_PenaltyStreak(log({B, -1, B, -1, -1, B}), B));
  EXPECT_FALSE(AUDIO_PenaltyStreak(log({B, B}), B));
  EXPECT_FALSE(AUDIO_PenaltyStreak(log({}), B));
  EXPECT_FALSE(AUDIO_PenaltyStreak(log({B, B, B}), 60));
}

// The result needs both the roster code and the log: code 3 gives 2 with three logged goals and 1
// with two, while codes 2 and 0 give 0 even with three goals in the log.
TEST_F(CueHelpers, ScorerStreakCodeOnTheThirdGoal) {
  GoalRecord goal = Goal();  // handle 23: team 1, slot 3
  const struct {
    int32_t code;
    int goalsInLog;
    int32_t result;
  } rows[] = {{3, 3, 2}, {3, 2, 1}, {2, 3, 0}, {0, 0, 0}};
  for (const auto& row : rows) {
    CueMatchView m;
    m.teams[1].rosterCodes[3] = row.code;
    for (int i = 0; i < row.goalsInLog; ++i) m.goalLog[m.goalLogCount++] = {0x20, 1, 3};
    EXPECT_EQ(AUDIO_ScorerStreakCode(m, CuePayload(&goal, sizeof goal)), row.result) << row.code << " " << row.goalsInLog;
  }
  goal.scorerIndex = 60;
  CueMatchView m;
  // Handle 60 is past the roster, but 60 % 20 is slot 0. Giving that slot code 3 means a lookup
  // that took just the slot from the handle would find a match here instead of returning 0.
  m.teams[1].rosterCodes[0] = 3;
  EXPECT_EQ(AUDIO_ScorerStreakCode(m, CuePayload(&goal, sizeof goal)), 0);
}

TEST_F(CueHelpers, TheSideToldIsTheOnlyUsersOrTheDrawsParity) {
  RuntimeRandom injected;
  injected.Seed(12345);
  RUNTIME_setrandgenerator(&injected);
  const struct {
    int c0, c1;
  } rows[] = {{1, 0}, {0, 2}, {1, 1}, {0, 0}, {2, 3}};
  for (int round = 0; round < 8; ++round)
    for (const auto& row : rows) {
      CueMatchView m;
      m.teams[0].controllers = row.c0;
      m.teams[1].controllers = row.c1;
      // The copy is taken before the call and drawn from only in the branch that expects a draw.
      // Comparing the two states afterwards therefore proves how many draws the helper took, as
      // well as which side it chose.
      RuntimeRandom copy = injected;
      int32_t expected;
      if (row.c0 > 0 && row.c1 == 0) expected = 0;
      else if (row.c0 == 0 && row.c1 > 0) expected = 1;
      else expected = copy.Next() % 2 == 1 ? 0 : 1;
      int32_t side = -1, other = -1;
      EXPECT_EQ(AUDIO_PickUserSide(m, &side, &other), expected) << row.c0 << " " << row.c1;
      EXPECT_EQ(side, expected);
      EXPECT_EQ(other, 1 - expected);
      EXPECT_EQ(injected.State(), copy.State()) << "one draw only when both or neither have a controller";
    }
}

// The first out value takes the speech id of the side with the only user. If the caller passes
// null for it, the id goes to the second value for side 0 or the third for side 1. With no user at
// all the first is -1 and a draw picks between the other two.
TEST_F(CueHelpers, TheSideToldWithItsSpeechIdFillsOneOut) {
  RuntimeRandom injected;
  injected.Seed(99);
  RUNTIME_setrandgenerator(&injected);
  struct Outs {
    // 5 is neither a speech id used here nor the -1 for nobody, so an out value the helper forgets
    // to write shows up as a mismatch.
    int32_t first = 5, second = 5, third = 5;
  };
  CueMatchView m;
  m.teams[0].controllers = 1;
  Outs o;
  EXPECT_EQ(AUDIO_PickSideSpeech(m, &o.first, &o.second, &o.third), 0);
  EXPECT_EQ(o.first, 3);
  EXPECT_EQ(o.second, -1);
  EXPECT_EQ(o.third, -1);
  o = Outs{};
  EXPECT_EQ(AUDIO_PickSideSpeech(m, nullptr, &o.second, &o.third), 0);
  EXPECT_EQ(o.second, 3);
  EXPECT_EQ(o.third, -1);
  m.teams[0].controllers = 0;
  m.teams[1].controllers = 1;
  o = Outs{};
  EXPECT_EQ(AUDIO_PickSideSpeech(m, nullptr, &o.second, &o.third), 1);
  EXPECT_EQ(o.second, -1);
  EXPECT_EQ(o.third, 7);
  m.teams[1].controllers = 0;
  for (int round = 0; round < 8; ++round) {
    RuntimeRandom copy = injected;
    // The parity runs opposite to AUDIO_PickUserSide: here an odd draw means side 1, there it
    // means side 0. The two helpers cannot share one parity rule.
    const int32_t expected = copy.Next() & 1;
    o = Outs{};
    EXPECT_EQ(AUDIO_PickSideSpeech(m, &o.first, &o.second, &o.third), expected);
    EXPECT_EQ(o.first, -1);
    EXPECT_EQ(o.second, expected == 0 ? 3 : -1);
    EXPECT_EQ(o.third, expected == 1 ? 7 : -1);
  }
}

TEST_F(CueHelpers, EveryPositionIsInTheUnloadedZone) {
  std::mt19937 random(7);
  std::uniform_real_distribution<float> along(-4000.0f, 4000.0f);
  // The alternating side and the random positions all have to give the same code. The fixed seed
  // makes a failing position come back on the next run.
  for (int i = 0; i < 1000; ++i) EXPECT_EQ(AUDIO_ClassifyZone(static_cast<int32_t>(i % 2), along(random), along(random)), 0x80000);
}

TEST_F(CueHelpers, CodeTablesAtTheirBoundaries) {
  // Each limit is probed from both sides to pin down which band owns it: 184.0 belongs to the band
  // below it, 20.0 to the band above it.
  const struct {
    float height;
    int32_t code;
  } zones[] = {{184.1f, 1}, {184.0f, 8}, {76.8f, 8}, {76.7f, 4}, {20.0f, 4}, {19.9f, 2}, {-5.0f, 2}};
  for (const auto& row : zones) EXPECT_EQ(AUDIO_ShotZoneCode(row.height), row.code) << row.height;
  const int32_t ranks[] = {0, 1, 1, 1, 2, 2, 2, 4, 4, 4, 8, 0};
  for (int rank = 0; rank < 12; ++rank) EXPECT_EQ(AUDIO_RankCode(rank), ranks[rank]) << rank;
  EXPECT_EQ(AUDIO_RankCode(-1), 0);
  const int32_t places[] = {0, 1, 2, 4, 8, 8, 16, 16};
  for (int place = 0; place < 8; ++place) EXPECT_EQ(AUDIO_PlaceCode(place), places[place]) << place;
  const struct {
    float ratio;
    int32_t band;
  } bands[] = {{1.0f, 1}, {0.75f, 1}, {0.7f, 2}, {0.6f, 4}, {0.46f, 4}, {0.45f, 8}, {0.36f, 8}, {0.35f, 16}, {0.0f, 16}};
  for (const auto& row : bands) EXPECT_EQ(AUDIO_RatioBand(row.ratio), row.band) << row.ratio;
  // There is a gap between the bands: 0.8 still gives 1 and 0.75 gives 2, but 0.78 falls between
  // them and gives 0.
  const struct {
    float ratio;
    int32_t band;
  } saves[] = {{0.96f, 4}, {0.95f, 4}, {0.9f, 1}, {0.8f, 1}, {0.78f, 0}, {0.75f, 2}, {0.5f, 2}};
  for (const auto& row : saves) EXPECT_EQ(AUDIO_SaveBand(row.ratio), row.band) << row.ratio;
}

TEST_F(CueHelpers, InfractionCodesAndCallMasks) {
  const int32_t infraction[21] = {0,    0,    0,  0,    32, 2,    512,  1024,   64,    256,  1,
                                  2048, 8,    4096, 4,  16, 8192, 128, 131072, 65536, 16384};
  for (int kind = 0; kind < 21; ++kind) EXPECT_EQ(AUDIO_InfractionCode(kind), infraction[kind]) << kind;
  const int32_t calls[12] = {2, 1024, 512, 8, 128, 4096, 256, 32, 16, 4, 1, 64};
  // For types 21 to 32 both functions must agree. Outside that range they part: AUDIO_CallMask
  // knows 45 and falls back to 8192, while AUDIO_InfractionCode gives 0 for 33 and 45.
  for (int type = 21; type <= 32; ++type) {
    EXPECT_EQ(AUDIO_CallMask(type), calls[type - 21]) << type;
    EXPECT_EQ(AUDIO_InfractionCode(type), calls[type - 21]) << type;
  }
  EXPECT_EQ(AUDIO_CallMask(45), 2048);
  for (int type : {-1, 0, 20, 33, 44, 46, 1000}) EXPECT_EQ(AUDIO_CallMask(type), 8192) << type;
  for (int kind : {-1, 33, 45}) EXPECT_EQ(AUDIO_InfractionCode(kind), 0) << kind;
}

TEST_F(CueHelpers, CuePlayerStates) {
  // Cue 0 runs 4000 ticks, cue 16 200.
  const struct {
    const char* name;
    std::function<void(CCuePlayer*)> act;
    // Ticks since 10000, the tick at which the row's actions run. A cue's last tick still counts
    // as running: cue 0 reads 1 at 4000 and 0 at 4001.
    uint32_t at;
    int32_t state;
  } rows[] = {
      {"idle", [](CCuePlayer*) {}, 0, 0},
      {"selected", [](CCuePlayer* p) { p->SelectCue(0); }, 100, 1},
      {"told 0", [](CCuePlayer* p) { p->SelectCue(0); p->Tell(0, 10000); }, 100, 2},
      {"told 1", [](CCuePlayer* p) { p->SelectCue(0); p->Tell(1, 10000); }, 100, 3},
      {"told, then its duration passed", [](CCuePlayer* p) { p->SelectCue(16); p->Tell(0, 10000); }, 201, 0},
      {"selected again after told", [](CCuePlayer* p) { p->SelectCue(16); p->Tell(1, 10000); p->SelectCue(0); }, 300, 1},
      {"reset", [](CCuePlayer* p) { p->SelectCue(0); p->Reset(); }, 100, 0},
      {"told with nothing running", [](CCuePlayer* p) { p->Tell(0, 10000); }, 0, 0},
      {"duration passed", [](CCuePlayer* p) { p->SelectCue(0); }, 4001, 0},
      {"at its last tick", [](CCuePlayer* p) { p->SelectCue(0); }, 4000, 1},
      {"stepped past its end", [](CCuePlayer* p) { p->SelectCue(16); p->Step(10000 + 300); }, 0, 0},
      {"a refused cue", [](CCuePlayer* p) { p->SelectCue(40); }, 0, 0},
  };
  for (const auto& row : rows) {
    cue_fixture::cueTicks() = 10000;
    CCuePlayer player;
    row.act(&player);
    EXPECT_EQ(player.State(10000 + row.at), row.state) << row.name;
    EXPECT_EQ(player.Busy(10000 + row.at), row.state != 0) << row.name;
  }
}

}  // namespace cue_helpers_test
