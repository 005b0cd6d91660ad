/*
 * Drives player animation requests with made-up animations whose motion is simple enough to work
 * out by hand. A test plays clips for the body, the root and sometimes the events, starts the
 * request, moves both clocks and advances it. The item at the request's head then shows the root
 * motion, event ranges or flags that resulted. The pose tests go on to evaluate the item or ask
 * the skeleton for matrices. The last test covers the two player managers without the fixture.
 */
#include "anim/player/player_request.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

#include "anim/anim_fixture.h"
#include "anim/banks/anim_events.h"
#include "anim/channels/stream_engine.h"
#include "anim/player/player_fixture.h"
#include "cmn/ai/state/state_stream.h"
#include "platform/math/math_constants.h"
#include "platform/runtime/game_timer.h"

namespace {

// Clock ticks in one animation frame. The starting time of 1000 thus reads as about frame 3.03.
constexpr int kTicks = 330;

// A fake animation: every bone's translation (0, height, speed·t) and rotation by the clip.
struct Clip {
  float frames;
  // Distance along z per frame: at speed 4, a sample at time 2 gives z = 8.
  float speed;
  Vector4 rotation{0.0f, 0.0f, 0.0f, 1.0f};
  const void* properties = nullptr;
  float height = 0.0f;
};

// The ranges an event track was asked to fire.
std::vector<std::pair<float, float>> fired;

// Keeps a pointer to its clip and no copy, so the clip has to outlive any sampling, and so do the
// clips a test passes to Play.
class FakeAnim : public QXGLAnim::AnimObject {
 public:
  explicit FakeAnim(const Clip* clip) : AnimObject(0), clip(clip) {}
  bool GetDuration(float* frames) const override {
    *frames = clip->frames;
    return true;
  }
  bool Sample(float time, const QXGLAnim::Pose& pose, const QXGLAnim::BoneMask*) override {
    // A bone's record is 12 floats, with the rotation in 4 to 7 and the translation in 8 to 10.
    // The other floats are left as they were, and the mask is ignored, so the same values go to
    // every bone.
    for (int bone = 0; bone < pose.boneCount; ++bone) {
      float* record = pose.sqt + bone * 12;
      record[4] = clip->rotation.x;
      record[5] = clip->rotation.y;
      record[6] = clip->rotation.z;
      record[7] = clip->rotation.w;
      record[8] = 0.0f;
      record[9] = clip->height;
      record[10] = clip->speed * time;
    }
    return true;
  }
  const void* GetProperties() const override { return clip->properties; }
  bool FireEvents(float previous, float time, void* const* handlers, void*) override {
    EXPECT_NE(handlers, nullptr);
    // Only notes the range. The list is shared by the whole file, so a test that reads it has to
    // clear it first.
    fired.emplace_back(previous, time);
    return true;
  }

 private:
  const Clip* clip;
};

using FakePlayerSet = CountingPoseSet<CPlayerAnimPoseSet, FakeAnim, Clip>;

class PlayerRequestTest : public PlayerTest {
 protected:
  void SetUp() override {
    PlayerTest::SetUp();
    for (CValueClock* clock : {&first, &second}) {
      clock->SetRate(CGameTimer::kUnitsPerSecond, CGameTimer::kUnitsPerStep);
      clock->SetTime(1000);
    }
    // The manager is built on the pool and the list, so both are created before it, and TearDown
    // clears the manager before either of them.
    list.Create(&skeleton, 2);
    pool.Create(8, &first, &second);
    manager.Create(2, &pool, &list);
    request = static_cast<CPlayerAnimRequest*>(manager.GetRequest(0));
  }
  void TearDown() override {
    manager.Clear();
    list.Clear();
    pool.Clear();
    EXPECT_EQ(pool.live, 0);
    PlayerTest::TearDown();
  }
  CPlayerAnimItem* Play(const Clip& body, const Clip& root, uint32_t flags) {
    // The slot decides the role of an animation: 0 is the body, 1 the root track and 2 the event
    // track. The head is read after Start, when the new item is in place.
    animations[0] = &body;
    animations[1] = &root;
    request->Play(animations, 2, 0, flags, 1.0f, 0.0f, 0.0f, nullptr);
    request->Start();
    return static_cast<CPlayerAnimItem*>(request->head);
  }
  void Step(int frames) {
    // Both clocks move by the whole step before the single Advance, so the item sees one jump of
    // that many frames, not several small ones.
    first.Advance(frames * kTicks);
    second.Advance(frames * kTicks);
    request->Advance();
  }

