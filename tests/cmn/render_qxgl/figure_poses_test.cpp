// The figures' skeletons as their skins see them: the match's body parts
// hang on the figures' animation parts in the world, and the skins take each
// figure's root off, the body's, the face's and the hands' alike; the body
// posed by the data set's animations keeps its model's shape wherever it stands.
#include "cmn/render_qxgl/figure_poses.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

#include "anim/banks/anim_bank.h"
#include "anim/banks/player_banks.h"
#include "anim/objects/animation_bank.h"
#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/player/body_parts_fixture.h"
#include "anim/player/player_part.h"
#include "anim/pool/pool.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/player_object_set.h"
#include "cmn/render_qxgl/player_objects.h"
#include "lib/cmn/render_qxgl/render_fast_model.h"
#include "default_game_data.h"
#include "platform/memory/memory.h"

namespace {

constexpr int kHandBones = 2;
// The face's skinning matrices: the figure's upback, neck and head, then its jaw.
constexpr int kFaceMatrices = 4;

class HandPoses : public BodyPartsFixture {
 protected:
  void SetUp() override {
    BodyPartsFixture::SetUp();
    file("lhandsk.o", SkeletonModule("LHand", {{"hand", "", "", {0, 0, 0}}, {"finger", "hand", "", {0, -6, 0}}}));
    file("faceskel.o", SkeletonModule("Face", {{"jaw", "", "", {0, 0, 0}}}));
    InitBodyPartSkeletons("faceskel.o", "lhandsk.o", "rhandsk.o", 0);
    InitBodyAnimParts(kFigures, &clock, &clock2);
  }
  // Figure 1 turned about the vertical by angle and standing at (x, 0, z);
  // the first count skinning matrices as the skeleton answers them.
  static std::vector<float> SkinMatrices(CSkeleton* skeleton, float angle, float x, float z, int count = kHandBones) {
    CAnimPart* body = ANIM_GetPlayerPartList()->GetPart(1);
    const float c = std::cos(angle), s = std::sin(angle);
    const float placement[16] = {c, 0, -s, 0, 0, 1, 0, 0, s, 0, c, 0, x, 0, z, 1};
    body->EvaluateWorld(placement);
    body->PoseChanged();
    const float* m = skeleton->GetBoneMatrices(1, CSkeleton::kSkinMatrices, 0);
    return m ? std::vector<float>(m, m + 16 * count) : std::vector<float>{};
  }
};

// The left hand (root at the figure's "lHand", 100 up) skinned the same
// wherever the figure stands and however it is turned, while the match's own
// hand skeleton answers in the world; no right-hand file, no right hand.
TEST_F(HandPoses, HandSkinsAreTakenOffTheFiguresRoot) {
  BodyPartPoseSkeleton left(kBodyPartLeftHand), right(kBodyPartRightHand);
  ASSERT_NE(left.Get(), nullptr);
  EXPECT_EQ(right.Get(), nullptr);
  const std::vector<float> atRest = SkinMatrices(left.Get(), 0.0f, 0.0f, 0.0f);
  ASSERT_EQ(atRest.size(), 16u * kHandBones);
  // Stored transposed: the translation is the last column.
  EXPECT_NEAR(atRest[3], 0.0f, 1e-3f);
  EXPECT_NEAR(atRest[7], 100.0f, 1e-3f);
  EXPECT_NEAR(atRest[11], 0.0f, 1e-3f);
  const std::vector<float> moved = SkinMatrices(left.Get(), 1.1f, 500.0f, -300.0f);
  ASSERT_EQ(moved.size(), atRest.size());
  for (size_t i = 0; i < atRest.size(); ++i) EXPECT_NEAR(moved[i], atRest[i], 1e-3f) << i;
  const std::vector<float> world = SkinMatrices(ANIM_GetLeftHandSkeleton(), 1.1f, 500.0f, -300.0f);
  ASSERT_EQ(world.size(), atRest.size());
  EXPECT_NEAR(world[3], 500.0f, 1e-3f);
  EXPECT_NEAR(world[7], 100.0f, 1e-3f);
  EXPECT_NEAR(world[11], -300.0f, 1e-3f);
}

// The face (its jaw at the figure's head, 150 up, after the figure's three
// listed bones) is skinned the same wherever the figure stands, so that the
// figure's placement alone places it; the match's face skeleton answers in
// the world.
TEST_F(HandPoses, FaceSkinsAreTakenOffTheFiguresRootListedBonesIncluded) {
  BodyPartPoseSkeleton face(kBodyPartFace);
  ASSERT_NE(face.Get(), nullptr);
  const std::vector<float> atRest = SkinMatrices(face.Get(), 0.0f, 0.0f, 0.0f, kFaceMatrices);
  ASSERT_EQ(atRest.size(), 16u * kFaceMatrices);
  const float* jaw = &atRest[16 * 3];
  EXPECT_NEAR(jaw[3], 0.0f, 1e-3f);
  EXPECT_NEAR(jaw[7], 150.0f, 1e-3f);
  EXPECT_NEAR(jaw[11], 0.0f, 1e-3f);
  for (int listed = 0; listed < 3; ++listed)
    for (int i = 0; i < 16; ++i)
      EXPECT_NEAR(atRest[16 * listed + i], i % 5 == 0 ? 1.0f : 0.0f, 1e-3f) << "listed " << listed << " " << i;
  const std::vector<float> moved = SkinMatrices(face.Get(), -0.7f, -800.0f, 1200.0f, kFaceMatrices);
  ASSERT_EQ(moved.size(), atRest.size());
  for (size_t i = 0; i < atRest.size(); ++i) EXPECT_NEAR(moved[i], atRest[i], 1e-3f) << i;
  const std::vector<float> world = SkinMatrices(ANIM_GetFaceSkeleton(), -0.7f, -800.0f, 1200.0f, kFaceMatrices);
  ASSERT_EQ(world.size(), atRest.size());
  EXPECT_NEAR(world[16 * 3 + 3], -800.0f, 1e-3f);
  EXPECT_NEAR(world[16 * 3 + 11], 1200.0f, 1e-3f);
  EXPECT_NEAR(world[3], -800.0f, 1e-3f) << "the listed upback in the world too";
}

// A vertex of the skater model "player2" of the data set and the bone that
// carries it (its palette entry's bone).
struct ModelVertex {
  double at[3];
  int bone;
};
std::vector<ModelVertex> SkaterModel() {
  std::ifstream text(std::string(GELVARO_DATA_DIR) + "/gamedata/players.viv/player2.model.txt");
  std::vector<int> entries;
  std::vector<ModelVertex> vertices;
  std::vector<int> entryOf;
  int palettes = 0;
  std::string line;
  while (std::getline(text, line)) {
    std::istringstream words(line);
    std::string word;
    words >> word;
    if (word == "palette") ++palettes;
    int bone = 0;
    if (word == "entry" && palettes == 1 && words >> bone) entries.push_back(bone);
    ModelVertex vertex{};
    int entry = 0;
    if (word == "vertex" && words >> vertex.at[0] >> vertex.at[1] >> vertex.at[2] >> entry) {
      vertices.push_back(vertex);
      entryOf.push_back(entry);
    }
  }
  for (size_t i = 0; i < vertices.size(); ++i)
    vertices[i].bone = entryOf[i] >= 0 && entryOf[i] < static_cast<int>(entries.size()) ? entries[entryOf[i]] : -1;
  return vertices;
}

// The extents of a figure along its own forward, up and left axes.
struct Extents {
  double forward, up, left;
};

// Skaters posed by the data set's animations as a match poses them: the
// figures' part list over "gamedata/skel.o", a body sampled into the part,
// its root placed where the player stands. The skater model skinned by the
// figures' skeleton and placed by the root's matrix stands as tall, wide and
// deep as it does at the origin facing ahead, wherever he stands and however
// he is turned, and as tall and wide as the model: nothing between the
// animation and the skins flattens or stretches a figure.
class DataSetFigures : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(data.Load());
    ASSERT_TRUE(CNSMem::Init());  // the render allocator's heap
    CNSMem::Get(0);
    ASSERT_TRUE(figures.Load());
    model = SkaterModel();
    ASSERT_GT(model.size(), 100u);
  }
  void TearDown() override {
    figures.Release();
    data.Unload();
  }
  // Figure kFigure posed in animation id at frame, standing at (x, z) facing heading.
  void Pose(int id, float frame, float x, float z, float heading) {
    CAnimPart* part = ANIM_GetPlayerPartList()->GetPart(kFigure);
    ASSERT_NE(part, nullptr);
    const void* const* triple = ANIM_GetBoneOffset(id);
    ASSERT_NE(triple, nullptr) << id;
    const QXGLAnim::ModuleBounds bounds(ANIM_GetPlayerBank()->Module());
    QXGLAnim::AnimObject* body = QXGLAnim::ThePool()->CreateFromData(triple[0], &bounds);
    ASSERT_NE(body, nullptr) << id;
    part->SetDefaultPose(nullptr);
    EXPECT_TRUE(body->Sample(frame, {part->sqtPose, part->boneCount}, nullptr)) << id;
    QXGLAnim::ThePool()->DestroyObject(body);
    const float at[3] = {x, 0.0f, z};
    ANIM_PlaceFigureRoot(part, at, heading);
  }
  // The posed model's extents in the world, along the figure's own axes.
  Extents Skinned(float heading) {
    const float* skins = figures.Get()->GetBoneMatrices(kFigure, CSkeleton::kSkinMatrices, 1);
    Matrix4 root;
    EXPECT_TRUE(skins && FIGPOSE_RootMatrix(kFigure, &root));
    if (!skins) return {};
    const double h = heading;
    const double forward[3] = {std::sin(h), 0, std::cos(h)}, up[3] = {0, 1, 0};
    const double left[3] = {-std::cos(h), 0, std::sin(h)};
    double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
    for (const ModelVertex& v : model) {
      EXPECT_GE(v.bone, 0);
      if (v.bone < 0) continue;
      // The skinning matrices are stored transposed: rows act on a column vector.
      const float* m = skins + 16 * v.bone;
      double own[3], world[3];
      for (int r = 0; r < 3; ++r)
        own[r] = m[4 * r] * v.at[0] + m[4 * r + 1] * v.at[1] + m[4 * r + 2] * v.at[2] + m[4 * r + 3];
      for (int c = 0; c < 3; ++c)
        world[c] = own[0] * root.m[c] + own[1] * root.m[4 + c] + own[2] * root.m[8 + c] + root.m[12 + c];
      const double* axes[3] = {forward, up, left};
      for (int a = 0; a < 3; ++a) {
        const double along = world[0] * axes[a][0] + world[1] * axes[a][1] + world[2] * axes[a][2];
        low[a] = std::min(low[a], along);
        high[a] = std::max(high[a], along);
      }
    }
    return {high[0] - low[0], high[1] - low[1], high[2] - low[2]};
  }
  static constexpr int kFigure = 3;
  DefaultGameData data;
  FigurePoseSkeleton figures;
  std::vector<ModelVertex> model;
};

