// The animation solver: moves and contact points from the file rows, the
// move tables' sectors, the solve's scoring, the pickup and shot queries,
// the starts and the move step, on a match world at rest.
#include <gtest/gtest.h>

#include <cmath>
#include <deque>
#include <random>
#include <set>
#include <vector>

#include "../motion_fixture.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/solver/solver.h"
#include "cmn/ai/solver/solver_data.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/world/ai_object.h"

namespace {

using Words = std::vector<int32_t>;

// One call of the contact source as it arrived, so a test can check which frame and bone a row was
// measured at, and in what order.
struct Probe {
  int animation;
  float frame;
  int bone;
  int handedness;
};
// Global because the contact source is a plain function without a context argument. SetUp empties
// it, so the indices count from the current test's first measurement.
std::vector<Probe> probes;
CFVector3 probeOffset{0, 0, 0};

// Stands in for the pose lookup: it notes the arguments and reports probeOffset for every bone,
// which lets a test put a contact point exactly where it wants. Returning true says that an offset
// was found.
bool RecordingSource(int animation, float frame, int bone, int handedness, CFVector3* offset) {
  probes.push_back({animation, frame, bone, handedness});
  *offset = probeOffset;
  return true;
}

// The answers of the query functions below, again global because the queries take no context. A
// passing team of -1 means that no pass is in flight.
bool shotInFlight = false;
bool ShotInFlight() { return shotInFlight; }
int passingTeam = -1;
bool PassInFlight(int* team) {
  *team = passingTeam;
  return passingTeam >= 0;
}

// Fixture that gives every test an empty solver, skater 0 at the origin and a resting, unowned
// puck 60 ahead of him. The contact source, the shot queries and the globals behind them outlive a
// test, so they are reset here rather than in the tests.
class Solver : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    SOLVER_Clear();
    SOLVER_SetContactSource(nullptr);
    SOLVER_SetShotQueries({});
    probes.clear();
    probeOffset = {0, 0, 0};
    shotInFlight = false;
    passingTeam = -1;
    player = AI_GetSkater(0);
    Place(player->Handle(), 0, 0);
    PlacePuck({0, 0, 60}, {0, 0, 0});
  }
  void TearDown() override {
    // The action record can point at a move of the solver's tables, so it is dropped before those
    // tables are cleared.
    player->actionRecord = nullptr;
    SOLVER_Clear();
    SOLVER_SetContactSource(nullptr);
    SOLVER_SetShotQueries({});
    MotionWorld::TearDown();
  }
  // Puts the puck down with one state everywhere it is read: owner, position, velocity key and,
  // when there is one, the predictor.
  static void PlacePuck(const CFVector3& at, const CFVector3& velocity) {
    tPuck* puck = AI_GetPuck();
    // Every placement releases the puck, so a test that needs a carrier has to set the owner after
    // this call.
    puck->puck.owner = -1;
    puck->SetPosition(at);
    puck->Trajectory().keys[1] = {velocity.x, velocity.y, velocity.z, 0.0f};
    if (CPuckPredictor* predictor = PUCKPRED_Get()) predictor->Update(at, velocity, 61.0f);
  }
  // A move of a list at a contact offset (x 0, so that handedness cannot mirror it).
  SolverAnimData& Move(int32_t moveClass, float ahead, float up, float endFrame) {
    // Builds a move by hand, without rows or a contact source. A shot gets the blade bone, a
    // pickup bone 0 and with it the hand reach of 56.25. Animations count up from 500 in the order
    // of creation, and the span to the release is 10 frames unless a test changes the start frame.
    SolverAnimData move{};
    move.moveClass = moveClass;
    move.boneKind = moveClass == SOLVER_SHOT_MOVE ? SOLVER_BLADE_BONE : 0;
    move.animation = static_cast<int32_t>(moves.size()) + 500;
    move.endFrame = endFrame;
    move.releaseFrame = 10;
    move.contactOffset[1] = up;
    move.contactOffset[2] = ahead;
    moves.push_back(move);
    return moves.back();
  }
  // Puts the target straight ahead of a player who stands at the origin, so the distance to a
  // move's contact point is just the difference of the two ahead values.
  SolverQuery QueryAt(float ahead) {
    SolverQuery query;
    query.player = player;
    query.playerPosition = player->Position();
    query.target = {0, 0, ahead};
    return query;
  }

  tSkater* player = nullptr;
  // A deque, since its push_back leaves the addresses of the earlier elements valid. The lists
  // under test hold pointers to these moves and would dangle with a growing vector.
  std::deque<SolverAnimData> moves;
};

