/*
 * Checks the shot and pass helper functions directly, without a game world: each test passes plain
 * values and reads the result. The first tests pin zone limits, slider values, the animation table
 * and texts to fixed numbers, so a change to a table or a limit has to be made here too. The later
 * ones work out lead points and ice limits a second time in double precision and compare the
 * helpers with that. The random tests use fixed seeds and count the cases that reached the check,
 * so they cannot pass by skipping nearly everything.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <random>

#include "cmn/ai/shots/shot_helpers.h"

namespace {

TEST(ShotHelpers, TheReleaseKindFollowsTheZoneBoundaries) {
  struct Row {
    float along;
    int kind;
  };
  // Each limit is tried from both sides. Kind 1 starts at 1077, kind 2 runs from 1076 down to
  // -240, and kind 3 from -241 to -4175. From -4176, the player's own goal line, it is kind 2
  // again.
  const Row rows[] = {{1076.0f, 2}, {1077.0f, 1}, {3000.0f, 1}, {0.0f, 2},     {-240.0f, 2},
                      {-241.0f, 3}, {-4175.0f, 3}, {-4176.0f, 2}, {-4300.0f, 2}};
  for (const Row& r : rows) EXPECT_EQ(SHOT_KindByAlong(r.along), r.kind) << r.along;
}

TEST(ShotHelpers, AimSectorsMirrorOnlyForSideOne) {
  // For side 1 the sector becomes (8 - s) mod 8: 3 turns into 5, while 0 and 4 stay where they
  // are.
  const int side1[8] = {0, 7, 6, 5, 4, 3, 2, 1};
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(SHOT_MirrorAimSector(1, s), side1[s]) << s;
    EXPECT_EQ(SHOT_MirrorAimSector(0, s), s);
  }
  // Values outside 0 to 7 come back unchanged for both sides, so a -1 for no sector survives the
  // mirroring.
  for (int side : {0, 1}) {
    EXPECT_EQ(SHOT_MirrorAimSector(side, -1), -1);
    EXPECT_EQ(SHOT_MirrorAimSector(side, 8), 8);
  }
}

TEST(ShotHelpers, PassSpeedsFollowTheDistanceLimits) {
  const float base = 100.0f, saucer = 68.0f;
  // At 2310 the base speed still stands alone; the distance formula used further out would already
  // add 75 x 2310 / 4950 = 35.
  PassSpeed p = SHOT_PassSpeed(2310, 0, base, saucer, false);
  EXPECT_FLOAT_EQ(p.speed, base);
  EXPECT_TRUE(p.lead);
  // The last argument raises a pass of type 0 by a fifth, 100 to 120. Type 1 ignores it and keeps
  // its own base of 68.
  EXPECT_FLOAT_EQ(SHOT_PassSpeed(2310, 0, base, saucer, true).speed, base * 1.2f);
  EXPECT_FLOAT_EQ(SHOT_PassSpeed(2310, 1, base, saucer, true).speed, saucer);
  p = SHOT_PassSpeed(4949, 0, base, saucer, false);
  EXPECT_FLOAT_EQ(p.speed, 75.0f * 4949 / 4950 + base);
  EXPECT_TRUE(p.lead);
  EXPECT_FLOAT_EQ(SHOT_PassSpeed(4949, 1, base, saucer, false).speed, 75.0f * 4949 / 4950 + saucer);
  // One unit further the speed has risen to the full 75 above the base and the lead is switched
  // off.
  p = SHOT_PassSpeed(4950, 0, base, saucer, false);
  EXPECT_FLOAT_EQ(p.speed, 75.0f + base);
  EXPECT_FALSE(p.lead);
  EXPECT_FALSE(p.spray);
  EXPECT_FALSE(SHOT_PassSpeed(6336, 0, base, saucer, false).spray) << "6600 x 0.96 is not above itself";
  EXPECT_TRUE(SHOT_PassSpeed(6337, 0, base, saucer, false).spray);
  // Type 2 is the drop pass: the puck is left behind, so it gets neither speed nor lead, whatever
  // the distance.
  p = SHOT_PassSpeed(3000, 2, base, saucer, true);
  EXPECT_EQ(p.speed, 0.0f);
  EXPECT_FALSE(p.lead);
}

TEST(ShotHelpers, PassDistanceValuesAreClampedToTheSpeedLimits) {
  const float rink = 9600.0f;
  // 100 x 4950 / 3200 is only 154, so it is raised to 2310. At the other end 9000 would give 13921
  // and is held at 4950.
  EXPECT_EQ(SHOT_PassDistanceValue(100.0f, rink), 2310);
  EXPECT_EQ(SHOT_PassDistanceValue(2000.0f, rink), 3093);  // 2000 x 4950 / 3200
  EXPECT_EQ(SHOT_PassDistanceValue(9000.0f, rink), 4950);
}

TEST(ShotHelpers, SlidersGiveTheirTablesValues) {
  struct Row {
    uint32_t word;
    float pass, saucer, dump, clear, lift, power;
  };
  // The first three words repeat one hex digit, so they cannot tell which digit a function reads.
  // The last word mixes its digits, so that reading a wrong one can show.
  const Row rows[] = {
      {0x00000000u, 92, 60, 0.87f, 0.76f, 12.0f, 1.2f},
      {0x33333333u, 104, 74, 0.94f, 0.84f, 16.2f, 1.33f},
      {0x77777777u, 120, 90, 1.02f, 0.92f, 19.0f, 1.41f},
      {0x51006025u, 112, 68, 0.87f, 0.79f, 12.0f, 1.37f},
  };
  for (const Row& r : rows) {
    EXPECT_FLOAT_EQ(SHOT_PassBaseSpeed(r.word), r.pass) << std::hex << r.word;
    EXPECT_FLOAT_EQ(SHOT_SaucerBaseSpeed(r.word), r.saucer) << std::hex << r.word;
    EXPECT_FLOAT_EQ(SHOT_KindSpeedFactor(r.word, 2), r.dump) << std::hex << r.word;
    EXPECT_FLOAT_EQ(SHOT_KindSpeedFactor(r.word, 3), r.clear) << std::hex << r.word;
    EXPECT_FLOAT_EQ(SHOT_KindSpeedFactor(r.word, 1), 1.0f);
    EXPECT_FLOAT_EQ(SHOT_StyleLift(r.word, 1), r.lift) << std::hex << r.word;
    EXPECT_FLOAT_EQ(SHOT_StyleLift(r.word, 3), r.lift) << std::hex << r.word;
    // Styles 1 and 3 follow the slider with the same value, while styles 2 and 0 have fixed lifts
    // for every word.
    EXPECT_FLOAT_EQ(SHOT_StyleLift(r.word, 2), 13.5f);
    EXPECT_FLOAT_EQ(SHOT_StyleLift(r.word, 0), 0.0f);
    EXPECT_FLOAT_EQ(SHOT_PowerLiftFactor(r.word), r.power) << std::hex << r.word;
  }
}

TEST(ShotHelpers, ThePassAnimationTableHasItsNineteenEntries) {
  const int animation[19] = {240, 241, 242, 243, 244, 245, 246, 247, 274, 275, 276, 277, 278, 279, 280, 281, 112, 113, 114};
  const int third[19] = {4, 4, 3, 3, 3, 4, 4, 4, 4, 4, 3, 3, 3, 4, 4, 4, 4, 4, 4};
  const int release[19] = {3, 3, 2, 3, 3, 4, 3, 2, 5, 4, 4, 5, 3, 5, 4, 4, 4, 5, 5};
  // The loop runs to the table's own constant, so the three arrays above must grow with it.
  for (int i = 0; i < PASS_ANIMATIONS; ++i) {
    const PassAnimation& e = PASS_AnimationEntry(i);
    EXPECT_EQ(e.animation, animation[i]) << i;
    EXPECT_EQ(e.frames, 4) << i;
    EXPECT_EQ(e.third, third[i]) << i;
    EXPECT_EQ(e.releaseFrame, release[i]) << i;
  }
  // The goalie has three animations for eight sectors: 0 and 1 share entry 16, 2 to 4 share 17,
  // and 5 to 7 share 18.
  const int goalie[8] = {16, 16, 17, 17, 17, 18, 18, 18};
  for (int s = 0; s < 8; ++s) {
    EXPECT_EQ(PASS_AnimationIndex(false, 0, s), s);
    EXPECT_EQ(PASS_AnimationIndex(false, 3, s), s);
    // Type 1 uses the second block of eight, so sector 3 gives entry 11. Types 0 and 3 share the
    // first block.
    EXPECT_EQ(PASS_AnimationIndex(false, 1, s), 8 + s);
    EXPECT_EQ(PASS_AnimationIndex(true, 0, s), goalie[s]);
    EXPECT_EQ(PASS_AnimationIndex(false, 2, s), 4);
  }
  EXPECT_EQ(PASS_AnimationIndex(false, 0, -1), -1);
  EXPECT_EQ(PASS_AnimationIndex(false, 2, -1), 4) << "a drop pass needs no sector";
}

TEST(ShotHelpers, TheSpeedTextIsInMilesOrKilometresPerHour) {
  char text[16];
  SHOT_FormatSpeed(text, sizeof text, 99.7f, false);
  EXPECT_STREQ(text, "99 MPH");
  SHOT_FormatSpeed(text, sizeof text, 99.7f, true);
  // The speed is cut to whole miles before it is converted: 99 x 1.6 = 158.4 gives 158. Converting
  // 99.7 directly would give 159.
  EXPECT_STREQ(text, "158 KMH");
  SHOT_FormatSpeed(text, sizeof text, 1.0f, true);
  EXPECT_STREQ(text, "1 KMH");
}

TEST(ShotHelpers, AimPointsLieOnTheGoalAndBlueLines) {
  CFVector3 p[8];
  SHOT_MakeAimPoints(2040.0f, p);
  // The left and right points are not exact mirrors: 840 stands against -936, and 2564 against
  // 2660. The list therefore cannot be cut to one half and reflected.
  const float expected[8][2] = {{840, 4176}, {2040, 4176}, {-936, 4176}, {-2040, 4176},
                                {1800, 1556}, {1800, 2564}, {-1800, 1556}, {-1800, 2660}};
  for (int i = 0; i < 8; ++i) {
    EXPECT_FLOAT_EQ(p[i].x, expected[i][0]) << i;
    EXPECT_FLOAT_EQ(p[i].y, 0.0f);
    EXPECT_FLOAT_EQ(p[i].z, expected[i][1]) << i;
  }
}

// Turns degrees into radians, so that the table of headings below can be read in degrees.
float deg(float d) { return d * 3.14159265f / 180.0f; }

TEST(ShotHelpers, ClearHeadingsTurnAwayFromTheSideBoards) {
  struct Row {
    float in;
    int side;
    int random;
    float out;
  };
  // With random -1, a heading straight at the side boards turns 30 degrees toward the far end, so
  // 90 becomes 120 for side 0 and 60 for side 1. In several of the other rows the turn is 15
  // degrees plus the random number: 10 with random 2 gives 27, and 220 with 4 gives 239.
  const Row rows[] = {
      {90, 0, -1, 120}, {90, 1, -1, 60}, {270, 0, -1, 240}, {270, 1, -1, 300}, {0, 0, -1, 0},
      {10, 0, 2, 27},   {140, 0, 0, 125}, {150, 0, 0, 150}, {220, 1, 4, 239}, {350, 1, 1, 334}, {180, 0, 3, 177},
      {100, 1, 0, 60},
  };
  for (const Row& r : rows) {
    const float got = SHOT_AdjustClearHeadingFor(CAngle(deg(r.in)), r.side, r.random).Value();
    EXPECT_NEAR(got, CAngle(deg(r.out)).Value(), 1e-4f) << r.in << " side " << r.side << " r " << r.random;
  }
}

// The third argument is a movement and not a target: from z = -4000, a step of (100, -176) crosses
// the goal line at x = 100. The corrected heading aims at x = 192, which is 48 outside the mouth's
// edge at 144.
TEST(ShotHelpers, AGoaliesPassIntoHisOwnMouthTurnsToThePost) {
  CAngle h;
  // Side 1 defends z = -4176: crossing at x = 100 turns toward (192, -4176).
  ASSERT_TRUE(PASS_KeepOutOfNetHeading(1, {0, 0, -4000}, {100, 0, -176}, &h));
  EXPECT_NEAR(h.Value(), CAngle(std::atan2(192.0f, -176.0f)).Value(), 1e-5f);
  ASSERT_TRUE(PASS_KeepOutOfNetHeading(1, {0, 0, -4000}, {-100, 0, -176}, &h));
  EXPECT_NEAR(h.Value(), CAngle(std::atan2(-192.0f, -176.0f)).Value(), 1e-5f);
  // Side 0 defends z = +4176, mirrored.
  ASSERT_TRUE(PASS_KeepOutOfNetHeading(0, {0, 0, 4000}, {-100, 0, 176}, &h));
  EXPECT_NEAR(h.Value(), CAngle(std::atan2(-192.0f, 176.0f)).Value(), 1e-5f);
  EXPECT_FALSE(PASS_KeepOutOfNetHeading(1, {0, 0, -4000}, {150, 0, -176}, &h)) << "wide of the mouth";
  EXPECT_FALSE(PASS_KeepOutOfNetHeading(1, {0, 0, -4000}, {0, 0, 176}, &h)) << "moving away";
  EXPECT_FALSE(PASS_KeepOutOfNetHeading(1, {0, 0, -4200}, {0, 0, -10}, &h)) << "already behind the line";
}

// A led pass meets the point the receiver carries ahead of him: the puck,
// sent along the heading at the lead speed, comes within the 48 of the
// lead's tolerance plus one step of that point while the receiver skates on.
TEST(ShotHelpers, ALedPassMeetsTheMovingReceiverOnRandomCases) {
  std::mt19937 rng(81);
  std::uniform_real_distribution<float> coord(-2000.0f, 2000.0f), vel(-12.0f, 12.0f), ang(0.0f, 6.28f);
  int led = 0;
  for (int trial = 0; trial < 400; ++trial) {
    LeadInput in;
    // The speeds run through 60, 75, 90, 105 and 120 as the trials go on.
    in.speed = 60.0f + static_cast<float>(trial % 5) * 15.0f;
    in.puck = {coord(rng), 0.0f, coord(rng)};
    in.receiver = {coord(rng), 0.0f, coord(rng)};
    in.receiverVelocity = {vel(rng), 0.0f, vel(rng)};
    in.receiverFacing = CAngle(ang(rng));
    in.netDistance = 1500.0f;
    in.ignoreFriction = true;
    in.friction = 0.0f;
    CAngle h;
    // Some random cases have no solution and are passed over; the count after the loop makes sure
    // that more than 300 of the 400 were checked.
    if (!SHOT_LeadPoint(in, &h)) continue;
    ++led;
    const double f = in.receiverFacing.Value();
    const double a = std::atan2(double(in.receiver.x) - in.puck.x, double(in.receiver.z) - in.puck.z);
    // fmod keeps the sign of its first argument, so two full turns are added first to keep the
    // difference from going negative.
    double diff = std::fmod(a - f + 4 * M_PI, 2 * M_PI);
    // The lead lies 45 degrees off the receiver's facing, on the side nearer the puck. With the
    // puck at the origin, the receiver up the +z axis and facing +x, the difference is 270
    // degrees, so b is 135 degrees: ahead of him and back toward the puck.
    const double b = f + (diff < M_PI ? -M_PI / 4 : M_PI / 4);
    double best = 1e30;
    for (int t = 0; t <= 90; ++t) {
      // The lead point moves along with the receiver, so it is worked out anew for each step and
      // compared with the puck at the same step.
      const double qx = in.receiver.x + 288.0 * std::sin(b) + in.receiverVelocity.x * t;
      const double qz = in.receiver.z + 288.0 * std::cos(b) + in.receiverVelocity.z * t;
      const double px = in.puck.x + in.speed * t * std::sin(h.Value());
      const double pz = in.puck.z + in.speed * t * std::cos(h.Value());
      best = std::min(best, std::hypot(qx - px, qz - pz));
    }
    // Positions are compared at whole steps only, so the nearest moment may fall between two of
    // them. At speed 120 the limit is 168.
    EXPECT_LE(best, 48.0 + in.speed) << "trial " << trial;
  }
  EXPECT_GT(led, 300);
}

// A pass to a standing receiver, from anywhere on the ice, with no lead
// offset: its straight path runs through the point given for him (his stick
// blade). Led the full 288 beside him it would pass out of his reach, as the
// faceoff draw to a waiting winger at (576, 1152) did.
TEST(ShotHelpers, APassToAStandingReceiverWithoutALeadRunsThroughHisPointOnRandomCases) {
  std::mt19937 rng(84);
  std::uniform_real_distribution<float> coord(-2000.0f, 2000.0f), ang(0.0f, 6.28f), speed(90.0f, 160.0f);
  // Measures how near the puck's straight path comes to the receiver. The distance along the path
  // is held at 0 or more, so a receiver behind the puck is measured from its starting point and
  // not from a line drawn backward.
  auto closestApproach = [](const LeadInput& in, CAngle h) {
    const double dx = std::sin(double(h.Value())), dz = std::cos(double(h.Value()));
    const double rx = double(in.receiver.x) - in.puck.x, rz = double(in.receiver.z) - in.puck.z;
    const double along = std::max(0.0, rx * dx + rz * dz);
    return std::hypot(rx - along * dx, rz - along * dz);
  };
  int led = 0, outOfReachAtFullLead = 0;
  for (int trial = 0; trial < 400; ++trial) {
    // The braces zero the receiver's velocity, which is what makes him stand still here.
    LeadInput in{};
    in.speed = speed(rng);
    in.puck = {coord(rng), 0.0f, coord(rng)};
    in.receiver = {coord(rng), 0.0f, coord(rng)};
    in.receiverFacing = CAngle(ang(rng));
    in.netDistance = 3000.0f;
    in.ignoreFriction = true;
    CAngle h;
    if (!SHOT_LeadPoint(in, &h)) continue;
    if (closestApproach(in, h) > 188.0) ++outOfReachAtFullLead;
    // The same case is solved again with the lead capped at 0, so the two results differ only by
    // the lead.
    in.leadCap = 0.0f;
    // A case that could be solved with the lead must also be solvable without it, so a failure
    // here ends the test and is not skipped.
    ASSERT_TRUE(SHOT_LeadPoint(in, &h)) << trial;
    ++led;
    EXPECT_LE(closestApproach(in, h), 1.0) << "trial " << trial;
  }
  EXPECT_GT(led, 350);
  EXPECT_GT(outOfReachAtFullLead, 100) << "the full lead misses most standing receivers";
}

TEST(ShotHelpers, ALeadThatCannotConvergeOrPointsAtThePuckFails) {
  LeadInput in{};
  // In 90 steps the puck covers 90 while the receiver, already 5000 away, moves off another 2700,
  // so no meeting point exists.
  in.speed = 1.0f;
  in.puck = {0, 0, 0};
  in.receiver = {0, 0, 5000};
  in.receiverVelocity = {0, 0, 30};
  in.netDistance = 2000.0f;
  in.ignoreFriction = true;
  CAngle h;
  EXPECT_FALSE(SHOT_LeadPoint(in, &h)) << "the receiver outruns the puck for 90 steps";
  in.speed = 50.0f;
  in.ignoreFriction = false;
  // A negative friction takes speed away, and 200 is far more than the puck's 50.
  in.friction = -200.0f;
  EXPECT_FALSE(SHOT_LeadPoint(in, &h)) << "friction drives the speed below zero";
  in.receiver = {0, 0, 0};
  in.receiverVelocity = {0, 0, 0};
  in.netDistance = 0.0f;
  EXPECT_FALSE(SHOT_LeadPoint(in, &h)) << "the lead lies on the puck";
}

// The distance from a point to the region a lead may take: the rink's
// rectangle 96 inside the boards with its corners rounded on circles of
// 960 - 96 about the corner centres; 0 inside. Double precision.
double OutsideIce(double x, double z, double hw, double hl) {
  const double cx = hw - 960.0, cz = hl - 960.0;
  const double ax = std::fabs(x), az = std::fabs(z);
  // The rounded part applies only beyond both corner centres. For the rink used below, the square
  // corner (2544, 4992) is 960 past the centre each way, 1357.6 in all, and so 493.6 outside.
  if (ax > cx && az > cz) return std::max(0.0, std::hypot(ax - cx, az - cz) - 864.0);
  // Here at most one of the two differences can be positive, because a point past both straight
  // edges was already handled as a corner. The larger one is therefore the true distance.
  return std::max({0.0, ax - (hw - 96.0), az - (hl - 96.0)});
}

// Points inside stay; points beyond the boards or in a corner's dead ice come
// onto the region's edge, nearer to it than to any deeper point; the height is kept.
TEST(ShotHelpers, KeepOnIceMovesOnlyPointsOffTheIceOntoItsEdgeOnRandomCases) {
  std::mt19937 rng(5);
  // The ranges reach past the half sizes of 2544 and 4992, so that points beyond the boards and in
  // the corners come up often.
  std::uniform_real_distribution<float> x(-3400.0f, 3400.0f), z(-5600.0f, 5600.0f);
  constexpr float hw = 2544.0f, hl = 4992.0f;
  int moved = 0;
  for (int trial = 0; trial < 4000; ++trial) {
    const CFVector3 p{x(rng), 7.0f, z(rng)};
    const CFVector3 q = SHOT_KeepOnIce(p, hw, hl);
    EXPECT_EQ(q.y, 7.0f);
    EXPECT_LE(OutsideIce(q.x, q.z, hw, hl), 0.05) << p.x << ", " << p.z;
    // A point already inside must come back exactly, without even a rounding change.
    if (OutsideIce(p.x, p.z, hw, hl) == 0.0) {
      EXPECT_EQ(q.x, p.x);
      EXPECT_EQ(q.z, p.z);
      continue;
    }
    ++moved;
    const double step = std::hypot(double(q.x) - p.x, double(q.z) - p.z);
    // The result lies on the region, and the move is as long as the distance to that region, so no
    // nearer point could have been chosen.
    EXPECT_NEAR(step, OutsideIce(p.x, p.z, hw, hl), 0.5) << "the nearest edge point, " << p.x << ", " << p.z;
  }
  EXPECT_GT(moved, 800);
}

// A standing receiver by the side boards facing them: his lead lies 288
// beside him, beyond the boards; the pass goes to a point on the ice.
TEST(ShotHelpers, ALeadBesideAReceiverAtTheBoardsStaysOnTheIce) {
  LeadInput in{};
  in.speed = 60.0f;
  in.puck = {0.0f, 0.0f, 0.0f};
  in.receiver = {2400.0f, 0.0f, 1000.0f};
  in.receiverFacing = CAngle(float(M_PI / 2));
  in.netDistance = 3000.0f;
  in.ignoreFriction = true;
  // The bearing from the puck is about 67 degrees and the facing 90, so the lead falls at 135
  // degrees: x = 2400 + 203.6 = 2603.6 and z = 1000 - 203.6 = 796.4.
  const double a = std::atan2(2400.0, 1000.0), f = M_PI / 2;
  const double b = f + (std::fmod(a - f + 4 * M_PI, 2 * M_PI) < M_PI ? -M_PI / 4 : M_PI / 4);
  const double leadX = 2400.0 + 288.0 * std::sin(b), leadZ = 1000.0 + 288.0 * std::cos(b);
  ASSERT_GT(leadX, 2544.0) << "the case puts the lead beyond the boards";
  CAngle open, kept;
  ASSERT_TRUE(SHOT_LeadPoint(in, &open));
  // The remainder brings the difference to the nearest turn, so headings that differ by a full
  // circle count as equal.
  EXPECT_NEAR(std::remainder(open.Value() - std::atan2(leadX, leadZ), 2 * M_PI), 0.0, 1e-4) << "no rink: as led";
  // Until now both half sizes were 0, which leaves the lead unlimited. With the rink given, x is
  // pulled back to 2544 - 96 = 2448 and z stays at 796.4.
  in.rinkHalfWidth = 2544.0f;
  in.rinkHalfLength = 4992.0f;
  ASSERT_TRUE(SHOT_LeadPoint(in, &kept));
  EXPECT_NEAR(std::remainder(kept.Value() - std::atan2(2448.0, leadZ), 2 * M_PI), 0.0, 1e-4) << "96 inside the boards";
}

}  // namespace
