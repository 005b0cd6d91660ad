// Fights: the trigger, the placement, the bout's moves, punches and
// knockdowns, the penalties, the result event and the release.

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/fights/fight_block.h"
#include "cmn/ai/fights/fight_moves.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/helmets/helmets.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/render_qxgl/player_objects.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/game_timer.h"

namespace {

constexpr int kA = 2;   // team 0's toughest skater
constexpr int kB = 23;  // team 1's

// Copies out what a listener was handed, so tests can inspect events after the update that sent
// them has returned. Either words or result is filled, depending on kind; the other keeps its -1s
// or zeroes.
struct SeenEvent {
  int32_t kind;
  int32_t words[4];
  FightResultPayload result;
};

// The listener is a plain function with no fixture to write to, so the list is a function-local
// static. It outlives each test, which is why SetUp and TearDown both clear it.
std::vector<SeenEvent>& Seen() {
  static std::vector<SeenEvent> seen;
  return seen;
}

// The result event has its own payload type and is copied whole. The other kinds are read as four
// 32-bit values, so a kind added to the listener loop must carry at least 16 bytes; a null payload
// leaves the words at -1.
void Record(const GameEvent& event) {
  SeenEvent e{event.kind, {-1, -1, -1, -1}, {}};
  if (event.kind == FIGHT_EVENT_RESULT) {
    std::memcpy(&e.result, event.payload, sizeof e.result);
  } else if (event.payload) {
    std::memcpy(e.words, event.payload, sizeof e.words);
  }
  Seen().push_back(e);
}

// Puts two computer teams on the ice with everything a fight needs: the setting on, full momentum
// and one candidate each. Tests then drive the fight by hand: FIGHT_Input or FIGHT_AIInput stores
// a key, SetFrame moves an animation's clock, and FIGHT_Update acts on both. Block state 1 is a
// fight just placed, 3 a bout begun, 4 running, 5 a knockdown, 6 the end of the bout, and 8 leads
// to the release.
class Fights : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    Seen().clear();
    ASSERT_TRUE(EVENTS_Init());
    for (int kind : {WHISTLE_FOUL_EVENT, FIGHT_EVENT_STOPPED, FIGHT_EVENT_STARTED, FIGHT_EVENT_RESULT})
      EVENTS_Broadcaster()->AddListener(kind, Record, -1);
    GAMEFLOW_Reset();
    // A fixed seed makes the random draws, and so the punches and choices, the same on every run.
    g_AIRandomState = 1;
    g_ZYVTimer.simClock.SetTime(1000);
    SetFightSetting(1);
    for (int team = 0; team < 2; ++team) {
      TeamOnIce& ice = MATCH_GetOnIce(team);
      // Handles run in blocks of 20 per team: the goalies are 18 and 38, the skaters on the ice 1
      // to 5 and 21 to 25. Rating 15 is 75 for all of them, which gives each fighter a power of 9.
      ice.slots[0] = 18 + 20 * team;
      for (int slot = 1; slot <= 5; ++slot) ice.slots[slot] = slot + 20 * team;
      for (int slot = 0; slot <= 5; ++slot) SKATER_Get(ice.slots[slot])->baseRatings[15] = 75;
    }
    // The current rating is set along with the base one because the first test checks that a fight
    // takes a point off it.
    SKATER_Get(kA)->baseRatings[13] = SKATER_Get(kA)->ratings[13] = 70;
    SKATER_Get(kB)->baseRatings[13] = 80;
    // The goalies have had their fights: the skaters always fight.
    SKATER_Get(18)->fightCount = FIGHT_GOALIE_MAX;
    SKATER_Get(38)->fightCount = FIGHT_GOALIE_MAX;
    // Both stand on the same spot, so any gap between them later comes from the fight's own
    // placement.
    Place(kA, 300, 1000);
    Place(kB, 300, 1000);
    MOMENTUM_Add(0, MOMENTUM_MAX);
    MOMENTUM_Add(1, MOMENTUM_MAX);
    HELMET_FreeAll();
    LINEUP_ResetActors();
    FIGHT_Create();
  }
  void TearDown() override {
    FIGHT_Reset();
    FIGHT_Free();
    HELMET_FreeAll();
    MOMENTUM_ResetAll();
    LINEUP_ResetActors();
    for (int team = 0; team < 2; ++team) MATCH_GetOnIce(team).ClearSlots();
    EVENTS_Shutdown();
    Seen().clear();
    MotionWorld::TearDown();
  }
  // The setting occupies bits 23 and 24 of the rules word, so it must lie between 0 and 3; a
  // larger value would spill into bit 25. Setting 1 stores 0x00800000 and leaves the other rules
  // alone.
  static void SetFightSetting(int setting) {
    g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~(3u << 23)) | (uint32_t(setting) << 23);
  }
  static FightBlock& B() { return FIGHT_Block(); }
  // The mark is the top bit of the roster entry's flags. The handle splits into team and roster
  // index: 23 is team 1, player 3.
  static void RosterFlags(int handle, bool instigator) {
    uint32_t& flags = g_GameSetup.data.teams[handle / 20].players[handle % 20].flags;
    flags = instigator ? flags | 0x80000000u : flags & ~0x80000000u;
  }
  static void SetFrame(int handle, float frame) { LOCO_GetAnimNode(handle)->currentTime = frame; }
  static int Count(int kind) {
    int n = 0;
    for (const SeenEvent& e : Seen()) n += e.kind == kind;
    return n;
  }
  // Runs the fight up to the running bout.
  void StartBout() {
    // Each update moves the fight one stage on: placed, begun by the game flow, running. A failed
    // ASSERT returns from this helper only, so the calling test still carries on.
    FIGHT_Update();
    ASSERT_EQ(B().state, 1);
    FIGHT_Update();
    ASSERT_EQ(B().state, 3) << "the game flow took the stoppage and began the bout";
    FIGHT_Update();
    ASSERT_EQ(B().state, 4);
  }
};

