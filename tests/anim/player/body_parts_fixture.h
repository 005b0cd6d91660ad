#pragma once
// The match's player figures over a player-shaped skeleton, in a scratch game
// folder where a test writes the body-part skeleton files it wants; the
// body parts, the skeletons and the figures are released after each test.

#include <gtest/gtest.h>

#include <memory>

#include "anim/player/body_parts.h"
#include "anim/player/player_fixture.h"
#include "anim/skeleton/anim_buffer.h"
#include "file_fixture.h"
#include "platform/events/event_dispatcher.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/game_timer.h"

class BodyPartsFixture : public FileSystemTest {
 protected:
  static constexpr int kFigures = 3;

  void SetUp() override {
    FileSystemTest::SetUp();
    MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
    CSkeleton::InitMaxBones(50);
    ASSERT_TRUE(ANIM_HeapInit());
    EVInit();
    playerImage = std::make_unique<HeapImage>(SkeletonModule("Player", kPlayerBonesSource));
    player.Load(playerImage->block, -1);
    ASSERT_TRUE(player.Bound());
    ANIM_CreatePlayerPartList(&player, kFigures);
    for (CValueClock* c : {&clock, &clock2}) {
      c->SetRate(CGameTimer::kUnitsPerSecond, CGameTimer::kUnitsPerStep);
      c->SetTime(1000);
    }
  }
  void TearDown() override {
    ANIM_DestroyBodyAnimParts();
    ANIM_FreeBodyPartSkeletons();
    ReleaseBanks();
    ANIM_DestroyPlayerPartList();
    player.Release();
    playerImage.reset();
    EVShutdown();
    ANIM_HeapShutdown();
    QXGLAnimationBuffer_Shutdown(0);
    FileSystemTest::TearDown();
  }
  // The banks a test loaded, released once the body parts are gone.
  virtual void ReleaseBanks() {}

  std::unique_ptr<HeapImage> playerImage;
  CSkeleton player;
  CValueClock clock, clock2;
};
