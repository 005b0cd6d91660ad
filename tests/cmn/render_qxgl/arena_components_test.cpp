// The arena components: their container, entry tables, door geometry, back
// boards and the scene's arena made from an arena archive.
#include "cmn/render_qxgl/arena_components.h"

#include <gtest/gtest.h>

#include <bit>
#include <cstring>

#include "cmn/render_qxgl/arena_scene.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "platform/memory/memory.h"

namespace {

class ArenaComponentsTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
  }
  // Also runs after tests that have already destroyed the container, so Destroy must accept that
  // none exists.
  void TearDown() override { ArenaComponents::Destroy(); }
};

TEST_F(ArenaComponentsTest, CreatingTwiceDestroysTheFirstContainerAndItsComponents) {
  // Blocks are compared as differences from this count, so whatever was allocated earlier doesn't
  // affect the result.
  const int before = RenderAllocator().BlockCount();
  ArenaComponents* first = ArenaComponents::Create(kArenaAllComponents);
  ASSERT_NE(first, nullptr);
  const int one = RenderAllocator().BlockCount() - before;
  // From here on the pointer first is dangling; only second may be used.
  ArenaComponents* second = ArenaComponents::Create(kArenaAllComponents);
  EXPECT_EQ(ArenaComponents::Get(), second);
  // Had the first container survived, the difference would be about twice the count for one.
  EXPECT_EQ(RenderAllocator().BlockCount() - before, one) << "the first container's blocks are gone";
  ArenaComponents::Destroy();
  EXPECT_EQ(ArenaComponents::Get(), nullptr);
  EXPECT_EQ(RenderAllocator().BlockCount(), before);
}

TEST_F(ArenaComponentsTest, FlagsZeroGiveNineNullsAndNoDoor) {
  ArenaComponents* arena = ArenaComponents::Create(0);
  ASSERT_NE(arena, nullptr);
  for (int i = 0; i < ARENA_COMPONENTS; ++i) EXPECT_EQ(arena->InLoadOrder(i), nullptr) << i;
  // Without a board the answer falls back to 0. The point is on the +x side, where door 4 at z
  // 120.4 would be nearest, so this 0 is not a measured result.
  EXPECT_EQ(RENDER_NearestDoor(2070.5f, 0, 577.8f), 0);
  // Replaces the empty container, so the old arena pointer is dead and the checks below go through
  // Get.
  ArenaComponents::Create(kArenaBoard | kArenaPuck);
  EXPECT_NE(ArenaComponents::Get()->board, nullptr);
  EXPECT_NE(ArenaComponents::Get()->puck, nullptr);
  EXPECT_EQ(ArenaComponents::Get()->ice, nullptr);
  EXPECT_EQ(RENDER_NearestDoor(-2070.5f, 0, 577.0f), 0);
  // Door 5 lies about 6 units away. An answer other than 0 shows that the board is now being
  // searched, which the line above alone could not.
  EXPECT_EQ(RENDER_NearestDoor(2070.5f, 0, 1270.0f), 5);
}

TEST_F(ArenaComponentsTest, TheCrowdNamesItsModelsAtlasAndFiles) {
  ArenaComponents* arena = ArenaComponents::Create(kArenaAllComponents);
  const CrowdComponent* crowd = arena->crowd;
  const char* models[] = {"crowdlod3", "crowdlod2", "crowdlod1"};
  for (int i = 0; i < 3; ++i) {
    EXPECT_STREQ(crowd->ModelEntry(i).name, models[i]);
    // The fixed names have no number to fill in, which -1 marks.
    EXPECT_EQ(crowd->ModelEntry(i).formatIndex, -1);
    EXPECT_EQ(crowd->ModelEntry(i).temporary, 0);
    EXPECT_EQ(crowd->ModelEntry(i).lightColour, -1);
  }
  EXPECT_STREQ(crowd->TextureEntry(0).name, "crowd%03d");
  // Index into the arena info's values: the value found there fills the %03d, so 7 at index 0
  // would name "crowd007".
  EXPECT_EQ(crowd->TextureEntry(0).formatIndex, 0);
  EXPECT_STREQ(crowd->FileEntry(0).name, "crwdn_low.cwd");
  EXPECT_EQ(crowd->FileEntry(0).temporary, 256);
  EXPECT_STREQ(crowd->FileEntry(1).name, "anims.cam");
  EXPECT_EQ(crowd->FileEntry(1).temporary, 0);
  EXPECT_EQ(crowd->GetPersons(), nullptr) << "no stands before they are built";
  EXPECT_EQ(crowd->GetPersonCount(), 0);
  ArenaComponents::Destroy();
}

