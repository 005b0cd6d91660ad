// The actors' models: the match's two coach outfits, the default archive's
// rows and texture files, which outfit each object over a coach model
// wears, and rows missing from the archive.
#include "cmn/render_qxgl/actors_file_manager.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <map>
#include <memory>

#include "actor_archive.h"
#include "cmn/render_qxgl/actor_figures.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "lib/cmn/render_qxgl/render_model.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "platform/math/runtime_rand.h"
#include "player_data.h"

namespace {

using namespace player_data;

// Remembers the texture file each object was given.
class RecordingActors : public ActorsFileManager {
 public:
  // Records the number before passing the call on, so the real binding still takes place. A second
  // bind of the same object overwrites the first, leaving the last file given.
  void BindTexture(CRenderObjFastModel* object, int file) override {
    files[object] = file;
    ActorsFileManager::BindTexture(object, file);
  }
  // Gives -1 for an object that was never bound. A null pointer that was never bound gives -1 as
  // well, so a -1 alone doesn't prove that the object exists.
  int FileOf(const CRenderObj* object) const {
    auto it = files.find(object);
    return it == files.end() ? -1 : it->second;
  }
  // The keys are plain addresses and own nothing, so they are meaningful only while the figures'
  // objects are alive.
  std::map<const CRenderObj*, int> files;
};

class ActorsFileManagerTest : public GameFolderTest {
 protected:
  void SetUp() override {
    GameFolderTest::SetUp();
    RUNTIME_setrandgenerator(&random);
    bones = std::make_unique<BoneBuffer>();
  }
  // Undoes SetUp in reverse. The runtime holds a pointer to the member random, so it must be
  // cleared before the fixture is destroyed or it would dangle.
  void TearDown() override {
    bones.reset();
    RUNTIME_setrandgenerator(nullptr);
    GameFolderTest::TearDown();
  }
  // Names in leftOut are archive entries to omit; the empty default writes the full archive. A
  // test that never calls this runs without an archive.
  void WriteArchive(const std::set<std::string>& leftOut = {}) {
    WriteFile(Game(ACTOR_ARCHIVE), ActorArchive(leftOut));
  }
  // Reads the number behind "coach", so "coach3" gives 3. The names held before StartLoad have
  // letters there, so sscanf converts nothing and the result is -1.
  static int Outfit(const ActorsFileManager& m, int which) {
    int n = -1;
    return std::sscanf(m.CoachTexture(which), "coach%d", &n) == 1 ? n : -1;
  }

