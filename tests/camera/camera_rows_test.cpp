/*
 * Checks camera rows from outside: a test sets up row 0, usually runs a timed update, and compares
 * the row's fields with literal numbers. CamRow resets the shared state first: rink size, rows and
 * random generator. The view tests call CM_SetView and read the result at once, while most mode
 * tests go through Aimed, which gives the row a fixed aim point and a position or limit mode to
 * exercise before CM_UpdateRow works out desiredPos and targetPos. Rink, generator, reverse
 * setting and replay flag are global, so TearDown has to put them back.
 */
#include "camera/camera_rows.h"

#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "camera/camera_manager.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/math/rand.h"

namespace {

constexpr float kPi = 3.14159265358979f;

// Loads a rink setup whose eleven words are zero apart from word 8, the one that tells the large
// rink from the standard one.
void SetRink(bool large) {
  int32_t words[11] = {};
  words[8] = large ? 1 : 0;
  RMLoad(RenderSetup{words, nullptr, nullptr});
}

class CamRow : public ::testing::Test {
 protected:
  void SetUp() override {
    SetRink(false);
    CM_InitRows();
    // The fixed seed makes the draws repeatable, and keeping the generator in the fixture lets the
    // rail test copy it and predict the next number.
    random.Seed(128);
    RAND_setgenerator(&random);
  }
  void TearDown() override {
    // The generator is a member of the fixture, so the global pointer to it must be dropped before
    // the fixture is destroyed.
    RAND_setgenerator(nullptr);
    SetRink(false);
    // The reverse test passes the address of one of its own locals, which is gone by now, so the
    // pointer is cleared before another test sets a view.
    CM_SetReverseSetting(nullptr);
    CM_SetReplayFlag(false);
  }

  CameraRow& Row() { return *CM_GetRow(0); }

  // A row that stands where its position mode puts it, aimed at a fixed point.
  CameraRow& Aimed(int position, int limit, const Vector3& at) {
    CameraRow& row = Row();
    // View 1, whose modes are all 0 in the view table, is the base on which the wanted position
    // and limit modes are then set.
    CM_ApplyView(&row, 1);
    CM_SetModes(row, 1, position, 0, 0, limit);
    row.fixedPoint = at;
    // Target 3 resolves to row.fixedPoint, as target 4 does to fixedPoint2, so a test controls the
    // aim without any player or puck.
    row.target = 3;
    CM_SetTargetMode(row, 1);
    return row;
  }

