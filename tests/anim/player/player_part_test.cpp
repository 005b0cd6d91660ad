#include "anim/player/player_part.h"

#include <gtest/gtest.h>

#include "anim/player/player_fixture.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/trajectory/trajectory.h"

namespace {

class PlayerPartTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    list.Create(&skeleton, 14);
    list.CreateSkinCache(13);
    ASSERT_EQ(list.entryCount, 13);
  }
  void TearDown() override {
    list.FreeSkinCache();
    list.Clear();
    PlayerTest::TearDown();
  }
  CPlayerAnimPart* Part(int i) { return static_cast<CPlayerAnimPart*>(list.GetPart(i)); }
  float SharedFirst() { return QXGLAnimationBuffer_State().skinBuffer[0]; }

  CPlayerAnimPartList list;
};

TEST_F(PlayerPartTest, ARenderTimeEvaluationLiftsTheLegWhoseSkateIsBelowTheIce) {
  CPlayerAnimPart* part = Part(0);
  ASSERT_NE(part->GetPose(CSkeleton::kGlobalMatrices, 1), nullptr);
  // Left toe at 1.5 (heel 24 higher): lifted by 0.5 times 0.4, 0.4, 0.7 and 1.
  EXPECT_NEAR(GlobalOf(part, kLUpleg)[13], 50.2f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kLtUpleg)[13], 40.2f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kLLoleg)[13], 20.35f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kLFoot)[13], 2.0f, 1e-4f);
  // The right foot stands at 5: left alone.
  EXPECT_NEAR(GlobalOf(part, kRFoot)[13], 5.0f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kRUpleg)[13], 50.0f, 1e-4f);
  // An evaluation for gameplay (argument 0) is not corrected.
  CPlayerAnimPart* plain = Part(1);
  plain->GetPose(CSkeleton::kGlobalMatrices, 0);
  EXPECT_NEAR(GlobalOf(plain, kLFoot)[13], 1.5f, 1e-4f);
}

