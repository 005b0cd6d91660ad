// The seven actor figures: their entries, detail groups and lighting mode,
// hands and faces, what each render state draws, the referee's shadow and
// reflection, and the parts assembled from the actors' model rows.
#include "cmn/render_qxgl/actor_figures.h"

#include <gtest/gtest.h>

#include <map>
#include <vector>

#include "anim/skeleton/skeleton.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/render_qxgl/actors_file_manager.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/shadow_object.h"
#include "fake_player_models.h"
#include "platform/memory/memory.h"

namespace {

// Hands out model-less skins and instances and remembers each one's row.
class FakeActors : public ActorsFileManager, public RowLog {
 public:
  // The pose passed in ends up as the skin's partIndex, which lets the tests check which figure
  // poses a part.
  RenderSkin* CreateSkin(int row, CSkeleton* skeleton, int pose) override {
    RenderSkin* skin = row == ACTOR_REFEREE_SHADOW ? RENDER_New<ShadowObject>("ShadowObject", nullptr, skeleton, pose)
                                                   : RENDER_New<RenderSkin>("RenderSkin", nullptr, skeleton, pose);
    return Remember(skin, row);
  }
  CRenderObj* CreateInstance(int row) override {
    // An instance is deliberately no RenderSkin, so a dynamic_cast in the tests can tell whether a
    // row was created as a skin or as an instance.
    return Remember<CRenderObj>(RENDER_New<CRenderObjFastModel>("CRenderObjFastModel", nullptr), row);
  }
};

class ActorFiguresTest : public testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(CNSMem::Init());
    CNSMem::Get(0);
    // The player objects are shared by the whole program, so they are reset before and after each
    // test.
    RENDER_ResetPlayerObjects();
  }
  void TearDown() override {
    // The figures point at player object entries, so they are taken down before those entries are
    // reset.
    figures.Destroy();
    RENDER_ResetPlayerObjects();
  }
  void Assemble() {
    // Bind comes first because it gives each figure its entry number, which the skins then take as
    // their pose.
    figures.Bind();
    figures.AssembleModels(&actors, &skeleton);
  }
  // Follows the links in order, so comparing the result with a list also checks the order of the
  // parts.
  static std::vector<CRenderObj*> Children(const CRenderObjGroup& group) {
    std::vector<CRenderObj*> out;
    for (CRenderObj* c = group.FirstChild(); c; c = c->next) out.push_back(c);
    return out;
  }

  FakeActors actors;
  FakeModels models;
  CSkeleton skeleton, leftHand, rightHand;
  ActorFigures figures;
};

TEST_F(ActorFiguresTest, FiguresBindToTheirEntriesWithTheGroupsLinkedToTheirItems) {
  // The entries do not follow the figure order: figures 0 and 1 take 42 and 43, while figures 2
  // and 3 take 40 and 41.
  const int kEntries[ACTOR_FIGURES] = {42, 43, 40, 41, 44, 45, 46};
  figures.Bind();
  for (int k = 0; k < ACTOR_FIGURES; ++k) {
    const ActorRenderFigure& f = figures.Figure(k);
    EXPECT_EQ(ACTOR_EntryOfFigure(k), kEntries[k]);
    EXPECT_EQ(f.lodItem.renderEntry, RENDER_GetPlayerObject(kEntries[k])) << k;
    EXPECT_EQ(f.PoseInstance(), kEntries[k]);
    EXPECT_EQ(f.lodItem.lod, LOD_CULLED);
    EXPECT_EQ(f.groupA.lodItem, &f.lodItem);
    EXPECT_EQ(f.groupB.lodItem, &f.lodItem);
    EXPECT_EQ(f.groupA.lightingMode, 2) << "no device with vertex shaders";
  }
  // Figures run from 0 to 6, so 7 is the first number out of range and has no entry.
  EXPECT_EQ(ACTOR_EntryOfFigure(7), -1);
}

