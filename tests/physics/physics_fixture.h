#pragma once
// The collision library over a game-heap allocator and an initialised engine.

#include <gtest/gtest.h>

#include "geom_fixture.h"
#include "physics/physics_engine.h"

class PhysicsFixture : public testing::Test {
 protected:
  void SetUp() override {
    GEOMLIB::GeomLib()->Init(&allocator, 200);
    tPhysicsEngine::Init();
  }
  void TearDown() override {
    tPhysicsEngine::Shutdown();
    GEOMLIB::GeomLib()->Shutdown();
  }

  GameHeapAllocator allocator;
};