  RuntimeRandom random;
  std::unique_ptr<BoneBuffer> bones;
};

TEST_F(ActorsFileManagerTest, TheTableHasEightRowsWithTheirTextures) {
  const struct {
    const char* name;
    int file;
  } kRows[] = {{"coach0", 0},   {"coach1", 0},    {"referee0", 2}, {"referee1", 2},
               {"refereeR", 2}, {"refereeS", -1}, {"trainer1", 3}, {"coachBench", 0}};
  for (int row = 0; row < ACTOR_MODEL_ROWS; ++row) {
    EXPECT_STREQ(ACTORMODEL_Row(row)->name, kRows[row].name);
    EXPECT_EQ(ACTORMODEL_Row(row)->textureFile, kRows[row].file);
  }
  EXPECT_EQ(ACTORMODEL_Row(8), nullptr);
  ActorsFileManager manager;
  // Until StartLoad picks the outfits, both names hold letters in place of a number.
  EXPECT_STREQ(manager.CoachTexture(0), "coachxx");
  EXPECT_STREQ(manager.CoachTexture(1), "coachyy");
  EXPECT_STREQ(manager.GetName(), "ActorsFileManager");
}

TEST_F(ActorsFileManagerTest, TheTwoCoachOutfitsDifferAndThePickIsUniform) {
  int counts[2][ACTOR_COACH_OUTFITS] = {};
  constexpr int kSeeds = 1000;
  for (int seed = 0; seed < kSeeds; ++seed) {
    // Each round gets its own fixed seed, 13 for round 0 and 7932 for round 1, so the counts are
    // the same on every run.
    random.Seed(static_cast<uint32_t>(seed) * 7919u + 13u);
    ActorsFileManager manager;
    // No archive is written in this test: the outfits are picked even when there is nothing to
    // load.
    manager.StartLoad();
    const int first = Outfit(manager, 0), second = Outfit(manager, 1);
    ASSERT_GE(first, 0);
    ASSERT_LT(first, ACTOR_COACH_OUTFITS);
    ASSERT_GE(second, 0);
    ASSERT_LT(second, ACTOR_COACH_OUTFITS);
    ASSERT_NE(first, second) << "seed " << seed;
    ++counts[0][first];
    ++counts[1][second];
  }
  // Chi-squared over 7 cells (6 degrees of freedom): 22.46 is the 0.999 quantile.
  for (const auto& cells : counts) {
    double chi2 = 0;
    // 1000 rounds over 7 outfits expect about 142.9 each. An outfit picked 160 times adds 17.1
    // squared over 142.9, about 2.1, to the sum.
    const double expected = static_cast<double>(kSeeds) / ACTOR_COACH_OUTFITS;
    for (int c : cells) chi2 += (c - expected) * (c - expected) / expected;
    EXPECT_LT(chi2, 22.46);
  }
}

TEST_F(ActorsFileManagerTest, TheDefaultArchiveHoldsEveryModelAndTextureFile) {
  WriteArchive();
  ActorsFileManager manager;
  manager.StartLoad();
  manager.Build();
  for (int row = 0; row < ACTOR_MODEL_ROWS; ++row) EXPECT_NE(manager.Model(row), nullptr) << row;
  for (int t = 0; t < ACTOR_TEXTURE_FILES; ++t) {
    auto* file = static_cast<CTextureFile*>(manager.GetResource(t));
    ASSERT_NE(file, nullptr) << t;
    EXPECT_EQ(file->GetNumEntries(), 1) << t;
  }
  // Neither 4 nor -1 numbers a texture file, and both must give null instead of reading outside
  // the table.
  EXPECT_EQ(manager.GetResource(4), nullptr);
  EXPECT_EQ(manager.GetResource(-1), nullptr);
  // Every player and the referee find a variation of the shadow row.
  EXPECT_GE(manager.Model(ACTOR_REFEREE_SHADOW)->GetData()->VariationCount(), 41);
}

TEST_F(ActorsFileManagerTest, TheFirstObjectOfACoachModelWearsOutfitZeroAndTheLaterOnesOutfitOne) {
  WriteArchive();
  RecordingActors manager;
  manager.StartLoad();
  manager.Build();
  CSkeleton skeleton;
  ActorFigures figures;
  figures.AssembleModels(&manager, &skeleton);
  // Row 1: figure 0's, figure 1's, then figure 6's skin (the third still outfit 1).
  EXPECT_EQ(manager.FileOf(figures.Figure(0).parts[0]), 0);
  // The first-or-later count runs per model row, not over all coaches: both parts of figure 0 and
  // its bench figure get file 0, which a single shared count could give only once.
  EXPECT_EQ(manager.FileOf(figures.Figure(0).parts[1]), 0);
  EXPECT_EQ(manager.FileOf(figures.Figure(1).parts[0]), 1);
  EXPECT_EQ(manager.FileOf(figures.Figure(1).parts[1]), 1);
  EXPECT_EQ(manager.FileOf(figures.Figure(6).parts[1]), 1);
  EXPECT_EQ(manager.FileOf(figures.Figure(0).benchFigure), 0);
  EXPECT_EQ(manager.FileOf(figures.Figure(1).benchFigure), 1);
  EXPECT_EQ(manager.FileOf(figures.Figure(2).parts[0]), 2);
  EXPECT_EQ(manager.FileOf(figures.Figure(2).parts[1]), 2);
  for (int k : {3, 4, 5}) EXPECT_EQ(manager.FileOf(figures.Figure(k).parts[1]), 3) << k;
  // FileOf would also return -1 for a missing shadow, so the next two checks prove that the object
  // was made and is a ShadowObject.
  EXPECT_EQ(manager.FileOf(figures.Figure(2).parts[PART_SHADOW]), -1) << "the shadow has no texture";
  ASSERT_NE(figures.Figure(2).parts[PART_SHADOW], nullptr);
  EXPECT_EQ(figures.Figure(2).parts[PART_SHADOW]->GetType(), ShadowObject::kType);
  // A third bench coach has no outfit of his own: refused.
  EXPECT_EQ(manager.CreateInstance(ACTOR_COACH_BENCH), nullptr);
  // The outfits are the textures of this match's coach files.
  EXPECT_NE(manager.GetResource(0), manager.GetResource(1));
  // The figures go while the manager and skeleton they were assembled from still exist.
  figures.Destroy();
}

TEST_F(ActorsFileManagerTest, ARowMissingFromTheArchiveGivesNoObjectsAndTheFiguresSkipIt) {
  // One entry is dropped from each of two rows, with a different extension each time. Losing
  // either kind is enough to leave its row without a model.
  WriteArchive({"referee0.ord", "trainer1.orl"});
  ActorsFileManager manager;
  manager.StartLoad();
  manager.Build();
  EXPECT_EQ(manager.Model(ACTOR_REFEREE0), nullptr);
  EXPECT_EQ(manager.Model(ACTOR_TRAINER), nullptr);
  EXPECT_NE(manager.Model(ACTOR_REFEREE1), nullptr);
  CSkeleton skeleton;
  EXPECT_EQ(manager.CreateSkin(ACTOR_REFEREE0, &skeleton, 40), nullptr);
  EXPECT_EQ(manager.CreateInstance(ACTOR_TRAINER), nullptr);
  ActorFigures figures;
  figures.AssembleModels(&manager, &skeleton);
  EXPECT_EQ(figures.Figure(2).parts[0], nullptr);
  // With the first part missing, group A stays empty, while the second part, from the intact row,
  // still heads group B.
  EXPECT_EQ(figures.Figure(2).groupA.FirstChild(), nullptr);
  EXPECT_EQ(figures.Figure(2).groupB.FirstChild(), figures.Figure(2).parts[1]);
  // Figures 3 to 5 all draw on the trainer row, so one missing entry empties group B of all three.
  for (int k : {3, 4, 5}) EXPECT_EQ(figures.Figure(k).groupB.FirstChild(), nullptr) << k;
  figures.Destroy();
}

TEST_F(ActorsFileManagerTest, NoArchiveBuildsNothing) {
  ActorsFileManager manager;
  manager.StartLoad();
  manager.Build();
  for (int row = 0; row < ACTOR_MODEL_ROWS; ++row) EXPECT_EQ(manager.Model(row), nullptr) << row;
  for (int t = 0; t < ACTOR_TEXTURE_FILES; ++t) EXPECT_EQ(manager.GetResource(t), nullptr) << t;
  CSkeleton skeleton;
  // The shadow row has no texture file in any case, so the null here comes from its missing model.
  EXPECT_EQ(manager.CreateSkin(ACTOR_REFEREE_SHADOW, &skeleton, 0), nullptr);
}

}  // namespace
