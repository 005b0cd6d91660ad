// The players' part tables: assembly from the model rows, equipment and
// detail levels in the draw lists, hand resets, bench figures, LOD queries.
#include "cmn/render_qxgl/player_object_set.h"

#include "fake_player_models.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <map>
#include <vector>

#include "anim/skeleton/skeleton.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/hr_helmet.h"
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "platform/memory/memory.h"

namespace {

// The render entries and the pose query are global, so they are reset before and after each test.
// Build fills entries 0 and 1, creates two players and assembles their parts from the fake models.
// A test then changes a player's state or its render entry and looks at the outcome, slot by slot
// through Row or as a whole list through Drawn. Both answer in model row numbers, so the expected
// figures below are rows, not slots.
class PlayerObjectSetTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    RENDER_ResetPlayerObjects();
    PLAYEROBJ_SetPoseQuery(nullptr);
  }
  void TearDown() override {
    objects.Destroy();
    RENDER_ResetPlayerObjects();
    PLAYEROBJ_SetPoseQuery(nullptr);
  }
  // Players 0 (skater) and 1 (goalie) with the given flags.
  void Build(int skaterFlags, int goalieFlags, bool hands = true) {
    // The flags must be in the entries before Assemble, which chooses rows by them. A test that
    // changes them later calls ResetHandParts to have the hand-dependent slots chosen again.
    RENDER_GetPlayerObject(0)->flags = skaterFlags;
    RENDER_GetPlayerObject(1)->kindWord = 1;
    RENDER_GetPlayerObject(1)->flags = goalieFlags;
    // This is the state of the render entry, where 2 means the stick is held. The state of a
    // PlayerObject is a separate field that decides which set of parts is drawn.
    for (int j = 0; j < 2; ++j) RENDER_GetPlayerObject(j)->state = 2;
    // A failed ASSERT in a helper returns from the helper only, so the calling test carries on
    // after it.
    ASSERT_TRUE(objects.Create(2, 2));
    objects.Assemble(&models, &skeleton, hands ? &leftHand : nullptr, hands ? &rightHand : nullptr);
  }
  int Row(int player, int slot) const { return models.Row(objects.Get(player)->parts[slot]); }
  // Rows of what the draw list shows for the player (through its render group).
  std::vector<int> Drawn(int player) {
    CRenderObjGroup list;
    objects.AddToDrawList(player, &list);
    std::vector<int> rows;
    // The player's render group can stand in the list as a single child. Its children are put in
    // at that place, so the rows keep the order of the list and a comparison checks order as well
    // as content.
    for (CRenderObj* o = list.FirstChild(); o; o = o->next) {
      if (o == &objects.Get(player)->renderGroup)
        for (CRenderObj* c = objects.Get(player)->renderGroup.FirstChild(); c; c = c->next) rows.push_back(models.Row(c));
      else
        rows.push_back(models.Row(o));
    }
    // Objects are chained through their own next pointer, so they are unlinked before the local
    // list goes out of scope and are free to join another list.
    list.RemoveAll();
    return rows;
  }

  FakeModels models;
  CSkeleton skeleton, leftHand, rightHand;
  PlayerObjects objects;
};

