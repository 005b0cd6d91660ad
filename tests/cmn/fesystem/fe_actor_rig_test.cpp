/*
 * Loads actor rigs from skeletons and an animation bank in a scratch folder, then checks the
 * face's attachment and bone mask, the sharing of the bank and the playing of animations. A rig
 * hangs its face part on its body part, and both rigs draw on one counted bank that goes with its
 * last user. Time moves when a test advances the clock, and a pose evaluation follows before the
 * frame is read. The animation heap must be up before a rig loads and must outlast both rigs.
 */
#include "cmn/fesystem/fe_actor_rig.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "anim/banks/anim_bank.h"
#include "anim/parts/anim_part.h"
#include "anim/pool/bone_mask.h"
#include "anim/requests/anim_request.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "fe_game_folder.h"
#include "platform/runtime/game_timer.h"

namespace {

namespace fs = std::filesystem;

class FEActorRigTest : public FEGameFolder {
 protected:
  void SetUp() override {
    // The base comes first because it creates the game folder that the short skeleton is built
    // into, beside the default ones.
    FEGameFolder::SetUp();
    // A body without its upper back.
    std::ofstream(home.root / "short.skeleton.txt") << "skeleton short\n"
                                                       "bone root - - 0 0 0\n"
                                                       "bone neck root - 0 20 0\n"
                                                       "bone head neck - 0 10 0\n";
    ASSERT_TRUE(tools::buildSource(home.root / "short.skeleton.txt", game / "gamedata"));
    ASSERT_TRUE(ANIM_HeapInit());
    CSkeleton::InitMaxBones(50);
    // At these rates one tick is one frame at speed 1, so Advance(45) brings an animation to about
    // frame 45.
    clock.rateA = clock.rateB = 30;
  }
  void TearDown() override {
    // Rigs go before the buffer and the heap they were built on. Some tests have destroyed a rig
    // already or never loaded one, so Destroy has to bear being called again and on an empty rig.
    first.Destroy();
    second.Destroy();
    QXGLAnimationBuffer_Release();
    ANIM_HeapShutdown();
    FEGameFolder::TearDown();
  }
  bool Load(FEActorRig& rig, const char* skeleton = "gamedata/skel", const char* face = "gamedata/faceskel") {
    return rig.LoadRig(skeleton, face, "fe/play_an", "fe/play_an", &clock);
  }