TEST_F(DataSetFigures, ASkinnedSkaterKeepsHisShapeWhereverHeStandsAndIsAsTallAndWideAsHisModel) {
  // The model at rest: 250 tall, its arms 62 apart.
  constexpr double kHeight = 250.0, kWidth = 62.0;
  // The faceoff stance, a stride and a glide.
  const struct {
    int id;
    float frame;
  } poses[] = {{235, 0.0f}, {576, 10.0f}, {35, 7.0f}, {378, 20.0f}};
  std::mt19937 random(99);
  std::uniform_real_distribution<float> across(-1500.0f, 1500.0f), along(-4000.0f, 4000.0f), turn(-3.1416f, 3.1416f);
  for (const auto& pose : poses) {
    Pose(pose.id, pose.frame, 0.0f, 0.0f, 0.0f);
    const Extents ahead = Skinned(0.0f);
    EXPECT_GT(ahead.up, 0.85 * kHeight) << pose.id;
    EXPECT_LT(ahead.up, 1.1 * kHeight) << pose.id;
    EXPECT_GT(ahead.left, 0.8 * kWidth) << pose.id;
    // Arms, legs and the stick reach out to the sides in a stride.
    EXPECT_LT(ahead.left, 2.0 * kWidth) << pose.id;
    for (int trial = 0; trial < 12; ++trial) {
      const float x = across(random), z = along(random), h = turn(random);
      Pose(pose.id, pose.frame, x, z, h);
      const Extents placed = Skinned(h);
      EXPECT_NEAR(placed.forward, ahead.forward, 0.05) << pose.id << " at " << x << ", " << z << " facing " << h;
      EXPECT_NEAR(placed.up, ahead.up, 0.05) << pose.id << " at " << x << ", " << z << " facing " << h;
      EXPECT_NEAR(placed.left, ahead.left, 0.05) << pose.id << " at " << x << ", " << z << " facing " << h;
    }
  }
}