TEST_F(PlayerObjectSetTest, SkaterPartsComeFromTheirRows) {
  // Helmet 2 at assembly puts row 18 in slot 5; the tests that leave the helmet alone draw row 17
  // instead.
  RENDER_GetPlayerObject(0)->helmet = 2;
  Build(1 | 2, 0);
  // Some slots repeat the part of another one: slots 7 and 8 have the rows of 28 and 29. Slot 9
  // depends on the hand: with flag 1 set it has row 23, as slot 27 does, and not row 22 of slot
  // 26.
  struct Case {
    int slot, row;
  } cases[] = {{0, 0},   {1, 1},   {2, 2},   {3, -1},  {4, 16},  {5, 18},  {6, 19},  {7, 20},
               {8, 21},  {9, 23},  {12, 39}, {13, 40}, {26, 22}, {27, 23}, {28, 20}, {29, 21},
               {33, 3},  {36, 4}};
  for (const Case& c : cases) EXPECT_EQ(Row(0, c.slot), c.row) << "slot " << c.slot;
  const PlayerObject& p = *objects.Get(0);
  EXPECT_EQ(p.parts[35]->GetType(), ReflectionObject::kType);
  // The reflection object refers to the very skin in slot 36 and has no copy, hence the comparison
  // of pointers.
  EXPECT_EQ(static_cast<ReflectionObject*>(p.parts[35])->skin, p.parts[36]);
  EXPECT_EQ(static_cast<RenderSkin*>(p.parts[33])->finalPass, 1);  // flag A
  EXPECT_EQ(static_cast<RenderSkin*>(p.parts[12])->advance, 1);    // flag B
  EXPECT_EQ(p.levelParts[12], nullptr);
  EXPECT_EQ(p.levelParts[13], nullptr);
  EXPECT_EQ(models.Row(p.benchFigure), 10);
  EXPECT_EQ(models.Row(objects.Get(1)->benchFigure), 11);
}

TEST_F(PlayerObjectSetTest, GoalieWithMaskUsesTheMaskHelmetsAndPadsByHand) {
  Build(0, 16 | 1);
  // Flag 16 gives the mask rows 25 and 27 in slots 4 and 5, where a goalie without it has 24 and
  // 26. Flag 1 settles the pads: slot 7 shares row 34 with slot 16 and slot 8 shares row 35 with
  // slot 22.
  struct Case {
    int slot, row;
  } cases[] = {{0, 5},   {1, 6},   {2, 7},   {3, 25},  {4, 25},  {5, 27},  {16, 34}, {17, 36},
               {18, 38}, {19, 32}, {20, 30}, {21, 33}, {22, 35}, {23, 37}, {24, 31}, {25, 29},
               {7, 34},  {8, 35},  {33, 8},  {36, 9},  {9, -1}};
  for (const Case& c : cases) EXPECT_EQ(Row(1, c.slot), c.row) << "slot " << c.slot;
  const PlayerObject& g = *objects.Get(1);
  EXPECT_EQ(models.Row(g.levelParts[10]), 38);  // slot 18
  EXPECT_EQ(models.Row(g.levelParts[14]), 29);  // slot 25
  EXPECT_EQ(models.Row(g.levelParts[15]), 31);  // slot 24
}

TEST_F(PlayerObjectSetTest, GoalieWithoutMaskUsesTheHelmetRows) {
  // With no flags at all the pads come from the opposite pair of slots, 21 and 17, so this also
  // covers the other hand.
  Build(0, 0);
  EXPECT_EQ(Row(1, 4), 24);
  EXPECT_EQ(Row(1, 5), 26);
  EXPECT_EQ(Row(1, 7), 33);  // slot 21
  EXPECT_EQ(Row(1, 8), 36);  // slot 17
}

// Equipment, helmet and stick are read when the list is filled, so the cases change them without
// assembling again. Equipment is a set of bits: 1 bares the left hand and 4 the right. With 5,
// rows 39 and 40 come in and the gloves, rows 20 and 21, drop out. States 3 and 6 show the bench
// figure alone, and -1 and 4 show nothing.
TEST_F(PlayerObjectSetTest, DrawListFollowsStateAndEquipment) {
  Build(2, 0);
  PlayerRenderEntry* e = RENDER_GetPlayerObject(0);
  PlayerObject& p = *objects.Get(0);
  struct Case {
    int state, equipment, helmet;
    uint8_t stick;
    std::vector<int> rows;
  } cases[] = {
      {-1, 0, 1, 2, {}},
      {0, 0, 1, 2, {0}},
      {1, 0, 1, 2, {1, 22, 16, 19}},
      {2, 0, 1, 2, {2, 20, 21, 22, 17, 19}},
      {2, 5, 1, 2, {39, 40, 2, 22, 17, 19}},  // both gloves off: both hands, no gloves
      {2, 1, 0, 0, {39, 2, 21}},              // no helmet, no stick, left glove off
      {3, 0, 1, 2, {10}},
      {6, 0, 1, 2, {10}},
      {7, 0, 1, 2, {16, 19}},
      {8, 0, 1, 2, {16, 19}},
      {4, 0, 1, 2, {}},
  };
  for (const Case& c : cases) {
    p.state = c.state;
    e->equipment = c.equipment;
    e->helmet = c.helmet;
    e->state = c.stick;
    EXPECT_EQ(Drawn(0), c.rows) << "state " << c.state << " equipment " << c.equipment;
  }
}

