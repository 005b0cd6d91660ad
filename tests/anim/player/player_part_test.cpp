#include "anim/player/player_part.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <random>

#include "anim/player/player_fixture.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/trajectory/trajectory.h"

namespace {

class PlayerPartTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    list.Create(&skeleton, 14);
    list.CreateSkinCache(13);
    ASSERT_EQ(list.entryCount, 13);
  }
  void TearDown() override {
    list.FreeSkinCache();
    list.Clear();
    PlayerTest::TearDown();
  }
  CPlayerAnimPart* Part(int i) { return static_cast<CPlayerAnimPart*>(list.GetPart(i)); }
  float SharedFirst() { return QXGLAnimationBuffer_State().skinBuffer[0]; }

  CPlayerAnimPartList list;
};

TEST_F(PlayerPartTest, ARenderTimeEvaluationLiftsTheLegWhoseSkateIsBelowTheIce) {
  CPlayerAnimPart* part = Part(0);
  ASSERT_NE(part->GetPose(CSkeleton::kGlobalMatrices, 1), nullptr);
  // Left toe at 1.5 (heel 24 higher): lifted by 0.5 times 0.4, 0.4, 0.7 and 1.
  EXPECT_NEAR(GlobalOf(part, kLUpleg)[13], 50.2f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kLtUpleg)[13], 40.2f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kLLoleg)[13], 20.35f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kLFoot)[13], 2.0f, 1e-4f);
  // The right foot stands at 5: left alone.
  EXPECT_NEAR(GlobalOf(part, kRFoot)[13], 5.0f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kRUpleg)[13], 50.0f, 1e-4f);
  // An evaluation for gameplay (argument 0) is not corrected.
  CPlayerAnimPart* plain = Part(1);
  plain->GetPose(CSkeleton::kGlobalMatrices, 0);
  EXPECT_NEAR(GlobalOf(plain, kLFoot)[13], 1.5f, 1e-4f);
}

TEST_F(PlayerPartTest, TheLowerOfToeAndHeelDecides) {
  CPlayerAnimPart* part = Part(0);
  part->GetPose(CSkeleton::kGlobalMatrices, 0);
  // Foot turned so that its first axis points down: the toe point lies 42.7 below the foot.
  float* foot = GlobalOf(part, kLFoot);
  const float down[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  std::copy(down, down + 12, foot);
  foot[13] = 44.0f;  // toe point at 1.3, heel point at 34.854
  part->ClampFeet();
  EXPECT_NEAR(foot[13], 44.7f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kLLoleg)[13], 20.0f + 0.49f, 1e-4f);
}

// The stick lies level at a height from (-40, h, 0) to its heel at (60, h, 0);
// the hands hold their grips 12 along x from (0, 100, 0) and (30, 100, 0).
struct StickCase {
  const char* what;
  bool enabled;
  bool latched;
  bool mirrored;
  float shaftY;  // the other hand stands 100 - shaftY from the shaft
  bool aligned;
  float stickX;  // stick_rot translation x afterwards
  float heelX;   // the heel's translation x afterwards
  float rowX;    // stick_rot first row x afterwards
  float rowY;    // stick_rot second row y afterwards
};

TEST_F(PlayerPartTest, TheStickIsReAimedThroughBothGripsWhileTheOtherHandHoldsIt) {
  const StickCase cases[] = {
      {"hand 10 from the shaft", true, false, false, 90.0f, true, 12.0f, 112.0f, 1.0f, 1.0f},
      {"hand 30 from the shaft", true, false, false, 70.0f, false, -40.0f, 60.0f, 1.0f, 1.0f},
      {"latched: no test", true, true, false, 70.0f, true, 12.0f, 112.0f, 1.0f, 1.0f},
      {"disabled", false, true, false, 90.0f, false, -40.0f, 60.0f, 1.0f, 1.0f},
      // The grips point back up the shaft: a half turn about the blade's side axis.
      {"mirrored: the right hand is on top", true, true, true, 90.0f, true, 42.0f, -58.0f, -1.0f, -1.0f},
  };
  for (const StickCase& k : cases) {
    SCOPED_TRACE(k.what);
    CPlayerAnimPart* part = Part(2);
    part->matrixStamp = -2.0f;
    part->SetFlag(2, k.mirrored);
    part->GetPose(CSkeleton::kGlobalMatrices, 0);
    float* stick = GlobalOf(part, kStickRot);
    float* heel = GlobalOf(part, kStickHeel);
    stick[12] = -40.0f;
    heel[12] = 60.0f;
    stick[13] = heel[13] = k.shaftY;
    part->SetFlags(k.enabled, k.latched);
    part->AlignStick();
    EXPECT_EQ(part->stickAlignLatched, k.aligned || k.latched ? 1 : 0);
    const float height = k.aligned ? 100.0f : k.shaftY;
    EXPECT_NEAR(stick[12], k.stickX, 1e-4f);
    EXPECT_NEAR(stick[13], height, 1e-4f);
    EXPECT_NEAR(heel[12], k.heelX, 1e-4f);
    EXPECT_NEAR(heel[13], height, 1e-4f);
    EXPECT_NEAR(stick[0], k.rowX, 1e-5f);
    EXPECT_NEAR(stick[5], k.rowY, 1e-5f);
    EXPECT_NEAR(stick[10], 1.0f, 1e-5f);
    for (int i = 0; i < 12; ++i) EXPECT_NEAR(heel[i], stick[i], 1e-6f) << i;
  }
}

