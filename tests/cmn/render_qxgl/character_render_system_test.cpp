// The character render system's managers, per-frame lists and switches,
// tuner-driven thresholds and the memory its releases give back.
#include "cmn/render_qxgl/character_render_system.h"

#include <gtest/gtest.h>

#include <cstring>

#include "anim/skeleton/skeleton.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_tune.h"
#include "fake_player_models.h"
#include "lod_view_fixture.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

// Checks the character render system on fake models, with no drawing: each test gets a system
// built on the game heap, a match object for each player slot, and a baseline of free memory.
// Tests call UpdateFrame or write tuner entries, then read back the lists, detail levels,
// visibility flags and thresholds. TearDown undoes the shared state, because the player registry
// and the tuner groups are global and would carry over into the next test.
class CharacterRenderSystemTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    RENDER_ResetPlayerObjects();
    CRenderObj::Delete(RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", nullptr));  // the pool, made once
    // Taken after the pool exists and before the system and people are allocated, so the release
    // test counts only blocks that must come back.
    freeBefore = MEM_totalfree(0);
    system = RENDER_New<CharacterRenderSystem>("CharacterRenderSystem");
    ASSERT_NE(system, nullptr);
    system->CreatePlayers();
    system->CreateLodManagers();
    system->playerObjects.Assemble(&models, nullptr, nullptr, nullptr);
    // Everyone far ahead of the camera; player 0 near, player 1 behind.
    for (int j = 0; j < PLAYER_OBJECT_COUNT; ++j) {
      people[j] = new CAIObject(j);
      people[j]->SetPosition(CFVector3{0, 0, 5000});
      system->playerObjects.Get(j)->matchObject = people[j];
      // This is the registry entry's state, separate from PlayerObject::state, which the tests
      // read as the detail level.
      RENDER_GetPlayerObject(j)->state = 2;
    }
    people[0]->SetPosition(CFVector3{0, 0, 2000});
    people[1]->SetPosition(CFVector3{0, 0, -2000});
  }
  void TearDown() override {
    CRenderObj::Delete(system);
    system = nullptr;
    // Released after the system, whose player objects were assembled from these models.
    models.ReleaseModels();
    for (CAIObject*& p : people) {
      delete p;
      p = nullptr;
    }
    RENDER_ResetPlayerObjects();
    // The groups outlive the registry: a new one starts them at their
    // defaults again for the next test.
    TUNER_DestroyRegistry();
    TUNER_CreateRegistry();
    // Leaves no registry behind, so a test that wants tuner entries creates one itself.
    TUNER_DestroyRegistry();
  }
  CharacterFrame Frame(int detail = 255, bool stencil = true) {
    CharacterFrame frame;
    frame.view = AheadView();
    frame.playerDetail = detail;
    frame.hasStencil = stencil;
    return frame;
  }
  // Follows the next links and compares addresses; an empty list gives false.
  bool Listed(const CRenderObjGroup& list, const CRenderObj* object) {
    for (CRenderObj* c = list.FirstChild(); c; c = c->next)
      if (c == object) return true;
    return false;
  }

  FakeModels models;
  CAIObject* people[PLAYER_OBJECT_COUNT] = {};
  // Owned by the fixture: a test that deletes it must also null it, or TearDown would delete it
  // twice.
  CharacterRenderSystem* system = nullptr;
  int32_t freeBefore = 0;
};

TEST_F(CharacterRenderSystemTest, ManagersHaveTheirTagsCapacitiesAndPlayers) {
  const char* tags[LOD_MANAGER_COUNT] = {"OnPlayPlayerLODManager", "OffPlayerPlayerLODManager", "VisibilityManager",
                                         "ActorOnPlayLODManager", "ActorOffPlayLODManager"};
  const int capacities[LOD_MANAGER_COUNT] = {43, 45, 18, 7, 7};
  // The first two managers keep spare room, 40 of 43 and 40 of 45; the other three are full once
  // created.
  const int counts[LOD_MANAGER_COUNT] = {40, 40, 18, 7, 7};
  for (int m = 0; m < LOD_MANAGER_COUNT; ++m) {
    ASSERT_NE(system->lodManagers[m], nullptr);
    EXPECT_STREQ(system->lodManagers[m]->Tag(), tags[m]);
    EXPECT_EQ(system->lodManagers[m]->Capacity(), capacities[m]);
    EXPECT_EQ(system->lodManagers[m]->Count(), counts[m]);
  }
  EXPECT_EQ(system->GetType(), 1003);
  EXPECT_EQ(CharacterRenderSystem::Get(), system);
}

