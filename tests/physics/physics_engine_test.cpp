/*
 * Runs the static tPhysicsEngine through whole steps, and single CPhysicsBody objects by hand, and
 * checks stepping, contact pair records, body ownership, integration, islands and contact
 * handling. The engine's state is shared by the whole process, so the fixture initialises it
 * before a test and shuts it down afterwards. Bodies created with new pass to the engine through
 * the Add calls, and Step then moves them. Type tests and responses are plain functions entered in
 * a table; they work on a body's trial state, while the expectations read the position left after
 * the step.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "physics/physics_body.h"
#include "physics/physics_engine.h"
#include "physics_fixture.h"

namespace {

class Engine : public PhysicsFixture {};

TEST_F(Engine, StepIsLimitedToAFifteenthOfASecondAndCountsEveryCall) {
  const struct {
    float asked, stepped;
  } cases[] = {{0.5f, 0.06666667f}, {0.066f, 0.066f}, {0.06666667f, 0.06666667f}};
  for (const auto& c : cases) {
    // The counter is compared with its value just before the call, so the result does not depend
    // on steps taken earlier in the process.
    const uint32_t before = tPhysicsEngine::StepCounter();
    tPhysicsEngine::Step(c.asked);
    EXPECT_EQ(tPhysicsEngine::StepLength(), c.stepped) << c.asked;
    EXPECT_EQ(tPhysicsEngine::StepCounter(), before + 1) << c.asked;
  }
}

TEST_F(Engine, APairRecordStampedAtKSurvivesToKPlusTwoAndGoesAtKPlusThree) {
  // Three steps first bring the counter to at least 3, clear of the lowest values, which
  // RecordsOfTheFirstStepsAreNotAgedAway covers.
  tPhysicsEngine::Step(0.066f);
  tPhysicsEngine::Step(0.066f);
  tPhysicsEngine::Step(0.066f);
  tContactPair* pair = tPhysicsEngine::GetContactPair(7, 9);
  ASSERT_NE(pair, nullptr);
  const uint32_t k = tPhysicsEngine::StepCounter();
  pair->stamp = k;
  tPhysicsEngine::Step(0.066f);
  tPhysicsEngine::Step(0.066f);
  EXPECT_EQ(tPhysicsEngine::StepCounter(), k + 2);
  // The count is read before the lookup below, because GetContactPair creates a record it does not
  // find and would hide a lost one.
  EXPECT_EQ(tPhysicsEngine::PairsInUse(), 1);
  EXPECT_EQ(tPhysicsEngine::GetContactPair(9, 7), pair);
  tPhysicsEngine::Step(0.066f);
  EXPECT_EQ(tPhysicsEngine::PairsInUse(), 0);
}

// Before the fix every record went at counters 0 and 1 (the counter minus 2
// wrapped below zero).
TEST_F(Engine, RecordsOfTheFirstStepsAreNotAgedAway) {
  // Counter 0 is a precondition: from a later start, a record stamped 0 would be older than the
  // expectations below assume.
  if (tPhysicsEngine::StepCounter() != 0) GTEST_SKIP() << "needs a process of its own (ctest runs it so)";
  tContactPair* pair = tPhysicsEngine::GetContactPair(1, 2);
  ASSERT_NE(pair, nullptr);
  pair->stamp = 0;
  // Ageing is called directly here because after any Step the counter is already 1.
  tPhysicsEngine::AgePairs();
  EXPECT_EQ(tPhysicsEngine::PairsInUse(), 1) << "counter 0";
  tPhysicsEngine::Step(0.066f);
  EXPECT_EQ(tPhysicsEngine::PairsInUse(), 1) << "counter 1";
  tPhysicsEngine::Step(0.066f);
  EXPECT_EQ(tPhysicsEngine::PairsInUse(), 1) << "counter 2";
  tPhysicsEngine::Step(0.066f);
  EXPECT_EQ(tPhysicsEngine::PairsInUse(), 0) << "counter 3";
}

TEST_F(Engine, PairRecordsAreFoundInEitherOrderAndRunOutWithoutHarm) {
  tContactPair* first = tPhysicsEngine::GetContactPair(1, 100);
  ASSERT_NE(first, nullptr);
  EXPECT_EQ(first->cachedAxis, -1);
  EXPECT_EQ(first->state, 4);
  EXPECT_EQ(tPhysicsEngine::GetContactPair(100, 1), first);
  // Same bucket (the same sum), another pair.
  tContactPair* second = tPhysicsEngine::GetContactPair(2, 99);
  // 1 + 100 and 2 + 99 both make 101, so the lookup has to compare the keys themselves and not
  // just the bucket.
  EXPECT_NE(second, first);
  EXPECT_EQ(tPhysicsEngine::GetContactPair(1, 100), first);
  // The loop runs on the number in use, since two records are taken already. Keys from 1000 paired
  // with 0 match no earlier pair, so each call uses up a new record.
  for (uintptr_t key = 1000; tPhysicsEngine::PairsInUse() < tPhysicsEngine::kPairRecords; ++key)
    ASSERT_NE(tPhysicsEngine::GetContactPair(key, 0), nullptr);
  // With all records taken, an unknown pair gets null and no existing record is given up for it,
  // so a caller has to handle null.
  EXPECT_EQ(tPhysicsEngine::GetContactPair(5, 5), nullptr);
  EXPECT_EQ(tPhysicsEngine::GetContactPair(2, 99), second) << "existing records are still found";
  // Marks the record so that leftovers show after Reset. Taking all kPairRecords records again
  // below hands out this one too, whatever order the engine reuses them in.
  first->distance = 5.0f;
  first->rotation[1][2] = 0.5f;
  tPhysicsEngine::Reset();
  EXPECT_EQ(tPhysicsEngine::PairsInUse(), 0);
  for (uintptr_t key = 0; key < tPhysicsEngine::kPairRecords; ++key) {
    const tContactPair* reused = tPhysicsEngine::GetContactPair(key, 0);
    ASSERT_NE(reused, nullptr);
    EXPECT_EQ(reused->distance, 0.0f) << "no record keeps a box cache of its former pair";
    EXPECT_EQ(reused->rotation[1][2], 0.0f);
  }
}

// The lists own their bodies: a new match's Init lets go of the old ones.
struct CountedBody : CPhysicsBody {
  // Constructions minus destructions. The destructor overrides a virtual one, so deleting through
  // a base pointer still lowers the count.
  static inline int alive = 0;
  CountedBody() { ++alive; }
  ~CountedBody() override { --alive; }
};

TEST_F(Engine, InitReleasesTheBodiesOfTheLastMatch) {
  ASSERT_TRUE(tPhysicsEngine::AddStatic(new CountedBody()));
  ASSERT_TRUE(tPhysicsEngine::AddGrouped(new CountedBody()));
  ASSERT_TRUE(tPhysicsEngine::AddSolo(new CountedBody()));
  EXPECT_EQ(CountedBody::alive, 3);
  tPhysicsEngine::Init();
  EXPECT_EQ(CountedBody::alive, 0);
  // A list that still held a released body would touch it in this step.
  tPhysicsEngine::Step(0.066f);
}

// Bodies with no type callbacks (the body type 9 lies outside the 1 x 1 table)
// just integrate: constant velocity, and constant force along ½ a t².
TEST_F(Engine, BodiesWithoutCallbacksIntegrateTheirMotion) {
  auto* drifting = new CPhysicsBody();
  drifting->SetPositionAll({1, 2, 3});
  drifting->SetVelocity({100, 0, -50});
  auto* falling = new CPhysicsBody();
  // The callback gets the index of the state being evaluated and must write the force into that
  // state, not simply into the current one.
  falling->force = [](CPhysicsBodyBase* body, int state) {
    static_cast<CPhysicsBody*>(body)->State(state).force = {0, -500, 0, 0};
  };
  auto* frozen = new CPhysicsBody();
  frozen->SetPositionAll({5, 5, 5});
  frozen->SetVelocity({100, 0, 0});
  frozen->frozen = 1;
  ASSERT_TRUE(tPhysicsEngine::AddSolo(drifting));
  ASSERT_TRUE(tPhysicsEngine::AddGrouped(falling));
  ASSERT_TRUE(tPhysicsEngine::AddSolo(frozen));
  tPhysicsEngine::Step(0.066f);
  EXPECT_NEAR(drifting->Position().x, 1 + 6.6f, 1e-4f);
  EXPECT_NEAR(drifting->Position().z, 3 - 3.3f, 1e-4f);
  // With the default mass of 1 the fall is 0.5 * 500 * 0.066² = 1.089 and the speed reaches 33.
  EXPECT_NEAR(falling->Position().y, -0.5f * 500 * 0.066f * 0.066f, 1e-3f);
  EXPECT_NEAR(falling->Velocity().y, -500 * 0.066f, 1e-3f);
  EXPECT_EQ(frozen->Position().x, 5.0f) << "a frozen body keeps its place through the commits";
}

// A body spinning freely keeps its energy: sub-steps grow to 1/30 s and it
// turns by the angle of its angular velocity. A torque that pumps energy in
// makes every step fail the energy check: sub-steps shrink to 1/600 s.
TEST_F(Engine, TheSubStepFollowsTheRotationalEnergy) {
  const float quarterTurn = 1.5707964f;
  CPhysicsBody spinning;
  spinning.Current().angularMomentum = {0, quarterTurn, 0, 0};
  // The momentum was written directly, so Derive has to bring the quantities computed from it into
  // line before integrating.
  spinning.Derive(spinning.current);
  spinning.Integrate(1.0f);
  // Integrate leaves its result in the trial state; the checks below read the current state, which
  // only has it after the commit.
  spinning.CommitTrial();
  EXPECT_EQ(spinning.subStep, CPhysicsBody::kMaxSubStep);
  const Matrix4& r = spinning.Current().rotation;
  EXPECT_NEAR(r(0, 0) + r(1, 1) + r(2, 2), 1.0f, 1e-3f) << "a quarter turn: trace 1 + 2 cos 90";
  EXPECT_NEAR(r(1, 1), 1.0f, 1e-5f) << "about y";
  const tBodyQuat& q = spinning.Current().orientation;
  EXPECT_NEAR(q.s * q.s + q.x * q.x + q.y * q.y + q.z * q.z, 1.0f, 1e-5f);

  CPhysicsBody pumped;
  pumped.Current().angularMomentum = {0, 1, 0, 0};
  pumped.Derive(pumped.current);
  pumped.force = [](CPhysicsBodyBase* body, int state) {
    static_cast<CPhysicsBody*>(body)->State(state).torque = {0, 1000, 0, 0};
  };
  pumped.Integrate(0.1f);
  EXPECT_EQ(pumped.subStep, CPhysicsBody::kMinSubStep);
}

// Two grouped bodies whose bounding spheres overlap share an island; a third
// far away gets one of its own.
TEST_F(Engine, OverlappingBoundsMakeOneIsland) {
  CPhysicsBody* bodies[3];
  // The bodies keep their default bound radius: two such spheres must reach across 1.5 but not
  // across the 48.5 to the third.
  const float xs[] = {0.0f, 1.5f, 50.0f};
  for (int i = 0; i < 3; ++i) {
    bodies[i] = new CPhysicsBody();
    bodies[i]->SetPositionAll({xs[i], 0, 0});
    ASSERT_TRUE(tPhysicsEngine::AddGrouped(bodies[i]));
  }
  tPhysicsEngine::Step(0.066f);
  EXPECT_EQ(bodies[0]->island, bodies[1]->island);
  EXPECT_NE(bodies[0]->island, bodies[2]->island);
}

// A static plane (type 0) and a sphere (type 1) under gravity resting on it:
// the type test reports penetration, touching or nothing, the response stops
// the fall. The sphere must not drift over 10,000 steps.
constexpr float kSphereRadius = 10.0f;
constexpr float kTouching = 0.01f;

// Height of the sphere's lowest point above y = 0, taken from the trial state because contacts are
// judged before it is committed. A centre at 9.5 gives -0.5.
float gap(CPhysicsBodyBase* sphere) {
  auto* body = static_cast<CPhysicsBody*>(sphere);
  return body->State(body->trial).position.y - kSphereRadius;
}

// Works in two modes. Without a record it registers a pending contact once the gap is below 1 and
// returns 1 only for penetration. With a record it classifies: 1 penetrating, 2 touching within
// 0.01 either way, 0 apart. A gap of 0.005 thus returns 0 in the first mode and 2 in the second.
int planeSphereTest(CPhysicsBodyBase* plane, CPhysicsBodyBase* sphere, tPendingContact* record) {
  const float g = gap(sphere);
  if (!record) {
    if (g < 1.0f) tPhysicsEngine::AddPending(plane, sphere, false, true, nullptr);
    return g < -kTouching ? 1 : 0;
  }
  if (g < -kTouching) return 1;
  return g <= kTouching ? 2 : 0;
}

// Lifts a sunken sphere onto the plane and removes its downward momentum, or reverses half of it
// when bounce is set: -20 becomes 0 or 10. Derive must come last, so that the velocity follows the
// changed momentum.
void planeSphereResponse(tPendingContact* record, int bounce) {
  auto* body = static_cast<CPhysicsBody*>(record->bodyB);
  tBodyState& s = body->State(body->trial);
  if (s.position.y < kSphereRadius) s.position.y = kSphereRadius;
  if (s.momentum.y < 0.0f) s.momentum.y = bounce ? -0.5f * s.momentum.y : 0.0f;
  body->Derive(body->trial);
}

TEST_F(Engine, ASphereRestingOnAStaticPlaneDoesNotDrift) {
  // The table must be large enough for types 0 and 1 before the pair is entered. The callbacks
  // rely on the order (0, 1): plane first, sphere second.
  tPhysicsEngine::SetTypeTables(2);
  tPhysicsEngine::SetTypeCallbacks(0, 1, planeSphereTest, planeSphereResponse);
  auto* plane = new CPhysicsBody();
  plane->type = 0;
  auto* sphere = new CPhysicsBody();
  sphere->type = 1;
  sphere->boundRadius = kSphereRadius;
  sphere->SetPositionAll({12, kSphereRadius, -7});
  sphere->force = [](CPhysicsBodyBase* body, int state) {
    static_cast<CPhysicsBody*>(body)->State(state).force = {0, -500, 0, 0};
  };
  ASSERT_TRUE(tPhysicsEngine::AddStatic(plane));
  ASSERT_TRUE(tPhysicsEngine::AddGrouped(sphere));
  for (int step = 0; step < 10000; ++step) tPhysicsEngine::Step(0.066f);
  // Nothing acts along x or z, so these must match exactly even after 660 simulated seconds; only
  // y gets the touching tolerance.
  EXPECT_EQ(sphere->Position().x, 12.0f);
  EXPECT_EQ(sphere->Position().z, -7.0f);
  EXPECT_NEAR(sphere->Position().y, kSphereRadius, kTouching);
  EXPECT_NEAR(sphere->Velocity().y, 0.0f, 1.0f);
  EXPECT_EQ(plane->Position().y, 0.0f) << "static bodies are never integrated";
}

// A contact that bisection cannot pin down switches the island to creep
// mode: the body still covers the whole step, in steps of 0.001 s.
int alwaysPenetrating(CPhysicsBodyBase* a, CPhysicsBodyBase* b, tPendingContact* record) {
  // Reports penetration in both modes, so no moment without contact exists for the bisection to
  // find.
  if (!record) tPhysicsEngine::AddPending(a, b, false, false, nullptr);
  return 1;
}

TEST_F(Engine, CreepModeCoversTheRestOfTheStep) {
  tPhysicsEngine::SetTypeTables(2);
  // The response is null, so nothing stops the mover and its full path can be checked: 100 * 0.066
  // = 6.6.
  tPhysicsEngine::SetTypeCallbacks(0, 1, alwaysPenetrating, nullptr);
  auto* wall = new CPhysicsBody();
  wall->type = 0;
  auto* mover = new CPhysicsBody();
  mover->type = 1;
  mover->SetVelocity({100, 0, 0});
  ASSERT_TRUE(tPhysicsEngine::AddStatic(wall));
  ASSERT_TRUE(tPhysicsEngine::AddSolo(mover));
  tPhysicsEngine::Step(0.066f);
  EXPECT_NEAR(mover->Position().x, 6.6f, 1e-3f);
  EXPECT_EQ(tPhysicsEngine::PendingCount(), 0) << "every pending record went back to the pool";
}

TEST_F(Engine, TheStopFlagSilencesTheBroadTest) {
  tPhysicsEngine::SetTypeTables(2);
  // Static so that the lambda can count without a capture; it is therefore set to 0 by hand.
  static int calls;
  calls = 0;
  tPhysicsEngine::SetTypeCallbacks(0, 1, [](CPhysicsBodyBase*, CPhysicsBodyBase*, tPendingContact*) {
    ++calls;
    return 0;
  }, nullptr);
  auto* a = new CPhysicsBody();
  a->type = 0;
  auto* b = new CPhysicsBody();
  b->type = 1;
  ASSERT_TRUE(tPhysicsEngine::AddStatic(a));
  ASSERT_TRUE(tPhysicsEngine::AddSolo(b));
  tPhysicsEngine::SetStopFlag(true);
  tPhysicsEngine::Step(0.066f);
  EXPECT_EQ(calls, 0);
  tPhysicsEngine::SetStopFlag(false);
  // The same scene with the flag cleared shows that the zero above came from the flag and not from
  // a pair that is never tested.
  tPhysicsEngine::Step(0.066f);
  EXPECT_GT(calls, 0);
}

}  // namespace
