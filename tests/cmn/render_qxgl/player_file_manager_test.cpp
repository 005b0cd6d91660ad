// The player model set from a players' archive made here: rows by load
// mask, missing members, instances by row and by name, skins and helmets.
#include "cmn/render_qxgl/player_file_manager.h"
#include "cmn/render_qxgl/shadow_object.h"

#include <gtest/gtest.h>

#include <cstring>
#include <set>

#include "archive_tool.h"
#include "cmn/render_qxgl/hr_helmet.h"
#include "data_source.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "player_data.h"
#include "cached_builds.h"

namespace {

using namespace player_data;

// Rows by the load masks of the table, typed from it.
const std::set<int> kMask1 = {0, 1, 5, 6, 10, 11, 12, 13, 14, 15, 16, 24, 25, 29, 30, 31, 32};
// Rows 39 and 40 stand in both this set and kMask4, so their expected mask is 2 | 4 = 6. No other
// row is in two sets, and together the three sets cover rows 0 to 40.
const std::set<int> kMask2 = {2, 3, 4, 17, 18, 19, 20, 21, 22, 23, 39, 40};
const std::set<int> kMask4 = {7, 8, 9, 26, 27, 28, 33, 34, 35, 36, 37, 38, 39, 40};

// A test here writes its archive first, then loads a manager and asks it for objects, because the
// rows that come up empty are decided by what the archive holds at load time.
class PlayerFileManagerTest : public GameFolderTest {
 protected:
  // The archive with every row but those named.
  void WriteArchive(const std::set<std::string>& leftOut = {}) {
    // Each row has two members, .ord and .orl, and all rows share the same Figure bytes. Models
    // therefore can't be told apart by content, which is why the tests compare model pointers.
    // leftOut takes full member names with the extension, so one half of a row can be dropped
    // alone.
    std::vector<BigfMember> members;
    for (int row = 0; row < PLAYER_MODEL_ROWS; ++row) {
      const std::string name = PLAYERMODEL_Row(row)->name;
      if (!leftOut.count(name + ".ord")) members.push_back({name + ".ord", Figure().first});
      if (!leftOut.count(name + ".orl")) members.push_back({name + ".orl", Figure().second});
    }
    WriteFile(Game(PLAYER_MODEL_ARCHIVE), Archive(members));
  }
  // Requests come before the build, and both take the same mask.
  static void Load(PlayerFileManager& manager, int mask) {
    manager.RequestModels(mask);
    manager.BuildModels(mask);
  }
};

TEST_F(PlayerFileManagerTest, TheTableHasFortyOneRowsInItsOrder) {
  const char* names[] = {"player0",   "player1",   "player2",      "playerS",      "playerR",      "goalie0",
                         "goalie1",   "goalie2",   "goalieS",      "goalieR",      "playerBench0", "playerBench1",
                         "playerBench2", "playerBench3", "playerBench4", "playerBench5", "phelm_1", "phelm0_2",
                         "phelm1_2",  "visor0_2",  "pglovel",      "pglover",      "stickl0_2",    "stickr0_2",
                         "ghelm0_1",  "ghelm1_1",  "ghelm0_2",     "ghelm1_2",     "gvisor0_2",    "gtrapl_1",
                         "gtrapr_1",  "gtrapl_0",  "gtrapr_0",     "gblockl",      "gblockr",      "gtrapl",
                         "gtrapr",    "gstickl",   "gstickr",      "lefthand",     "righthand"};
  for (int row = 0; row < PLAYER_MODEL_ROWS; ++row) {
    EXPECT_STREQ(PLAYERMODEL_Row(row)->name, names[row]);
    // The expected mask is put together from the three sets: row 0 gives 1, row 7 gives 4, and row
    // 39 gives 2 | 4 = 6.
    const int mask = (kMask1.count(row) ? 1 : 0) | (kMask2.count(row) ? 2 : 0) | (kMask4.count(row) ? 4 : 0);
    EXPECT_EQ(PLAYERMODEL_Row(row)->mask, mask) << row;
  }
  EXPECT_EQ(PLAYERMODEL_Row(41), nullptr);
}

TEST_F(PlayerFileManagerTest, LoadMasksSelectTheirRows) {
  WriteArchive();
  // Masks 6 and 7 combine bits: a row loads when it shares at least one bit with the request, so
  // row 39 loads for 2, 4, 6 and 7 but not for 1. Each mask gets a new manager so that rows of an
  // earlier mask can't be counted.
  for (int mask : {1, 2, 4, 6, 7}) {
    PlayerFileManager manager;
    Load(manager, mask);
    for (int row = 0; row < PLAYER_MODEL_ROWS; ++row) {
      const bool selected = ((mask & 1) && kMask1.count(row)) || ((mask & 2) && kMask2.count(row)) ||
                            ((mask & 4) && kMask4.count(row));
      EXPECT_EQ(manager.Model(row) != nullptr, selected) << "mask " << mask << " row " << row;
    }
  }
}

TEST_F(PlayerFileManagerTest, InstancesByNameMatchTheBeginningIgnoringCase) {
  WriteArchive();
  PlayerFileManager manager;
  // This pair takes no mask. The cases below need rows of mask 1 (0 and 10) and of mask 4 (7), so
  // it has to load more than one group.
  manager.StartLoad();
  manager.Build();
  // The text given must be the beginning of a row's name, and the first such row in table order
  // wins: "player" finds player0, "playerb" finds playerBench0 at row 10. It doesn't work the
  // other way round, so "player0x", longer than player0, finds nothing.
  const struct {
    const char* name;
    int row;
  } cases[] = {{"player", 0}, {"", 0}, {"GOALIE2", 7}, {"playerb", 10}, {"righthand", 40}, {"nobody", -1},
               {"player0x", -1}};
  for (const auto& c : cases) {
    CRenderObj* instance = manager.CreateInstanceByName(c.name);
    if (c.row < 0) {
      EXPECT_EQ(instance, nullptr) << c.name;
      continue;
    }
    ASSERT_NE(instance, nullptr) << c.name;
    EXPECT_EQ(static_cast<CRenderObjFastModel*>(instance)->GetRenderModel(), manager.Model(c.row)) << c.name;
    CRenderObj::Delete(instance);
  }
  EXPECT_EQ(manager.CreateInstanceByName(nullptr), nullptr);
}

TEST_F(PlayerFileManagerTest, AnEmptyNameMatchesTheFirstLoadedRow) {
  // Without its .ord, row 0 has no model. The search passes over such a row instead of stopping
  // there with a null, so the first match is row 1.
  WriteArchive({"player0.ord"});
  PlayerFileManager manager;
  Load(manager, 7);
  CRenderObj* instance = manager.CreateInstanceByName("");
  ASSERT_NE(instance, nullptr);
  EXPECT_EQ(static_cast<CRenderObjFastModel*>(instance)->GetRenderModel(), manager.Model(1));
  CRenderObj::Delete(instance);
}

TEST_F(PlayerFileManagerTest, ShadowRowsMakeShadowObjects) {
  WriteArchive();
  PlayerFileManager manager;
  Load(manager, 7);
  // Rows 3 and 8 are playerS and goalieS. CreateSkin picks the class of the object by row, and the
  // type value is how a caller can tell a shadow from an ordinary skin.
  for (int row : {3, 8}) {
    RenderSkin* shadow = manager.CreateSkin(row, 0, nullptr);
    ASSERT_NE(shadow, nullptr) << row;
    EXPECT_EQ(shadow->GetType(), ShadowObject::kType) << row;
    CRenderObj::Delete(shadow);
  }
  // An ordinary row, with a part index other than zero to show that the second argument reaches
  // the skin.
  RenderSkin* skin = manager.CreateSkin(2, 4, nullptr);
  ASSERT_NE(skin, nullptr);
  EXPECT_EQ(skin->partIndex, 4);
  CRenderObj::Delete(skin);
}

TEST_F(PlayerFileManagerTest, AMissingMemberLeavesItsRowEmptyAndEveryRequestOnItAnswersNone) {
  // One row loses its .orl and the other its .ord, so the test shows that both halves are needed.
  // These are rows 19 and 24.
  WriteArchive({"visor0_2.orl", "ghelm0_1.ord"});
  PlayerFileManager manager;
  Load(manager, 7);
  for (int row : {19, 24}) {
    EXPECT_EQ(manager.Model(row), nullptr);
    EXPECT_EQ(manager.CreateInstance(row), nullptr);
    EXPECT_EQ(manager.CreateSkin(row, 0, nullptr), nullptr);
    EXPECT_EQ(manager.CreateHelmet(row, 0), nullptr);
  }
  // Row 18, the neighbour of an empty row, still loads: a missing member doesn't end the build or
  // shift the rows after it.
  EXPECT_NE(manager.Model(18), nullptr);
  // The nearest indices outside the table on both sides, 41 and -1, answer null just as an empty
  // row does.
  EXPECT_EQ(manager.CreateInstance(41), nullptr);
  EXPECT_EQ(manager.CreateInstance(-1), nullptr);
}

TEST_F(PlayerFileManagerTest, WithoutTheArchiveEveryRowIsEmpty) {
  // No archive is written here, so the request and the build must both get through without the
  // file and leave null models.
  PlayerFileManager manager;
  Load(manager, 7);
  for (int row = 0; row < PLAYER_MODEL_ROWS; ++row) EXPECT_EQ(manager.Model(row), nullptr);
  EXPECT_EQ(manager.CreateInstanceByName(""), nullptr);
}

TEST_F(PlayerFileManagerTest, AHelmetCarriesItsPlayerAndDrawsWhereItWasPlaced) {
  WriteArchive();
  PlayerFileManager manager;
  Load(manager, 7);
  HRHelmet* helmet = manager.CreateHelmet(16, 23);
  ASSERT_NE(helmet, nullptr);
  EXPECT_EQ(helmet->playerIndex, 23);
  EXPECT_EQ(helmet->GetType(), 1);
  // The matrix is set by the caller, and Render must leave it as it was: the element reads 40
  // before and after the draw.
  helmet->matrix.m[12] = 40.0f;
  helmet->Render();
  EXPECT_EQ(helmet->matrix.m[12], 40.0f);
  CRenderObj::Delete(helmet);
  EXPECT_STREQ(manager.GetName(), "PlayerFileManager");
  EXPECT_EQ(manager.GetResource(0), nullptr);
  EXPECT_EQ(manager.GetSecondResource(0), nullptr);
}

// The default players' archive gives every player a row's model of its own:
// each render object of a row takes the next variation, 40 for a skater's
// rows, 8 for a goalie's, and one more draws nothing.
TEST_F(PlayerFileManagerTest, TheDefaultSetHasAModelForEveryPlayerOfARow) {
  const std::filesystem::path folder = std::filesystem::path(GELVARO_DATA_DIR) / "gamedata" / "players.viv";
  std::vector<BigfMember> members;
  // The && ends at the first failed step, so the models are never built from a member list that
  // couldn't be read.
  std::string error;
  ASSERT_TRUE(tools::membersOf(folder, false, &members, &error) && CachedBuildModelMembers(folder, members, error))
      << error;
  WriteFile(Game(PLAYER_MODEL_ARCHIVE), Archive(members));
  PlayerFileManager manager;
  Load(manager, 7);
  const struct {
    int row, players;
  } cases[] = {{0, 40}, {2, 40}, {3, 40}, {17, 40}, {22, 40}, {7, 8}, {26, 8}, {37, 8}};
  for (const auto& c : cases) {
    std::vector<RenderSkin*> skins;
    // The loop runs to c.players inclusive, so row 0 gets 41 skins and row 7 gets 9. All of them
    // exist together while the variations are checked, and they are deleted only afterwards.
    for (int j = 0; j <= c.players; ++j) skins.push_back(manager.CreateSkin(c.row, j, nullptr));
    for (int j = 0; j < c.players; ++j) {
      ASSERT_NE(skins[j], nullptr) << c.row;
      EXPECT_EQ(skins[j]->VariationIndex(), j) << c.row;
      EXPECT_GT(skins[j]->ModelCount(), 0) << c.row << " player " << j;
    }
    // The skin past the last player is still a real object, not null; it only has no models to
    // draw.
    EXPECT_EQ(skins[c.players]->ModelCount(), 0) << c.row;
    for (RenderSkin* skin : skins) CRenderObj::Delete(skin);
  }
}

}  // namespace