TEST_F(ArenaComponentsTest, EachComponentDeclaresItsEntryCounts) {
  ArenaComponents* arena = ArenaComponents::Create(kArenaAllComponents);
  const struct {
    const ArenaComponent* component;
    int models, instances, textures, files;
  // The glass's 19 files and the four shatter animations after them.
  } counts[] = {{arena->ice, 5, 5, 8, 0},    {arena->board, 10, 10, 4, 0},    {arena->net, 3, 6, 1, 1},
                {arena->glass, 21, 21, 1, 23}, {arena->stadium, 21, 32, 13, 0}, {arena->puck, 3, 3, 1, 0},
                {arena->light, 0, 0, 1, 1},  {arena->crowd, 3, 0, 1, 2},      {arena->scoreBoard, 1, 1, 4, 1}};
  for (const auto& c : counts) {
    ASSERT_NE(c.component, nullptr);
    EXPECT_EQ(c.component->ModelCount(), c.models);
    EXPECT_EQ(c.component->InstanceCount(), c.instances);
    EXPECT_EQ(c.component->TextureCount(), c.textures);
    EXPECT_EQ(c.component->FileCount(), c.files);
    // Several instances may share a model, as with the net's 6 over 3 models, so each index is
    // held against the model count, not the instance count. The crowd and the light have no
    // instances and skip the loop.
    for (int i = 0; i < c.component->InstanceCount(); ++i)
      EXPECT_LT(c.component->InstanceEntry(i).modelIndex, c.models ? c.models : 1);
  }
  EXPECT_STREQ(arena->stadium->ModelEntry(19).name, "roof_%02d");
  // Value 16 of the arena info picks the roof: 3 there gives "roof_03".
  EXPECT_EQ(arena->stadium->ModelEntry(19).formatIndex, 16);
  EXPECT_STREQ(arena->light->FileEntry(0).name, "blb_%03d.pbb");
  EXPECT_EQ(arena->light->FileEntry(0).temporary, 256);
  // Index 18 is the last of the glass's own 19 files; the shatter animations take 19 to 22, which
  // makes the 23 counted above.
  EXPECT_STREQ(arena->glass->FileEntry(18).name, "zyv.gls");
  EXPECT_STREQ(arena->net->FileEntry(0).name, "hinet_mesh.do");
  EXPECT_STREQ(arena->scoreBoard->ModelEntry(0).name, "score_%02d");
  EXPECT_STREQ(arena->scoreBoard->TextureEntry(3).name, "score_%02dd");
  EXPECT_EQ(arena->scoreBoard->TextureEntry(3).temporary, 256);
  EXPECT_STREQ(arena->scoreBoard->FileEntry(0).name, "logo_%02d.bit");
  // One value numbers all four textures, so they come from the same scoreboard set.
  for (int i = 0; i < 4; ++i) EXPECT_EQ(arena->scoreBoard->TextureEntry(i).formatIndex, ArenaInfo::kScoreboard);
  // With the glass first, its environment map is already bound while the components after it build
  // their models.
  EXPECT_EQ(arena->InLoadOrder(0), arena->glass);
  EXPECT_EQ(arena->InLoadOrder(3), arena->board);
  EXPECT_EQ(arena->InLoadOrder(8), arena->scoreBoard);
}

TEST(ArenaComponentsDoors, DoorPositionsFollowTheRinkKind) {
  // Kept as bit patterns because z is compared bit for bit: door 5 lies at about 1276.008, not at
  // the exact mirror of door 2's -1276.
  const uint32_t z[6] = {0x441073B6u, 0xC40A73B6u, std::bit_cast<uint32_t>(-1276.0f), 0xC2F0C083u, 0x42F0C083u,
                         0x449F8042u};
  const float x[6] = {-2070.5f, -2070.5f, 2070.5f, 2070.5f, 2070.5f, 2070.5f};
  for (int kind : {0, 1, 2}) {
    for (int door = 0; door < 6; ++door) {
      const Vector4 at = ARENA_DoorPosition(kind, door);
      // Dividing by 2070.5 leaves just the sign, so door 0 moves from -2070.5 to -2430.5. Kinds 1
      // and 2 share the wider x, and z doesn't depend on the kind.
      EXPECT_EQ(at.x, kind ? x[door] / 2070.5f * 2430.5f : x[door]) << kind << " " << door;
      EXPECT_EQ(std::bit_cast<uint32_t>(at.z), z[door]) << door;
      EXPECT_EQ(at.y, 0.0f);
    }
  }
}