TEST_F(Fights, MomentumStartsAFightThatRunsToAKnockdownPenaltiesAndRelease) {
  FIGHT_Update();
  ASSERT_EQ(B().state, 1) << "both computer teams accept at once";
  EXPECT_EQ(FIGHT_GetTeamValue(0), kA);
  // The team value is an index within the team's roster, here 3, while the fighter record holds
  // the full handle, 23.
  EXPECT_EQ(FIGHT_GetTeamValue(1), kB - 20);
  ASSERT_EQ(B().fighter[0].player, kA);
  ASSERT_EQ(B().fighter[1].player, kB);
  EXPECT_EQ(B().fighter[0].power, 9) << "75 x 0.02 x 6";
  EXPECT_EQ(Count(FIGHT_EVENT_STARTED), 1);
  EXPECT_TRUE(FIGHT_IsInProgress());
  EXPECT_EQ(AI_GetPlayer(kA)->player.fighting, 1);
  const CFVector3 a = Traj(kA).Position(), b = Traj(kB).Position();
  EXPECT_FLOAT_EQ(std::hypot(a.x - b.x, a.z - b.z), 2 * FIGHT_HALF_GAP);

  // Play stops; the game flow enters its fight state and begins the bout.
  FIGHT_Update();
  EXPECT_EQ(Count(FIGHT_EVENT_STOPPED), 1);
  EXPECT_EQ(B().state, 3);
  // The game flow has already begun the bout during the update above, so a second request is
  // refused.
  EXPECT_FALSE(FIGHT_BeginBout()) << "only once";
  FIGHT_Update();
  ASSERT_TRUE(FIGHT_IsEngaged());
  EXPECT_EQ(LOCO_GetAnimNode(kA)->animation, 490);
  EXPECT_EQ(LOCO_GetAnimNode(kB)->animation, 491);
  EXPECT_EQ(SKATER_Get(kA)->fightCount, 1);
  EXPECT_EQ(AI_GetPlayer(kA)->Figure()->LeftGloveOff(), 1) << "the gloves come off";
  EXPECT_EQ(AI_GetPlayer(kB)->Figure()->RightGloveOff(), 1);

  // A jab: move 1 lands at frame 8 and costs B energy, never all of it.
  FIGHT_Input(AI_GetPlayer(kA), 1);
  FIGHT_Update();
  ASSERT_EQ(B().move, 1);
  EXPECT_EQ(LOCO_GetAnimNode(kA)->animation, 476);
  EXPECT_EQ(LOCO_GetAnimNode(kB)->animation, 477);
  SetFrame(kA, 8);
  FIGHT_Update();
  EXPECT_LT(B().fighter[1].energy, 100);
  EXPECT_GE(B().fighter[1].energy, 1);

  // A weary B: the next jab becomes the knockout move 23.
  for (int i = 0; i < 8; ++i) FIGHT_Input(AI_GetPlayer(kA), 0);
  B().fighter[1].energy = 3;
  SetFrame(kA, 16);
  FIGHT_Input(AI_GetPlayer(kA), 1);
  FIGHT_Update();
  ASSERT_EQ(B().move, 23);
  EXPECT_EQ(LOCO_GetAnimNode(kA)->animation, 495);
  SetFrame(kA, 11);
  FIGHT_Update();
  EXPECT_EQ(B().fighter[1].energy, 0);
  EXPECT_EQ(B().state, 5);
  EXPECT_EQ(FIGHT_GetPhase(), 2) << "fighter B went down";

  // B's fall ends: the bout ends with both penalties and event 69.
  SetFrame(kB, LOCO_GetAnimNode(kB)->endTime);
  FIGHT_Update();
  EXPECT_EQ(B().state, 6);
  FIGHT_Update();
  EXPECT_GE(B().state, 7);
  std::vector<std::pair<int, int>> calls;
  for (const SeenEvent& e : Seen())
    if (e.kind == WHISTLE_FOUL_EVENT) calls.push_back({e.words[0], e.words[2]});
  EXPECT_EQ(calls, (std::vector<std::pair<int, int>>{{kA, 0x8}, {kB, 0x8}}));
  ASSERT_EQ(Count(FIGHT_EVENT_RESULT), 1);
  for (const SeenEvent& e : Seen()) {
    if (e.kind != FIGHT_EVENT_RESULT) continue;
    EXPECT_EQ(e.result.outcome, 2);
    // B is at 0, so the gap equals the whole of A's remaining energy.
    EXPECT_EQ(e.result.energyGap, B().fighter[0].energy);
    EXPECT_EQ(e.result.fightsA, 1);
  }
  EXPECT_EQ(SKATER_Get(kA)->fightResult, FIGHT_RESULT_WIN);
  EXPECT_EQ(SKATER_Get(kB)->fightResult, FIGHT_RESULT_LOSS);
  EXPECT_EQ(GAME_GetFightCount(), 1);
  // The penalties empty both teams' momentum; each fighter's whistle (cause
  // above 20, kind 15) gives his team 25 + 50 and the other 25 - 125 (never
  // below 0): A's leaves 75 / 0, B's 0 / 75; the result (kind 16 for team 0)
  // gives team 0 25 and team 1 25 + 50.
  EXPECT_EQ(MOMENTUM_Get(0), 25);
  EXPECT_EQ(MOMENTUM_Get(1), 150);
  EXPECT_EQ(AI_GetPlayer(kA)->Figure()->LeftGloveOff(), 0) << "dressed again";
  EXPECT_EQ(AI_GetPlayer(kA)->fields.offIce, 0);

  // Read just before the release, so the check below measures only the point that the release
  // takes. Setting state 8 by hand skips the wait for the penalties to be played out.
  const uint8_t rating = SKATER_Get(kA)->ratings[13];
  FIGHT_SetState(8);
  FIGHT_Update();
  EXPECT_FALSE(FIGHT_IsActive());
  EXPECT_EQ(AI_GetPlayer(kA)->player.fighting, 0);
  EXPECT_EQ(AI_GetPlayer(kB)->player.fighting, 0);
  EXPECT_EQ(SKATER_Get(kA)->ratings[13], rating - 1);
  EXPECT_EQ(FIGHT_GetFighter(0), nullptr);
}