TEST_F(Solver, MovesFollowTheirRowsAndAreMeasuredAtTheLookAheadFrame) {
  SOLVER_SetContactSource(RecordingSource);
  probeOffset = {3, 40, 70};
  // A shot row has seven words and a pickup row four, so this adds one shot and three pickups. A
  // pickup row is the animation, bone, end frame and hold. In the shot row t is 3, so the move
  // starts at 6 - 2 = 4.
  SOLVER_AddRows({251, 6, 10, 3, 2, 20, 1}, {282, 1, 12, 1, 283, 8, -2, 0, 284, 5, 9, 0}, {}, {});
  const SolverAnimData* shot = SOLVER_FindMove(SOLVER_SHOT_MOVE, 251);
  ASSERT_NE(shot, nullptr);
  EXPECT_EQ(shot->boneKind, SOLVER_BLADE_BONE);
  EXPECT_EQ(shot->startFrame, 4.0f) << "start frame - (t - 1)";
  EXPECT_EQ(shot->releaseFrame, 10.0f);
  EXPECT_EQ(shot->power, 2.0f) << "stored plus 1";
  EXPECT_EQ(shot->releaseStyle, 2);
  EXPECT_EQ(shot->endFrame, 20.0f);
  EXPECT_EQ(shot->conditionKind, 1);
  EXPECT_EQ(shot->contactOffset[2], 70.0f);
  const SolverAnimData* pickup = SOLVER_FindMove(SOLVER_PICKUP_MOVE, 282);
  ASSERT_NE(pickup, nullptr);
  EXPECT_EQ(pickup->moveClass, SOLVER_PICKUP_MOVE);
  EXPECT_EQ(pickup->startFrame, 0.0f);
  EXPECT_EQ(pickup->hold, 1);
  // A negative end frame is kept as it stands. The solve gives ends at or below 0 a rule of their
  // own, so the sign matters.
  EXPECT_EQ(SOLVER_FindMove(SOLVER_PICKUP_MOVE, 283)->endFrame, -2.0f);
  EXPECT_EQ(SOLVER_FindMove(SOLVER_SHOT_MOVE, 282), nullptr) << "a pickup is no shot move";
  // Each row is measured once, the shot first and then the pickups in row order, which is what the
  // indices below rely on.
  ASSERT_EQ(probes.size(), 4u);
  EXPECT_EQ(probes[0].frame, 6.0f) << "the shot's row start frame";
  EXPECT_EQ(probes[1].frame, 2.0f) << "a pickup from frame 0";
  // For a scratch player of handedness 0 the hands and the feet swap.
  const int handedness = player->Handedness();
  // The rows name bones 1, 8 and 5. For handedness 0 the first two become 0 and 10, while 5 stays
  // the same for either hand.
  const int swapped[] = {handedness == 0 ? 0 : 1, handedness == 0 ? 10 : 8, 5};
  EXPECT_EQ(probes[1].bone, swapped[0]);
  EXPECT_EQ(probes[2].bone, swapped[1]);
  EXPECT_EQ(probes[3].bone, swapped[2]);
  EXPECT_EQ(probes[0].bone, SOLVER_BLADE_BONE);
  // Without a pose (no animation bank loaded) every offset is the player's own position.
  SOLVER_SetContactSource(nullptr);
  SOLVER_AddRows({252, 6, 10, 3, 2, 20, 1}, {}, {}, {});
  EXPECT_EQ(SOLVER_FindMove(SOLVER_SHOT_MOVE, 252)->contactOffset[2], 0.0f);
}

TEST_F(Solver, ReachIsByBoneKindAndScale) {
  // The two reaches are 56.25 and 67.125. Bones outside both groups, here 2 and 8, reach nothing,
  // so their squared reach is 0.
  const float hand = 75.0f * 0.75f, stick = 89.5f * 0.75f;
  const struct {
    int bone;
    float reach;
  } rows[] = {{0, hand}, {1, hand}, {5, hand}, {6, hand}, {4, stick}, {2, 0}, {8, 0}};
  for (const auto& row : rows) {
    SolverAnimData move{};
    move.boneKind = row.bone;
    EXPECT_FLOAT_EQ(SOLVER_ReachSq(move, nullptr), row.reach * row.reach) << row.bone;
  }
}