TEST_F(PlayerPartTest, GripsAtOnePointLeaveTheStickAsAnimated) {
  CPlayerAnimPart* part = Part(2);
  part->GetPose(CSkeleton::kGlobalMatrices, 0);
  GlobalOf(part, kRHand)[12] = 0.0f;
  float before[2][16];
  std::copy_n(GlobalOf(part, kStickRot), 16, before[0]);
  std::copy_n(GlobalOf(part, kStickHeel), 16, before[1]);
  part->SetFlags(true, true);
  part->AlignStick();
  for (int i = 0; i < 16; ++i) {
    EXPECT_EQ(GlobalOf(part, kStickRot)[i], before[0][i]) << i;
    EXPECT_EQ(GlobalOf(part, kStickHeel)[i], before[1][i]) << i;
  }
}

// Random poses of hands holding the stick, checked in double precision
// against the stick model: its shaft runs from stick_rot along the heel's rest
// offset (50, -124, 0) of the player skeleton, the blade rides on the heel.
namespace stick {

using Vec = std::array<double, 3>;
using Rows = std::array<Vec, 3>;

constexpr Vec kRestHeel{50.0, -124.0, 0.0};

Vec Add(const Vec& a, const Vec& b, double k = 1.0) { return {a[0] + k * b[0], a[1] + k * b[1], a[2] + k * b[2]}; }
double Dot(const Vec& a, const Vec& b) { return a[0] * b[0] + a[1] * b[1] + a[2] * b[2]; }
double Length(const Vec& a) { return std::sqrt(Dot(a, a)); }
Vec Unit(const Vec& a) { return Add({0, 0, 0}, a, 1.0 / Length(a)); }
Vec Cross(const Vec& a, const Vec& b) {
  return {a[1] * b[2] - a[2] * b[1], a[2] * b[0] - a[0] * b[2], a[0] * b[1] - a[1] * b[0]};
}
// v in the frame whose axis rows are given.
Vec InFrame(const Rows& rows, const Vec& v) { return Add(Add(Add({0, 0, 0}, rows[0], v[0]), rows[1], v[1]), rows[2], v[2]); }
// Rotation rows of an angle about a unit axis.
Rows Turn(const Vec& u, double angle) {
  Rows out;
  for (int i = 0; i < 3; ++i) {
    Vec e{0, 0, 0};
    e[i] = 1.0;
    out[i] = Add(Add(Add({0, 0, 0}, e, std::cos(angle)), Cross(u, e), std::sin(angle)), u,
                 Dot(u, e) * (1.0 - std::cos(angle)));
  }
  return out;
}
Rows Compose(const Rows& local, const Rows& parent) { return {InFrame(parent, local[0]), InFrame(parent, local[1]), InFrame(parent, local[2])}; }
double DistanceToLine(const Vec& p, const Vec& a, const Vec& along) {
  const Vec u = Unit(along);
  const Vec d = Add(p, a, -1.0);
  return Length(Add(d, u, -Dot(d, u)));
}
double Angle(const Vec& a, const Vec& b) { return std::acos(std::clamp(Dot(Unit(a), Unit(b)), -1.0, 1.0)); }

void Put(float* m, const Rows& rows, double scale, const Vec& t) {
  for (int r = 0; r < 3; ++r)
    for (int c = 0; c < 3; ++c) m[4 * r + c] = static_cast<float>(scale * rows[r][c]);
  for (int c = 0; c < 3; ++c) m[12 + c] = static_cast<float>(t[c]);
}
Rows RowsOf(const float* m) {
  return {Vec{m[0], m[1], m[2]}, Vec{m[4], m[5], m[6]}, Vec{m[8], m[9], m[10]}};
}
Vec TranslationOf(const float* m) { return {m[12], m[13], m[14]}; }

}  // namespace stick

