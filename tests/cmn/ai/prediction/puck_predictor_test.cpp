#include "cmn/ai/prediction/puck_predictor.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <limits>
#include <random>
#include <utility>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/world/ai_arena.h"

namespace {

constexpr double kPiD = 3.14159265358979323846;
constexpr double kE = 0.35;    // board elasticity
constexpr double kK = 0.98;    // board friction
constexpr double kQ = 0.988;   // an on-ice step keeps 1 + 0.01 x -0.3 x 4 of the speed
constexpr double kPasses = 61;

// The rink of these tests: 4080 wide, 9600 long, goal lines at 4176.
class PuckPredictor : public ::testing::Test {
 protected:
  void SetUp() override {
    savedTuning_ = g_MatchTuning;
    savedRink_ = g_RinkExtents;
    g_RinkExtents.halfWidth = 2040.0f;
    g_RinkExtents.halfLength = 4800.0f;
    g_RinkExtents.goalLine = 4176.0f;
    g_MatchTuning.gravity = 2.5f;
    g_MatchTuning.boardElasticity = static_cast<float>(kE);
    g_MatchTuning.boardFriction = static_cast<float>(kK);
    g_MatchTuning.puckFrictionScale = 4.0f;
    predictor_ = new CPuckPredictor();
  }
  void TearDown() override {
    delete predictor_;
    g_MatchTuning = savedTuning_;
    g_RinkExtents = savedRink_;
  }

  void Update(CFVector3 position, CFVector3 velocity, float time = 61.0f) {
    predictor_->Update(position, velocity, time);
  }
  const CFVector3& Slot(int i) const { return predictor_->positions[i]; }

  // The ground distance covered by n on-ice passes that start at speed v.
  static double Slid(double v, double n) { return v * (1.0 - std::pow(kQ, n)) / (1.0 - kQ); }

