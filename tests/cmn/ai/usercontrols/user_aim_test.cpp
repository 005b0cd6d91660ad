/*
 * Checks how a user's aim turns into octants, sectors, deke moves, pass targets and stick
 * requests, and what the side deke, the goalie buttons and the freeing of check data leave behind.
 * Most cases place players, set an input with Aim or Step, call one function and compare its
 * return value or the action recorded in Seen. Find returns the first record of a name, so cases
 * that make several calls clear Seen in between. The deke record and the set-up sliders are shared
 * globals, and the cases that change the sliders or the directional move put them back at their
 * end.
 */
#include "cmn/ai/usercontrols/user_aim.h"

#include <gtest/gtest.h>

#include <cmath>
#include <random>

#include "cmn/ai/checks/checks.h"
#include "cmn/ai/dekes/deke.h"
#include "cmn/ai/twoplayer/two_player.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/game_setup.h"
#include "user_controls_fixture.h"

namespace {

using UserAim = UserControlsWorld;

// Hands the input straight to USERCTL_SetPlayerInput, without the frame that Step builds.
// Directions are 256ths of a turn, so 64 is a quarter turn and 128 straight back. The mode goes
// into both aimMode and aimModeCopy so that the two agree.
void Aim(int handle, int aim, int mode, int second = 0) {
  UserInput in;
  in.aimDirection = aim;
  in.aimMode = in.aimModeCopy = mode;
  in.secondDirection = second;
  USERCTL_SetPlayerInput(handle, in);
}

// Both directions are nonzero here, so the 8 comes from mode 0 alone. Real octants run from 0 to
// 7, which keeps 8 free to mean no aim.
TEST_F(UserAim, WithoutAimInputEveryQueryAnswers8) {
  Aim(kSkater, 100, 0, 200);
  EXPECT_EQ(SHOT_GetAimOctant(&Object(kSkater)), 8);
  EXPECT_EQ(SHOT_GetAimSector(&Object(kSkater)), 8);
  EXPECT_EQ(USERAIM_FacingOctant(&Object(kSkater)), 8);
}

// The aim sector is the nearest eighth of the second direction, turned half
// a turn for side flag 0: checked on every direction against the rounding
// in double precision.
TEST_F(UserAim, AimSectorIsTheNearestEighthOfTheSecondDirection) {
  struct Row {
    int second;
    int sector;
  };
  // The rows sit on either side of the rounding edges. 47 / 32 + 0.5 is 1.97 and stays in sector
  // 1, while 48 gives exactly 2. 239 gives 7.97, sector 7, and 240 reaches 8, which wraps to 0.
  for (const Row& row : {Row{240, 0}, Row{239, 7}, Row{16, 1}, Row{15, 0}, Row{47, 1}, Row{48, 2}, Row{0, 0}}) {
    Skating(kSkater).SetSide(1);
    Aim(kSkater, 0, 1, row.second);
    EXPECT_EQ(SHOT_GetAimSector(&Object(kSkater)), row.sector) << row.second;
  }
  // Mode 2 is used here and mode 1 above, so both must count as aim input. With side flag 0
  // direction 16 rounds to sector 1 and is then expected as 5, half a turn on.
  for (int side = 0; side < 2; ++side) {
    Skating(kSkater).SetSide(side);
    for (int d = 0; d < 256; ++d) {
      Aim(kSkater, 0, 2, d);
      const int nearest = int(std::floor(double(d) / 32.0 + 0.5)) % 8;
      EXPECT_EQ(SHOT_GetAimSector(&Object(kSkater)), side == 1 ? nearest : (nearest + 4) % 8) << d;
    }
  }
}

TEST_F(UserAim, FacingOctantTurnsWhenTheHeadingFacesDownIce) {
  Aim(kSkater, 0, 1, 64);  // sector 2
  for (float degrees : {0.0f, 89.0f, 271.0f}) {
    Place(kSkater, 0, 0, degrees * kPi / 180.0f);
    EXPECT_EQ(USERAIM_FacingOctant(&Object(kSkater)), 2) << degrees;
  }
  // Headings more than a quarter turn from 0 add four octants to the sector, so 2 becomes 6. The
  // degrees stay one off 90 and 270, leaving the exact edges untested.
  for (float degrees : {91.0f, 180.0f, 269.0f}) {
    Place(kSkater, 0, 0, degrees * kPi / 180.0f);
    EXPECT_EQ(USERAIM_FacingOctant(&Object(kSkater)), 6) << degrees;
  }
}

// Deke moves by the stick's turn from the heading: 354 and 354.5 degrees
// give 17, 355 and above 10, as does anything below 5.
TEST_F(UserAim, DekeMoveBySectorBoundaries) {
  USERAIM_InitSectors();
  struct Row {
    float degrees;
    int move;
  };
  // The move is 10 plus the number of boundaries reached, and the last sector folds back to 10.
  // 353.9 has passed 5, 45, 90, 135, 180 and 225, so it gives 16; 354 is the seventh and gives 17;
  // 355 is the eighth and gives 10 again.
  const Row rows[] = {{0.0f, 10},   {4.9f, 10},   {5.0f, 11},   {44.9f, 11},  {45.0f, 12},  {90.0f, 13},
                      {135.0f, 14}, {180.0f, 15}, {225.0f, 16}, {353.9f, 16}, {354.0f, 17}, {354.5f, 17},
                      {355.0f, 10}, {359.9f, 10}};
  for (const Row& row : rows) {
    // As the boundaries are made: degrees times pi / 180.
    const CAngle turn(row.degrees * (kPi * (1.0f / 180.0f)));
    EXPECT_EQ(USERAIM_DekeMove(USERAIM_DekeSector(turn)), row.move) << row.degrees;
  }
}

TEST_F(UserAim, DekeSectorMatchesACountInDoublePrecision) {
  USERAIM_InitSectors();
  // The expected sector is the count of boundaries at or below the angle, 0 to 8. This list has to
  // match the boundaries USERAIM_DekeSector works with.
  const double bounds[8] = {5, 45, 90, 135, 180, 225, 354, 355};
  // A fixed seed repeats the same angles on each run with a given standard library, so a failure
  // can be reproduced.
  std::mt19937 random(117);
  std::uniform_real_distribution<double> degrees(0.0, 360.0);
  for (int i = 0; i < 5000; ++i) {
    const double d = degrees(random);
    bool nearBoundary = false;
    int k = 0;
    for (double b : bounds) {
      nearBoundary |= std::fabs(d - b) < 1e-3;
      k += d >= b;
    }
    // The angle is narrowed to float for the call, so one this close to a boundary could land on
    // either side of it. The table test above covers the boundaries themselves.
    if (nearBoundary) continue;
    EXPECT_EQ(USERAIM_DekeSector(CAngle(float(d * M_PI / 180.0))), k) << d;
  }
}

TEST_F(UserAim, StickDekeStoresAndRequestsTheMoveOrReusesItWithAPassHeld) {
  USERAIM_InitSectors();
  DEKE_Record().directionalMove = -1;
  Place(kSkater, 0, 0, 0.0f);
  // 70/256 of a turn: 98.4 degrees from the heading, sector 3.
  USERAIM_StickDeke(&Object(kSkater), 70, 1, 0, false);
  ASSERT_NE(Find("setDekeMove"), nullptr);
  // 98.4 degrees has passed 5, 45 and 90, which makes sector 3 and move 13. The move is also kept
  // in the controller's AimSector, which the next call relies on.
  EXPECT_EQ(Find("setDekeMove")->a, 13.0f);
  EXPECT_EQ(Controller().AimSector(), 13);
  Seen().clear();
  USERAIM_StickDeke(&Object(kSkater), 128, 1, 0, true);
  // Stick direction 128 is 180 degrees and would give move 15 by itself. With the last argument
  // true the stored 13 is requested instead.
  EXPECT_EQ(Find("setDekeMove")->a, 13.0f);
  Seen().clear();
  // A third argument of 0 requests nothing, and neither does a valid stick while directionalMove
  // is 92.
  USERAIM_StickDeke(&Object(kSkater), 128, 0, 0, false);
  EXPECT_TRUE(Seen().empty());
  DEKE_Record().directionalMove = 92;
  USERAIM_StickDeke(&Object(kSkater), 128, 1, 0, false);
  EXPECT_TRUE(Seen().empty());
  DEKE_Record().directionalMove = -1;
}

TEST(UserAimGoalie, StickTargetIsClampedToTheBlueLine) {
  struct Row {
    int side;
    float z;
    float angle;
    float targetZ;
  };
  // The reach is 960 along z. From -4000 that gives -3040, but from -700 it would give 260, past
  // the line, so the target stops at -1316. The side 0 rows mirror this with the signs turned.
  const Row rows[] = {{1, -4000.0f, 0.0f, -3040.0f}, {1, -700.0f, 0.0f, -1316.0f},
                      {0, 4000.0f, kPi, 3040.0f},    {0, 700.0f, kPi, 1316.0f}};
  for (const Row& row : rows) {
    float x = 0, z = 0;
    USERAIM_GoalieStickTarget(row.side, 10.0f, row.z, CAngle(row.angle), &x, &z);
    EXPECT_NEAR(x, 10.0f, 1.0f) << row.z;
    EXPECT_FLOAT_EQ(z, row.targetZ) << row.z;
  }
  // Across: the integer part of 960 sin a.
  float x = 0, z = 0;
  // 960 times sin 45 degrees is 678.8, cut to 678 and not rounded. The z reach is cut the same
  // way, and -3322 is still short of the clamp.
  USERAIM_GoalieStickTarget(1, 0.0f, -4000.0f, CAngle(kPi / 4), &x, &z);
  EXPECT_FLOAT_EQ(x, 678.0f);
  EXPECT_FLOAT_EQ(z, -4000.0f + 678.0f);
}

TEST_F(UserAim, NarrowConeStopsAfterAHalfWindowOf70Degrees) {
  const int mate = 4;
  // Everyone else far behind him.
  for (int h = 0; h < 18; ++h) Place(h, 50.0f * h, -3000.0f);
  Place(kSkater, 0, 0, 0.0f);
  struct Row {
    float degrees;
    bool found;
  };
  for (const Row& row : {Row{5.0f, true}, Row{65.0f, true}, Row{69.0f, true}, Row{72.0f, false}, Row{120.0f, false}}) {
    const float a = row.degrees * kPi / 180.0f;
    // Angle 0 points along +z, so sine gives x and cosine gives z. The distance stays 1000 in
    // every row and only the angle decides.
    Place(mate, 1000.0f * std::sin(a), 1000.0f * std::cos(a));
    CAIObject* found = USERAIM_TeammateInCone(&Object(kSkater), CAngle(0.0f), 1);
    EXPECT_EQ(found == &Object(mate), row.found) << row.degrees;
  }
}

// The set-up's pass cone of 3 steps (half-window 30 degrees) finds a mate
// near the heading; without aim input the cone widens on to a half-turn and
// the pass turns to the mate it finds; with aim input the aim holds.
TEST_F(UserAim, APassWithoutAimInputWidensItsConeToAHalfTurn) {
  const uint32_t sliders = g_GameSetup.data.sliders[1];
  // Replaces just the top four bits with 3, the cone's step count, and keeps the low 28 bits of
  // the slider word.
  g_GameSetup.data.sliders[1] = (sliders & 0x0FFFFFFFu) | (3u << 28);
  const int mate = 4;
  for (int h = 0; h < 20; ++h) Place(h, 0.0f, 100.0f);  // everyone else within the nearest limit
  Place(kSkater, 0, 0, 0.0f);
  struct Row {
    float degrees;
    int aimMode;
    bool found;
    float direction;  // degrees
  };
  // A mate inside the first cone leaves the direction at 0 even when he stands at 25 degrees. Only
  // the widened search turns the pass to him, as in the 120 row. With aim mode 1 the same mate is
  // not found and the direction stays on the aim.
  const Row rows[] = {{25.0f, 0, true, 0.0f},     {-25.0f, 0, true, 0.0f},  {120.0f, 0, true, 120.0f},
                      {-175.0f, 0, true, 185.0f}, {120.0f, 1, false, 0.0f}, {25.0f, 1, true, 0.0f}};
  for (const Row& row : rows) {
    const float a = row.degrees * kPi / 180.0f;
    Place(mate, 1000.0f * std::sin(a), 1000.0f * std::cos(a));
    Aim(kSkater, 0, row.aimMode);
    UserPassTarget target;
    USERAIM_FindPassTarget(&Object(kSkater), &target);
    EXPECT_EQ(target.receiver == &Object(mate), row.found) << row.degrees << " aim mode " << row.aimMode;
    // The remainder brings the difference into half a turn either way, so -175 and 185 degrees
    // compare as equal.
    EXPECT_NEAR(std::remainder(target.direction.Value() - row.direction * kPi / 180.0f, 2 * kPi), 0.0f, 1e-3f)
        << row.degrees << " aim mode " << row.aimMode;
  }
  // Only EXPECT checks stand between the save and this line, so a failing row cannot skip the
  // restore.
  g_GameSetup.data.sliders[1] = sliders;
}

TEST_F(UserAim, BackPassGoesStraightAlongTheAimWithoutATarget) {
  Place(kSkater, 0, 0, 0.0f);
  Traj(kSkater).SetSpeed(30.0f);
  Aim(kSkater, 128, 1);  // straight back
  USERAIM_UserPass(&Object(kSkater), 330, 0);
  ASSERT_NE(Find("releasePuck"), nullptr);
  // The record holds the release value in a and the pass type in b. The back pass drops the 330
  // hold time to 0 and uses type 2; the saucer pass below keeps 330 and uses type 1.
  EXPECT_EQ(Find("releasePuck")->a, 0.0f);
  EXPECT_EQ(Find("releasePuck")->b, 2.0f);
  // A saucer pass is never a back pass.
  Seen().clear();
  USERAIM_UserPass(&Object(kSkater), 330, 1);
  ASSERT_NE(Find("releasePuck"), nullptr);
  EXPECT_EQ(Find("releasePuck")->a, 330.0f);
  EXPECT_EQ(Find("releasePuck")->b, 1.0f);
}

// A tap without aim input while skating down the ice (toward -z, where the
// aim word's 0 points back) passes ahead, never drops the puck behind him.
TEST_F(UserAim, WithoutAimInputATapIsNoBackPass) {
  Place(kSkater, 0, 0, kPi);
  Traj(kSkater).SetSpeed(30.0f);
  Aim(kSkater, 0, 0);
  USERAIM_UserPass(&Object(kSkater), 330, 0);
  ASSERT_NE(Find("releasePuck"), nullptr);
  EXPECT_EQ(Find("releasePuck")->a, 330.0f) << "the hold time, not the back pass's 0";
  EXPECT_EQ(Find("releasePuck")->b, 0.0f) << "a ground pass, not a drop pass";
}

TEST_F(UserAim, PokeAndStickCheckRequests) {
  USERAIM_Poke(&Object(kSkater), 64);
  EXPECT_EQ(Find("stickRequest")->a, 1.0f);
  EXPECT_FLOAT_EQ(Find("stickRequest")->b, kPi / 2);
  Seen().clear();
  USERAIM_Poke(&Object(kSkater), USERAIM_NO_DIRECTION);
  // The recorder writes -1 when the request carries no direction, so this shows that
  // USERAIM_NO_DIRECTION becomes an empty optional and not an angle of 0.
  EXPECT_EQ(Find("stickRequest")->b, -1.0f);
  Seen().clear();
  USERAIM_StickCheck(&Object(kSkater));
  EXPECT_EQ(Find("stickRequest")->a, 0.0f);
}

}  // namespace