  PlatformRandom random;
};

// One expected row of the view table. o, p, a, f and l are compared with the orientation,
// position, angle, field of view and limit modes; the grow pairs hold an x value and then a z
// value; angles are in radians.
struct ViewCase {
  int view;
  int o, p, a, f, l;
  Vector3 offset, boxMin, boxMax;
  float growWide[2], growTight[2];
  float fovWide, fovTight;
  float pitchCentre, pitchRange, yawCentre, yawRange, shiftUnit;
};

constexpr float kSixth = kPi / 6;
// The wide field of view divided by the tight one. View 5 spells out 0.33 and 0.18, which have the
// same ratio.
constexpr float kR = 1.8333333f;
// Standard rink, mirror off, typed from the view table.
const ViewCase kViews[] = {
    {1, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, kSixth, kSixth, 0, 0, 0, 0, 0},
    {2, 1, 6, 3, 0, 6, {0, 2000, 1570}, {-1121, 2000, -1986.67f}, {1068, 2000, 5095}, {6353, 5205}, {6353, 5205}, 0.47f, 0.47f / kR, 1.002f, 0.130516f, 0, 0, 500},
    {3, 1, 6, 3, 0, 6, {0, 3000, 2850}, {-750, 3000, 133}, {874, 3000, 5595}, {3294, 5205}, {3294, 5205}, 0.429f, 0.429f / kR, 0.92f, -0.13f, 0, 0, 700},
    {4, 1, 6, 3, 0, 6, {0, 2000, 1976}, {-1088, 2000, -1658}, {1088, 2000, 5493}, {2529, 5205}, {3269, 2717}, 0.4f, 0.4f / kR, 0.873121f, 0.0971237f, 0, 0, 500},
    {5, 1, 9, 3, 0, 6, {0, 876, 1600}, {-1364, 876, -1216}, {1394, 4000, 5621}, {1000, 1000}, {2159, 4650}, 0.33f, 0.18f, 0.574216f, -0.10699f, 0, -0.16f, 333},
    {6, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, kSixth, kSixth, 0, 0, 0, 0, 0},
    {7, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, kSixth, kSixth, 0, 0, 0, 0, 0},
    {8, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, kSixth, kSixth, 0, 0, 0, 0, 0},
    // Views 9 and 11 end mirrored.
    {9, 1, 2, 4, 0, 6, {-3100, 2700, 2430}, {-3158, 2700, -398}, {-3100, 2700, 5284}, {0, 4058}, {0, 4058}, 0.374074f, 0.374074f / kR, 0.705627f, 0.46f, -2.27874f + kPi, -0.56f, 0},
    {10, 0, 0, 0, 0, 0, {}, {}, {}, {}, {}, kSixth, kSixth, 0, 0, 0, 0, 0},
    {11, 1, 2, 4, 0, 6, {0, 0, 0}, {-3633, 1550, -2204}, {-3633, 1550, 2200}, {0, 4058}, {0, 4058}, 0.410545f, 0.410545f / kR, 0.45124f, 0, 4.7124f - kPi, -0.91f, 350},
    {13, 1, 7, 2, 0, 1, {0, 500, -5000}, {-864, 0, -9999}, {864, 9999, 9999}, {}, {}, kSixth, kSixth, 0, 0, kPi, -kPi / 4, 0},
    {14, 1, 7, 2, 0, 1, {0, 500, 5000}, {-864, 0, -9999}, {864, 9999, 9999}, {}, {}, kSixth, kSixth, 0, 0, 0, -kPi / 4, 0},
    {15, 1, 8, 0, 0, 0, {}, {}, {}, {}, {}, kSixth, kSixth, 0, 0, 0, 0, 0},
    {16, 1, 1, 0, 0, 3, {}, {}, {}, {}, {}, kSixth, kSixth, 0, 0, 0, 0, 0},
    {17, 1, 1, 0, 0, 3, {}, {}, {}, {}, {}, kSixth, kSixth, 0, 0, 0, 0, 0},
    {18, 1, 2, 3, 0, 3, {0, 200, 1000}, {}, {}, {}, {}, 0.429f, 0.429f, kPi / 4, kPi / 4, 0, 0, 0},
    {19, 1, 2, 3, 0, 3, {0, 200, -1000}, {}, {}, {}, {}, 0.429f, 0.429f, kPi / 4, kPi / 4, -kPi, 0, 0},
    {20, 1, 2, 3, 0, 3, {0, 1000, 2000}, {}, {}, {}, {}, 0.429f, 0.429f, kPi / 4, kPi / 4, 0, 0, 0},
    {21, 1, 2, 3, 0, 3, {0, 1000, -2000}, {}, {}, {}, {}, 0.429f, 0.429f, kPi / 4, kPi / 4, -kPi, 0, 0},
    {22, 0, 0, 3, 0, 2, {}, {}, {}, {}, {}, kSixth, kSixth, -kPi / 2 + kPi / 32, 0, 0, 0, 0},
    {23, 0, 0, 3, 0, 2, {}, {}, {}, {}, {}, kSixth, kSixth, -kPi / 2 + kPi / 32, 0, kPi, 0, 0},
    {24, 0, 0, 3, 0, 2, {}, {}, {}, {}, {}, 1.0f, 1.0f, 0.1848f, 0.1848f, kPi, 0.5f, 0},
    {25, 0, 0, 3, 0, 2, {}, {}, {}, {}, {}, 1.0f, 1.0f, 0.1848f, 0.1848f, 0, 0.5f, 0},
};

// What the large rink changes: the box, the field of view and view 11's yaw range.
struct LargeCase {
  int view;
  Vector3 boxMin, boxMax;
  float fovWide, fovTight, yawRange;
};
// A view listed here has all five values replaced, so numbers that the large rink leaves alone are
// repeated, such as view 5's 0.33 and 0.18. Views not listed must match kViews on both rinks. View
// 2's wide field of view, for example, goes from 0.47 to 0.611.
const LargeCase kLarge[] = {
    {2, {-1221, 2000, -1221}, {1221, 2000, 4895}, 0.47f * 1.3f, 0.47f * 1.3f / kR, 0},
    {3, {-791, 3000, 150}, {831, 3000, 5343}, 0.429f * 1.3f, 0.429f * 1.3f / kR, 0},
    {4, {-1318, 2000, -1033}, {1318, 2000, 5303}, 0.4f * 1.3f, 0.4f * 1.3f / kR, 0},
    {5, {-1715, 876, -1214}, {1757, 4000, 5536}, 0.33f, 0.18f, -0.16f},
    {9, {-3496, 2700, -310}, {-3100, 2700, 5367}, 0.374074f * 1.17f, 0.374074f * 1.17f / kR, -0.56f},
    {11, {-4144, 1550, -2300}, {-4144, 1550, 2106}, 0.410545f, 0.410545f / kR, -0.86436f},
    {13, {-1224, 0, -9999}, {1224, 9999, 9999}, kSixth, kSixth, -kPi / 4},
    {14, {-1224, 0, -9999}, {1224, 9999, 9999}, kSixth, kSixth, -kPi / 4},
};

// Compares to a hundredth of a unit per axis. The last two arguments only label a failure, so
// callers outside the view tests pass a target id, a mode or 0 as the view.
void ExpectNear(const Vector3& a, const Vector3& b, const char* what, int view) {
  EXPECT_NEAR(a.x, b.x, 0.01f) << what << " view " << view;
  EXPECT_NEAR(a.y, b.y, 0.01f) << what << " view " << view;
  EXPECT_NEAR(a.z, b.z, 0.01f) << what << " view " << view;
}

// Turns an expected row half way round the vertical axis: x and z change sign, heights stay, and
// the yaw window is turned and reversed. Modes, fields of view, pitch and grow values are not
// touched.
ViewCase Mirrored(ViewCase c) {
  c.offset = {-c.offset.x, c.offset.y, -c.offset.z};
  // Only a centre strictly above pi is turned back instead of forward. View 14's 0 becomes pi,
  // view 13's pi becomes 2 pi, and view 19's -pi becomes 0.
  c.yawCentre += c.yawCentre > kPi ? -kPi : kPi;
  c.yawRange = -c.yawRange;
  // Both corners are copied first because boxMin is overwritten before boxMax is worked out.
  // Negating a range also swaps its ends: view 2's x range of -1121 to 1068 becomes -1068 to 1121,
  // which keeps the minimum below the maximum.
  const Vector3 low = c.boxMin, high = c.boxMax;
  c.boxMin = {-high.x, low.y, -high.z};
  c.boxMax = {-low.x, high.y, -low.z};
  return c;
}

// Runs the 24 tabled views on two rinks with the mirror off and on, 96 combinations. The expected
// row is built in two steps, first the large rink's values over the standard ones, then the mirror
// over the result.
TEST_F(CamRow, EveryViewOnBothRinksMirroredAndNot) {
  for (bool large : {false, true}) {
    SetRink(large);
    for (int mirror : {0, 1}) {
      // The case is taken by value because the large rink's numbers are written into it, and the
      // shared table must stay as typed for the next pass.
      for (ViewCase c : kViews) {
        for (const LargeCase& l : kLarge)
          if (large && l.view == c.view) {
            c.boxMin = l.boxMin;
            c.boxMax = l.boxMax;
            c.fovWide = l.fovWide;
            c.fovTight = l.fovTight;
            c.yawRange = l.yawRange;
          }
        const ViewCase e = mirror ? Mirrored(c) : c;
        // Starting from fresh rows keeps a value left by the previous view from passing as one
        // this view has set.
        CM_InitRows();
        CameraRow& row = Row();
        CM_SetView(&row, c.view, mirror);
        EXPECT_EQ(CM_ViewType(row), c.view);
        EXPECT_EQ(CM_OrientationMode(row), c.o) << c.view;
        EXPECT_EQ(CM_PositionMode(row), c.p) << c.view;
        EXPECT_EQ(CM_AngleMode(row), c.a) << c.view;
        EXPECT_EQ(CM_FovMode(row), c.f) << c.view;
        EXPECT_EQ(CM_LimitMode(row), c.l) << c.view;
        const bool authoredMirror = c.view == 9 || c.view == 11;
        // Views 9 and 11 carry the end bit when mirrored, the others when not. View 2 with mirror
        // 0 has it set, while view 9 with mirror 0 has it clear.
        EXPECT_EQ((row.modeFlags & CM_END_BIT) != 0, (mirror == 1) == authoredMirror) << c.view;
        ExpectNear(row.offset, e.offset, "offset", c.view);
        // The box is compared only under limit modes 1 and 6; the table leaves it at zero for the
        // other views, whatever the row may hold.
        if (c.l == 1 || c.l == 6) {
          ExpectNear(row.boxMin, e.boxMin, "box min", c.view);
          ExpectNear(row.boxMax, e.boxMax, "box max", c.view);
        }
        // The grow values are compared with c rather than e, as the mirror must leave them
        // unchanged.
        EXPECT_NEAR(row.boxGrowWide[0], c.growWide[0], 0.01f) << c.view;
        EXPECT_NEAR(row.boxGrowWide[1], c.growWide[1], 0.01f) << c.view;
        EXPECT_NEAR(row.boxGrowTight[0], c.growTight[0], 0.01f) << c.view;
        EXPECT_NEAR(row.boxGrowTight[1], c.growTight[1], 0.01f) << c.view;
        EXPECT_NEAR(row.fovWide, c.fovWide, 1e-5f) << c.view << " large " << large;
        EXPECT_NEAR(row.fovTight, c.fovTight, 1e-5f) << c.view << " large " << large;
        EXPECT_NEAR(row.pitchCentre, c.pitchCentre, 1e-5f) << c.view;
        EXPECT_NEAR(row.pitchRange, c.pitchRange, 1e-5f) << c.view;
        // Yaw is compared as a plain number, not modulo a full turn, so a mirrored view 13 has to
        // give 2 pi and not 0.
        EXPECT_NEAR(row.yawCentre, e.yawCentre, 1e-5f) << c.view << " mirror " << mirror;
        EXPECT_NEAR(row.yawRange, e.yawRange, 1e-5f) << c.view << " large " << large;
        EXPECT_EQ(row.shiftUnit, c.shiftUnit) << c.view;
        // Of the tabled views this leaves 1, 13, 14, 22 and 23 with a lead of 40.
        const bool noLead = (c.view >= 2 && c.view <= 12) || (c.view >= 15 && c.view <= 21) || c.view >= 24;
        EXPECT_EQ(row.lead, noLead ? 0.0f : 40.0f) << c.view;
      }
    }
  }
}

TEST_F(CamRow, EndViewsStandAtTheirFixedEyes) {
  const struct {
    int view;
    Vector3 eye;
  } cases[] = {{22, {0, 780, 4104}}, {23, {0, 780, -4104}}, {24, {0, 432, 4244}}, {25, {0, 432, -4244}}};
  for (const auto& c : cases) {
    CM_SetView(&Row(), c.view, 0);
    // No update runs in this test, so CM_SetView itself must place both the current and the
    // desired eye; otherwise the camera would start by travelling to its place.
    ExpectNear(Row().camPos, c.eye, "eye", c.view);
    ExpectNear(Row().desiredPos, c.eye, "desired", c.view);
  }
}

TEST_F(CamRow, ReverseMirrorsViewsNineAndElevenBackToTheirAuthoredSide) {
  const int32_t reverse = 1;
  CM_SetReverseSetting(&reverse);
  CM_SetView(&Row(), 9, 0);
  ExpectNear(Row().offset, {3100, 2700, -2430}, "offset", 9);
  // The table's unmirrored centre is -2.27874 plus pi, and the reversal adds another half turn.
  // The remainder drops whole turns, so the centre may come out on either side of the circle.
  EXPECT_NEAR(std::remainder(Row().yawCentre + 2.27874f, 2 * kPi), 0.0f, 1e-5f) << "the same direction";
  EXPECT_TRUE(Row().modeFlags & CM_END_BIT);
  CM_SetView(&Row(), 11, 0);
  // The unmirrored box spans z from -2204 to 2200, so its turned minimum is -2200, and x goes from
  // -3633 to 3633.
  ExpectNear(Row().boxMin, {3633, 1550, -2200}, "box", 11);
  EXPECT_NEAR(Row().yawRange, 0.91f, 1e-6f);
  EXPECT_TRUE(Row().modeFlags & CM_END_BIT);
}

TEST_F(CamRow, OnlyRowZeroWithTimeToRunIsUpdated) {
  // The rows are copied by value and compared byte by byte afterwards, so a change to any field
  // shows up. The null call only has to return.
  CameraRow before[2] = {*CM_GetRow(0), *CM_GetRow(1)};
  CM_UpdateRow(CM_GetRow(1), 4.0f);
  CM_UpdateRow(CM_GetRow(0), 0.0f);
  CM_UpdateRow(CM_GetRow(0), -1.0f);
  CM_UpdateRow(nullptr, 4.0f);
  EXPECT_EQ(std::memcmp(&before[0], CM_GetRow(0), sizeof(CameraRow)), 0);
  EXPECT_EQ(std::memcmp(&before[1], CM_GetRow(1), sizeof(CameraRow)), 0);
}

TEST_F(CamRow, TargetsFiveAndSixAndUnknownIdsLeaveThePointAlone) {
  for (int id : {5, 6, 56, 1000, -2, -100}) {
    Vector3 point = {1, 2, 3};
    EXPECT_FALSE(CM_GetTargetPosition(id, &point)) << id;
    EXPECT_EQ(point.x, 1.0f);
    EXPECT_EQ(point.z, 3.0f);
  }
  CameraRow& row = Aimed(0, 0, {0, 0, 0});
  row.targetPos = {11, 22, 33};
  // Target 5 gives no position, so the update must keep the 11, 22, 33 written by hand instead of
  // the fixed point at the origin.
  row.target = 5;
  CM_UpdateRow(&row, 2.0f);
  EXPECT_EQ(row.targetPos.y, 22.0f);
  Vector3 point = {9, 9, 9};
  EXPECT_TRUE(CM_GetTargetPosition(7, &point));
  ExpectNear(point, {0, 1900, 0}, "target 7", 7);
  EXPECT_TRUE(CM_GetTargetPosition(-1, &point));
  ExpectNear(point, {0, 0, 0}, "target -1 until fed", -1);
  CM_SetActorTarget({5, 6, 7});
  EXPECT_TRUE(CM_GetTargetPosition(-1, &point));
  ExpectNear(point, {5, 6, 7}, "target -1", -1);
  // The actor target is set outside the row, so the test puts back the origin that its own check
  // of target -1 starts from.
  CM_SetActorTarget({0, 0, 0});
}

TEST_F(CamRow, PositionModeFourScalesBetweenTheEndsButNotAtTheEdge) {
  // From z 1000 down towards -1800 the scale rises by 1.2 over 2800 units: z 0 is 1000 units in,
  // which gives 1 + 1000 * 1.2 / 2800, about 1.43. Exactly at -1800 it is 1, although one unit to
  // either side gives 2.2.
  const struct {
    float z, scale;
  } cases[] = {{-1799, 2.2f}, {-1801, 2.2f}, {-1800, 1.0f}, {0, 1.0f + 1000 * 1.2f / 2800}, {1000, 1.0f}, {-4000, 1.0f}};
  for (const auto& c : cases) {
    CameraRow& row = Aimed(4, 0, {0, 0, c.z});
    // The offset lies along z alone with length 1000, so the distance between eye and target
    // divided by 1000 is the scale itself.
    row.offset = {0, 0, 1000};
    CM_UpdateRow(&row, 2.0f);
    EXPECT_NEAR((row.desiredPos.z - c.z) / 1000.0f, c.scale, 0.001f) << c.z;
  }
}

TEST_F(CamRow, PositionModeSixPullsInAtTheEndItFaces) {
  const struct {
    float z;
    bool end;
    float scale;
  } cases[] = {{-3000, true, 1}, {-4500, true, 0.5f}, {4500, true, 1}, {4500, false, 0.5f}, {3000, false, 1}, {-4500, false, 1}};
  for (const auto& c : cases) {
    CameraRow& row = Aimed(6, 0, {0, 0, c.z});
    row.offset = {0, 1000, 0};
    // The cases with end set rely on Aimed leaving the end bit on, so it is only ever cleared
    // here.
    if (!c.end) row.modeFlags &= ~CM_END_BIT;
    CM_UpdateRow(&row, 2.0f);
    EXPECT_NEAR(row.desiredPos.y / 1000.0f, c.scale, 1e-5f) << c.z << " " << c.end;
  }
}

TEST_F(CamRow, TwoPlayerSideShotBacksOffWithTheSpan) {
  // The expected distance grows faster as the players part: 337.5 for the 300 units from 600 to
  // 900, then 600 for the 400 units from 900 to 1300. Height stays at 225 for the first two and
  // reaches 275 at the widest.
  const struct {
    float span, radius, height;
  } cases[] = {{600, 516, 225}, {900, 853.5f, 225}, {1300, 1453.5f, 275}};
  for (const auto& c : cases) {
    CameraRow& row = Aimed(5, 0, {100, 0, 0});
    row.fixedPoint2 = {100, 0, c.span};
    row.target2 = 4;
    // Aimed left the row on a single target, and mode 2 makes it aim between target and target2.
    // The expected midpoint lies 150 above the two points, which are on the ice.
    CM_SetTargetMode(row, 2);
    CM_UpdateRow(&row, 2.0f);
    const Vector3 mid = {100, 150, c.span / 2};
    ExpectNear(row.targetPos, mid, "midpoint", 5);
    EXPECT_NEAR(std::hypot(row.desiredPos.x - mid.x, row.desiredPos.z - mid.z), c.radius, 0.01f) << c.span;
    EXPECT_NEAR(row.desiredPos.y, c.height, 0.01f) << c.span;
    EXPECT_NEAR(row.desiredPos.z, mid.z, 0.01f) << "side on to the span";
  }
}

TEST_F(CamRow, RailKeepsClearOfTheMiddleWithSeededJitter) {
  // The rail stays at least 200 from the middle. With snap set, the target alone picks the side,
  // and an x of 0 counts as negative even with the camera at 500. Without snap the camera's own
  // side wins: a target at -500 with the camera at 300 gives 200, while a target at 900 on the
  // camera's side is followed.
  const struct {
    float x, cameraX;
    uint8_t snap;
    float railX;
  } cases[] = {{50, 0, 1, 200}, {-50, 0, 1, -200}, {0, 500, 1, -200}, {-500, 300, 0, 200},
               {100, -300, 0, -200}, {500, -300, 0, -200}, {900, 300, 0, 900}, {-900, -300, 0, -900}};
  for (const auto& c : cases) {
    CameraRow& row = Aimed(7, 0, {c.x, 0, 0});
    row.offset = {0, 500, -5000};
    row.camPos = {c.cameraX, 500, -5100};
    row.snap = c.snap;
    // The copy draws the same number that the update is about to draw, without advancing the real
    // generator. Taken modulo 7 and less 3, it gives a jitter from -3 to 3.
    PlatformRandom copy = random;
    const int jitter = static_cast<int>(copy.Next() % 7u) - 3;
    CM_UpdateRow(&row, 1.0f);
    EXPECT_EQ(row.desiredPos.x, c.railX) << c.x << " camera " << c.cameraX;
    EXPECT_NEAR(row.desiredPos.y, 500 + 30 * std::sin(0.02f * c.cameraX), 0.01f);
    // The camera's z of -5100 is within 260 of the offset's -5000, so it is kept and only the
    // jitter is added.
    EXPECT_EQ(row.desiredPos.z, -5100.0f + jitter);
  }
  CameraRow& row = Aimed(7, 0, {0, 0, 0});
  row.offset = {0, 500, -5000};
  row.camPos = {300, 500, -4000};
  CM_UpdateRow(&row, 1.0f);
  // From -4000 the eye is pulled to -5000 + 260 = -4740. The exact comparison shows that the limit
  // leaves no jitter in the result.
  EXPECT_EQ(row.desiredPos.z, -4740.0f) << "kept within 260 of the offset";
}

TEST_F(CamRow, MinimumHeightAtAPointOfEachBranch) {
  const struct {
    float x, z, y;
  } cases[] = {{0, 4000, 200}, {0, 5000, 600}, {1000, 0, 200}, {2000, 0, 468}, {800, 3600, 200}, {2464, 6000, 3161.73f}};
  for (const auto& c : cases) {
    CameraRow& row = Aimed(0, 3, {0, 0, 0});
    // Position mode 0 leaves a desired position written by hand where it is, so starting at height
    // 0 makes the result the minimum height itself.
    row.desiredPos = {c.x, 0, c.z};
    CM_UpdateRow(&row, 1.0f);
    EXPECT_NEAR(row.desiredPos.y, c.y, 0.05f) << c.x << ", " << c.z;
  }
}

TEST_F(CamRow, BoxGrowsWithZoomAndNeverShrinks) {
  const struct {
    // At 0.3 the view is half way from wide 0.4 to tight 0.2, where the grow values are 2000 and
    // 3000. Multiplied by the 0.1 of zoom they give 200 and 300, the growth expected over 1000 and
    // 2000. At 0.6, wider than the wide end, the box keeps its size.
    float fov, halfX, halfZ;
  } cases[] = {{0.6f, 1000, 2000}, {0.4f, 1000, 2000}, {0.3f, 1200, 2300}};
  for (const auto& c : cases) {
    CameraRow& row = Aimed(0, 6, {0, 0, 0});
    row.boxMin = {-1000, 0, -2000};
    row.boxMax = {1000, 5000, 2000};
    row.fovWide = 0.4f;
    row.fovTight = 0.2f;
    row.boxGrowWide[0] = 1000;
    row.boxGrowWide[1] = 2000;
    row.boxGrowTight[0] = 3000;
    row.boxGrowTight[1] = 4000;
    row.fov = c.fov;
    // The point lies beyond the box in both x and z, so the clamped result reads off the box's
    // edges directly.
    row.desiredPos = {9000, 100, -9000};
    CM_UpdateRow(&row, 1.0f);
    EXPECT_NEAR(row.desiredPos.x, c.halfX, 0.01f) << c.fov;
    EXPECT_NEAR(row.desiredPos.z, -c.halfZ, 0.01f) << c.fov;
  }
}

TEST_F(CamRow, ReplayKeepsTheEyeInsideTheBuilding) {
  CM_SetReplayFlag(true);
  const struct {
    // With limit mode 0 the replay flag alone does the clamping: x to 4394 and z to 7100 either
    // way, height to at most 2900. A point already inside stays put.
    Vector3 in, out;
  } cases[] = {{{10000, 5000, -9000}, {4394, 2900, -7100}}, {{-10000, 100, 9000}, {-4394, 100, 7100}},
               {{10, 20, 30}, {10, 20, 30}}};
  for (const auto& c : cases) {
    CameraRow& row = Aimed(0, 0, {0, 0, 0});
    row.desiredPos = c.in;
    CM_UpdateRow(&row, 1.0f);
    ExpectNear(row.desiredPos, c.out, "replay clamp", 0);
  }
}

TEST_F(CamRow, LinearTargetMoveEndsAimedAtTheNewTarget) {
  CameraRow& row = Aimed(0, 0, {1000, 0, 0});
  CM_StartTargetMove(&row, 7, 10.0f, 3);
  EXPECT_EQ(row.target2, 4);
  CM_UpdateRow(&row, 4.0f);
  // After 4 of 10 units x has gone from 1000 to 600 and the height from 0 to 760, four tenths of
  // target 7's 1900.
  ExpectNear(row.targetPos, {600, 760, 0}, "four tenths of the way", 0);
  EXPECT_EQ(CM_TargetMode(row), 2);
  // This brings the total to 11, past the duration of 10. The move must stop at the new target,
  // hand the row over to it and return to the single-target mode.
  CM_UpdateRow(&row, 7.0f);
  EXPECT_EQ(CM_TargetMode(row), 1);
  EXPECT_EQ(row.target, 7);
  ExpectNear(row.targetPos, {0, 1900, 0}, "arrived", 0);
}

TEST_F(CamRow, AngleWindowNarrowerThanTheViewHoldsTheCentre) {
  CameraRow& row = Row();
  // View 11 has a pitch range of 0 in the table, so the clamp has no room for the view itself and
  // must settle on the centre.
  CM_SetViewAndTarget(&row, 11, 7, 0);
  CM_UpdateRow(&row, 1.0f);
  EXPECT_NEAR(row.camAngles[0], 0.45124f, 1e-5f) << "pitch window 0 is narrower than any view";
  EXPECT_GE(row.camPos.y, 50.0f);
}

}  // namespace