  CValueClock clock;
  FEActorRig first;
  FEActorRig second;
};

TEST_F(FEActorRigTest, TheFaceHangsOnTheHeadAndMasksHeadNeckAndUpperBack) {
  ASSERT_TRUE(Load(first));
  ASSERT_NE(first.Face(), nullptr);
  CAnimPart* face = first.FacePart();
  ASSERT_NE(face, nullptr);
  ASSERT_NE(face->attachment, nullptr);
  EXPECT_EQ(face->attachment->parentPart, first.BodyPart());
  const int head = first.Body()->FindBone("head");
  // Every bone of the body is tested in both directions: the three named ones must be in the mask
  // and all the others out of it.
  for (int bone = 0; bone < first.Body()->BoneCount(); ++bone) {
    const char* name = nullptr;
    for (const char* wanted : {"head", "neck", "upback"})
      if (first.Body()->FindBone(wanted) == bone) name = wanted;
    EXPECT_EQ(BoneMask_Test(&face->attachment->mask, bone), name != nullptr) << bone;
  }
  // The head is bone 6 here but bone 2 in the short skeleton, so the mask has to be found by name
  // and not by a fixed index.
  EXPECT_EQ(head, 6);
}

TEST_F(FEActorRigTest, ABodyWithoutUpperBackMasksHeadAndNeckOnly) {
  ASSERT_TRUE(Load(first, "gamedata/short"));
  CAnimPart* face = first.FacePart();
  ASSERT_NE(face, nullptr);
  // Bones count in the order of the source text: root 0, neck 1, head 2. The missing upper back is
  // skipped without failing the load, and the root stays out of the mask.
  EXPECT_TRUE(BoneMask_Test(&face->attachment->mask, 1));
  EXPECT_TRUE(BoneMask_Test(&face->attachment->mask, 2));
  EXPECT_FALSE(BoneMask_Test(&face->attachment->mask, 0));
}

TEST_F(FEActorRigTest, WithoutAFaceSkeletonTheRigHasNoFace) {
  ASSERT_TRUE(Load(first, "gamedata/skel", nullptr));
  EXPECT_EQ(first.Face(), nullptr);
  EXPECT_EQ(first.FacePart(), nullptr);
  // Starting an animation must work with the body alone, as there is no face part to drive.
  EXPECT_TRUE(first.StartAnimation(1, 1.0f, 16, false));
}

TEST_F(FEActorRigTest, TheSecondRigSharesTheBankWhileEitherLives) {
  ASSERT_TRUE(Load(first));
  ASSERT_TRUE(Load(second));
  EXPECT_EQ(first.Bank(), second.Bank());
  EXPECT_EQ(FEActorRig::SharedBank(), first.Bank());
  EXPECT_EQ(FEActorRig::SharedUsers(), 2);
  // Two users drop to one, and the bank must stay because the second rig still starts animations
  // from it. The second Destroy brings the count to 0 and frees the shared pointer.
  first.Destroy();
  EXPECT_EQ(FEActorRig::SharedUsers(), 1);
  EXPECT_TRUE(second.StartAnimation(2, 1.0f, 0, false)) << "the bank outlives its first user";
  second.Destroy();
  EXPECT_EQ(FEActorRig::SharedBank(), nullptr);
  EXPECT_EQ(FEActorRig::SharedUsers(), 0);
}

TEST_F(FEActorRigTest, AnimationsPlayByTheirIndexNumberToTheirEnd) {
  ASSERT_TRUE(Load(first));
  EXPECT_FALSE(first.IsPlaying());
  EXPECT_EQ(first.GetLength(), 0.0f);
  EXPECT_FALSE(first.StartAnimation(4, 1.0f, 0, false)) << "past the index";
  ASSERT_TRUE(first.StartAnimation(2, 1.0f, 0, true));
  // The last argument of StartAnimation, true here, shows up as the hold flag on the body's
  // request. A held animation still counts as finished at its end, as the later IsPlaying check
  // shows.
  EXPECT_EQ(first.BodyRequest()->head->flags & FEActorRig::kHoldFlag, FEActorRig::kHoldFlag);
  EXPECT_FLOAT_EQ(first.GetLength(), 90.0f);
  EXPECT_TRUE(first.IsPlaying());
  clock.Advance(45);
  first.EvaluatePose();
  EXPECT_NEAR(first.GetFrame(), 45.0f, 1.0f);
  // 45 and 60 ticks make 105, past the 90 frames of animation 2, so it has ended. A new start then
  // plays again from the same rig.
  clock.Advance(60);
  first.EvaluatePose();
  EXPECT_FALSE(first.IsPlaying());
  ASSERT_TRUE(first.StartAnimation(1, 2.0f, 0, false));
  EXPECT_FLOAT_EQ(first.GetLength(), 120.0f);
  EXPECT_TRUE(first.IsPlaying());
}

TEST_F(FEActorRigTest, MissingFilesBuildNothing) {
  EXPECT_FALSE(first.LoadRig("gamedata/none", nullptr, "fe/play_an", "fe/play_an", &clock));
  EXPECT_EQ(first.Body(), nullptr);
  EXPECT_EQ(FEActorRig::SharedBank(), nullptr);
  // The skeleton exists this time but the bank does not, so the load fails at a later step.
  // Starting and evaluating afterwards must do nothing rather than reach for parts that were never
  // built.
  EXPECT_FALSE(first.LoadRig("gamedata/skel", nullptr, "fe/none", "fe/play_an", &clock));
  EXPECT_FALSE(first.StartAnimation(0, 1.0f, 0, false));
  first.EvaluatePose();
}

}  // namespace