TEST_F(PlayerPartTest, AnAlignedStickRunsThroughBothGripsInRandomPoses) {
  using namespace stick;
  std::mt19937 random(99);
  auto uniform = [&](double lo, double hi) { return std::uniform_real_distribution<double>(lo, hi)(random); };
  auto direction = [&] { return Unit({uniform(-1, 1), uniform(-1, 1), uniform(-1, 1) + 1e-9}); };
  const double restLength = std::sqrt(50.0 * 50.0 + 124.0 * 124.0);
  for (int n = 0; n < 500; ++n) {
    SCOPED_TRACE(n);
    CPlayerAnimPart* part = Part(5);
    part->matrixStamp = -2.0f;
    const bool mirrored = n % 2 == 1;
    part->SetFlag(2, mirrored);
    part->GetPose(CSkeleton::kGlobalMatrices, 0);
    const double scale = uniform(0.85, 1.15);
    part->scale = static_cast<float>(scale);
    // The animated stick: a heading, a tilt of up to 35 degrees, and a blade
    // turned on the heel by up to 20 degrees about any axis.
    const Rows stickRows = Compose(Turn(direction(), uniform(0, 0.61)), Turn({0, 1, 0}, uniform(-3.2, 3.2)));
    const Rows heelLocal = Turn(direction(), uniform(0, 0.35));
    const Rows heelRows = Compose(heelLocal, stickRows);
    const Vec stickAt{uniform(-100, 100), uniform(90, 130), uniform(-100, 100)};
    const Vec heelAt = Add(stickAt, InFrame(stickRows, kRestHeel), scale);
    float* stickM = GlobalOf(part, kStickRot);
    float* heelM = GlobalOf(part, kStickHeel);
    Put(stickM, stickRows, scale, stickAt);
    Put(heelM, heelRows, scale, heelAt);
    // The hands hold the shaft near its top and lower down, each grip up to 6 off it.
    const Vec shaft = Unit(InFrame(stickRows, kRestHeel));
    const Vec grips[2] = {Add(Add(stickAt, shaft, scale * uniform(-5, 10)), direction(), uniform(0, 6)),
                          Add(Add(stickAt, shaft, scale * uniform(45, 80)), direction(), uniform(0, 6))};
    // A grip lies 12 times the scale along the first axis of the hand's scaled frame.
    const int handBones[2] = {mirrored ? kRHand : kLHand, mirrored ? kLHand : kRHand};
    for (int h = 0; h < 2; ++h) {
      const Rows handRows = Turn(direction(), uniform(0, 3.14));
      Put(GlobalOf(part, handBones[h]), handRows, scale, Add(grips[h], handRows[0], -12.0 * scale * scale));
    }
    const Vec gripDirection = Add(grips[1], grips[0], -1.0);
    const double swing = Angle(shaft, gripDirection);
    part->SetFlags(true, true);
    part->AlignStick();

    const Rows stickAfter = RowsOf(stickM);
    const Rows heelAfter = RowsOf(heelM);
    const Vec top = TranslationOf(stickM);
    const Vec shaftAfter = InFrame(stickAfter, kRestHeel);
    for (const Vec& grip : grips) EXPECT_LT(DistanceToLine(grip, top, shaftAfter), 1.0);
    EXPECT_LT(Length(Add(top, grips[0], -1.0)), 0.01);
    // The shaft turns the grips' way, not back up, and the heel ends it.
    EXPECT_GT(Dot(shaftAfter, gripDirection), 0.0);
    const Vec heelAfterAt = TranslationOf(heelM);
    EXPECT_LT(Length(Add(heelAfterAt, Add(top, shaftAfter), -1.0)), 0.01);
    EXPECT_NEAR(Length(Add(heelAfterAt, top, -1.0)), scale * restLength, 0.01);
    // Rows stay square and scaled; the blade keeps its turn on the heel.
    for (int i = 0; i < 3; ++i) {
      EXPECT_NEAR(Length(stickAfter[i]), scale, 1e-4);
      EXPECT_NEAR(Dot(stickAfter[i], stickAfter[(i + 1) % 3]), 0.0, 1e-4);
      const Vec expected = InFrame(stickAfter, heelLocal[i]);
      EXPECT_LT(Length(Add(heelAfter[i], expected, -1.0)), 1e-4);
    }
    // The least turn: no axis moves further than the shaft did, so the
    // blade's up axis keeps its sign and its toe its side.
    for (int i = 0; i < 3; ++i) EXPECT_LE(Angle(heelAfter[i], heelRows[i]), swing + 1e-3);
    EXPECT_GT(heelAfter[1][1] * heelRows[1][1], 0.0);
    EXPECT_GT(Dot(heelAfter[2], heelRows[2]), 0.0);
  }
}