// A bench figure, skinned by its player's pose and placed on his bench by
// his match object, stands there as tall and wide as the model (scaled by
// his body scale), wherever the animation put the figure's root.
TEST_F(DataSetFigures, ABenchFigureSkinnedByItsPlayersPoseStandsOnHisBenchAtTheModelsSize) {
  constexpr double kHeight = 250.0, kWidth = 62.0;
  const struct {
    int id;
    float frame;
  } poses[] = {{235, 0.0f}, {576, 10.0f}, {35, 7.0f}};
  const struct {
    float x, z, bodyScale;
  } benches[] = {{-2100.0f, 700.0f, 1.0f}, {2100.0f, -400.0f, 1.1f}, {-2100.0f, -900.0f, 0.9f}};
  for (const auto& pose : poses) {
    for (const auto& bench : benches) {
      SCOPED_TRACE(testing::Message() << pose.id << " at " << bench.x << ", " << bench.z);
      Pose(pose.id, pose.frame, 600.0f, -300.0f, 1.0f);
      CAIObject person(0);
      person.SetPosition(CFVector3{bench.x, 0, bench.z});
      PlayerRenderEntry entry;
      entry.bodyScale = bench.bodyScale;
      CRenderObjFastModel figure(nullptr);
      PlayerObjects::PlaceBenchFigure(&figure, &person, &entry);
      const float* skins = figures.Get()->GetBoneMatrices(kFigure, CSkeleton::kSkinMatrices, 1);
      ASSERT_NE(skins, nullptr);
      double low[3] = {1e30, 1e30, 1e30}, high[3] = {-1e30, -1e30, -1e30};
      for (const ModelVertex& v : model) {
        if (v.bone < 0) continue;
        const float* m = skins + 16 * v.bone;
        double own[3], world[3];
        for (int r = 0; r < 3; ++r)
          own[r] = m[4 * r] * v.at[0] + m[4 * r + 1] * v.at[1] + m[4 * r + 2] * v.at[2] + m[4 * r + 3];
        for (int c = 0; c < 3; ++c) {
          world[c] = own[0] * figure.matrix.m[c] + own[1] * figure.matrix.m[4 + c] + own[2] * figure.matrix.m[8 + c] +
                     figure.matrix.m[12 + c];
          low[c] = std::min(low[c], world[c]);
          high[c] = std::max(high[c], world[c]);
        }
      }
      const double s = bench.bodyScale;
      EXPECT_GT(high[1] - low[1], 0.85 * kHeight * s);
      EXPECT_LT(high[1] - low[1], 1.1 * kHeight * s);
      // Facing the ice along x, his shoulders run along z.
      EXPECT_GT(high[2] - low[2], 0.8 * kWidth * s);
      EXPECT_LT(high[2] - low[2], 2.0 * kWidth * s);
      EXPECT_NEAR(low[1], 0.0, 10.0) << "on the floor";
      EXPECT_NEAR((low[0] + high[0]) / 2, bench.x, 80.0);
      EXPECT_NEAR((low[2] + high[2]) / 2, bench.z, 80.0);
    }
  }
}

}  // namespace
