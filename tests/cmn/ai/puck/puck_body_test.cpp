// The puck body's contact step: the rest height and the two speed caps.
#include <gtest/gtest.h>

#include <cmath>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/puck/puck_physics.h"
#include "file_fixture.h"
#include "geom_fixture.h"
#include "geomlib/groups/collision_groups.h"
#include "physics/physics_body.h"
#include "physics/physics_engine.h"

namespace {

// The body comes with the collision models; the archive is absent here.
class PuckBodyStep : public FileSystemTest {
 protected:
  void SetUp() override {
    FileSystemTest::SetUp();
    GEOMLIB::GeomLib()->Init(&allocator, 64);
    tPhysicsEngine::Init();
    g_MatchTuning = MATCHTUNING_Constants();
    COLLIDE_LoadModels();
    ASSERT_NE(COLLIDE_PuckBody(), nullptr);
  }
  void TearDown() override {
    COLLIDE_FreeModels();
    tPhysicsEngine::Shutdown();
    GEOMLIB::GeomLib()->Shutdown();
    FileSystemTest::TearDown();
  }
  GameHeapAllocator allocator;
};

TEST_F(PuckBodyStep, AFreeStepKeepsItsSweepWithinTheRisingAndGroundCaps) {
  struct Row {
    Vector3 from, to, expected;
  } rows[] = {
      {{0, 10, 0}, {30, 20, 40}, {30, 10, 40}},            // within both caps
      {{0, 10, 0}, {0, 50, 10}, {0, 25, 6.25f}},           // rising 40: scaled by 25/40
      {{0, 10, 0}, {100, 50, 0}, {60, 24, 0}},             // rising, then ground 62.5 scaled to 60
      {{0, 10, 0}, {-80, 10, 60}, {-48, 0, 36}},           // ground 100 scaled to 60
  };
  for (const Row& row : rows) {
    CPuckBody* body = COLLIDE_PuckBody();
    body->SetContactFrame(row.from, row.to);
    EXPECT_FALSE(PUCK_StepBody());
    const Vector3 v = body->Velocity();
    EXPECT_NEAR(v.x, row.expected.x, 1e-4f) << row.to.x << " " << row.to.y;
    EXPECT_NEAR(v.y, row.expected.y, 1e-4f) << row.to.x << " " << row.to.y;
    EXPECT_NEAR(v.z, row.expected.z, 1e-4f) << row.to.x << " " << row.to.y;
  }
}

}  // namespace