TEST_F(ActorFiguresTest, PartsComeFromTheirRows) {
  Assemble();
  // Reads as figure, slot and expected row, where -1 means that the slot has no part. Figures 0
  // and 1 share rows 0 and 1, and figures 3 to 5 share row 6 as their full body.
  const struct {
    int figure, slot, row;
  } kCases[] = {{0, 0, 0}, {0, 1, 1}, {1, 0, 0}, {1, 1, 1}, {2, 0, 2}, {2, 1, 3}, {2, 33, 5},
                {3, 1, 6}, {4, 1, 6}, {5, 1, 6}, {6, 1, 1}, {3, 0, -1}, {6, 0, -1}};
  for (const auto& c : kCases)
    EXPECT_EQ(actors.Row(figures.Figure(c.figure).parts[c.slot]), c.row) << c.figure << "/" << c.slot;
  auto* reflection = figures.Figure(2).parts[PART_REFLECTION];
  ASSERT_NE(reflection, nullptr);
  // The type is checked before the cast below, which would not notice a wrong object by itself.
  EXPECT_EQ(reflection->GetType(), ReflectionObject::kType);
  RenderSkin* mirrored = static_cast<ReflectionObject*>(reflection)->skin;
  EXPECT_EQ(actors.Row(mirrored), 4);
  EXPECT_EQ(mirrored->finalPass, 1);
  EXPECT_EQ(static_cast<RenderSkin*>(figures.Figure(2).parts[PART_SHADOW])->finalPass, 1);
  for (int k = 0; k < ACTOR_FIGURES; ++k) {
    EXPECT_EQ(actors.Row(figures.Figure(k).benchFigure), k < 2 ? 7 : -1) << k;
    // A bench coach is skinned by his own pose.
    if (const auto* bench = dynamic_cast<const RenderSkin*>(figures.Figure(k).benchFigure)) {
      EXPECT_EQ(bench->skeleton, &skeleton) << k;
      EXPECT_EQ(bench->partIndex, figures.Figure(k).PoseInstance()) << k;
    } else {
      EXPECT_GE(k, 2) << "bench coach " << k << " is no skin";
    }
    if (k != 2) {
      EXPECT_EQ(figures.Figure(k).parts[PART_REFLECTION], nullptr) << k;
    }
  }
  // The detail groups: A the body, B face, hands and full body.
  EXPECT_EQ(Children(figures.Figure(0).groupA), std::vector<CRenderObj*>{figures.Figure(0).parts[0]});
  EXPECT_EQ(Children(figures.Figure(0).groupB), std::vector<CRenderObj*>{figures.Figure(0).parts[1]});
  EXPECT_TRUE(Children(figures.Figure(3).groupA).empty()) << "no part 0, an empty group A";
}