TEST_F(PlayerObjectSetTest, FaceJoinsLevelTwoOnlyWhenAttached) {
  Build(0, 0, false);
  PlayerObject& p = *objects.Get(0);
  p.state = 2;
  EXPECT_EQ(Drawn(0), (std::vector<int>{2, 20, 21, 22, 17}));
  // Row 99 lies outside the rows the players use, so the face can be told apart in the list.
  RenderSkin* face = models.CreateSkin(99, 0, &skeleton);
  objects.AttachFace(0, face);
  EXPECT_EQ(Drawn(0), (std::vector<int>{99, 2, 20, 21, 22, 17}));
  objects.Destroy();  // the face is the face manager's: not deleted here
  CRenderObj::Delete(face);
}

// ResetHandParts chooses the hand-dependent slots from the current flags without a new assembly.
// Setting flag 1 replaces the skater's stick row 22 by row 23, at level 1 as well as level 2.
TEST_F(PlayerObjectSetTest, HandResetSwapsStickAndGoaliePads) {
  Build(0, 0);
  objects.Get(0)->state = 2;
  objects.Get(1)->state = 2;
  std::vector<int> before = Drawn(0);
  EXPECT_NE(std::find(before.begin(), before.end(), 22), before.end());
  RENDER_GetPlayerObject(0)->flags |= 1;
  RENDER_GetPlayerObject(1)->flags |= 1;
  objects.ResetHandParts(0);
  objects.ResetHandParts(1);
  std::vector<int> after = Drawn(0);
  EXPECT_EQ(std::find(after.begin(), after.end(), 22), after.end());
  EXPECT_NE(std::find(after.begin(), after.end(), 23), after.end());
  objects.Get(0)->state = 1;
  after = Drawn(0);
  EXPECT_NE(std::find(after.begin(), after.end(), 23), after.end());
  // Goalie level 2 (slots 11, 12, 13, 2, 7, 8, 9, 10, ...): catching and blocking sides swapped.
  std::vector<int> goalie = Drawn(1);
  // The checks below index up to 3. Index 0 is slot 2, since slots 11 to 13 add nothing here, and
  // slot 9 is empty, so slot 10 comes directly after slot 8.
  ASSERT_GE(goalie.size(), 4u);
  EXPECT_EQ(goalie[1], 34);  // slot 7 = slot 16
  EXPECT_EQ(goalie[2], 35);  // slot 8 = slot 22
  EXPECT_EQ(goalie[3], 38);  // slot 10 = slot 18
}

TEST_F(PlayerObjectSetTest, BenchFigureFacesTheIceFromEitherSide) {
  // A figure at x = 0 counts with the negative side. For x = -300 the angle is +pi/2, so matrix(0,
  // 0) is 1.5 * 1 = 1.5 and matrix(0, 2) is about 0; for x = 300 matrix(0, 0) is -1.5.
  struct Case {
    float x, angle;
  } cases[] = {{0.0f, 1.5707963f}, {-300.0f, 1.5707963f}, {300.0f, -1.5707963f}};
  PlayerRenderEntry entry;
  entry.bodyScale = 1.5f;
  for (const Case& c : cases) {
    CAIObject person(0);
    person.SetPosition(CFVector3{c.x, 0, 40});
    CRenderObjFastModel figure(nullptr);
    PlayerObjects::PlaceBenchFigure(&figure, &person, &entry);
    // The figure's forward (x) axis after the turn: heading +pi/2 is +x, towards the ice from x <= 0.
    EXPECT_NEAR(figure.matrix(0, 0), 1.5f * std::sin(c.angle), 1e-5) << c.x;
    EXPECT_NEAR(figure.matrix(0, 2), 1.5f * std::cos(c.angle), 1e-5) << c.x;
    EXPECT_NEAR(figure.matrix(2, 0), -1.5f * std::cos(c.angle), 1e-5) << c.x;
    EXPECT_NEAR(figure.matrix(2, 2), 1.5f * std::sin(c.angle), 1e-5) << c.x;
    EXPECT_EQ(figure.matrix(1, 1), 1.5f);
    EXPECT_EQ(figure.matrix(3, 0), c.x);
    EXPECT_EQ(figure.matrix(3, 2), 40.0f);
  }
  CRenderObjFastModel origin(nullptr);
  // Without a person and an entry the figure stands at the origin with scale 1 and the heading
  // used for x = 0.
  PlayerObjects::PlaceBenchFigure(&origin, nullptr, nullptr);
  EXPECT_NEAR(origin.matrix(0, 0), 1.0f, 1e-6);
  EXPECT_EQ(origin.matrix(3, 0), 0.0f);
}

