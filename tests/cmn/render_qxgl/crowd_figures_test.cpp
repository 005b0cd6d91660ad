// The animated crowd figures: slots bound to the crowd entries of the player
// render table, their skins from the crowd file manager, the atlas cell each
// skin draws, and the module of the default data.
#include "cmn/render_qxgl/crowd_figures.h"
#include "cached_builds.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <vector>

#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "data_source.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "player_data.h"

namespace {

using namespace player_data;

// Hands out model-less skins and counts the requests.
class FakeCrowdFiles : public RenderFileManager {
 public:
  // Keeps the requested numbers in order, so a test can see which entries asked for a skin, in
  // what order, and that no other did.
  CRenderObj* CreateInstance(int pose) override {
    poses.push_back(pose);
    return RENDER_New<RenderSkin>("RenderSkin", nullptr, nullptr, pose);
  }
  const char* GetName() const override { return "FakeCrowdFiles"; }
  std::vector<int> poses;
};

// Gives each test a fresh player table. TearDown deletes the skins while the table still exists,
// and it also runs after tests that made none or have already deleted theirs.
class CrowdFiguresTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    RENDER_ResetPlayerObjects();
    RENDER_CreatePlayerTable();
  }
  void TearDown() override {
    figures.DeleteSkins();
    RENDER_DeletePlayerTable();
    RENDER_ResetPlayerObjects();
    GameFolderTest::TearDown();
  }
  // Writes the whole kind word, so a test can also set bits above the low four.
  static void Kind(int entry, int kind) { RENDER_GetPlayerObject(entry)->kindWord = kind; }

  CrowdFigures figures;
  FakeCrowdFiles files;
};

TEST_F(CrowdFiguresTest, EntriesOfAnotherKindLeaveEverySlotEmpty) {
  for (int e = CROWD_FIRST_ENTRY; e < RENDER_PLAYER_ENTRIES; ++e) Kind(e, 5);
  figures.Bind();
  figures.CreateSkins(&files);
  EXPECT_TRUE(files.poses.empty());
  for (int i = 0; i < CROWD_FIGURE_SLOTS; ++i) {
    EXPECT_EQ(figures.Slot(i).renderEntry, nullptr) << i;
    EXPECT_EQ(figures.Skin(i), nullptr) << i;
  }
  EXPECT_EQ(CROWD_AtlasParameters().uvOffset, nullptr);
  EXPECT_EQ(CROWD_AtlasParameters().uvMatrix, nullptr);
  // Both atlas pointers are null at this point, so applying a cell has to return without writing.
  RenderSkin skin(nullptr, nullptr, 52);
  CROWD_ApplyAtlasCell(&skin);  // nothing to write into
}

TEST_F(CrowdFiguresTest, KindsSixAndSevenFillTheSlotsInOrderWithSkinsThatPickTheirCell) {
  // The kind is the low four bits of the kind word.
  for (int e : {47, 50, 51, 60}) Kind(e, e == 50 ? 0x17 : 6);
  Kind(48, 8);
  figures.Bind();
  figures.CreateSkins(&files);
  const int expected[] = {47, 50, 51, 60};
  EXPECT_EQ(files.poses, std::vector<int>(std::begin(expected), std::end(expected)));
  for (int i = 0; i < CROWD_FIGURE_SLOTS; ++i) {
    // Slots are filled without gaps: entries 47, 50, 51 and 60 land in slots 0 to 3, and the
    // remaining slots report -1.
    const int entry = i < 4 ? expected[i] : -1;
    EXPECT_EQ(figures.Slot(i).GetInstance(), entry) << i;
    EXPECT_EQ(figures.Slot(i).lod, LOD_CULLED) << i;
    ASSERT_EQ(figures.Skin(i) != nullptr, i < 4) << i;
    if (i < 4) {
      EXPECT_EQ(figures.Skin(i)->partIndex, entry);
      EXPECT_EQ(figures.Skin(i)->preRender, &CROWD_ApplyAtlasCell);
    }
  }
  // Only the visible slots (state 0) are drawn.
  figures.Slot(0).lod = 0;
  figures.Slot(1).lod = LOD_INACTIVE;
  figures.Slot(3).lod = 0;
  CRenderObjGroup list;
  figures.AddVisible(&list);
  std::vector<CRenderObj*> drawn;
  for (CRenderObj* c = list.FirstChild(); c; c = c->next) drawn.push_back(c);
  // The list only links the skins. They are taken out before it leaves scope and stay with the
  // figures, whose DeleteSkins runs in TearDown.
  list.RemoveAll();
  EXPECT_EQ(drawn, (std::vector<CRenderObj*>{figures.Skin(0), figures.Skin(3)}));
}