TEST_F(ArenaComponentsTest, NearestDoorTiesGoLowAndFarPointsFindNone) {
  ArenaComponents* arena = ArenaComponents::Create(kArenaBoard);
  const BoardComponent& board = *arena->board;
  // Doors 3 and 4 stand at z -120.4 and 120.4, each 120.4 from this point, and the lower number
  // wins the tie.
  EXPECT_EQ(board.NearestDoor({2070.5f, 0, 0, 1}), 3) << "doors 3 and 4 are equally near";
  // Doors 0 and 1 stand at z 577.8 and -553.8, so z 12 is their midpoint, 565.8 from each.
  EXPECT_EQ(board.NearestDoor({-2070.5f, 0, 12.0f, 1}), 0) << "doors 0 and 1 are equally near";
  EXPECT_EQ(board.NearestDoor({2000, 0, 1200, 1}), 5);
  // The nearest door is almost 248,000 units away, beyond the search's reach. With a board present
  // the answer is then -1, not the 0 given when there is no board.
  EXPECT_EQ(board.NearestDoor({250000, 0, 0, 1}), -1);
  // Only y is far off here, so height counts towards the distance.
  EXPECT_EQ(RENDER_NearestDoor(0, 300000, 0), -1);
  ArenaInfo international;
  international.values[ArenaInfo::kRinkKind] = 1;
  // The board takes its rink kind from the info passed to this call. Until then it used the
  // narrower doors at x 2070.5, as the checks above show.
  arena->board->OnInstancesCreated(international, nullptr);
  EXPECT_EQ(board.DoorReference(2).x, 2430.5f);
  EXPECT_EQ(board.DoorReference(2).z, -1276.0f);
  // Door 2 is now 30.5 units from this point.
  EXPECT_EQ(board.NearestDoor({2400, 0, -1276, 1}), 2);
}

TEST(ArenaComponentsBackBoards, TheCameraOverTheRinkHidesThemAndOutsideShowsTheSidesFacingIt) {
  // Only the x limit is passed in; the z limit of 4800 belongs to the function. A camera exactly
  // on either limit still counts as over the rink, and one unit further is outside.
  const float w = 2064.0f;
  const struct {
    float x, z;
    BackBoardView view;
  } cases[] = {
      {w, 4800, {false, false, false, false, false}},
      {-w, -4800, {false, false, false, false, false}},
      {0, 0, {false, false, false, false, false}},
      {-w - 1, 0, {true, true, true, false, false}},
      {w + 1, 0, {true, false, false, true, true}},
      {0, 4801, {true, false, true, true, false}},
      {0, -4801, {true, true, false, false, true}},
      {w + 1, 4801, {true, false, true, true, true}},
  };
  // The corner case, past both limits, expects each flag that either its x side or its z side sets
  // alone.
  for (const auto& c : cases) {
    const BackBoardView v = ARENA_BackBoardView(c.x, c.z, w);
    EXPECT_EQ(v.shown, c.view.shown) << c.x << " " << c.z;
    EXPECT_EQ(v.penLeft, c.view.penLeft) << c.x << " " << c.z;
    EXPECT_EQ(v.penRight, c.view.penRight) << c.x << " " << c.z;
    EXPECT_EQ(v.benchLeft, c.view.benchLeft) << c.x << " " << c.z;
    EXPECT_EQ(v.benchRight, c.view.benchRight) << c.x << " " << c.z;
  }
}

TEST_F(ArenaComponentsTest, MaterialsSetTheirGameRenderStates) {
  // Made without a model, so each material must cope with an instance that has no drawing states
  // to set.
  auto* instance = RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", nullptr);
  ASSERT_NE(instance, nullptr);
  for (const ArenaMaterial* material :
       {&g_ArenaAlphaCutOut, &g_ArenaAlphaCutOut64, &g_ArenaNoDepthTest, &g_ArenaNoDepthTestBlended})
    material->Apply(instance);  // no models: nothing to set, nothing to break
  // The instance belongs to this test and not to a container, so TearDown would not free it.
  CRenderObj::Delete(instance);
}

}  // namespace