// The predicted sectors of a far contact point: the opposite octants of its
// heading and of the two tangents of the reach circle, against the maths in double.
TEST_F(Solver, TableRowsServeTheSectorsTheirContactPointReaches) {
  SOLVER_SetContactSource(RecordingSource);
  const double c = 89.5 * 0.75;
  for (int step = 0; step < 24; ++step) {
    // Worked for step 0: the heading is about 2.9 degrees and the tangents lie asin(67.125 / 120),
    // about 34 degrees, to each side, at 36.9 and 328.9. That gives octants 0, 1 and 7, and
    // negated the sectors 0, 7 and 1.
    const double theta = step * (2 * M_PI / 24) + 0.05;
    const double g = 120.0;
    probeOffset = {static_cast<float>(g * std::sin(theta)), 0, static_cast<float>(g * std::cos(theta))};
    SOLVER_Clear();
    // The puck and aim sectors of a one-timer row count from 1, so {1, 1, 251} fills the lists of
    // puck sector 0 and aim 0. The predicted sector is not in the row: it follows from the
    // measured contact point.
    SOLVER_AddRows({251, 2, 10, 2, 0, 20, 0}, {}, {}, {1, 1, 251});
    // A set, because the heading can share an octant with one of the tangents. The move must still
    // stand in that sector's list just once, which the comparison with count (0 or 1) checks.
    std::set<int> expected;
    for (double a : {theta + std::asin(c / g), theta - std::asin(c / g), theta}) {
      double wrapped = std::fmod(a, 2 * M_PI);
      if (wrapped < 0) wrapped += 2 * M_PI;
      const int octant = static_cast<int>(std::floor((wrapped + M_PI / 8) / (M_PI / 4))) % 8;
      expected.insert((8 - octant) % 8);
    }
    for (int predicted = 0; predicted < SOLVER_SECTORS; ++predicted) {
      const SolverTableList* list = SOLVER_OneTimerList(0, predicted, 0);
      EXPECT_EQ(list->moves.size(), expected.count(predicted)) << "step " << step << " sector " << predicted;
      if (!list->moves.empty()) {
        // The far edge of the reach circle: 120 to the contact point plus 67.125 beyond it,
        // squared, about 35016.
        EXPECT_NEAR(list->largestReachSq, (c + g) * (c + g), 1.0) << step;
      }
    }
  }
  probeOffset = {0, 0, 30};  // within reach: every predicted sector
  SOLVER_Clear();
  // Sector rows are triples of a sector counted from 1, an animation and a moving flag. The first
  // fills sector 7 of the moving table; the second, with a sector of 0, must leave that list at
  // one move.
  SOLVER_AddRows({}, {282, 4, 12, 0}, {8, 282, 1, 0, 282, 1}, {});
  for (int predicted = 0; predicted < SOLVER_SECTORS; ++predicted) {
    EXPECT_EQ(SOLVER_PickupList(true, 7, predicted)->moves.size(), 1u);
    EXPECT_TRUE(SOLVER_PickupList(false, 7, predicted)->moves.empty()) << "moving rows fill Moving only";
  }
  // Sectors run from 0 to 7, and asking for one past the end gives null rather than a neighbouring
  // list.
  EXPECT_EQ(SOLVER_PickupList(true, 8, 0), nullptr);
}

TEST_F(Solver, SolveScoresByDistanceWithTheEndFrameRules) {
  struct Case {
    const char* what;
    float aheadA, endA, aheadB, endB;
    int best;  // 0 A, 1 B, -1 none
  };
  // The target lies 40 ahead; A and B are pickup moves in that order.
  const Case cases[] = {
      {"nearer wins", 30, 12, 20, 12, 0},
      {"end frame 0 or below adds 576", 15, 12, 30, 0, 0},
      {"end frame 0 wins when nearer by more than 576", 15, 12, 38, 0, 1},
      {"an end at or below 0 first penalises every later end", 40, -1, 15, 12, 0},
      {"a later end than the best so far is penalised", 30, 8, 38, 12, 0},
      {"an earlier end may win", 30, 12, 38, 8, 1},
      {"ties keep the earlier move", 30, 12, 30, 12, 0},
      {"out of reach is skipped", -40, 12, 30, 12, 1},
      {"nothing within reach", -40, 12, -40, 12, -1},
  };
  for (const Case& c : cases) {
    moves.clear();
    SolverTableList list;
    // The order in the list matters: a move is judged against the best one before it, and a tie
    // does not replace that one.
    list.moves = {&Move(SOLVER_PICKUP_MOVE, c.aheadA, 0, c.endA), &Move(SOLVER_PICKUP_MOVE, c.aheadB, 0, c.endB)};
    const SolverAnimData* best = SOLVER_Solve(list, QueryAt(40), 0);
    EXPECT_EQ(best, c.best < 0 ? nullptr : list.moves[c.best]) << c.what;
  }
}