// The flow's fight state entered with no fight started: the bout that never
// was ends at once, without reading a roster entry for handle -1, without
// penalties and without a result, and the flow leaves its fight state.
TEST_F(Fights, AFightStateWithNoFightersEndsAtOnce) {
  // With momentum empty the trigger cannot start a fight of its own, so the bout begins with no
  // fighters. FIGHT_BeginBout still returns true, since nobody has begun this bout before.
  MOMENTUM_ResetAll();
  ASSERT_EQ(B().state, 0);
  ASSERT_TRUE(FIGHT_BeginBout());
  FIGHT_Update();
  EXPECT_GE(B().state, 7) << "ended";
  EXPECT_NE(GAMEFLOW_GetState(), GAMEFLOW_FIGHT) << "the flow was told the fight is over";
  EXPECT_EQ(Count(FIGHT_EVENT_RESULT), 0);
  EXPECT_EQ(Count(WHISTLE_FOUL_EVENT), 0);
  EXPECT_EQ(GAME_GetFightCount(), 0);
}

// Both start at z 1000 and end up around a centre at z 2875, each half a gap from it along z, with
// B on the far side and turned by pi. The gathering point lies 2000 nearer the origin than the
// centre: 2875 - 2000 = 875.
TEST_F(Fights, FightersInTheMiddleOfTheIceArePushedOutToTheFaceoffCircles) {
  FIGHT_Update();
  ASSERT_EQ(B().state, 1);
  EXPECT_FLOAT_EQ(B().centreX, 825.0f);
  EXPECT_FLOAT_EQ(B().centreZ, 2875.0f);
  EXPECT_FLOAT_EQ(B().gatherZ, 875.0f);
  EXPECT_FLOAT_EQ(Traj(kA).Position().z, 2875.0f - FIGHT_HALF_GAP);
  EXPECT_FLOAT_EQ(Traj(kB).Position().z, 2875.0f + FIGHT_HALF_GAP);
  EXPECT_NEAR(Traj(kB).state.facing.Value(), 3.14159265f, 1e-5f);
}