// Player j's bench figure is bench row j mod 6, skinned by the player's own pose.
TEST_F(PlayerObjectSetTest, BenchFiguresAreTheBenchRowsSkinnedByTheirPlayersPose) {
  Build(0, 0);
  for (int j = 0; j < 2; ++j) {
    const PlayerObject& p = *objects.Get(j);
    EXPECT_EQ(models.Row(p.benchFigure), 10 + j) << j;
    // The bench figure is held by a base pointer; the cast gives null for anything but a skin, and
    // the ASSERT stops before it is dereferenced.
    const auto* bench = dynamic_cast<const RenderSkin*>(p.benchFigure);
    ASSERT_NE(bench, nullptr) << j;
    EXPECT_EQ(bench->skeleton, &skeleton) << j;
    EXPECT_EQ(bench->partIndex, p.poseInstance) << j;
  }
}

// A zero tens digit is replaced by the units digit, so 7 gives 7 and 7. Hundreds are dropped: 105
// has tens 0 and units 5 and gives 5 and 5, while 70 keeps 7 and 0.
TEST_F(PlayerObjectSetTest, JerseyDigits) {
  struct Case {
    int number, tens, units;
  } cases[] = {{7, 7, 7}, {70, 7, 0}, {0, 0, 0}, {10, 1, 0}, {99, 9, 9}, {105, 5, 5}};
  for (const Case& c : cases) {
    // No digit is -1, so an output that was never written fails the check.
    int tens = -1, units = -1;
    PLAYEROBJ_JerseyDigits(c.number, &tens, &units);
    EXPECT_EQ(tens, c.tens) << c.number;
    EXPECT_EQ(units, c.units) << c.number;
  }
}

TEST_F(PlayerObjectSetTest, LodItemQueries) {
  Build(0, 0);
  PlayerLodItem* item = objects.GetLodItem(0);
  PlayerRenderEntry* e = RENDER_GetPlayerObject(0);
  EXPECT_EQ(item->BoundingRadius(), 288.0f);
  EXPECT_EQ(item->Kind(), 2);
  EXPECT_EQ(item->GetInstance(), 0);
  EXPECT_TRUE(item->IsActive());
  EXPECT_FALSE(item->IsSuppressed());
  // Any departure from the plain figure asks for full detail: an equipment bit, a missing helmet
  // or a missing stick is enough on its own.
  struct Case {
    int equipment, helmet;
    uint8_t stick;
    bool full;
  } cases[] = {{0, 1, 2, false}, {1, 1, 2, true}, {8, 1, 2, true}, {0, 0, 2, true}, {0, 1, 0, true}};
  for (const Case& c : cases) {
    e->equipment = c.equipment;
    e->helmet = c.helmet;
    e->state = c.stick;
    EXPECT_EQ(item->NeedsFullDetail(), c.full) << c.equipment << " " << c.helmet << " " << int(c.stick);
  }
  // A positive answer for code 4 suppresses the item, which still stays active.
  PLAYEROBJ_SetPoseQuery([](int, int code) { return code == 4 ? 1 : -1; });
  EXPECT_TRUE(item->IsSuppressed());
  EXPECT_TRUE(item->IsActive());
  // An answer of 0 to every code makes the item inactive. This query stays installed for the next
  // step, so the change seen there comes from the missing pose alone.
  PLAYEROBJ_SetPoseQuery([](int, int) { return 0; });
  EXPECT_FALSE(item->IsActive());
  EXPECT_FALSE(item->IsSuppressed());
  objects.Get(0)->poseInstance = -1;  // no pose: active and suppressed
  EXPECT_TRUE(item->IsActive());
  EXPECT_TRUE(item->IsSuppressed());

  LodManager manager("OnPlayPlayerLODManager", 43, LodRule::OnPlayPlayers);
  // Items are registered in player order, so the manager's index 1 is player 1.
  objects.RegisterLodItems(&manager);
  EXPECT_EQ(manager.Count(), 2);
  EXPECT_EQ(manager.Get(1), objects.GetLodItem(1));
}