// Both moves are in reach, early with a score of 100 and near with 4, so near wins whenever the
// style lets it through. A style other than 0 admits just the moves of that release style, and
// none of them gives null.
TEST_F(Solver, ShotMovesAreFilteredByStyleAndReleaseSpan) {
  SolverAnimData& early = Move(SOLVER_SHOT_MOVE, 30, 0, 20);
  early.releaseStyle = 1;
  SolverAnimData& near = Move(SOLVER_SHOT_MOVE, 38, 0, 20);
  near.releaseStyle = 2;
  SolverTableList list;
  list.moves = {&early, &near};
  EXPECT_EQ(SOLVER_Solve(list, QueryAt(40), 0), &near) << "style 0 takes every move";
  EXPECT_EQ(SOLVER_Solve(list, QueryAt(40), 1), &early);
  EXPECT_EQ(SOLVER_Solve(list, QueryAt(40), 3), nullptr);
  // The span to the release becomes 10 + 5 = 15 against early's 10. The longer span outweighs the
  // better distance, because early comes first in the list and has already set the best span.
  near.startFrame = -5;  // a longer wait to its release than the best so far
  EXPECT_EQ(SOLVER_Solve(list, QueryAt(40), 0), &early);
}

// Kind 0 gives 1 without looking at anything. Kinds 1 and 2 ask the same question about the puck
// and the attacked net with opposite answers, and kind 3 asks whether a shot is in flight.
TEST_F(Solver, ConditionsGateMovesOncePerSolve) {
  SOLVER_SetShotQueries({.shotInFlight = ShotInFlight});
  const tNet* net = player->GetAttackedNet();
  ASSERT_NE(net, nullptr);
  SolverAnimData move{};
  const struct {
    int kind;
    bool puckNearNet, shot;
    int value;
  } rows[] = {{0, false, false, 1}, {1, true, false, 1}, {1, false, false, 2}, {2, true, false, 2},
              {2, false, false, 1}, {3, false, true, 1},  {3, false, false, 2}};
  for (const auto& row : rows) {
    const CFVector3 at = net->Position();
    PlacePuck(row.puckNearNet ? CFVector3{at.x, 0, at.z} : CFVector3{at.x, 0, at.z * 0.5f}, {0, 0, 0});
    shotInFlight = row.shot;
    move.conditionKind = row.kind;
    // A condition's value is remembered until the next solve. Without this empty solve a row could
    // get the answer of an earlier row, although the puck has moved since.
    SOLVER_Solve(SolverTableList{}, QueryAt(0), 0);  // empties the cache
    EXPECT_EQ(SOLVER_ConditionValue(move, player), row.value) << row.kind;
  }
}

// A player below the moving threshold takes only "Standing" moves, above it only "Moving" ones.
TEST_F(Solver, PickupsComeFromTheTableOfThePlayersSpeed) {
  // Both animations are filed under sector 0, 282 with moving flag 0 and 283 with flag 1, so the
  // animation found tells which table was used.
  SOLVER_AddRows({}, {282, 4, 12, 0, 283, 4, 12, 0}, {1, 282, 0, 1, 283, 1}, {});
  const struct {
    float speed;
    // The speeds 14.1 and 14.2 enclose the threshold closely, so a small shift of it would show.
    int animation;
  } rows[] = {{0, 282}, {14.1f, 282}, {14.2f, 283}, {30, 283}};
  for (const auto& row : rows) {
    SolverQuery query = QueryAt(10);
    Traj(player->Handle()).SetVelocity({0, 0, row.speed});
    query.puckSector = query.predictedSector = 0;
    const SolverAnimData* move = SOLVER_FindPickup(query);
    ASSERT_NE(move, nullptr) << row.speed;
    EXPECT_EQ(move->animation, row.animation) << row.speed;
  }
  // The player still has speed 30 here, so these queries use the moving table. The puck is 40 high
  // and 20 ahead: a target at 10 is 10 away from it and refused, one at 2 is 18 away and allowed.
  // At a height of 30 the same distance of 10 no longer matters.
  SolverQuery high = QueryAt(10);
  PlacePuck({0, 40, 20}, {0, 0, 0});
  high.target = {0, 40, 10};
  EXPECT_EQ(SOLVER_FindPickup(high), nullptr) << "a high puck that stays within 16";
  high.target = {0, 40, 2};
  EXPECT_NE(SOLVER_FindPickup(high), nullptr) << "the target moved off the puck";
  PlacePuck({0, 30, 20}, {0, 0, 0});
  high.target = {0, 30, 10};
  EXPECT_NE(SOLVER_FindPickup(high), nullptr) << "a puck at 32 or below";
}

