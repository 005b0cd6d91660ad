/*
 * Checks which skaters end up in the desired actor slots after a line change, a pulled goalie, a
 * shootout attempt or a penalty shot. Each test acts through LINECHG or GAMEFLOW calls and reads
 * the result back with ACTOR_GetDesiredSlot. Events of kinds 26, 27 and 44 are caught by one
 * listener that appends to a file-wide vector, which SetUp has to empty so that no test sees the
 * events of another.
 */
#include <vector>

#include "cmn/ai/events/game_events.h"
#include "lines_fixture.h"

namespace {

std::vector<std::vector<int32_t>> sent;

// An event without a payload becomes four words of -1. With one, four int32 values are read from
// it, so a kind added to the listener list has to carry at least that many.
void record(const GameEvent& event) {
  const auto* v = static_cast<const int32_t*>(event.payload);
  sent.push_back({event.kind, v ? v[0] : -1, v ? v[1] : -1, v ? v[2] : -1, v ? v[3] : -1});
}

class SetLine : public LinesFixture {
 protected:
  void SetUp() override {
    LinesFixture::SetUp();
    EVENTS_Init();
    EventBroadcaster* broadcaster = EVENTS_Broadcaster();
    broadcaster->Shutdown();
    broadcaster->Init(EVENT_KINDS, EVENT_POOL_ENTRIES);
    for (int kind : {26, 27, 44}) broadcaster->AddListener(kind, record, -1);
    sent.clear();
    uint8_t* bytes = lineBytes(1);
    for (int i = 0; i < 18; ++i) bytes[i] = static_cast<uint8_t>(i);
    for (int i = 54; i < 59; ++i) bytes[i] = static_cast<uint8_t>(i - 50);  // shooters 4 to 8
    bytes[36] = 9;
  }
  void TearDown() override {
    EVENTS_Shutdown();
    LinesFixture::TearDown();
  }
  static int desired(int slot, int* role = nullptr) { return ACTOR_GetDesiredSlot(slot, role); }
};

TEST_F(SetLine, TheLineGoesIntoTheTeamsDesiredSlotsWithItsRoles) {
  LINECHG_SetLine(1, 1, 1);
  EXPECT_EQ(LINECHG_CurrentLine(1), 1);
  const int expected[6] = {38, 34, 35, 23, 24, 25};  // goalie, defence 14/15, forwards 3-5
  for (int slot = 0; slot < 6; ++slot) {
    int role = -1;
    EXPECT_EQ(desired(6 + slot, &role), expected[slot]) << slot;
    EXPECT_EQ(role, slot);
  }
  EXPECT_EQ(MATCH_GetCoach(1).lines[1][3], 23) << "the line records are copied into the team";
  ASSERT_EQ(sent.size(), 2u);
  // The last word, 700, is the clock time that the fixture sets.
  EXPECT_EQ(sent[0], (std::vector<int32_t>{27, 1, 1, 1, 700}));
  EXPECT_EQ(sent[1], (std::vector<int32_t>{26, 1, 1, 0, 1}));
}

TEST_F(SetLine, AStoppedClockKeepsTheSlotsAndNoAnnouncementSendsNothing) {
  const int before = desired(7);
  // The line number still changes while the clock is stopped; the desired slots keep their former
  // handles.
  CLOCK_SetStopped(true);
  LINECHG_SetLine(1, 2, 0);
  EXPECT_EQ(LINECHG_CurrentLine(1), 2);
  EXPECT_EQ(desired(7), before);
  EXPECT_TRUE(sent.empty());
}

TEST_F(SetLine, UnevenStrengthsTurnLinesAboveOneIntoLineZero) {
  setOnIce(5, 4);
  LINECHG_SetLine(1, 3, 0);
  EXPECT_EQ(LINECHG_CurrentLine(1), 0);
  LINECHG_SetLine(1, 1, 0);
  EXPECT_EQ(LINECHG_CurrentLine(1), 1);
}

TEST_F(SetLine, AnEmptyNetTakesTheExtraAttacker) {
  // Play is not live here, so one request is enough: the first puts 29 (index 9 of team 1) into
  // slot 6, the second puts goalie 38 back.
  setLive(false);
  LINECHG_ChangeLines(1, 0);
  EXPECT_FALSE(LINECHG_GoalieInNet(1));
  int role = -1;
  EXPECT_EQ(desired(6, &role), 29);
  EXPECT_EQ(role, ROLE_EXTRA_ATTACKER);
  LINECHG_ChangeLines(1, 0);
  EXPECT_EQ(LINECHG_GetGoalieInNet(1), 38) << "the starting goalie goes back in";
  EXPECT_EQ(desired(6, &role), 38);
  EXPECT_EQ(role, ROLE_GOALIE);
}

// During play a goalie still near his net (own-frame z' above -2276) is only
// marked; the next request after he has left his net pulls him.
TEST_F(SetLine, DuringPlayThePullWaitsUntilTheGoalieIsAwayFromHisNet) {
  SKATER_GetRole(38)->ownZ = -2000;
  LINECHG_ChangeLines(1, 1);
  EXPECT_TRUE(LINECHG_PullPending(1));
  EXPECT_TRUE(LINECHG_GoalieInNet(1));
  SKATER_GetRole(38)->ownZ = -3000;
  LINECHG_ChangeLines(1, 1);
  EXPECT_FALSE(LINECHG_PullPending(1));
  EXPECT_FALSE(LINECHG_GoalieInNet(1));
  ASSERT_FALSE(sent.empty());
  EXPECT_EQ(sent.back()[0], 44) << "the goalie pulled from his slot is announced";
  EXPECT_EQ(LINECHG_MessagesShown(1), 2);
}

// An even attempt belongs to team 0, an odd one to team 1, and half the attempt modulo 5 picks the
// entry from byte 54 on. Attempt 9 is team 1, entry 4, index 8, handle 28; attempt 11 wraps to
// entry 0, handle 24.
TEST_F(SetLine, ShootoutShootersRepeatEveryTenAttempts) {
  lineBytes(0)[54] = 10;
  const struct {
    int attempt, team, shooter;
  } cases[] = {{0, 0, 10}, {1, 1, 24}, {2, 0, 0}, {8, 0, 0}, {9, 1, 28}, {10, 0, 10}, {11, 1, 24}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.attempt);
    GAMEFLOW_SetupShootoutAttempt(c.attempt);
    int role = -1;
    EXPECT_EQ(desired(c.team * 6 + 1, &role), c.shooter);
    EXPECT_EQ(role, 4);
    EXPECT_EQ(static_cast<int>(GAME_GetShooter()), c.shooter);
    EXPECT_EQ(desired((1 - c.team) * 6, &role), (1 - c.team) * 20 + 18);
    EXPECT_EQ(role, ROLE_GOALIE);
    EXPECT_EQ(desired(c.team * 6), -1) << "every other slot is emptied";
  }
}