TEST_F(ActorFiguresTest, HandsAndFacesJoinGroupBInOrderAndFigureFourFaceGoesToFigureSix) {
  Assemble();
  figures.AttachHands(&models, &leftHand, &rightHand);
  std::vector<RenderSkin*> faces;
  for (int k = 0; k < ACTOR_FIGURES; ++k) {
    // Each face starts with a pose of its own from 100 upwards, so a pose set by AttachFace can be
    // told from the starting one.
    faces.push_back(RENDER_New<RenderSkin>("RenderSkin", nullptr, nullptr, 100 + k));
    // Figure 6 is never given a face directly, so the one found there must have come from figure
    // 4. Face 4 starts with pose 104 and ends with 46, the entry of figure 6.
    figures.AttachFace(k == 6 ? 5 : k, faces.back());
  }
  for (int k = 0; k < ACTOR_FIGURES; ++k) {
    const ActorRenderFigure& f = figures.Figure(k);
    EXPECT_EQ(models.Row(f.parts[PART_LEFT_HAND]), 39) << k;
    EXPECT_EQ(models.Row(f.parts[PART_RIGHT_HAND]), 40) << k;
    EXPECT_EQ(static_cast<RenderSkin*>(f.parts[PART_LEFT_HAND])->advance, 1);
    EXPECT_EQ(static_cast<RenderSkin*>(f.parts[PART_LEFT_HAND])->skeleton, &leftHand);
    EXPECT_EQ(static_cast<RenderSkin*>(f.parts[PART_RIGHT_HAND])->partIndex, f.PoseInstance());
  }
  EXPECT_EQ(figures.Figure(4).parts[PART_FACE], nullptr);
  EXPECT_EQ(figures.Figure(6).parts[PART_FACE], faces[4]);
  EXPECT_EQ(faces[4]->partIndex, 46) << "posed by figure 6";
  const ActorRenderFigure& coach = figures.Figure(0);
  // The full body was in the group first, yet it has to come last, after the face and the two
  // hands.
  EXPECT_EQ(Children(coach.groupB), (std::vector<CRenderObj*>{coach.parts[PART_FACE], coach.parts[PART_LEFT_HAND],
                                                              coach.parts[PART_RIGHT_HAND], coach.parts[1]}));
  // The parts are released before the faces are deleted, so no figure still links to a deleted
  // face.
  figures.ReleaseParts();
  for (RenderSkin* face : faces) CRenderObj::Delete(face);  // the face manager's
}

TEST_F(ActorFiguresTest, EachRenderStateDrawsItsGroupOrBenchFigure) {
  Assemble();
  CAIObject coach(42);
  coach.SetPosition(CFVector3{500, 0, 100});
  figures.Figure(0).lodItem.matchObject = &coach;
  // State 6 picks the bench figure, 0 group A and 1 group B. Negative states and state 2 add
  // nothing, so only figures 0, 1 and 2 reach the list.
  const int32_t kStates[ACTOR_FIGURES] = {6, 0, 1, -1, -2, 2, 6};
  for (int k = 0; k < ACTOR_FIGURES; ++k) figures.Figure(k).lodItem.lod = kStates[k];
  CRenderObjGroup list;
  figures.AddToDrawList(&list);
  const std::vector<CRenderObj*> drawn = Children(list);
  // The list is local but its members belong to the figures, so they are unlinked before it goes
  // out of scope.
  list.RemoveAll();
  // Figure 6 has no bench figure: nothing.
  EXPECT_EQ(drawn, (std::vector<CRenderObj*>{figures.Figure(0).benchFigure, &figures.Figure(1).groupA,
                                             &figures.Figure(2).groupB}));
  // The bench figure takes its place from the match object: x and z land in the last row of its
  // matrix.
  const Matrix4& at = figures.Figure(0).benchFigure->matrix;
  EXPECT_EQ(at(3, 0), 500.0f);
  EXPECT_EQ(at(3, 2), 100.0f);
}

TEST_F(ActorFiguresTest, OnlyTheDrawnRefereeAddsHisShadowAndReflection) {
  Assemble();
  // All other figures are set to a drawn state, so a shadow or reflection from any of them would
  // show up in the lists below.
  for (int k = 0; k < ACTOR_FIGURES; ++k) figures.Figure(k).lodItem.lod = 0;
  for (int32_t state : {-1, 0, 6}) {
    figures.Figure(2).lodItem.lod = state;
    CRenderObjGroup reflections, shadows;
    figures.AddShadowAndReflection(&reflections, &shadows);
    const auto r = Children(reflections), s = Children(shadows);
    // Objects are linked through their own next pointer, so they must leave these groups before
    // the next state adds them to new ones.
    reflections.RemoveAll();
    shadows.RemoveAll();
    if (state < 0) {
      EXPECT_TRUE(r.empty() && s.empty());
      continue;
    }
    EXPECT_EQ(r, std::vector<CRenderObj*>{figures.Figure(2).parts[PART_REFLECTION]});
    EXPECT_EQ(s, std::vector<CRenderObj*>{figures.Figure(2).parts[PART_SHADOW]});
  }
}

}  // namespace