namespace {

// Keeps its own copy of the payload bytes, so a test can read them after the broadcast has
// returned.
struct SeenEvent {
  int32_t kind;
  uint8_t bytes[20];
};
std::vector<SeenEvent>& Events() {
  static std::vector<SeenEvent> seen;
  return seen;
}
void RecordEvent(const GameEvent& event) {
  SeenEvent e{event.kind, {}};
  // Kind 16 carries 20 bytes and kind 66 carries 16. Listening to another kind needs its size
  // added here, and no more than the 20 bytes the buffer holds. Without a payload the bytes stay
  // zero.
  if (event.payload) std::memcpy(e.bytes, event.payload, event.kind == 16 ? 20 : 16);
  Events().push_back(e);
}

// Records event kinds 16 and 66 around calls to DEKE_SideDekeEnd. The listeners need EVENTS_Init
// first, and TearDown shuts the events down and sets the defender back to -1 before the world
// goes.
class SideDekeEnd : public UserControlsWorld {
 protected:
  void SetUp() override {
    UserControlsWorld::SetUp();
    Events().clear();
    ASSERT_TRUE(EVENTS_Init());
    for (int kind : {16, 66}) EVENTS_Broadcaster()->AddListener(kind, RecordEvent, -1);
  }
  void TearDown() override {
    EVENTS_Shutdown();
    Events().clear();
    DEKE_Record().defender = -1;
    UserControlsWorld::TearDown();
  }
  // Only the difference between endTime and currentTime varies, so a test chooses how near the
  // animation is to its end.
  static LocoAnimNode Node(float framesLeft) {
    LocoAnimNode node{};
    node.handle = kSkater;
    node.animation = 372;
    node.currentTime = 10.0f;
    node.endTime = 10.0f + framesLeft;
    return node;
  }
};

// The defender is beaten once he lies behind the carrier's start heading
// (octants 3 to 5 of the mirrored turn), reported once; near the end the
// side deke is reported with value 2.
TEST_F(SideDekeEnd, TheDefenderLeftBehindIsBeatenAndTheEndReportsTheDeke) {
  const int defender = 25;
  Place(kSkater, 0, 0, 0.0f);
  DEKE_Record().startHeading = CAngle(0.0f);
  DEKE_Record().defender = defender;
  Place(defender, 0, 300.0f);  // still ahead
  // Ten frames left is too early for the end report, so the first two calls can show the
  // defender's event alone.
  LocoAnimNode node = Node(10.0f);
  DEKE_SideDekeEnd(&node);
  EXPECT_TRUE(Events().empty());
  EXPECT_EQ(DEKE_Record().defender, defender);
  Place(defender, 0, -300.0f);  // behind him
  DEKE_SideDekeEnd(&node);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].kind, 66);
  int32_t words[4];
  std::memcpy(words, Events()[0].bytes, sizeof words);
  EXPECT_EQ(words[0], kSkater);
  EXPECT_EQ(words[1], defender);
  EXPECT_EQ(words[2], 2);
  // Setting the defender to -1 is what keeps him from being reported again. The end report at 3
  // frames left then brings only kind 16, with 255 for beaten.
  EXPECT_EQ(DEKE_Record().defender, -1);
  Events().clear();
  node = Node(3.0f);
  DEKE_SideDekeEnd(&node);
  ASSERT_EQ(Events().size(), 1u);
  EXPECT_EQ(Events()[0].kind, 16);
  DekeStartEvent report;
  std::memcpy(&report, Events()[0].bytes, sizeof report);
  EXPECT_EQ(report.player, kSkater);
  EXPECT_EQ(report.beaten, 255);
  EXPECT_EQ(report.user, 1);
  EXPECT_EQ(report.value, 2);
  EXPECT_EQ(report.minusOne, -1.0f);
}