TEST_F(Fights, MomentumSettingZeroNeverStartsAFight) {
  SetFightSetting(0);
  for (int i = 0; i < 200; ++i) FIGHT_Update();
  EXPECT_FALSE(FIGHT_IsActive());
  EXPECT_EQ(FIGHT_GetTeamValue(0), -1);
}

// Each step removes the previous obstacle and leaves exactly one: first team 1 has no momentum,
// then both have it but the whistle is set, then play runs but the match has used up its fights.
TEST_F(Fights, LowMomentumOrStoppedPlayResetsTheTriggers) {
  MOMENTUM_ResetAll();
  MOMENTUM_Add(0, MOMENTUM_MAX);
  FIGHT_Update();
  EXPECT_FALSE(FIGHT_IsActive());
  EXPECT_EQ(FIGHT_GetTeamValue(0), -1);
  MOMENTUM_Add(1, MOMENTUM_MAX);
  AI_SetWhistle();
  FIGHT_Update();
  EXPECT_FALSE(FIGHT_IsActive());
  AI_ClearWhistle();
  g_AD.fightCount = FIGHT_MAX_PER_MATCH;
  FIGHT_Update();
  EXPECT_FALSE(FIGHT_IsActive()) << "three fights a match at most";
}

// The call returns the time of the first acceptance, so repeating it at 2000 still gives 1000.
// Only a reset of the triggers lets a new time be stored.
TEST_F(Fights, AUserTeamsAcceptanceTimeIsSetOnce) {
  EXPECT_EQ(FIGHT_AcceptTeam(1), 1000);
  g_ZYVTimer.simClock.SetTime(2000);
  EXPECT_EQ(FIGHT_AcceptTeam(1), 1000);
  FIGHT_ResetTriggers();
  EXPECT_EQ(FIGHT_AcceptTeam(1), 2000);
}

// Both endings are made true before a single update. The knockdown must win: state 5 and phase 3,
// fighter A down, instead of the state 6 and phase 1 of a draw.
TEST_F(Fights, TimeLimitAndKnockdownOnOneFrameTheKnockdownDecides) {
  StartBout();
  g_AD.aiFrame = B().startTime + FIGHT_TIME_LIMIT;
  B().fighter[0].energy = 0;
  FIGHT_Update();
  EXPECT_EQ(B().state, 5);
  EXPECT_EQ(FIGHT_GetPhase(), 3);
  EXPECT_EQ(FIGHT_GetResult(0), FIGHT_RESULT_LOSS);
  EXPECT_EQ(FIGHT_GetResult(1), FIGHT_RESULT_WIN);
}

// Nobody falls in a draw, so the bout goes straight to state 6 without the knockdown stage.
TEST_F(Fights, TheTimeLimitEndsABoutInADraw) {
  StartBout();
  g_AD.aiFrame = B().startTime + FIGHT_TIME_LIMIT;
  FIGHT_Update();
  EXPECT_EQ(B().state, 6);
  EXPECT_EQ(FIGHT_GetPhase(), 1);
  EXPECT_EQ(FIGHT_GetResult(0), FIGHT_RESULT_DRAW);
  EXPECT_EQ(FIGHT_GetResult(1), FIGHT_RESULT_DRAW);
}

