// The puck body's contact step (the two speed caps) and the loose puck's
// contacts with a player's parts: catch, bounce and glance.
#include "puck_fixture.h"

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/puck/puck_contacts.h"
#include "cmn/ai/puck/puck_physics.h"
#include "file_fixture.h"
#include "geom_fixture.h"
#include "geomlib/groups/collision_groups.h"
#include "geomlib/shapes/shapes.h"
#include "physics/physics_body.h"
#include "physics/physics_engine.h"

namespace {

// The match world with the puck's body, which comes with the collision
// models (their archive is absent here).
class PuckBody : public PuckWorld {
 protected:
  void SetUp() override {
    PuckWorld::SetUp();
    ASSERT_TRUE(NSMEM_ensureinit());
    host::setPathRoots("", "", "");
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    GEOMLIB::GeomLib()->Init(&allocator, 64);
    tPhysicsEngine::Init();
    COLLIDE_LoadModels();
    ASSERT_NE(COLLIDE_PuckBody(), nullptr);
  }
  void TearDown() override {
    COLLIDE_FreeModels();
    tPhysicsEngine::Shutdown();
    GEOMLIB::GeomLib()->Shutdown();
    FILE_shutdown();
    PuckWorld::TearDown();
  }
  GameHeapAllocator allocator;
};

class PuckBodyStep : public PuckBody {};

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

namespace {

// Contacts made by hand on a part of the given kind, facing the puck head-on.
class PuckDeflection : public PuckBody {
 protected:
  // The loose puck at speed 30 along +z meets the part of the kind on player 3.
  void Strike(int kind) {
    Path()->InitPosition(0.0f, 20.0f, 0.0f);
    Path()->SetPosition({0.0f, 20.0f, 30.0f});
    CPuckBody* body = COLLIDE_PuckBody();
    body->SetContactFrame({0, 20, 0}, {0, 20, 30});
    part.id = static_cast<uint8_t>(kind);
    GEOMLIB::CContact* contact = GEOMLIB::GeomLib()->NewContact();
    ASSERT_NE(contact, nullptr);
    contact->shapeB = &part;
    contact->time = 0.5f;
    contact->plane = {0, 0, -1, 0};
    body->contacts.Insert(contact);
    PUCK_DeflectOffPlayer(&Object(3), Puck());
  }
  GEOMLIB::CGeomRay part;
};

TEST_F(PuckDeflection, AStickPartCatchesAPuckThatHasNotGlancedOffAnyone) {
  COLLIDE_PuckBody()->puckFlags = 0;
  Strike(31);
  EXPECT_EQ(Puck()->puck.owner, 3);
  EXPECT_EQ(COLLIDE_PuckBody()->puckWord, 31);
  EXPECT_EQ(Path()->puck.contactValue, 1.0f);
}

TEST_F(PuckDeflection, APuckThatAlreadyGlancedOffSomeoneBouncesOffTheStick) {
  COLLIDE_PuckBody()->puckFlags = 1;
  Strike(31);
  EXPECT_EQ(Puck()->puck.owner, -1);
  EXPECT_LT(Path()->state.velocity.z, 0.0f) << "sent back";
  EXPECT_EQ(GAME_GetLastPuckToucher(), -1) << "a glance is no last touch";
}

TEST_F(PuckDeflection, ABodyPartTurnsThePuckAndMarksItTouched) {
  COLLIDE_PuckBody()->puckFlags = 0;
  Strike(0);
  EXPECT_EQ(Puck()->puck.owner, -1);
  EXPECT_LT(Path()->state.velocity.z, 0.0f);
  EXPECT_FLOAT_EQ(Path()->puck.contactValue, 0.5f);
  EXPECT_EQ(COLLIDE_PuckBody()->puckFlags, 1);
}

}  // namespace