TEST_F(Solver, AnOpponentsFastPassVetoesMovingPickupsAcrossTheBody) {
  SOLVER_SetShotQueries({.passInFlight = PassInFlight});
  // Sector 5 of the row is sector 4 counted from 0, the one the query asks for, and the player's
  // speed of 20 selects the moving table. The move can be found, so a null result comes from the
  // veto.
  SOLVER_AddRows({}, {283, 4, 12, 0}, {5, 283, 1}, {});
  Traj(player->Handle()).SetVelocity({0, 0, 20});
  PlacePuck({0, 0, 20}, {0, 0, 60});
  SolverQuery query = QueryAt(10);
  query.puckSector = query.predictedSector = 4;
  // The veto needs an opponent's pass and a fast puck together. The two checks after this one take
  // away the speed and then the pass, one at a time.
  passingTeam = 1 - player->fields.teamIndex;
  EXPECT_EQ(SOLVER_FindPickup(query), nullptr);
  PlacePuck({0, 0, 20}, {0, 0, 50});
  EXPECT_NE(SOLVER_FindPickup(query), nullptr) << "a pass slower than 52.5";
  passingTeam = -1;
  PlacePuck({0, 0, 20}, {0, 0, 60});
  EXPECT_NE(SOLVER_FindPickup(query), nullptr) << "no pass in flight";
}

TEST_F(Solver, StartsMakeTheMoveTheActionRecordAndPlayItFromItsStartFrame) {
  probeOffset = {0, 0, 0};
  SOLVER_AddRows({251, 6, 10, 3, 0, 20, 0}, {282, 4, 12, 0}, {1, 282, 0}, {});
  // Files the shot under all 64 pairs of puck and aim sector, so the start finds it wherever the
  // net and the puck happen to lie.
  for (int puck = 0; puck < SOLVER_SECTORS; ++puck)
    for (int aim = 0; aim < SOLVER_SECTORS; ++aim) SOLVER_AddRows({}, {}, {}, {puck + 1, aim + 1, 251});
  Place(player->Handle(), 0, 0);
  PlacePuck({0, 0, 30}, {0, 0, 0});
  EXPECT_EQ(SOLVER_Start(player, 0, 0), 0) << "mode 0 starts nothing";
  ASSERT_EQ(SOLVER_StartPickup(player), 1);
  ASSERT_NE(player->actionRecord, nullptr);
  EXPECT_EQ(player->actionRecord->animation, 282);
  EXPECT_EQ(LOCO_GetAnimNode(player->Handle())->animation, 282);
  EXPECT_EQ(player->moveBlend, 2.0f) << "t - 1";
  EXPECT_EQ(SOLVER_StartPickup(player), 0) << "a player with a move";
  // A running move blocks a new one, so the record is cleared by hand to play the next start from
  // a free player.
  player->actionRecord = nullptr;
  ASSERT_EQ(SOLVER_Start(player, 1, 0), 1);
  EXPECT_EQ(player->actionRecord->animation, 251);
  const LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  EXPECT_EQ(node->animation, 251);
  EXPECT_EQ(node->currentTime, 4.0f) << "from the move's start frame";
  // Mode 0 started nothing from a free player above. With a shot move already running the same
  // call reports 1.
  EXPECT_EQ(SOLVER_Start(player, 0, 0), 1) << "a shot move runs already";
  player->actionRecord = nullptr;
  PlacePuck({0, 40, 30}, {0, 0, 0});
  // Set after PlacePuck, which clears the owner. The start that succeeded with a low, loose puck
  // is now refused.
  AI_GetPuck()->puck.owner = player->Handle();
  EXPECT_EQ(SOLVER_Start(player, 1, 0), 0) << "the carrier's puck high at the target";
  AI_GetPuck()->puck.owner = -1;
}