  CValueClock first;
  CValueClock second;
  CPlayerAnimPartList list;
  FakePlayerSet pool;
  CPlayerAnimRequestManager manager;
  CPlayerAnimRequest* request = nullptr;
  const void* animations[3] = {};
};

// Root rotation whose x component is 0.5: a = √2·0.5, A = 2·asin(a) = π/2.
const Vector4 kRootTurn{0.5f, 0.0f, 0.0f, 0.8660254f};

TEST_F(PlayerRequestTest, RootMotionReadsVelocitySpeedAndAnglesFromTheRootTrack) {
  const Clip body{20.0f, 0.0f};
  const Clip root{20.0f, 4.0f, kRootTurn};
  CPlayerAnimItem* item = Play(body, root, 0);
  ASSERT_NE(item, nullptr);
  ASSERT_NE(item->rootObject, nullptr);
  // At frame 0 the track is sampled at 0.3 and 0: 4 a frame along z.
  EXPECT_NEAR(item->rootVelocity.z, 4.0f, 1e-4f);
  EXPECT_NEAR(item->speed, 4.0f, 1e-4f);
  EXPECT_NEAR(item->turnA, kPi * 0.5f, 1e-4f);
  EXPECT_NEAR(item->headingB, kPi * 0.5f, 1e-4f);  // atan2(z, y)
  EXPECT_NEAR(item->bMinusA, 0.0f, 1e-4f);

  Step(2);
  EXPECT_NEAR(item->lastFrame, 2.0f, 1e-4f);
  // After an advance this is the distance covered, not a rate: 2 frames at 4 a frame give 8. The
  // track's rotation is constant, so both angle changes stay 0.
  EXPECT_NEAR(item->rootVelocity.z, 8.0f, 1e-4f);  // moved since the last advance
  EXPECT_NEAR(item->rootPosition.z, 8.0f, 1e-4f);
  EXPECT_NEAR(item->changeA, 0.0f, 1e-4f);
  EXPECT_NEAR(item->changeB, 0.0f, 1e-4f);

  // Clocks standing still: no motion.
  request->Advance();
  EXPECT_EQ(item->speed, 0.0f);
  EXPECT_EQ(item->rootVelocity.z, 0.0f);
}

TEST_F(PlayerRequestTest, AMirroredItemReportsItsRootMotionMirrored) {
  const Clip body{20.0f, 0.0f};
  const Clip root{20.0f, 4.0f, kRootTurn};
  struct Row {
    uint32_t flags;
    float velocityZ;
    float turnA;
  };
  // Mirroring negates z and turns the angle π/2 into 2π − π/2 = 3π/2. With kItemRootUnmirrored
  // added, the root motion comes out as if the item were not mirrored.
  for (const Row& row : {Row{kItemMirrored, -4.0f, kPi * 1.5f}, Row{kItemMirrored | kItemRootUnmirrored, 4.0f, kPi * 0.5f},
                         Row{0, 4.0f, kPi * 0.5f}}) {
    CPlayerAnimItem* item = Play(body, root, row.flags);
    EXPECT_NEAR(item->rootVelocity.z, row.velocityZ, 1e-4f) << row.flags;
    EXPECT_NEAR(item->turnA, row.turnA, 1e-4f) << row.flags;
  }
}

TEST_F(PlayerRequestTest, ALoopRestartsTheRootMotion) {
  const Clip body{6.0f, 0.0f};
  const Clip root{6.0f, 4.0f};
  CPlayerAnimItem* item = Play(body, root, kItemLoop);
  Step(3);
  EXPECT_NEAR(item->rootPosition.z, 12.0f, 1e-4f);
  // A clip of 6 frames loops over 5, so time 6 becomes 1. The position starts again at 1 · 4 = 4.
  // Subtracting the old position of 12 would give a velocity of −8, hence the fresh reading after
  // a wrap.
  Step(3);  // frame 6 wraps to 1 of a 5-frame loop
  EXPECT_NEAR(item->lastFrame, 1.0f, 1e-4f);
  EXPECT_NEAR(item->rootPosition.z, 4.0f, 1e-4f);
  EXPECT_NEAR(item->rootVelocity.z, 4.0f, 1e-4f);  // read afresh over 0.3 frames
}

TEST_F(PlayerRequestTest, WithoutARootTrackTheItemReportsNoMotion) {
  const Clip body{20.0f, 0.0f};
  animations[0] = &body;
  request->Play(animations, 1, 0, 0, 1.0f, 0.0f, 0.0f, nullptr);
  request->Start();
  CPlayerAnimItem* item = static_cast<CPlayerAnimItem*>(request->head);
  EXPECT_EQ(item->rootObject, nullptr);
  Step(2);
  EXPECT_EQ(item->speed, 0.0f);
}

// The pose takes the hips' height from the root track and nothing else of
// it; without a root track the body's height stays.
TEST_F(PlayerRequestTest, ThePoseTakesTheHipsHeightFromTheRootTrack) {
  // The numbers tell the two tracks apart: at time 3 the body gives height 144 and z = 3, the root
  // height 96 and z = 12.
  Clip body{20.0f, 1.0f};
  body.height = 144.0f;
  Clip root{20.0f, 4.0f, kRootTurn};
  root.height = 96.0f;
  for (const bool withRoot : {true, false}) {
    animations[0] = &body;
    animations[1] = &root;
    request->Play(animations, withRoot ? 2 : 1, 0, 0, 1.0f, 0.0f, 0.0f, nullptr);
    request->Start();
    auto* item = static_cast<CPlayerAnimItem*>(request->head);
    ASSERT_EQ(item->rootObject != nullptr, withRoot);
    CAnimPart* part = request->part;
    // Both rounds evaluate the same part at time 3, so the stamp is put back lest the second round
    // meet the first one's.
    part->sqtStamp = -1.0f;
    item->Evaluate(3.0f, part->sqtPose);
    for (int bone = 0; bone < part->boneCount; ++bone) {
      const float* record = part->sqtPose + bone * 12;
      // Bone 1 is kHips in the fixture's bone order.
      const float height = bone == 1 && withRoot ? 96.0f : 144.0f;
      EXPECT_EQ(record[9], height) << "bone " << bone << (withRoot ? " with" : " without") << " a root track";
      EXPECT_EQ(record[10], 3.0f) << "bone " << bone;  // the body's travel, not the root's
      EXPECT_EQ(record[7], 1.0f) << "bone " << bone;    // the body's rotation, not the root's turn
    }
  }
}

TEST_F(PlayerRequestTest, ALoopingItemFiresTheKeysPastTheEndThenFromTheStartWhenItWraps) {
  ANIM_EventTable_Init();
  fired.clear();
  const Clip body{6.0f, 0.0f};
  const Clip none{6.0f, 0.0f};
  const Clip events{6.0f, 0.0f};
  animations[0] = &body;
  animations[1] = &none;
  animations[2] = &events;
  request->Play(animations, 3, 0, kItemLoop, 1.0f, 0.0f, 0.0f, nullptr);
  request->Start();
  ASSERT_NE(static_cast<CPlayerAnimItem*>(request->head)->eventObject, nullptr);
  Step(3);
  Step(3);  // 6 wraps to 1 of the 5-frame loop
  request->Advance();  // standing still: nothing
  // The range before the wrap runs to the unwrapped time 6, past the loop length of 5, and a
  // second one then covers 0 to 1. Neither Start nor the advance with standing clocks adds a
  // range.
  const std::vector<std::pair<float, float>> want = {{0.0f, 3.0f}, {3.0f, 6.0f}, {0.0f, 1.0f}};
  EXPECT_EQ(fired, want);
  ANIM_EventTable_Shutdown();
}

TEST_F(PlayerRequestTest, TheZyvFlagsPropertySetsOrClearsTheHeadItemsFlag) {
  // Property tables: count, then (id, unused, value) sorted by id.
  const uint32_t on[] = {2, 1, 30, 7, 0x3};
  // After the count, the numbers are read as pairs of id and value: the table above holds (1, 30)
  // and (7, 3). The values 3 and 2 for id 7 differ only in bit 0, and 3 sets the flag while 2
  // clears it.
  const uint32_t off[] = {1, 7, 0x2};
  const uint32_t absent[] = {1, 1, 30};
  struct Row {
    const void* table;
    uint32_t before;
    uint32_t after;
  };
  // The id is a global setting, put back to 0 at the end so that it does not reach other tests. A
  // table without id 7 leaves the flag as Play was given it.
  ANIM_SetZyvFlagsId(7);
  for (const Row& row : {Row{on, 0, kItemZyvFlag}, Row{off, kItemZyvFlag, 0}, Row{absent, kItemZyvFlag, kItemZyvFlag},
                         Row{absent, 0, 0}}) {
    Clip body{20.0f, 0.0f};
    body.properties = row.table;
    animations[0] = &body;
    request->Play(animations, 1, 0, row.before, 1.0f, 0.0f, 0.0f, nullptr);
    request->Start();
    EXPECT_EQ(request->head->flags & kItemZyvFlag, row.after) << row.before;
  }
  ANIM_SetZyvFlagsId(0);
}

TEST_F(PlayerRequestTest, RequestsFindTheNeckAndHeadBones) {
  EXPECT_EQ(request->headLook.neckBone, kNeck);
  EXPECT_EQ(request->headLook.headBone, kHead);
}

TEST_F(PlayerRequestTest, ANewPoseAtRenderTimeTurnsTheHeadTowardItsTarget) {
  const Clip body{20.0f, 0.0f};
  const Clip root{20.0f, 0.0f};
  Play(body, root, 0);
  AnimPose_SetTarget(&request->headLook, Vector3{0.0f, 150.0f, 100.0f}, 1.0f);
  skeleton.GetBoneMatrices(0, CSkeleton::kGlobalMatrices, 1);
  const float* head = GlobalOf(list.GetPart(0), kHead);
  EXPECT_GT(head[6], 0.1f);  // the forward axis leans toward +z
  EXPECT_NEAR(request->headLook.lastTime, 1000.0f / kTicks, 1e-3f);
  // Gameplay's evaluation (argument 0) leaves the head alone.
  const float before = request->headLook.lastTime;
  // The clock moves a frame first, so an unchanged lastTime cannot come from time standing still.
  second.Advance(kTicks);
  skeleton.GetBoneMatrices(0, CSkeleton::kGlobalMatrices, 0);
  EXPECT_EQ(request->headLook.lastTime, before);
}

TEST_F(PlayerRequestTest, ItemsWriteTheirDesyncRecord) {
  const Clip body{20.0f, 0.0f};
  const Clip root{20.0f, 4.0f};
  CPlayerAnimItem* item = Play(body, root, 0);
  Step(2);  // the root has moved: its z stands apart from the zero fields beside it
  CDesyncChecker checker(4096, 1);
  item->DumpState(&checker);
  EXPECT_FALSE(checker.Refused());
  // Flags, user value, frames, start tick, root position, angles, speed, previous frame.
  EXPECT_EQ(checker.Cursor(), 12 * 4);
  float rootZ = 0.0f;
  // Word 7 is the z of the root position, which starts at word 5. After two frames at 4 a frame it
  // holds 8.
  std::memcpy(&rootZ, checker.Data() + 7 * 4, 4);
  EXPECT_NEAR(rootZ, 8.0f, 1e-4f);
}

TEST(PlayerManagers, ManagerADrivesTheListAndBWaits) {
  CPlayerAnimPartList list;
  CValueClock clock;
  // Cleared first, so that the 1 found below must come from creating the managers.
  QXGLAnim::BackwardDeltaStepping = 0;
  CPlayerAnimRequestManager* a = ANIM_CreatePlayerManagerA(kManagerARequests, &list, &clock, &clock);
  CPlayerAnimRequestManager* b = ANIM_CreatePlayerManagerB(kManagerBRequests, &list, &clock, &clock);
  EXPECT_EQ(QXGLAnim::BackwardDeltaStepping, 1);  // offline
  // Manager A becomes the list's pose handler, and creating B afterwards does not displace it.
  EXPECT_EQ(list.poseHandlerUser, a);
  EXPECT_EQ(a->count, 47);
  EXPECT_EQ(b->count, 65);
  EXPECT_EQ(ANIM_GetPlayerItemPool(0)->itemCount, 120);
  EXPECT_EQ(ANIM_GetPlayerItemPool(1)->itemCount, 120);
  EXPECT_NE(ANIM_GetPlayerRequestA(46), nullptr);
  EXPECT_EQ(ANIM_GetPlayerRequestA(47), nullptr);
  // Index 64 lies beyond A's 47 requests, so this getter reads from B's 65.
  EXPECT_NE(ANIM_GetPlayerRequest(64), nullptr);
  EXPECT_EQ(ANIM_GetPlayerRequest(-1), nullptr);
  ANIM_DestroyPlayerManagerB();
  ANIM_DestroyPlayerManagerA();
  // The list outlives the manager here, so destroying A has to clear the pointer the list kept to
  // it.
  EXPECT_EQ(list.poseHandlerUser, nullptr);
  EXPECT_EQ(ANIM_GetPlayerRequestManagerA(), nullptr);
  EXPECT_EQ(ANIM_GetPlayerRequest(0), nullptr);
}

}  // namespace