TEST_F(UserAim, GoalieControlWordAndPokeFlagFollowTheButtons) {
  Steer(kGoalie);
  auto& goalie = static_cast<tGoalie&>(Object(kGoalie));
  struct Row {
    uint32_t buttons;
    int32_t word;
    uint8_t poke;
  };
  // The two buttons work independently: 0x800 turns the control word from 2 to 1, and 0x8 sets the
  // poke flag. The first row shows the values with nothing pressed.
  for (const Row& row : {Row{0x0, 2, 0}, Row{0x800, 1, 0}, Row{0x8, 2, 1}, Row{0x808, 1, 1}}) {
    Step(kGoalie, Word0(row.buttons));
    EXPECT_EQ(goalie.goalie.controlWord, row.word) << row.buttons;
    EXPECT_EQ(goalie.goalie.poke, row.poke) << row.buttons;
  }
}

}  // namespace

namespace {

TEST(UserAimCheckData, TheMatchEndFreesTheTwoPlayerListsAndTheCheckTables) {
  // The lists are built and checked first, so the null pointers after the free show that something
  // was released.
  TWOPLAYER_Init();
  ASSERT_NE(TWOPLAYER_GetCheckList(0), nullptr);
  ASSERT_NE(TWOPLAYER_GetStickListA(), nullptr);
  USERAIM_FreeCheckData();
  for (int type = 0; type < TWOPLAYER_CHECK_LISTS; ++type) EXPECT_EQ(TWOPLAYER_GetCheckList(type), nullptr) << type;
  EXPECT_EQ(TWOPLAYER_GetStickListA(), nullptr);
  EXPECT_EQ(TWOPLAYER_GetStickListB(), nullptr);
  EXPECT_EQ(CHECK_IdCount(), 0);
  // Freed twice is harmless.
  USERAIM_FreeCheckData();
  EXPECT_EQ(TWOPLAYER_GetCheckList(0), nullptr);
}

}  // namespace
