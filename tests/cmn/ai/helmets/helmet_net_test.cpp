// A loose helmet against the nets' collision models of the default data.

#include <gtest/gtest.h>

#include <string>

#include "archive_files.h"
#include "default_geomlib.h"
#include "cmn/ai/helmets/loose_helmet.h"
#include "cmn/ai/motion_fixture.h"
#include "file_fixture.h"
#include "geom_fixture.h"
#include "geomlib/groups/collision_groups.h"
#include "host/files/file_path.h"
#include "physics/physics_engine.h"
#include "platform/files/file.h"
#include "platform/memory/memory.h"
#include "temp_home.h"

namespace {

// Drops a helmet once over the -z net and once over open ice, and checks where it ends up. The
// fixture writes a default model archive into a temporary home, loads the collision models from it
// and gives both nets their collision groups, with the players moved aside. Setup climbs from
// memory and files through the geometry library and physics to the nets; teardown goes back down,
// from the world's objects to the file layer.
class HelmetNet : public MotionWorld {
 protected:
  void SetUp() override {
    MotionWorld::SetUp();
    ASSERT_TRUE(NSMEM_ensureinit());
    host::setPathRoots("", "", "");
    ASSERT_TRUE(FILESYS_init(0, 0, 0));
    writeDefaultGeomlibArchive(home.root / "game");
    GEOMLIB::GeomLib()->Init(&allocator, 200);
    tPhysicsEngine::Init();
    ASSERT_TRUE(COLLIDE_LoadModels());
    for (int handle : {AI_NET_0, AI_NET_1}) {
      static_cast<tNet*>(AI_GetObject(handle))->CreateCollisionGroup();
      ASSERT_NE(static_cast<tNet*>(AI_GetObject(handle))->CollisionGroup(), nullptr);
    }
    // The players stand well away from the nets.
    for (int handle = 0; handle < 40; ++handle) Place(handle, -1500.0f, -2000.0f + 100.0f * handle);
  }
  void TearDown() override {
    AI_ShutdownObjects();
    COLLIDE_FreeModels();
    tPhysicsEngine::Shutdown();
    GEOMLIB::GeomLib()->Shutdown();
    FILE_shutdown();
    MotionWorld::TearDown();
  }
  TempHome home;
  GameHeapAllocator allocator;
};

TEST_F(HelmetNet, AHelmetDroppingOntoTheNetBouncesOffItsRoof) {
  // The shell's roof is flat at 198 behind the -z goal line.
  CLooseHelmet helmet(nullptr);
  Matrix4 head;
  // The last row is the head's position: height 225 starts the helmet 27 above the roof at 198,
  // falling at 20 a step.
  head.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 225, -4220, 1);
  helmet.StartFrom(head, {0, 0, 0});
  helmet.Current().velocity = {0, -20, 0, 0};
  helmet.Step();
  // The position is the helmet's centre, so it stays a radius above the roof; half a unit is
  // tolerance.
  EXPECT_GE(helmet.Current().position.y, 198.0f + HELMET_BOARD_RADIUS - 0.5f) << "kept above the roof";
  EXPECT_GT(helmet.Current().velocity.y, 0.0f) << "bounced up";
  for (int i = 0; i < 60; ++i) helmet.Step();
  EXPECT_GT(helmet.Current().position.y, 150.0f) << "it settles on the net, not through it";
}

// The same drop at z 0, as a control: without a net below, the helmet ends on the ice.
TEST_F(HelmetNet, AHelmetAwayFromTheNetsFallsToTheIce) {
  CLooseHelmet helmet(nullptr);
  Matrix4 head;
  head.Set(1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 225, 0, 1);
  helmet.StartFrom(head, {0, 0, 0});
  helmet.Current().velocity = {0, -20, 0, 0};
  for (int i = 0; i < 60; ++i) helmet.Step();
  EXPECT_FLOAT_EQ(helmet.Current().position.y, HELMET_ICE_HEIGHT);
}

}  // namespace