TEST_F(PlayerPartTest, TheFourteenthFigureTakesTheLeastRecentlyUsedEntry) {
  for (int i = 0; i < 13; ++i) ASSERT_EQ(list.AcquireCacheEntry(Part(i)), 1);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(Part(i)->cacheEntry, &list.entries[i]);
  // Figure 1 is drawn and cached; figure 0 is drawn again later.
  Part(1)->GetPose(CSkeleton::kSkinMatrices, 1);
  Part(1)->GetPose(CSkeleton::kCachedSkin, 1);
  list.AcquireCacheEntry(Part(0));
  for (int i = 2; i < 13; ++i) list.AcquireCacheEntry(Part(i));
  // Unchanged: the next draw is a copy of the entry.
  for (int f = 0; f < 16; ++f) Part(1)->cacheEntry->matrices[f] = 7.0f;
  Part(1)->GetPose(CSkeleton::kSkinMatrices, 1);
  EXPECT_EQ(SharedFirst(), 7.0f);

  list.AcquireCacheEntry(Part(13));
  EXPECT_EQ(Part(13)->cacheEntry, &list.entries[1]);
  EXPECT_EQ(Part(1)->cacheEntry, nullptr);
  EXPECT_EQ(list.entries[1].stamp, kSkinCacheEmpty);
  Part(1)->GetPose(CSkeleton::kSkinMatrices, 1);
  EXPECT_NE(SharedFirst(), 7.0f);
}

TEST_F(PlayerPartTest, APartUnderScriptedControlIsSkinnedAgainEveryFrame) {
  CPlayerAnimPart* part = Part(3);
  part->SetFlag(kFlagControlMode, 1);
  EXPECT_EQ(part->GetFlag(kFlagControlMode), 1);
  part->GetPose(CSkeleton::kSkinMatrices, 1);
  part->GetPose(CSkeleton::kCachedSkin, 1);
  ASSERT_NE(part->cacheEntry, nullptr);
  EXPECT_EQ(part->cacheEntry->stamp, part->matrixStamp);
  list.InvalidateCache();
  EXPECT_EQ(part->cacheEntry->stamp, kSkinCacheEmpty);
  for (int f = 0; f < 16; ++f) part->cacheEntry->matrices[f] = 7.0f;
  part->GetPose(CSkeleton::kSkinMatrices, 1);
  EXPECT_NE(SharedFirst(), 7.0f);
  // A part in the normal mode keeps its entry.
  CPlayerAnimPart* normal = Part(4);
  normal->GetPose(CSkeleton::kSkinMatrices, 1);
  normal->GetPose(CSkeleton::kCachedSkin, 1);
  list.InvalidateCache();
  EXPECT_EQ(normal->cacheEntry->stamp, normal->matrixStamp);
}

TEST_F(PlayerPartTest, WithoutEntriesTheCacheQueryGivesNothing) {
  list.FreeSkinCache();
  EXPECT_EQ(list.AcquireCacheEntry(Part(0)), 0);
  Part(0)->GetPose(CSkeleton::kSkinMatrices, 1);
  EXPECT_EQ(Part(0)->GetPose(CSkeleton::kCachedSkin, 1), nullptr);
}

TEST_F(PlayerPartTest, OutsideTheSkateMarkModeTheFootRecordsAreReset) {
  CPlayerAnimPart* part = Part(5);
  part->feet[0].position[0] = 3.0f;
  part->footBytes[1] = 1;
  part->GetPose(CSkeleton::kGlobalMatrices, 1);
  EXPECT_EQ(part->feet[0].position[0], 1000000.0f);
  EXPECT_EQ(part->footBytes[1], 0);
}

TEST_F(PlayerTest, TheMatchFiguresGetAListACacheAndATrajectoryEach) {
  CPlayerAnimPartList* list = ANIM_CreatePlayerPartList(&skeleton, kPlayerFigures);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 65);
  EXPECT_EQ(list->entryCount, 13);
  EXPECT_EQ(g_AnimPartList, list);
  EXPECT_NE(ANIM_GetPlayerTrajectory(64), nullptr);
  EXPECT_EQ(ANIM_GetPlayerTrajectory(65), nullptr);
  ANIM_DestroyPlayerPartList();
  EXPECT_EQ(g_AnimPartList, nullptr);
  EXPECT_EQ(ANIM_GetPlayerTrajectory(0), nullptr);
}

}  // namespace