  CPuckPredictor* predictor_ = nullptr;
  MatchTuning savedTuning_{};
  RinkExtents savedRink_{};
};

TEST_F(PuckPredictor, TheWallsFollowTheRink) {
  EXPECT_EQ(predictor_->cornerCentreX, 1080.0f);
  EXPECT_EQ(predictor_->cornerCentreZ, 3840.0f);
  EXPECT_EQ(predictor_->boardX, 2028.0f);
  EXPECT_EQ(predictor_->boardZ, 4788.0f);
  EXPECT_EQ(predictor_->cornerRadius, 948.0f);
  EXPECT_EQ(predictor_->goalLine, 4176.0f);
}

TEST_F(PuckPredictor, APuckAtRestFillsEverySlotWithItsPositionAndTestsNoWall) {
  for (CFVector3& slot : predictor_->positions) slot = {-1, -1, -1};
  Update({300, 0, -700}, {0, 0, 0});
  for (int i = 0; i < CPuckPredictor::kSlots; ++i) {
    EXPECT_EQ(Slot(i).x, 300.0f) << i;
    EXPECT_EQ(Slot(i).z, -700.0f) << i;
  }
  EXPECT_EQ(Slot(0).y, 0.0f) << "the first pass on the ice stores the height 0";
  EXPECT_EQ(Slot(59).y, 6.0f);
  EXPECT_EQ(predictor_->depth, 1);
}

TEST_F(PuckPredictor, APuckSlidingAtAnEndBoardComesBackWithTheBoardsElasticity) {
  const double z0 = 3000, v = 50;
  Update({500, 0, static_cast<float>(z0)}, {0, 0, static_cast<float>(v)});
  // The first segment runs 61 passes; the end board at 4788 is met at the
  // fraction f of it, where the speed is interpolated between its ends.
  const double f = (4788.0 - z0) / Slid(v, kPasses);
  const double vHit = v + f * (v * std::pow(kQ, kPasses) - v);
  const int base = static_cast<int>(f * kPasses);
  ASSERT_EQ(base, 50);
  for (int k = 0; k < base; ++k) EXPECT_NEAR(Slot(k).z, z0 + Slid(v, k), 0.05) << k;
  // Back from 0.2 inside the board at e times the speed into it.
  const double back = kE * vHit;
  for (int j = 0; j <= 10; ++j) {
    const int slot = std::min(base + j, 59);
    if (j == 9) continue;  // slot 59 is written again by the last pass
    EXPECT_NEAR(Slot(slot).z, 4787.8 - Slid(back, j), 0.05) << j;
    EXPECT_EQ(Slot(slot).x, 500.0f);
  }
  EXPECT_EQ(predictor_->depth, 2);
  EXPECT_EQ(predictor_->hit.normal.z, -1.0f);
  EXPECT_NEAR(predictor_->hit.normalSpeed, vHit, 1e-3);
}

TEST_F(PuckPredictor, APuckAlongTheSideBoardsStraightPartHitsNothing) {
  Update({1900, 0, -2000}, {0, 0, 30});
  EXPECT_EQ(predictor_->depth, 1);
  for (const CFVector3& slot : predictor_->positions) EXPECT_EQ(slot.x, 1900.0f);
  EXPECT_NEAR(Slot(59).z, -2000.0 + Slid(30, 60), 0.05);
}

TEST_F(PuckPredictor, AShotAtTheGoalMouthBouncesOffTheGoalLine) {
  struct Row {
    float x;
    float wallZ;  // where the puck is sent back
  };
  // Within the posts the goal line sends it back; outside them it goes on to the end board.
  for (const Row& row : {Row{0, 4176}, Row{-170, 4176}, Row{170, 4176}, Row{171, 4788}, Row{500, 4788}}) {
    Update({row.x, 0, 3500}, {0, 0, 40});
    EXPECT_EQ(predictor_->hit.point.z, row.wallZ) << row.x;
    EXPECT_EQ(predictor_->hit.normal.z, -1.0f) << row.x;
    EXPECT_EQ(predictor_->depth, 2) << row.x;
    EXPECT_LT(Slot(59).z, Slot(58).z) << row.x << ": on its way back";
  }
}

TEST_F(PuckPredictor, AGlancingCornerHitRollsAlongTheArcToTheEndBoard) {
  const double x0 = 1800, z0 = 4300, v = 40, cx = 1080, cz = 3840, r = 948;
  Update({static_cast<float>(x0), 0, static_cast<float>(z0)}, {0, 0, static_cast<float>(v)});
  // Where the line x = 1800 leaves the arc (radius 948.01, then 0.01 inward).
  const double zCross = cz + std::sqrt(948.01 * 948.01 - (x0 - cx) * (x0 - cx));
  const double f = (zCross - z0) / Slid(v, kPasses);
  const double vHit = v + f * (v * std::pow(kQ, kPasses) - v);
  const double nx = -(x0 - cx) / 948.01, nz = -(zCross - cz) / 948.01;  // toward the centre
  const double vn = -vHit * nz;
  const double vt = std::sqrt(vHit * vHit - vn * vn);
  ASSERT_GT(4 * vt, vn) << "glancing";
  const double omega = vt / (1.57 * r);
  const double theta0 = std::atan2(zCross - 0.01 - cz, x0 - 0.01 - cx);
  const int base = static_cast<int>(f * kPasses);
  const double steps = (kPiD / 2 - theta0) / omega;
  ASSERT_LT(steps + base, 59.0);
  for (int k = 0; k < static_cast<int>(steps) - 1; ++k) {  // the last slot starts the next segment
    const CFVector3& p = Slot(base + k);
    const double theta = std::atan2(p.z - cz, p.x - cx);
    EXPECT_NEAR(std::hypot(p.x - cx, p.z - cz), r, 0.01) << k;
    EXPECT_NEAR(theta, theta0 + k * omega, 2e-4) << k;
  }
  // Then along the end board toward the middle, never into it.
  const int after = base + static_cast<int>(std::lround(steps));
  EXPECT_LT(Slot(59).x, Slot(after).x);
  EXPECT_NEAR(Slot(59).z, 4788.0f, 0.5f);
  EXPECT_NEAR(nx * nx + nz * nz, 1.0, 1e-9);
}

TEST_F(PuckPredictor, EveryCornerRollsItsMirrorImageOfTheSamePath) {
  // Rolls toward the end board and toward the side board (the puck comes
  // along the end board), in each of the four corners.
  struct Launch {
    CFVector3 at, velocity;
  };
  for (const Launch& launch : {Launch{{1800, 0, 4300}, {0, 0, 40}}, Launch{{600, 0, 4700}, {40, 0, 0}}}) {
    Update(launch.at, launch.velocity);
    CFVector3 reference[CPuckPredictor::kSlots];
    std::copy(std::begin(predictor_->positions), std::end(predictor_->positions), reference);
    for (const auto& [sx, sz] : {std::pair{-1.0f, 1.0f}, {1.0f, -1.0f}, {-1.0f, -1.0f}}) {
      Update({sx * launch.at.x, 0, sz * launch.at.z}, {sx * launch.velocity.x, 0, sz * launch.velocity.z});
      for (int i = 0; i < CPuckPredictor::kSlots; ++i) {
        EXPECT_NEAR(Slot(i).x, sx * reference[i].x, 0.05f) << sx << "," << sz << " slot " << i;
        EXPECT_NEAR(Slot(i).z, sz * reference[i].z, 0.05f) << sx << "," << sz << " slot " << i;
      }
    }
  }
}

TEST_F(PuckPredictor, ASteepCornerHitBouncesBackIntoTheRink) {
  Update({1500, 0, 4300}, {20, 0, 20});
  const BoardHit& hit = predictor_->hit;
  EXPECT_LE(4 * hit.tangentialSpeed, hit.normalSpeed);
  EXPECT_NEAR(std::hypot(hit.point.x - 1080, hit.point.z - 3840), 948, 0.05);
  const int base = static_cast<int>(hit.time);
  const double before = std::hypot(Slot(base).x - 1080, Slot(base).z - 3840);
  const double later = std::hypot(Slot(base + 5).x - 1080, Slot(base + 5).z - 3840);
  EXPECT_LT(later, before - 20) << "away from the boards, not along them";
}

TEST_F(PuckPredictor, ARollThatEndsAtOnceKeepsEverySlotIndexInRange) {
  // Just inside the arc near the side-board end of a corner, moving mostly
  // along it: the hit comes within the first step and the roll to the
  // boundary takes under half a step, which rounds to no step at all.
  const float theta = 0.0106f;
  const CFVector3 start{1080 + 947.85f * std::cos(theta), 0, 3840 + 947.85f * std::sin(theta)};
  predictor_->positions[0] = {0, 0, 0};
  Update(start, {10, 0, -40});
  ASSERT_GT(4 * predictor_->hit.tangentialSpeed, predictor_->hit.normalSpeed) << "a glancing hit";
  EXPECT_NEAR(predictor_->hit.normal.x, -1.0f, 1e-3f);
  EXPECT_EQ(predictor_->baseStep, -1) << "0 whole steps to the hit, then n - 1 with n rounded to 0";
  EXPECT_EQ(predictor_->depth, 2);
  // The next segment starts from the boundary down the side board; its
  // first two passes both land in slot 0.
  EXPECT_NEAR(Slot(0).x, 2027.9f, 0.5f);
  EXPECT_LT(Slot(0).z, 3840.0f - 30.0f);
  for (const CFVector3& slot : predictor_->positions) {
    EXPECT_LT(std::fabs(slot.x), 2100.0f);
    EXPECT_LT(std::fabs(slot.z), 4800.0f);
  }
}

TEST_F(PuckPredictor, ACircleBehindTheStartIsNotHit) {
  // Beyond a corner's boards moving further out, and behind a net moving
  // away from it: both circles lie behind the segment, so nothing bounces.
  struct Row {
    CFVector3 at, velocity;
  };
  const float k = std::sqrt(0.5f);
  for (const Row& row : {Row{{1080 + 952 * k, 0, 3840 + 952 * k}, {10 * k, 0, 10 * k}},
                         Row{{0, 0, 4176 + 175}, {0, 0, 20}}}) {
    predictor_->hit = BoardHit{};
    predictor_->depth = CPuckPredictor::kMaxDepth;
    predictor_->Trace(row.at.x, 0, row.at.z, row.velocity.x, 0, row.velocity.z, 3.0f);
    EXPECT_EQ(predictor_->hit.normal.x, 0.0f) << row.at.x;
    EXPECT_EQ(predictor_->hit.normal.z, 0.0f) << row.at.x;
  }
}

TEST_F(PuckPredictor, GetPositionCapsTheStepAndTheDistanceBeyondTheBoards) {
  predictor_->positions[59] = {100, 7, 200};
  predictor_->positions[0] = {9000, 5, -9000};
  struct Row {
    int step;
    bool height;
    CFVector3 expected;
  };
  const Row rows[] = {{75, true, {100, 7, 200}},
                      {59, false, {100, 0, 200}},
                      {0, true, {4440, 5, -7200}},
                      {-3, false, {4440, 0, -7200}}};
  for (const Row& row : rows) {
    const CFVector3 p = predictor_->GetPosition(row.step, row.height);
    EXPECT_EQ(p.x, row.expected.x) << row.step;
    EXPECT_EQ(p.y, row.expected.y) << row.step;
    EXPECT_EQ(p.z, row.expected.z) << row.step;
  }
}

TEST_F(PuckPredictor, ALoftedPuckFallsUnderGravityUntilItLands) {
  Update({0, 40, 0}, {0, 10, 5});
  // Heights k x 10 + 40 - 2.5 k^2 / 2 while above 6, then on the ice.
  for (int k = 0; k < 10; ++k) EXPECT_NEAR(Slot(k).y, std::max(0.0, k * 10.0 + 40.0 - 1.25 * k * k), 1e-3) << k;
  EXPECT_EQ(Slot(40).y, 6.0f);
  EXPECT_EQ(Slot(1).z, 5.0f) << "airborne passes keep their speed";
  EXPECT_EQ(Slot(2).z, 10.0f);
}

TEST_F(PuckPredictor, ATraceStopsAfterTwentyOneSegments) {
  // Between the two goal lines nothing else is near: the puck bounces from
  // goal line to goal line as long as the trace lets it.
  g_MatchTuning.boardElasticity = 1.0f;
  g_MatchTuning.puckFrictionScale = 0.0f;
  Update({0, 0, 0}, {0, 0, 8000}, 61.0f);
  EXPECT_EQ(predictor_->depth, CPuckPredictor::kMaxDepth + 2) << "the 22nd call returns at once";
}

// ---- an independent model: the first wall a ground launch meets, in double precision

struct Launch {
  double x, z, vx, vz;
};
struct ModelHit {
  bool hit;
  double x, z, nx, nz, f;
};

// The first wall, in the order the predictor tries them, whose crossing
// with the segment lies on the wall and runs into it: goal-line segments
// (crossed outward only), the circles behind the nets, end boards, side
// boards, then the corner arcs (left from inside, within their quadrant).
// Circles are met 0.01 beyond their radius and the point is then moved 0.01
// along each axis off the circle (out of a net's, into a corner's).
ModelHit FirstWall(const Launch& l, double ex, double ez) {
  const double G = 4176, bx = 2028, bz = 4788, cx = 1080, cz = 3840, r = 948, mouth = 170, net = 170;
  const double dx = ex - l.x, dz = ez - l.z;
  const auto into = [&](double nx, double nz) { return l.vx * nx + l.vz * nz < 0; };
  const auto onSegment = [](double f) { return f >= 0 && f <= 1; };
  // Roots of |start + f d - c| = radius: the first one from outside, the last one from inside.
  const auto circle = [&](double ccx, double ccz, double radius, bool inside, double* f) {
    const double a = dx * dx + dz * dz, b = 2 * ((l.x - ccx) * dx + (l.z - ccz) * dz);
    const double c = (l.x - ccx) * (l.x - ccx) + (l.z - ccz) * (l.z - ccz) - radius * radius;
    const double disc = b * b - 4 * a * c;
    if (disc < 0) return false;
    *f = inside ? (-b + std::sqrt(disc)) / (2 * a) : (-b - std::sqrt(disc)) / (2 * a);
    return onSegment(*f);
  };
  for (double s : {1.0, -1.0}) {
    const double f = dz != 0 ? (s * G - l.z) / dz : -1;
    const double x = l.x + f * dx;
    if (onSegment(f) && s * l.z <= G && std::fabs(x) <= mouth && into(0, -s)) return {true, x, s * G, 0, -s, f};
  }
  const double slack = 0.01;
  const auto moved = [&](double f, double ccx, double ccz, double by, double* x, double* z) {
    *x = l.x + f * dx;
    *z = l.z + f * dz;
    *x += (*x < ccx ? -by : by);
    *z += (*z < ccz ? -by : by);
    return std::hypot(*x - l.x, *z - l.z) / std::hypot(dx, dz);
  };
  for (double s : {1.0, -1.0}) {
    double f, x, z;
    if (!circle(0, s * G, net + slack, false, &f)) continue;
    f = moved(f, 0, s * G, slack, &x, &z);
    const double len = std::hypot(x, z - s * G);
    if (s * z > G && into(x / len, (z - s * G) / len)) return {true, x, z, x / len, (z - s * G) / len, f};
  }
  for (double s : {1.0, -1.0}) {
    const double f = dz != 0 ? (s * bz - l.z) / dz : -1;
    const double x = l.x + f * dx;
    if (onSegment(f) && std::fabs(x) <= bx - r && into(0, -s)) return {true, x, s * bz, 0, -s, f};
  }
  for (double s : {1.0, -1.0}) {
    const double f = dx != 0 ? (s * bx - l.x) / dx : -1;
    const double z = l.z + f * dz;
    if (onSegment(f) && z >= -(bz - r) && z < bz - r && into(-s, 0)) return {true, s * bx, z, -s, 0, f};
  }
  for (const auto& [sx, sz] : {std::pair{1.0, 1.0}, {-1.0, 1.0}, {1.0, -1.0}, {-1.0, -1.0}}) {
    double f, x, z;
    if (!circle(sx * cx, sz * cz, r + slack, true, &f)) continue;
    f = moved(f, sx * cx, sz * cz, -slack, &x, &z);
    const double len = std::hypot(sx * cx - x, sz * cz - z);
    const double nx = (sx * cx - x) / len, nz = (sz * cz - z) / len;
    if ((x - sx * cx) * sx >= 0 && (z - sz * cz) * sz >= 0 && into(nx, nz)) return {true, x, z, nx, nz, f};
  }
  return {false, 0, 0, 0, 0, 0};
}

TEST_F(PuckPredictor, TheFirstWallAgreesWithADoublePrecisionModelOnRandomLaunches) {
  std::mt19937 random(2024);
  std::uniform_real_distribution<double> x(-2000, 2000), z(-4760, 4760), angle(0, 2 * kPiD), speed(5, 150);
  int compared = 0, hits = 0;
  for (int i = 0; i < 3000; ++i) {
    Launch l{x(random), z(random), 0, 0};
    // Inside the rounded corners and outside the circles behind the nets.
    const double qx = std::fabs(l.x) - 1080, qz = std::fabs(l.z) - 3840;
    if (qx > 0 && qz > 0 && std::hypot(qx, qz) > 940) continue;
    if (std::hypot(l.x, std::fabs(l.z) - 4176) < 175) continue;
    const double a = angle(random), s = speed(random);
    l.vx = s * std::sin(a);
    l.vz = s * std::cos(a);
    const CFVector3 start{static_cast<float>(l.x), 0, static_cast<float>(l.z)};
    const CFVector3 velocity{static_cast<float>(l.vx), 0, static_cast<float>(l.vz)};
    // Only the first segment: the trace after the bounce is the last one allowed.
    predictor_->hit = BoardHit{};
    predictor_->depth = CPuckPredictor::kMaxDepth;
    predictor_->baseStep = 0;
    predictor_->Trace(start.x, 0, start.z, velocity.x, 0, velocity.z, 61.0f);
    const double slid = Slid(1.0, kPasses);
    const ModelHit m = FirstWall(l, l.x + l.vx * slid, l.z + l.vz * slid);
    // Grazing hits (less than a degree off the wall) are too close to call in floats.
    if (m.hit && std::fabs(l.vx * m.nx + l.vz * m.nz) < s * 0.02) continue;
    ++compared;
    const BoardHit& h = predictor_->hit;
    const bool predictorHit = h.normal.x != 0 || h.normal.z != 0;
    ASSERT_EQ(predictorHit, m.hit) << "launch " << i << " model " << m.x << "," << m.z << " predictor " << h.point.x << "," << h.point.z << " from " << l.x << "," << l.z << " at " << l.vx << ","
                                   << l.vz;
    if (!m.hit) continue;
    ++hits;
    ASSERT_NEAR(h.point.x, m.x, 0.05) << "launch " << i << " from " << l.x << "," << l.z << " at " << l.vx << "," << l.vz << " model " << m.x << "," << m.z << " predictor " << h.point.x << "," << h.point.z;
    ASSERT_NEAR(h.point.z, m.z, 0.05) << "launch " << i;
    ASSERT_NEAR(h.normal.x, m.nx, 1e-3) << "launch " << i;
    ASSERT_NEAR(h.normal.z, m.nz, 1e-3) << "launch " << i;
    ASSERT_NEAR(h.time, m.f * kPasses, 1e-3 * kPasses) << "launch " << i;
  }
  EXPECT_GT(compared, 2000);
  EXPECT_GT(hits, 1000);
}

TEST_F(PuckPredictor, ReflectionKeepsTheBoardFrictionAlongAndTheElasticityAcross) {
  std::mt19937 random(5);
  std::uniform_real_distribution<double> angle(-1.4, 1.4), speed(1, 100);
  const CEndBoard board(4788.0f, 1080.0f);
  for (int i = 0; i < 200; ++i) {
    const double a = angle(random), s = speed(random);
    CFVector3 v{static_cast<float>(s * std::sin(a)), 0, static_cast<float>(s * std::cos(a))};
    const CFVector3 start{0, 0, 4700}, end{static_cast<float>(2000 * std::sin(a)), 0,
                                           static_cast<float>(4700 + 2000 * std::cos(a))};
    BoardHit hit{};
    ASSERT_TRUE(BOARD_Intersect(board, start, end, v, &v, 10.0f, &hit)) << i;
    BOARD_Reflect(board, &v, hit);
    EXPECT_NEAR(v.x, kK * s * std::sin(a), 1e-3 * s) << i;
    EXPECT_NEAR(v.z, -kE * s * std::cos(a), 1e-3 * s) << i;
  }
}

}  // namespace