TEST_F(PlayerPartTest, TheLowerOfToeAndHeelDecides) {
  CPlayerAnimPart* part = Part(0);
  part->GetPose(CSkeleton::kGlobalMatrices, 0);
  // Foot turned so that its first axis points down: the toe point lies 42.7 below the foot.
  float* foot = GlobalOf(part, kLFoot);
  const float down[12] = {0, -1, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  std::copy(down, down + 12, foot);
  foot[13] = 44.0f;  // toe point at 1.3, heel point at 34.854
  part->ClampFeet();
  EXPECT_NEAR(foot[13], 44.7f, 1e-4f);
  EXPECT_NEAR(GlobalOf(part, kLLoleg)[13], 20.0f + 0.49f, 1e-4f);
}

struct StickCase {
  const char* what;
  bool enabled;
  bool latched;
  bool mirrored;
  float heelY;        // the stick heel's height; the other hand stands at 100
  bool aligned;
  float stickX;       // stick_rot translation x afterwards
  float rowX;         // stick_rot first row x afterwards
};

TEST_F(PlayerPartTest, TheStickIsReAimedThroughBothGripsWhileTheOtherHandHoldsIt) {
  const StickCase cases[] = {
      {"hand 10 from the stick line", true, false, false, 90.0f, true, 12.0f, 1.0f},
      {"hand 30 from the stick line", true, false, false, 70.0f, false, 0.0f, 1.0f},
      {"latched: no test", true, true, false, 70.0f, true, 12.0f, 1.0f},
      {"disabled", false, true, false, 90.0f, false, 0.0f, 1.0f},
      {"mirrored: the right hand is on top", true, true, true, 90.0f, true, 42.0f, -1.0f},
  };
  for (const StickCase& k : cases) {
    SCOPED_TRACE(k.what);
    CPlayerAnimPart* part = Part(2);
    part->matrixStamp = -2.0f;
    part->SetFlag(2, k.mirrored);
    part->GetPose(CSkeleton::kGlobalMatrices, 0);
    GlobalOf(part, kStickHeel)[13] = k.heelY;
    part->SetFlags(k.enabled, k.latched);
    part->AlignStick();
    const float* stick = GlobalOf(part, kStickRot);
    const float* heel = GlobalOf(part, kStickHeel);
    if (!k.aligned) {
      EXPECT_EQ(stick[12], 0.0f);
      EXPECT_EQ(stick[13], 95.0f);
      EXPECT_EQ(part->stickAlignLatched, k.latched ? 1 : 0);
      continue;
    }
    EXPECT_EQ(part->stickAlignLatched, 1);
    // Grips 12 along each hand's x axis; r along x, the stick's y axis kept.
    EXPECT_NEAR(stick[12], k.stickX, 1e-4f);
    EXPECT_NEAR(stick[13], 100.0f, 1e-4f);
    EXPECT_NEAR(stick[0], k.rowX, 1e-5f);
    EXPECT_NEAR(stick[5], 1.0f, 1e-5f);
    EXPECT_NEAR(stick[10], k.rowX, 1e-5f);
    // The heel keeps its distance from stick_rot, along r.
    EXPECT_NEAR(heel[12], k.stickX + (95.0f - k.heelY) * k.rowX, 1e-4f);
    EXPECT_NEAR(heel[13], 100.0f, 1e-4f);
    EXPECT_NEAR(heel[0], stick[0], 1e-6f);
  }
}

TEST_F(PlayerPartTest, TheFourteenthFigureTakesTheLeastRecentlyUsedEntry) {
  for (int i = 0; i < 13; ++i) ASSERT_EQ(list.AcquireCacheEntry(Part(i)), 1);
  for (int i = 0; i < 13; ++i) EXPECT_EQ(Part(i)->cacheEntry, &list.entries[i]);
  // Figure 1 is drawn and cached; figure 0 is drawn again later.
  Part(1)->GetPose(CSkeleton::kSkinMatrices, 1);
  Part(1)->GetPose(CSkeleton::kCachedSkin, 1);
  list.AcquireCacheEntry(Part(0));
  for (int i = 2; i < 13; ++i) list.AcquireCacheEntry(Part(i));
  // Unchanged: the next draw is a copy of the entry.
  for (int f = 0; f < 16; ++f) Part(1)->cacheEntry->matrices[f] = 7.0f;
  Part(1)->GetPose(CSkeleton::kSkinMatrices, 1);
  EXPECT_EQ(SharedFirst(), 7.0f);

  list.AcquireCacheEntry(Part(13));
  EXPECT_EQ(Part(13)->cacheEntry, &list.entries[1]);
  EXPECT_EQ(Part(1)->cacheEntry, nullptr);
  EXPECT_EQ(list.entries[1].stamp, kSkinCacheEmpty);
  Part(1)->GetPose(CSkeleton::kSkinMatrices, 1);
  EXPECT_NE(SharedFirst(), 7.0f);
}

TEST_F(PlayerPartTest, APartUnderScriptedControlIsSkinnedAgainEveryFrame) {
  CPlayerAnimPart* part = Part(3);
  part->SetFlag(kFlagControlMode, 1);
  EXPECT_EQ(part->GetFlag(kFlagControlMode), 1);
  part->GetPose(CSkeleton::kSkinMatrices, 1);
  part->GetPose(CSkeleton::kCachedSkin, 1);
  ASSERT_NE(part->cacheEntry, nullptr);
  EXPECT_EQ(part->cacheEntry->stamp, part->matrixStamp);
  list.InvalidateCache();
  EXPECT_EQ(part->cacheEntry->stamp, kSkinCacheEmpty);
  for (int f = 0; f < 16; ++f) part->cacheEntry->matrices[f] = 7.0f;
  part->GetPose(CSkeleton::kSkinMatrices, 1);
  EXPECT_NE(SharedFirst(), 7.0f);
  // A part in the normal mode keeps its entry.
  CPlayerAnimPart* normal = Part(4);
  normal->GetPose(CSkeleton::kSkinMatrices, 1);
  normal->GetPose(CSkeleton::kCachedSkin, 1);
  list.InvalidateCache();
  EXPECT_EQ(normal->cacheEntry->stamp, normal->matrixStamp);
}

TEST_F(PlayerPartTest, WithoutEntriesTheCacheQueryGivesNothing) {
  list.FreeSkinCache();
  EXPECT_EQ(list.AcquireCacheEntry(Part(0)), 0);
  Part(0)->GetPose(CSkeleton::kSkinMatrices, 1);
  EXPECT_EQ(Part(0)->GetPose(CSkeleton::kCachedSkin, 1), nullptr);
}

TEST_F(PlayerPartTest, OutsideTheSkateMarkModeTheFootRecordsAreReset) {
  CPlayerAnimPart* part = Part(5);
  part->feet[0].position[0] = 3.0f;
  part->footBytes[1] = 1;
  part->GetPose(CSkeleton::kGlobalMatrices, 1);
  EXPECT_EQ(part->feet[0].position[0], 1000000.0f);
  EXPECT_EQ(part->footBytes[1], 0);
}

TEST_F(PlayerTest, TheMatchFiguresGetAListACacheAndATrajectoryEach) {
  CPlayerAnimPartList* list = ANIM_CreatePlayerPartList(&skeleton, kPlayerFigures);
  ASSERT_NE(list, nullptr);
  EXPECT_EQ(list->count, 65);
  EXPECT_EQ(list->entryCount, 13);
  EXPECT_EQ(g_AnimPartList, list);
  EXPECT_NE(ANIM_GetPlayerTrajectory(64), nullptr);
  EXPECT_EQ(ANIM_GetPlayerTrajectory(65), nullptr);
  ANIM_DestroyPlayerPartList();
  EXPECT_EQ(g_AnimPartList, nullptr);
  EXPECT_EQ(ANIM_GetPlayerTrajectory(0), nullptr);
}

}  // namespace