// Counts the hand-overs, so that a doubled call would fail the test as well as a missing one.
int handOvers = 0;
void CountHandOver(CAIObject*) { ++handOvers; }

TEST_F(Solver, AUserTakesOverAMoverOnlyAtTheEasiestLevel) {
  SOLVER_SetShotQueries({.handOverToMover = CountHandOver});
  SOLVER_AddRows({}, {282, 4, 12, 0}, {1, 282, 0}, {});
  PlacePuck({0, 0, 30}, {0, 0, 0});
  for (const uint32_t level : {0u, 2u}) {
    // The level sits in the two lowest bits of the rules word; the other bits are rule settings
    // and are kept.
    g_GameSetup.data.rulesWord = (g_GameSetup.data.rulesWord & ~3u) | level;
    handOvers = 0;
    player->actionRecord = nullptr;
    ASSERT_EQ(SOLVER_StartPickup(player), 1);
    EXPECT_EQ(handOvers, level == 0 ? 1 : 0) << "level " << level;
  }
}

// The pickup's key frame is its end frame: the move lasts through the half
// frame after it, so the step's pickup can still meet the puck there.
TEST_F(Solver, AMoveStepEndsAPickupOnceItsEndFramesContactWindowIsPast) {
  SOLVER_AddRows({}, {282, 4, 12, 0, 284, 4, 12, 1}, {1, 282, 0, 2, 284, 0}, {});
  PlacePuck({0, 0, 30}, {0, 0, 0});
  ASSERT_EQ(SOLVER_StartPickup(player), 1);
  LocoAnimNode* node = LOCO_GetAnimNode(player->Handle());
  // The end frame is 12, so the window reaches to 12.5 inclusive. The time is written straight
  // into the node, which makes the frame exact without playing the animation.
  for (float frame : {11.5f, 12.0f, 12.5f}) {
    node->currentTime = frame;
    SOLVER_MoveStep(player);
    EXPECT_NE(player->actionRecord, nullptr) << frame;
  }
  node->currentTime = 12.75f;
  SOLVER_MoveStep(player);
  EXPECT_EQ(player->actionRecord, nullptr);
  // The node still stands at 12.75, past this pickup's end frame of 12 too. What differs is the
  // hold word of its row, 1 instead of 0.
  player->actionRecord = SOLVER_FindMove(SOLVER_PICKUP_MOVE, 284);
  SOLVER_MoveStep(player);
  EXPECT_NE(player->actionRecord, nullptr) << "a holding pickup is not ended by its step";
}

TEST_F(Solver, APredictionFollowsTheVelocityAndStaysAboveTheIce) {
  AI_GetPuck()->SetPosition({10, 5, 20});
  // Key 1 of the trajectory is the velocity per frame. After 3 frames the height would be 5 - 12 =
  // -7 and is held at 0, while x and z run on to 13 and 14. After 1 frame it is 5 - 4 = 1, not yet
  // held.
  AI_GetPuck()->Trajectory().keys[1] = {1, -4, -2, 0};
  const CFVector3 ahead = AI_GetPuck()->PredictPosition(3);
  EXPECT_EQ(ahead.x, 13.0f);
  EXPECT_EQ(ahead.y, 0.0f);
  EXPECT_EQ(ahead.z, 14.0f);
  EXPECT_EQ(AI_GetPuck()->PredictPosition(1).y, 1.0f);
}