namespace {

TEST_F(PuckPredictor, HostileStatesEndTheTraceWithoutLeavingTheSlots) {
  const float inf = std::numeric_limits<float>::infinity(), nan = std::numeric_limits<float>::quiet_NaN();
  struct Row {
    CFVector3 position, velocity;
  };
  const Row rows[] = {{{0, 0, 0}, {nan, 0, 10}},       {{nan, nan, nan}, {5, 0, 5}},  {{0, 0, 0}, {inf, 0, 0}},
                      {{0, 0, 0}, {-inf, inf, inf}},   {{1e30f, 0, -1e30f}, {-1e30f, 0, 1e30f}},
                      {{0, 1e9f, 0}, {100, -1e9f, 100}}, {{2027.99f, 0, 4787.99f}, {1e-3f, 0, 1e-3f}}};
  for (const Row& row : rows) {
    Update(row.position, row.velocity);
    EXPECT_LE(predictor_->depth, CPuckPredictor::kMaxDepth + 2);
    EXPECT_GE(predictor_->baseStep, -1);
    EXPECT_LT(predictor_->baseStep, CPuckPredictor::kSlots + 61);
    const CFVector3 far = predictor_->GetPosition(59, false);
    EXPECT_FALSE(std::fabs(far.x) > 4440.0f || std::fabs(far.z) > 7200.0f);
  }
}

}  // namespace