TEST_F(CrowdFiguresTest, EveryFigureDrawsItsOwnCellOfTheSixByThreeAtlas) {
  // Typed from the grid: column n mod 6, row n div 6.
  const struct {
    // The n of the grid is the entry minus 47: entry 55 gives n = 8, column 2 and row 1, so u is
    // 2/6 and v is 1/3.
    int entry;
    float u, v;
  } kCells[] = {{47, 0, 0},         {48, 1 / 6.f, 0},       {51, 4 / 6.f, 0},     {52, 5 / 6.f, 0},
                {53, 0, 1 / 3.f},   {55, 2 / 6.f, 1 / 3.f}, {58, 5 / 6.f, 1 / 3.f}, {59, 0, 2 / 3.f},
                {62, 3 / 6.f, 2 / 3.f}, {64, 5 / 6.f, 2 / 3.f}};
  // Filled with 9 so that the zeros expected in the last two elements prove that all four are
  // written.
  float offset[4] = {9, 9, 9, 9};
  float matrix[16];
  std::copy(g_IdentityMatrix4.m, g_IdentityMatrix4.m + 16, matrix);
  CROWD_AtlasParameters() = {offset, matrix};
  for (const auto& c : kCells) {
    RenderSkin skin(nullptr, nullptr, c.entry);
    CROWD_ApplyAtlasCell(&skin);
    EXPECT_FLOAT_EQ(offset[0], c.u) << c.entry;
    EXPECT_FLOAT_EQ(offset[1], c.v) << c.entry;
    EXPECT_EQ(offset[2], 0.0f);
    EXPECT_EQ(offset[3], 0.0f);
    // The cell is also written as a translation in the matrix's third row, elements 8 and 9, while
    // the diagonal elements checked below stay 1.
    EXPECT_FLOAT_EQ(matrix[8], c.u) << c.entry;
    EXPECT_FLOAT_EQ(matrix[9], c.v) << c.entry;
    EXPECT_EQ(matrix[0], 1.0f);
    EXPECT_EQ(matrix[10], 1.0f);
  }
  // The parameters are global and point at this test's local arrays, so they are cleared before
  // those go out of scope.
  CROWD_AtlasParameters() = {};
}

TEST_F(CrowdFiguresTest, TheDefaultModuleGivesEachOfTheEighteenFiguresItsOwnVariation) {
  // Built before the module exists in the game folder, this manager shows that missing data gives
  // a null skin, not a failure.
  NISCrowdFileManager empty;
  empty.Build();
  EXPECT_EQ(empty.CreateInstance(47), nullptr) << "no module, no skins";
  const std::filesystem::path data = std::filesystem::path(GELVARO_DATA_DIR) / "gamedata";
  ASSERT_TRUE(CachedBuildSource(data / "NIScrowd.modelset.txt", Game("gamedata")));
  BoneBuffer bones;
  ASSERT_TRUE(bones.held);
  NISCrowdFileManager manager;
  manager.Build();
  ASSERT_NE(manager.Model(), nullptr);
  EXPECT_EQ(manager.Model()->GetData()->VariationCount(), CROWD_FIGURE_SLOTS);
  // With all entries of a crowd kind, slot i holds the i-th crowd entry, which is why variation i
  // is expected for it below.
  for (int e = CROWD_FIRST_ENTRY; e < RENDER_PLAYER_ENTRIES; ++e) Kind(e, 7);
  figures.Bind();
  figures.CreateSkins(&manager);
  for (int i = 0; i < CROWD_FIGURE_SLOTS; ++i) {
    ASSERT_NE(figures.Skin(i), nullptr) << i;
    EXPECT_GT(figures.Skin(i)->ModelCount(), 0) << i;
    EXPECT_EQ(figures.Skin(i)->VariationIndex(), i);
  }
  // Deleted here and not left to TearDown, because the manager and the bone buffer are locals that
  // are gone by then. Deleting the skins also clears the atlas pointers.
  figures.DeleteSkins();
  EXPECT_EQ(CROWD_AtlasParameters().uvOffset, nullptr);
}

}  // namespace