TEST_F(PlayerObjectSetTest, ShadowAndReflectionJoinTheirLists) {
  Build(0, 0);
  // The local lists must be empty by the end of the test, because the parts in them belong to
  // objects and outlive them.
  CRenderObjGroup shadows, reflections;
  PlayerObject& p = *objects.Get(0);
  p.state = 1;
  objects.AddShadowAndReflection(0, &shadows, &reflections);
  EXPECT_EQ(shadows.FirstChild(), p.parts[33]);
  EXPECT_EQ(reflections.FirstChild(), p.parts[35]);
  shadows.RemoveAll();
  reflections.RemoveAll();
  RENDER_GetPlayerObject(0)->state = 0;  // no stick: the simple shadow, absent here
  objects.AddShadowAndReflection(0, &shadows, &reflections);
  EXPECT_EQ(shadows.ChildCount(), 0);
  EXPECT_EQ(reflections.ChildCount(), 1);
  reflections.RemoveAll();
  // State 6 draws the bench figure, which has no reflection in the list.
  p.state = 6;
  objects.AddShadowAndReflection(0, &shadows, &reflections);
  EXPECT_EQ(reflections.ChildCount(), 0);
}

// Every part, the shadow and the reflection's skin included, stands where
// the match object is: the figure's +x axis along its heading.
TEST_F(PlayerObjectSetTest, PlacementMovesEveryPartToItsMatchObject) {
  Build(0, 16);
  // With sin 0.6 = 0.5646 and cos 0.6 = 0.8253, the test point lands at about (120.565, 2,
  // -39.175).
  const float heading = 0.6f;
  CAIObject person(0);
  person.SetPosition(CFVector3{120, 0, -40});
  person.Trajectory().angles[0] = CAngle(heading);
  objects.Get(0)->matchObject = &person;
  objects.Place(0);
  int placed = 0;
  for (CRenderObj* part : objects.Get(0)->parts) {
    // Empty slots and parts that are not models, such as the reflection object, have no matrix of
    // their own to check.
    if (!part || !part->IsModel()) continue;
    const Matrix4& m = static_cast<CRenderObjFastModel*>(part)->matrix;
    // The model point (1, 2, 0): one unit forward, two up.
    const float x = 1 * m(0, 0) + 2 * m(1, 0) + m(3, 0), y = 1 * m(0, 1) + 2 * m(1, 1) + m(3, 1),
                z = 1 * m(0, 2) + 2 * m(1, 2) + m(3, 2);
    EXPECT_NEAR(x, 120 + std::sin(heading), 1e-4);
    EXPECT_NEAR(y, 2, 1e-6);
    EXPECT_NEAR(z, -40 + std::cos(heading), 1e-4);
    ++placed;
  }
  // The loop skips parts, so this makes sure that it did not pass by checking next to nothing.
  EXPECT_GE(placed, 10);
  EXPECT_EQ(static_cast<CRenderObjFastModel*>(objects.Get(0)->parts[PART_REFLECTION_SKIN])->matrix(3, 0), 120.0f);
  // Without a match object nothing moves.
  objects.Get(1)->matchObject = nullptr;
  objects.Place(1);
  EXPECT_EQ(static_cast<CRenderObjFastModel*>(objects.Get(1)->parts[0])->matrix(3, 0), 0.0f);
}

}  // namespace