// Only input calls separate the keys, so the cooldown is counted in calls to FIGHT_Input and not
// by a clock; a frame in which no key is pressed must still pass 0. Keys 1 and 2 share one
// cooldown: either of them blocks the other.
TEST_F(Fights, ARepeatedPunchKeyWithinEightFramesIsDropped) {
  StartBout();
  CAIObject* a = AI_GetPlayer(kA);
  SetFrame(kA, 0);
  FIGHT_Input(a, 1);
  EXPECT_EQ(B().fighter[0].inputFlags, 1);
  FIGHT_Input(a, 2);
  EXPECT_EQ(B().fighter[0].inputFlags, 0) << "within the cooldown";
  for (int i = 0; i < 7; ++i) FIGHT_Input(a, 0);
  FIGHT_Input(a, 2);
  EXPECT_EQ(B().fighter[0].inputFlags, 2) << "eight frames later";
  FIGHT_Input(a, 1);
  EXPECT_EQ(B().fighter[0].inputFlags, 0);
  // Near the end of the animation the key carries the near-end bit and is kept.
  SetFrame(kA, LOCO_GetAnimNode(kA)->endTime - 1);
  FIGHT_Input(a, 1);
  EXPECT_EQ(B().fighter[0].inputFlags, 1 | FIGHT_KEY_NEAR_END);
}

TEST_F(Fights, PunchesNeverKnockOutOnlyTheKnockoutMovesDo) {
  StartBout();
  B().fighter[1].energy = 100;
  B().fighter[0].power = 12;
  // Move 21 at full power triples now and then; B never drops below 1.
  B().move = 21;
  B().side = 0;
  // The tripling depends on a random draw, so one round could miss it. Each round puts energy back
  // to 5 and restores move 21 with nothing pending, because the updates may have moved on to
  // another move.
  for (int i = 0; i < 40; ++i) {
    B().fighter[1].energy = 5;
    SetFrame(kA, 5);
    FIGHT_Update();
    SetFrame(kA, 6);
    FIGHT_Update();
    B().move = 21;
    B().pendingMove = -1;
    ASSERT_GE(B().fighter[1].energy, 1);
    ASSERT_EQ(B().state, 4);
  }
}

TEST_F(Fights, AUserTeamWaitsForItsAcceptanceWhileMomentumHolds) {
  // The first slot of the second side gets a pad, which makes team 1 a user's team once the pads
  // are assigned again. The test takes the pad away at its end in the same way.
  g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE] = 1;
  CTRL_assignpads();
  for (int i = 0; i < 20; ++i) FIGHT_Update();
  EXPECT_FALSE(FIGHT_IsActive());
  EXPECT_EQ(FIGHT_GetTeamValue(1), kB - 20) << "the user's candidate is named";
  EXPECT_EQ(FIGHT_AcceptTeam(1), 1000);
  FIGHT_Update();
  EXPECT_EQ(B().state, 1);
  g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE] = 0;
  CTRL_assignpads();
}

// The acceptance is wiped to -1 as soon as momentum drops, so filling the momentum up again is not
// enough to start the fight.
TEST_F(Fights, AUserTeamsAcceptanceLapsesWhenMomentumDrops) {
  g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE] = 1;
  CTRL_assignpads();
  FIGHT_Update();
  FIGHT_AcceptTeam(1);
  MOMENTUM_Reset(1);
  FIGHT_Update();
  EXPECT_EQ(g_AD.fight[1], -1);
  MOMENTUM_Add(1, MOMENTUM_MAX);
  FIGHT_Update();
  EXPECT_FALSE(FIGHT_IsActive()) << "it has to accept again";
  g_GameSetup.data.slotPads[GAMESETUP_SLOTS_PER_SIDE] = 0;
  CTRL_assignpads();
}

TEST_F(Fights, GoaliesFightWhenTheDrawFallsUnderSixAndBothHaveFightsLeft) {
  SKATER_Get(18)->fightCount = 0;
  SKATER_Get(38)->fightCount = 1;
  // Looks for a seed whose first draw out of 100 is below 6. The trial draw advances the global
  // state, so the seed is put back before the update, which must make its goalie draw first for
  // this to work.
  uint32_t seed = 1;
  for (;; ++seed) {
    g_AIRandomState = seed;
    if (AI_Random(100) < 6) break;
  }
  g_AIRandomState = seed;
  FIGHT_Update();
  ASSERT_EQ(B().state, 1);
  EXPECT_EQ(B().fighter[0].player, 18);
  EXPECT_EQ(B().fighter[1].player, 38);
}