// The solve against the same rules in double precision on random lists: the
// target turned into the player's frame, contact points mirrored unless the
// player is of handedness 1, the nearest reachable move with the end-frame
// and release-span rules.
TEST_F(Solver, SolveMatchesADoublePrecisionModelOnRandomCases) {
  // A fixed seed, so a failing round comes up again with the same values.
  std::mt19937 random(11);
  std::uniform_real_distribution<float> spread(-80.0f, 80.0f), frames(-2.0f, 20.0f), turn(0.0f, 6.28f);
  const double reach = 89.5 * 0.75;
  int chosen = 0;
  for (int round = 0; round < 400; ++round) {
    moves.clear();
    const float heading = turn(random);
    Place(player->Handle(), spread(random), spread(random), heading);
    SolverTableList list;
    for (int n = 0; n < 6; ++n) {
      SolverAnimData& move = Move(round % 2 ? SOLVER_SHOT_MOVE : SOLVER_PICKUP_MOVE, spread(random), 0, frames(random));
      // Pickups get the blade bone as well, so that one reach, 67.125, holds for both classes in
      // the model.
      move.boneKind = SOLVER_BLADE_BONE;
      move.contactOffset[0] = spread(random);
      move.startFrame = frames(random);
      list.moves.push_back(&move);
    }
    SolverQuery query;
    query.player = player;
    query.playerPosition = player->Position();
    query.target = {query.playerPosition.x + spread(random), 0, query.playerPosition.z + spread(random)};
    const double h = heading;  // as placed
    const double wx = query.target.x - query.playerPosition.x, wz = query.target.z - query.playerPosition.z;
    // Turns the offset back by the heading, which counts from +z towards +x. For a heading of 90
    // degrees and a target 10 along +x this gives dx = 0 and dz = 10, straight ahead.
    const double dx = wx * std::cos(h) - wz * std::sin(h), dz = wx * std::sin(h) + wz * std::cos(h);
    const double mirror = player->Handedness() == 1 ? 1.0 : -1.0;
    // The starting bests are so large that the first reachable move is taken without a span or
    // end-frame penalty.
    double best = 1e9, bestSpan = 1e9, bestEnd = 9999.9;
    const SolverAnimData* expected = nullptr;
    for (const SolverAnimData* move : list.moves) {
      const double px = move->contactOffset[0] * mirror, pz = move->contactOffset[2];
      double v = (dx - px) * (dx - px) + (dz - pz) * (dz - pz);
      // Skipped before the bests are touched, so an unreachable move cannot set a span or end that
      // penalises later ones.
      if (v > reach * reach) continue;
      double span = 99999.9, end = 99999.9;
      if (move->moveClass == SOLVER_SHOT_MOVE) {
        span = move->releaseFrame - move->startFrame;
        // A penalised score cannot win: once a best exists it is at most about 4506 + 576, far
        // below this value.
        if (span > bestSpan) v = 999999.875;
      } else {
        end = move->endFrame;
        // Once such a move is the best, the best end is 0 or below, and every later move with a
        // positive end is penalised.
        if (end <= 0) v += 576;
        else if (end > bestEnd) v = 999999.875;
      }
      if (v < best) {
        best = v;
        bestSpan = span;
        bestEnd = end;
        expected = move;
      }
    }
    // Scores within float rounding of each other may fall either way.
    const SolverAnimData* got = SOLVER_Solve(list, query, 0);
    // Tolerance is given just when both sides picked a move. If one found a move and the other
    // none, the comparison in the else branch fails.
    if (got != expected && got && expected) {
      const double gx = got->contactOffset[0] * mirror, gz = got->contactOffset[2];
      const double ex = expected->contactOffset[0] * mirror, ez = expected->contactOffset[2];
      EXPECT_NEAR((dx - gx) * (dx - gx) + (dz - gz) * (dz - gz), (dx - ex) * (dx - ex) + (dz - ez) * (dz - ez), 0.05)
          << "round " << round;
    } else {
      EXPECT_EQ(got, expected) << "round " << round;
    }
    chosen += expected != nullptr;
  }
  // Guards against a run in which nearly every list is out of reach and both sides would agree on
  // null.
  EXPECT_GT(chosen, 100) << "most rounds reach a move";
}

int shotKind = 1;
int KindByZone(CAIObject*) { return shotKind; }
// The board and the corner give different octants, so the aim found tells which of the two was
// asked.
int BoardOctant(CAIObject*) { return 2; }
int CornerOctant(CAIObject*) { return 6; }
int userAim = -1;
bool UserDumpAim(CAIObject*, int* aim) {
  *aim = userAim;
  return userAim >= 0;
}

// A shot aims at the attacked net; a computer's dump off the boards from his
// own end, else into the corner; a user's dump where he aims, into the corner without an aim.
int storedDirection = -1;
// Notes the direction handed over. The test sets it to -1 before each lookup, so -1 afterwards
// means that nothing was stored.
void StoreDirection(CAIObject*, int direction) { storedDirection = direction; }