TEST_F(CharacterRenderSystemTest, VisiblePlayersFillTheListsAndOneBehindTheCameraIsLeftOut) {
  system->UpdateFrame(Frame());
  const PlayerObject& near = *system->playerObjects.Get(0);
  const PlayerObject& behind = *system->playerObjects.Get(1);
  EXPECT_TRUE(Listed(system->players, &near.renderGroup));
  // The players list holds whole render groups, while the shadow and reflection lists hold single
  // parts.
  EXPECT_TRUE(Listed(system->shadows, near.parts[PART_SHADOW]));
  EXPECT_TRUE(Listed(system->iceReflections, near.parts[PART_REFLECTION]));
  EXPECT_FALSE(Listed(system->players, &behind.renderGroup));
  EXPECT_FALSE(Listed(system->shadows, behind.parts[PART_SHADOW]));
  EXPECT_EQ(behind.state, LOD_CULLED);
  EXPECT_EQ(system->players.ChildCount(), PLAYER_OBJECT_COUNT - 1);
  // The lists are rebuilt, not added to, every frame.
  system->UpdateFrame(Frame());
  // Appending without clearing would have doubled this count.
  EXPECT_EQ(system->players.ChildCount(), PLAYER_OBJECT_COUNT - 1);
}

TEST_F(CharacterRenderSystemTest, ListSwitchesFollowDetailStencilAndTuners) {
  struct Case {
    int detail;
    bool stencil;
    bool shadows, iceReflections, glass;
  } cases[] = {
      {255, true, true, true, true},   {154, true, true, true, true},    {153, true, false, true, false},
      {103, true, false, true, false}, {102, true, false, false, false}, {255, false, false, true, false},
  };
  // The rows straddle the limits: shadows and glass go off between 154 and 153, ice reflections
  // between 103 and 102. Without a stencil, shadows and glass stay off even at 255, but ice
  // reflections remain.
  for (const Case& c : cases) {
    system->UpdateFrame(Frame(c.detail, c.stencil));
    EXPECT_EQ(system->shadows.visible != 0, c.shadows) << c.detail << " " << c.stencil;
    EXPECT_EQ(system->iceReflections.visible != 0, c.iceReflections) << c.detail;
    EXPECT_EQ(system->glassReflections.visible != 0, c.glass) << c.detail << " " << c.stencil;
    EXPECT_TRUE(system->players.visible);
  }
  TUNER_CreateRegistry();
  TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Player_Shadows")->value.integer = 0;
  TUNER_Find(TUNER_GROUP_PLAYER, "Draw_Players")->value.integer = 0;
  // Detail 255 with a stencil showed both lists above, so only the zeroed tuners can hide them
  // now. UpdateFrame picks them up without TUNER_ApplyAll.
  system->UpdateFrame(Frame());
  EXPECT_FALSE(system->shadows.visible);
  EXPECT_FALSE(system->players.visible);
}

TEST_F(CharacterRenderSystemTest, OutsidePlaySwitchesToTheOffPlayRulesOnTheNextFrame) {
  RENDER_GetPlayerObject(0)->equipment = 1;  // a glove off: level 2 off play
  system->UpdateFrame(Frame());
  // Shows that the level 2 expected below comes from the change of rules, not from the distance or
  // the glove.
  EXPECT_NE(system->playerObjects.Get(0)->state, 2);
  CharacterFrame frame = Frame();
  frame.outsidePlay = true;
  system->UpdateFrame(frame);
  EXPECT_EQ(system->playerObjects.Get(0)->state, 2);
  // Cleared so that gameMode alone has to select the off-play rules.
  frame.outsidePlay = false;
  frame.gameMode = 2;  // a replay counts as off play too
  system->UpdateFrame(frame);
  EXPECT_EQ(system->playerObjects.Get(0)->state, 2);
}

TEST_F(CharacterRenderSystemTest, TunerChangesSquareTheThresholdsAgain) {
  // Thresholds are held squared, here 24964, even before a registry exists.
  EXPECT_EQ(system->thresholds.onPlay0to1, 158.0f * 158.0f);
  TUNER_CreateRegistry();
  TUNER_Find(TUNER_GROUP_PLAYER, "OnPlay_0to1")->value.real = 10.0f;
  TUNER_Find(TUNER_GROUP_PLAYER, "OffPlay_1to2")->value.real = 30.0f;
  // The squares are stored values, so the new tuner numbers are applied before they are read: 10
  // gives 100 and 30 gives 900.
  TUNER_ApplyAll();
  EXPECT_EQ(system->thresholds.onPlay0to1, 100.0f);
  EXPECT_EQ(system->thresholds.offPlay1to2, 900.0f);
}

TEST_F(CharacterRenderSystemTest, ReleasesGiveBackEveryBlock) {
  // Fills the lists first, so the releases are tested on a system that has been in use.
  system->UpdateFrame(Frame());
  system->ReleaseLODManagers();
  system->ReleaseFileManagers();
  CRenderObj::Delete(system);
  system = nullptr;
  models.ReleaseModels();
  // The test's own blocks (the game heap serves operator new too).
  models.rows.clear();
  for (CAIObject*& p : people) {
    delete p;
    p = nullptr;
  }
  // An exact match: a single block still held would leave less free memory than the baseline.
  EXPECT_EQ(MEM_totalfree(0), freeBefore);
  EXPECT_EQ(CharacterRenderSystem::Get(), nullptr);
}

}  // namespace