// The penalties of one fighter: (kind, severity) in call order.
struct PenaltyCase {
  const char* what;
  uint8_t gameMode;
  bool instigator;
  bool rosterInstigator;
  // Fights before this one. The bout adds its own, so 2 here makes it the fighter's third.
  int earlierFights;
  std::vector<std::pair<int, int>> calls;
};

// Lists B's expected calls in order, the instigator's before the one for fighting. The roster mark
// adds 0x10 to the instigator's severity: 0x2 | 0x10 = 0x12. A barred match type or a third fight
// adds a separate 0x10 call instead.
TEST_F(Fights, PenaltiesByInstigatorMatchTypeAndFightCount) {
  const PenaltyCase cases[] = {
      {"a plain fight", 0, false, false, 0, {{38, 0x8}}},
      {"an instigator", 0, true, false, 0, {{39, 0x2}, {38, 0x8}}},
      {"an instigator marked in his roster", 0, true, true, 0, {{39, 0x12}, {38, 0x8}}},
      {"a match type without fights", 3, false, false, 0, {{38, 0x10}, {38, 0x8}}},
      {"a third fight", 0, false, false, 2, {{38, 0x10}, {38, 0x8}}},
  };
  for (const PenaltyCase& c : cases) {
    SCOPED_TRACE(c.what);
    // SetUp runs once for all five cases, so each one clears what the last left behind. Without
    // the fight count reset, the limit of three fights a match would stop the fourth case from
    // starting.
    Seen().clear();
    FIGHT_Reset();
    GAME_ResetFightCount();
    GAMEFLOW_Reset();
    AI_ClearWhistle();
    g_PlayGlob.rules.pendingWhistle = 0;
    MOMENTUM_Add(0, MOMENTUM_MAX);
    MOMENTUM_Add(1, MOMENTUM_MAX);
    SKATER_Get(kB)->fightCount = c.earlierFights;
    SKATER_Get(kB)->penaltyCount = 0;
    g_GameSetup.data.gameMode = 0;
    RosterFlags(kB, c.rosterInstigator);
    StartBout();
    // The case's match type is set only after the bout is running, because the fight has to start
    // under mode 0 first.
    g_GameSetup.data.gameMode = c.gameMode;
    B().fighter[1].instigator = c.instigator;
    B().fighter[1].energy = 0;
    FIGHT_Update();
    // Jumps over B's fall, so the next update goes straight to the penalties.
    B().state = 6;
    FIGHT_Update();
    std::vector<std::pair<int, int>> calls;
    for (const SeenEvent& e : Seen())
      if (e.kind == WHISTLE_FOUL_EVENT && e.words[0] == kB) calls.push_back({e.words[1], e.words[2]});
    EXPECT_EQ(calls, c.calls);
    if (c.rosterInstigator && c.instigator) {
      EXPECT_EQ(LINEUP_GetActor(LINEUP_PAIR_FIRST), kB);
      EXPECT_EQ(LINEUP_GetActor(LINEUP_PAIR_SECOND), kA);
    }
    FIGHT_SetState(8);
    FIGHT_Update();
    RosterFlags(kB, false);
  }
}

// An earlier penalty clears the instigator flag before the calls are made, so each fighter gets
// the plain fighting call and nothing more: two in all.
TEST_F(Fights, AnInstigatorAlreadyPenalisedLosesTheInstigatorCall) {
  StartBout();
  B().fighter[0].instigator = 1;
  SKATER_Get(kA)->penaltyCount = 1;
  B().state = 6;
  FIGHT_Update();
  int calls = 0;
  for (const SeenEvent& e : Seen()) {
    if (e.kind != WHISTLE_FOUL_EVENT) continue;
    ++calls;
    EXPECT_EQ(e.words[1], FIGHT_PENALTY_FIGHTING);
  }
  EXPECT_EQ(calls, 2);
  EXPECT_EQ(B().fighter[0].instigator, 0);
}