// A listed shooter who is injured, out of the match or serving a penalty
// gives way to the first available skater who is not a listed shooter.
TEST_F(SetLine, AnUnavailableShooterGivesWayToTheFirstUnlistedSkater) {
  for (void (*unfit)(Skater*) : {+[](Skater* r) { r->injured = 1; }, +[](Skater* r) { r->placementStatus = 4; },
                                 +[](Skater* r) { r->penaltyCount = 1; }}) {
    // Without this reset, skater 20 would still be injured from the case before, and the first
    // check would get 21.
    SKATER_ResetWorld();
    unfit(SKATER_Get(24));
    EXPECT_EQ(LINECHG_ShootoutShooter(1, 0), 20);
    SKATER_Get(20)->injured = 1;
    EXPECT_EQ(LINECHG_ShootoutShooter(1, 0), 21);
  }
  EXPECT_EQ(LINECHG_ShootoutShooter(1, 5), -1);
  EXPECT_EQ(LINECHG_ShootoutShooter(2, 0), -1);
}

TEST_F(SetLine, APenaltyShotPlacesTheShooterAndTheOtherGoalieInNet) {
  // Handle 27 is of team 1, so he takes its slot 7 while goalie 18 of team 0 goes into slot 0.
  GAME_SetShooter(27);
  LINECHG_SetupPenaltyShot();
  int role = -1;
  EXPECT_EQ(desired(7, &role), 27);
  EXPECT_EQ(role, 4);
  EXPECT_EQ(desired(0, &role), 18);
  EXPECT_EQ(role, ROLE_GOALIE);
  GAME_SetShooter(40);
  LINECHG_SetupPenaltyShot();
  EXPECT_EQ(desired(7), -1) << "the referee shoots no penalty shot";
}

}  // namespace