TEST_F(Solver, ShotsLookUpTheListOfTheirAimSector) {
  SOLVER_SetShotQueries({.kindByZone = KindByZone, .dumpBoardOctant = BoardOctant,
                         .dumpCornerOctant = CornerOctant, .userDumpAim = UserDumpAim,
                         .storeDirection = StoreDirection});
  Words shots, oneTimers;
  for (int aim = 0; aim < SOLVER_SECTORS; ++aim) {
    // One shot per aim sector, filed under all eight puck sectors: the animation found minus 260
    // is the aim that was used, for example 262 for the boards' octant 2.
    shots.insert(shots.end(), {260 + aim, 2, 10, 2, 0, 20, 0});
    for (int puck = 1; puck <= SOLVER_SECTORS; ++puck) oneTimers.insert(oneTimers.end(), {puck, aim + 1, 260 + aim});
  }
  SOLVER_AddRows(shots, {}, {}, oneTimers);
  const tNet* net = player->GetAttackedNet();
  ASSERT_NE(net, nullptr);
  // Makes the table independent of the end the player attacks: a negative distance along lies in
  // his own half, whichever sign z has there.
  const float toNet = net->Position().z > 0 ? 1.0f : -1.0f;
  const struct {
    const char* what;
    int kind;
    float along;
    int aim;  // -1: the net's octant
    int user;
  } rows[] = {
      {"a shot at the net", 1, 0, -1, -1},         {"a dump from the own end", 2, -2000, 2, -1},
      {"a dump near centre", 2, -100, 6, -1},       {"a clear from the goal line", 3, -4176, 2, -1},
      {"a clear behind the net", 3, -4300, 6, -1},  {"a user's dump without an aim", 2, -2000, 6, 8},
  };
  for (const auto& row : rows) {
    shotKind = row.kind;
    userAim = row.user;
    Place(player->Handle(), 100, row.along * toNet);
    PlacePuck({100, 0, row.along * toNet + 20}, {0, 0, 0});
    SolverQuery query;
    SOLVER_Predict(&query, player);
    const int aim = row.aim >= 0 ? row.aim : AI_OctantToPoint(player, player->Position(), net->Position());
    storedDirection = -1;
    const SolverAnimData* move = SOLVER_FindShot(query, 0);
    ASSERT_NE(move, nullptr) << row.what;
    EXPECT_EQ(move->animation, 260 + aim) << row.what;
    EXPECT_EQ(player->stickValues[tPlayer::kShotKindWord], row.kind) << row.what << ": the kind word";
    // The stored direction follows the handedness: with 1 the opposite octant is taken before it
    // is turned into the player's view. A shot at the net stores nothing.
    const int sector = player->Handedness() == 1 ? AI_OppositeOctant(aim) : aim;
    EXPECT_EQ(storedDirection, row.kind == 1 ? -1 : AI_AngleOctant(player, CAngle::FromUnits(sector))) << row.what;
  }
  userAim = 3;
  shotKind = 2;
  SolverQuery query;
  SOLVER_Predict(&query, player);
  // The list is chosen by the aim mirrored for the player, while the direction stored is the plain
  // 3.
  EXPECT_EQ(SOLVER_FindShot(query, 0)->animation, 260 + AI_AngleOctantMirrored(player, CAngle::FromUnits(3)))
      << "a user's aim";
  EXPECT_EQ(storedDirection, 3) << "a user's aim is his direction";
  userAim = -1;
}

TEST_F(Solver, ACarriersPuckIsPredictedAlongHisMotion) {
  tSkater* carrier = AI_GetSkater(5);
  Place(carrier->Handle(), 300, 200);
  Traj(carrier->Handle()).SetVelocity({4, 0, -6});
  PlacePuck({310, 0, 230}, {0, 0, 0});
  // The puck itself has no velocity, so any movement of the target comes from the carrier. Over 3
  // frames it goes from 310 to 310 + 12 = 322 and from 230 to 230 - 18 = 212, and the player from
  // 0 to 6.
  AI_GetPuck()->puck.owner = carrier->Handle();
  Traj(player->Handle()).SetVelocity({2, 0, 0});
  SolverQuery query;
  SOLVER_Predict(&query, player);
  EXPECT_EQ(query.target.x, 322.0f);
  EXPECT_EQ(query.target.z, 212.0f);
  EXPECT_EQ(query.playerPosition.x, 6.0f);
  // The puck sector is taken from where both are now, the predicted sector from where both will
  // be.
  EXPECT_EQ(query.puckSector, AI_OctantToPoint(player, player->Position(), {310, 0, 230}));
  EXPECT_EQ(query.predictedSector, AI_OctantToPoint(player, {6, 0, 0}, {322, 0, 212}));
  AI_GetPuck()->puck.owner = -1;
}

}  // namespace