TEST_F(Fights, AHardPunchOnAWearyFighterKnocksHisHelmetOff) {
  StartBout();
  EXPECT_EQ(AI_GetPlayer(kA)->fields.offIce, 1) << "the collisions leave the fighters alone";
  // AI_GetSkater does not count by handle: B, handle 23, is at 18 + 3 = 21. The assertion below
  // catches a wrong index before the helmet checks rely on it.
  tSkater* b = AI_GetSkater(18 + (kB - 20));
  ASSERT_EQ(b->Handle(), kB);
  B().move = 21;
  B().side = 0;
  B().fighter[1].energy = 60;
  SetFrame(kA, 9);
  FIGHT_Update();
  EXPECT_EQ(b->skater.helmetSlot, -1) << "still strong";
  B().move = 22;
  // The helmet stays on at energy 60 and comes off at 40, with the attacker's frame left at 9 for
  // both punches.
  B().fighter[1].energy = 40;
  FIGHT_Update();
  EXPECT_EQ(b->skater.helmetSlot, 0);
  EXPECT_EQ(b->Figure()->helmetOn, 0);
  EXPECT_EQ(HELMET_Owner(0), kB);
  AI_PutHelmetsBack();
}

// A move may start no earlier than its window's end less its blend. In the first case 23 - 5 = 18,
// so a key at frame 17 waits one frame; in the second the start at 25 with a blend of 4 puts the
// window's end at 29. Until then the move is only pending, and 999 marks that nothing waits.
TEST_F(Fights, AKeyEarlyInItsWindowWaitsForTheMovesStartFrame) {
  StartBout();
  struct Case { int stance, frame, key, move, startFrame; };
  // Row 13: window end 23, blend 5; row 16: window end the last frame - 1, blend 4.
  for (const Case& c : {Case{4, 17, 1, 21, 18}, Case{10, 14, 1, 1, 25}}) {
    FighterRecord& r = B().fighter[0];
    B().move = 0;
    B().pendingMove = -1;
    r.stance = c.stance;
    r.cooldown = 0;
    r.lastAction = 0;
    B().fighter[1].energy = 100;
    SetFrame(kA, static_cast<float>(c.frame));
    FIGHT_Input(AI_GetPlayer(kA), c.key);
    FIGHT_Update();
    ASSERT_EQ(B().pendingMove, c.move) << c.stance;
    EXPECT_EQ(B().pendingFrame, c.startFrame);
    EXPECT_EQ(B().move, 0) << "not yet";
    SetFrame(kA, static_cast<float>(c.startFrame));
    FIGHT_Update();
    EXPECT_EQ(B().move, c.move);
    EXPECT_EQ(B().pendingMove, -1);
    EXPECT_EQ(B().pendingFrame, 999);
  }
}

TEST_F(Fights, InputForNobodyOrAnOnlookerChangesNothing) {
  StartBout();
  // Comparing the whole block byte for byte catches a change to any field, including ones this
  // test does not know of. Handles 3 and 24 are on the ice but not in the fight.
  const FightBlock before = B();
  FIGHT_Input(nullptr, 1);
  FIGHT_Input(AI_GetPlayer(3), 1);
  FIGHT_AIInput(AI_GetPlayer(24));
  EXPECT_EQ(std::memcmp(&before, &B(), sizeof before), 0);
  EXPECT_EQ(FIGHT_GetRecord(nullptr), nullptr);
  EXPECT_EQ(FIGHT_GetFighter(2), nullptr);
}

// The computer's choice in the opening stance, modelled from the table: rows
// 0-3 (keys 1, 3, 2, 4) tried in order, each with a fresh draw of 1600.
int ExpectedOpeningKey(int rating, int base1, int base2) {
  const int keys[4] = {1, 3, 2, 4};
  for (int key : keys) {
    const int draw = AI_Random(1600);
    const int chance = key == 1 || key == 2 ? base1 + rating : base2 - rating / 4;
    if (chance > draw) return key;
  }
  return 0;
}

TEST_F(Fights, TheComputersChoiceFollowsItsRulesDrawForDraw) {
  StartBout();
  CAIObject* a = AI_GetPlayer(kA);
  for (int position : {0, 4, 7}) {
    // The slider position sits in bits 16 to 19 of the first slider word and picks the pair of
    // base chances below.
    g_GameSetup.data.sliders[0] = (g_GameSetup.data.sliders[0] & ~(0xFu << 16)) | (uint32_t(position) << 16);
    const int base1[8] = {5, 10, 13, 15, 20, 30, 45, 50};
    const int base2[8] = {15, 20, 25, 30, 55, 63, 70, 80};
    int chosen = 0;
    for (uint32_t seed = 1; seed <= 300; ++seed) {
      FighterRecord& r = B().fighter[0];
      r.stance = 0;
      r.cooldown = 0;
      r.lastAction = 0;
      SetFrame(kA, 0);
      g_AIRandomState = seed;
      const int expected = ExpectedOpeningKey(75, base1[position], base2[position]);
      // The model has just used up draws from the shared generator, so the seed is set again to
      // give the real choice the same sequence.
      g_AIRandomState = seed;
      FIGHT_AIInput(a);
      ASSERT_EQ(r.inputFlags, expected) << "seed " << seed << " position " << position;
      chosen += expected != 0;
    }
    // Guards against an empty success: if every seed gave no key, the comparisons above would
    // prove little.
    EXPECT_GT(chosen, 0);
  }
  AI_SetMovementFreeze(true);
  // 77 is a marker that any choice, even no key, would overwrite.
  B().fighter[0].inputFlags = 77;
  FIGHT_AIInput(a);
  EXPECT_EQ(B().fighter[0].inputFlags, 77) << "frozen: no choice";
  AI_SetMovementFreeze(false);
}

TEST(FightTables, KnockoutReplacements) {
  for (int move = 0; move < FIGHT_MOVES; ++move) {
    const int expected = move == 1 || move == 2 || move == 21 ? 23 : move == 6 || move == 7 || move == 22 ? 24 : move;
    EXPECT_EQ(FIGHT_KnockoutMove(move), expected) << move;
  }
}

// The product rating x 0.02 x 6 is cut down to a whole number: 58 gives 6.96 and so 6, while 59
// gives 7.08 and so 7.
TEST(FightTables, PowerFromBaseRating) {
  for (const auto& [rating, power] : {std::pair{50, 6}, {58, 6}, {59, 7}, {75, 9}, {100, 12}})
    EXPECT_EQ(FIGHT_PowerFromRating(rating), power) << rating;
}

TEST(FightTables, MovesAndInputRows) {
  const FightMove* knockout = FIGHT_GetMove(24);
  ASSERT_NE(knockout, nullptr);
  EXPECT_EQ(knockout->attackerAnim, 496);
  EXPECT_EQ(knockout->defenderAnim, 497);
  EXPECT_EQ(knockout->attackerStance, 14);
  EXPECT_EQ(knockout->defenderStance, 16);
  EXPECT_EQ(FIGHT_GetMove(25), nullptr);
  EXPECT_EQ(FIGHT_FirstPunch(3), nullptr);
  EXPECT_EQ(FIGHT_FirstPunch(21)->power, 45);
  EXPECT_TRUE(FIGHT_FirstPunch(21)->triple);
  EXPECT_EQ(FIGHT_FirstPunch(23)->value, FIGHT_KNOCKOUT_FACTOR);
  struct Case { int stance, frame, key, next; };
  // Windows exclude their last frame: in stance 4, key 1 is found at frame 22 but not at 23.
  // Stance 0 still answers at frame 500.
  for (const Case& c : {Case{0, 500, 4, 11}, {10, 15, 1, 1}, {10, 14, 2, 7}, {4, 22, 1, 21}, {16, 4, 4, 14}}) {
    const FightInputRow* row = FIGHT_LookupMove(c.stance, c.frame, c.key);
    EXPECT_EQ(row->nextMove, c.next) << c.stance << " " << c.frame;
  }
  // A failed lookup returns the end row, marked by stance -1, and not a null pointer, so callers
  // must test the stance.
  for (const Case& c : {Case{10, 9, 2, 0}, {4, 23, 1, 0}, {17, 0, 1, 0}})
    EXPECT_EQ(FIGHT_LookupMove(c.stance, c.frame, c.key)->stance, -1) << "nothing found: the end row";
  int count = 0;
  FIGHT_InputTable(&count);
  EXPECT_EQ(count, 33);
}

// A power of 12 at 100 per cent gives a base of 12, and 25 per cent of 12 allows a spread of 3, so
// each punch costs 12, 13 or 14. Tripling is off, or the upper bound would not hold.
TEST(FightTables, PunchDamageStaysWithinItsRange) {
  FighterRecord hitter{};
  FightEvent punch{FIGHT_EVENT_PUNCH, 1, 8, 100, 25, false};
  hitter.power = 12;
  g_AIRandomState = 7;
  for (int i = 0; i < 200; ++i) {
    const int d = FIGHT_PunchDamage(hitter, punch);
    ASSERT_GE(d, 12);
    ASSERT_LT(d, 12 + 3);
  }
}

}  // namespace
