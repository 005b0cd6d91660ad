/*
 * Drives animation requests from start to finished pose with fake animations whose translation x
 * tells which clip was sampled and at what time. Set stores what to play, Start takes an item from
 * the shared pool and puts it at the head of the request's queue, Advance moves the items by the
 * clocks and runs their callbacks, and EvalSQT samples them into the request's part. A blend
 * request can keep older items behind the head and fade from them to the newer one. Two clocks run
 * side by side, and the flag given to EvalSQT picks which one counts.
 */
#include "anim/requests/anim_request.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <vector>

#include "anim/anim_fixture.h"
#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/parts/parts_fixture.h"
#include "cmn/ai/state/state_stream.h"
#include "platform/runtime/game_timer.h"

namespace {

constexpr int kTicks = 330;  // one animation frame of the simulation clocks at rate 1
constexpr int kItems = 8;

// What a test passes as animation data: the fake object's length and the
// value its poses are built on.
struct Clip {
  float frames;
  float base;
  bool turned = false;  // rotation a quarter turn about z instead of none
};

// Counts the Sample calls of all fake animations, so a test can tell a fresh evaluation from one
// that was skipped. SetUp puts it back to 0.
int samples = 0;

// Writes every bone: translation (base + time, 0, 0), rotation by the clip.
class FakeAnim : public QXGLAnim::AnimObject {
 public:
  // Keeps the address of the clip and no copy, so a test's clip has to stay alive for as long as
  // it may be sampled.
  explicit FakeAnim(const Clip* clip) : AnimObject(0), clip(clip) {}
  bool GetDuration(float* frames) const override {
    *frames = clip->frames;
    return true;
  }
  // Ignores the mask and writes floats 4 to 10 of every bone, leaving the scale and floats 3 and
  // 11 alone. With base 100 at time 5 each bone gets x = 105, so a blended x shows the share of
  // each clip.
  bool Sample(float time, const QXGLAnim::Pose& pose, const QXGLAnim::BoneMask*) override {
    ++samples;
    for (int bone = 0; bone < pose.boneCount; ++bone) {
      float* record = pose.sqt + bone * 12;
      const float rotation[4] = {0, 0, clip->turned ? 0.70710677f : 0.0f, clip->turned ? 0.70710677f : 1.0f};
      for (int i = 0; i < 4; ++i) record[4 + i] = rotation[i];
      record[8] = clip->base + time;
      record[9] = record[10] = 0.0f;
    }
    return true;
  }

 private:
  const Clip* clip;
};

using FakeSet = CountingPoseSet<CAnimPoseSet, FakeAnim, Clip>;

struct BlendManager : CAnimRequestManager {
  // Makes the manager fill its slots with blend requests, which is what allows the casts of
  // GetRequest to CBlendAnimRequest below.
  CAnimRequest* NewRequest() override { return new CBlendAnimRequest(); }
};

// Starts a looping clip in front of the queue, blended in over that many frames.
int Queue(CBlendAnimRequest* request, const Clip& clip, int32_t user, float blendFrames) {
  request->Set(&clip, user, kItemLoop, 1.0f, 0.0f, nullptr);
  // Assigned after Set on every start, because a length from an earlier start does not carry over:
  // the four-item test ends with a bare Set and Start and gets no blend. The value returned is 1
  // when a cross-fade begins and 0 when the item simply replaces the others.
  request->blendLength = blendFrames;
  return request->Start();
}

// A callback is a plain function pointer without user data, so what it saw has to go into a
// global, which SetUp empties.
std::vector<float> callbackFrames;
void RecordFrame(CAnimQueueItem* item) { callbackFrames.push_back(item->frame); }

class RequestsTest : public PartsTest {
 protected:
  void SetUp() override {
    PartsTest::SetUp();
    samples = 0;
    callbackFrames.clear();
    // Both clocks start at the same tick, so a difference between them in a test comes from that
    // test moving one of them alone.
    for (CValueClock* clock : {&first, &second}) {
      clock->SetRate(CGameTimer::kUnitsPerSecond, CGameTimer::kUnitsPerStep);
      clock->SetTime(1000);
    }
    list.Create(&body, 2);
    pool.Create(kItems, &first, &second);
  }
  void TearDown() override {
    // The managers go first because their requests refer to pool items and to parts; the list and
    // the pool follow, and the base fixture with the skeleton comes last. The live count then has
    // to be 0, or an animation object was not released.
    manager.Clear();
    blends.Clear();
    list.Clear();
    pool.Clear();
    EXPECT_EQ(pool.live, 0);
    PartsTest::TearDown();
  }

  CAnimRequest* Base() {
    manager.Create(2, &pool, &list);
    return manager.GetRequest(0);
  }
  CBlendAnimRequest* Blend() {
    blends.Create(2, &pool, &list);
    return static_cast<CBlendAnimRequest*>(blends.GetRequest(0));
  }
  // Moves both clocks on by whole frames and advances the request.
  void Step(CAnimRequest* request, int frames) {
    first.Advance(frames * kTicks);
    second.Advance(frames * kTicks);
    // Advance runs once however many frames were asked for, so one step of 20 is a single jump and
    // not the same as 20 steps of 1.
    request->Advance();
  }
  // The translation x the part shows at a bone.
  float Shown(int bone) { return list.GetPart(0)->BonePose(bone)[8]; }

  // Flag 0 of EvalSQT and BlendProgress reads this clock and flag 1 reads the second one.
  CValueClock first;
  CValueClock second;
  CAnimPartList list;
  FakeSet pool;
  CAnimRequestManager manager;
  BlendManager blends;
};

TEST(AnimClock, TicksOfOneFrameFollowTheClocksRates) {
  struct Row {
    int perSecond, perFrame;
    float rate;
    float ticks;
  };
  // The rows fit ticks = units per second / 30 / rate: 9900 / 30 = 330, and rate 2 halves that to
  // 165; 120 / 30 = 4, and rate 0.5 doubles it to 8. A clock without a rate, or no clock at all,
  // gives 1, which keeps the result usable as a divisor.
  for (const Row& row : {Row{9900, 330, 1.0f, 330.0f}, Row{9900, 330, 2.0f, 165.0f}, Row{120, 120, 1.0f, 4.0f},
                         Row{120, 120, 0.5f, 8.0f}, Row{0, 0, 1.0f, 1.0f}}) {
    CValueClock clock;
    clock.SetRate(row.perSecond, row.perFrame);
    EXPECT_FLOAT_EQ(ANIM_TicksPerFrame(&clock, row.rate), row.ticks) << row.perSecond << " " << row.rate;
  }
  EXPECT_FLOAT_EQ(ANIM_TicksPerFrame(nullptr, 1.0f), 1.0f);
}

TEST_F(RequestsTest, APlayedAnimationRunsToItsEndCallsBackOnceAndGoesBackToThePool) {
  CAnimRequest* request = Base();
  const Clip clip{10, 0};
  request->Set(&clip, 5, kItemFinishCallback, 1.0f, 0.0f, RecordFrame);
  request->Start();
  ASSERT_NE(request->head, nullptr);
  EXPECT_EQ(pool.freeCount, kItems - 1);
  CAnimQueueItem* item = request->head;
  // Frames count from 0, so a clip of 10 ends at frame 9.
  EXPECT_FLOAT_EQ(item->endFrame, 9.0f);
  for (int frame = 1; frame <= 8; ++frame) {
    Step(request, 1);
    EXPECT_FLOAT_EQ(item->frame, float(frame));
  }
  EXPECT_TRUE(callbackFrames.empty());
  Step(request, 1);
  // The callback still sees the end frame 9, although the item's last frame is set to 8.
  EXPECT_EQ(callbackFrames, std::vector<float>{9.0f});
  // The item is already back in the pool here, but the pool owns its storage, so the pointer can
  // still be read.
  EXPECT_FLOAT_EQ(item->lastFrame, 8.0f);  // the last frame of a finished animation is end frame - 1
  EXPECT_EQ(request->head, nullptr);
  EXPECT_TRUE(request->IsIdle());
  EXPECT_EQ(pool.freeCount, kItems);
  // The low-water mark stays at the fewest items ever free and does not rise when the item comes
  // back.
  EXPECT_EQ(pool.lowestFreeCount, kItems - 1);
  EXPECT_EQ(pool.live, 0);
}

TEST_F(RequestsTest, ABlendRequestKeepsItsFinishedHead) {
  CBlendAnimRequest* request = Blend();
  const Clip clip{10, 0};
  request->Set(&clip, 5, kItemFinishCallback, 1.0f, 0.0f, RecordFrame);
  request->Start();
  // One jump far past the end frame 9 still gives a single callback.
  Step(request, 20);
  EXPECT_EQ(callbackFrames.size(), 1u);
  ASSERT_NE(request->head, nullptr);
  EXPECT_TRUE(request->head->Finished());
  // Idle does not mean an empty queue for this kind of request: the finished item stays at the
  // head and keeps its pool slot, while further steps bring no second callback.
  EXPECT_TRUE(request->IsIdle());
  Step(request, 1);
  EXPECT_EQ(callbackFrames.size(), 1u);
  EXPECT_EQ(pool.freeCount, kItems - 1);
}

TEST_F(RequestsTest, ALoopWrapsByWholeCyclesAndNeverFinishes) {
  CAnimRequest* request = Base();
  const Clip clip{10, 0};
  request->Set(&clip, 0, kItemLoop, 1.0f, 2.0f, nullptr);
  request->Start();
  CAnimQueueItem* item = request->head;
  Step(request, 10);  // frame 12 is frame 3 of the next cycle
  EXPECT_FLOAT_EQ(item->frame, 3.0f);
  // The clock stands at 1000 + 10 * 330 = 4300. A cycle is 9 frames, so frame 12 becomes 3 and the
  // start tick has to be 4300 - 990 = 3310 for later steps to count on from there.
  EXPECT_EQ(item->startTick, first.Now() - 3 * kTicks);  // the time base moved by one cycle
  for (int step = 0; step < 40; ++step) {
    Step(request, 1);
    EXPECT_LT(item->frame, item->endFrame);
  }
  EXPECT_FALSE(item->Finished());
  EXPECT_EQ(request->head, item);
}

TEST_F(RequestsTest, HoldFreezesOnThePreviousFrameWithOneCallback) {
  CAnimRequest* request = Base();
  const Clip clip{10, 0};
  request->Set(&clip, 0, kItemHold | kItemHoldCallback, 1.0f, 0.0f, RecordFrame);
  request->Start();
  CAnimQueueItem* item = request->head;
  Step(request, 8);
  EXPECT_FLOAT_EQ(item->frame, 8.0f);
  // Three more frames would reach 11, past the end frame 9, so the item freezes on 8, the frame
  // before the end. The hold callback reports that same frame, once, and the item never counts as
  // finished.
  Step(request, 3);  // reaches the end frame
  EXPECT_TRUE(item->flags & kItemFrozen);
  EXPECT_FLOAT_EQ(item->frame, 8.0f);
  EXPECT_FLOAT_EQ(item->lastFrame, 8.0f);
  EXPECT_EQ(callbackFrames, std::vector<float>{8.0f});
  Step(request, 5);
  EXPECT_FLOAT_EQ(item->frame, 8.0f);
  EXPECT_EQ(callbackFrames.size(), 1u);
  EXPECT_FALSE(item->Finished());
}

TEST_F(RequestsTest, OneAndTwoFrameAnimationsPlayFrozen) {
  CAnimRequest* request = Base();
  struct Row {
    float frames;
    float shown;
  };
  for (const Row& row : {Row{1, 0.0f}, Row{2, 1.0f}}) {
    const Clip clip{row.frames, 0};
    request->Set(&clip, 0, kItemFinishCallback, 1.0f, 0.0f, RecordFrame);
    request->Start();
    CAnimQueueItem* item = request->head;
    // No loop was asked for; Start adds both flags for clips this short. The item then rests on
    // its last frame, 0 or 1, and since it never finishes, its finish callback is never run.
    EXPECT_EQ(item->flags & (kItemLoop | kItemFrozen), kItemLoop | kItemFrozen);
    Step(request, 30);
    EXPECT_FLOAT_EQ(item->frame, row.shown) << row.frames;
    EXPECT_FALSE(item->Finished());
  }
  EXPECT_TRUE(callbackFrames.empty());
}

TEST_F(RequestsTest, APerFrameCallbackComesAtEveryWholeFrame) {
  CAnimRequest* request = Base();
  const Clip clip{10, 0};
  request->Set(&clip, 0, kItemPerFrameCallback, 1.0f, 0.0f, RecordFrame);
  request->Start();
  Step(request, 3);
  // A single jump of three frames still makes three calls, and the item's frame is set to each
  // whole frame in turn before the call.
  EXPECT_EQ(callbackFrames, (std::vector<float>{1, 2, 3}));
}

// Empties the queue from inside Advance, which gives the item being advanced back to the pool.
// Advance must therefore not go on using its item after a callback without making sure that it is
// still queued.
void StopItem(CAnimQueueItem* item) { item->request->ClearQueue(); }

TEST_F(RequestsTest, ACallbackThatClearsTheQueueEndsTheAdvance) {
  CAnimRequest* request = Base();
  const Clip clip{10, 0};
  request->Set(&clip, 0, kItemPerFrameCallback, 1.0f, 0.0f, StopItem);
  request->Start();
  // The callback at frame 1 clears the queue, so the other four frames of this step must not be
  // played.
  Step(request, 5);
  EXPECT_EQ(request->head, nullptr);
  EXPECT_EQ(pool.freeCount, kItems);
}

TEST_F(RequestsTest, ARateChangeKeepsTheCurrentFrame) {
  CAnimRequest* request = Base();
  const Clip clip{30, 0};
  request->Set(&clip, 0, 0, 1.0f, 0.0f, nullptr);
  request->Start();
  Step(request, 4);
  // At rate 2 a frame lasts 165 ticks. The time already played has to be rescaled to keep frame 4,
  // or the 1320 ticks so far would suddenly count as 8 frames. The next 330 ticks are then two
  // frames, which gives 6.
  request->SetRate(2.0f);
  EXPECT_FLOAT_EQ(request->head->frame, 4.0f);
  Step(request, 1);
  EXPECT_FLOAT_EQ(request->head->frame, 6.0f);
  request->SetRate(0.0f);  // time must move: taken as 1.0
  EXPECT_FLOAT_EQ(request->rate, 1.0f);
}

TEST_F(RequestsTest, EvaluatingAgainAtTheSameFrameSamplesNothing) {
  CAnimRequest* request = Base();
  const Clip clip{30, 100};
  request->Set(&clip, 0, 0, 1.0f, 4.0f, nullptr);
  request->Start();
  // Through the skeleton, as the renderer and gameplay ask.
  const float* globals = body.GetBoneMatrices(0, CSkeleton::kGlobalMatrices, 0);
  EXPECT_EQ(samples, 1);
  EXPECT_FLOAT_EQ(Shown(2), 104.0f);
  // At an unchanged frame the same matrix array comes back and nothing is sampled. The single bone
  // matrix below is likewise served from the pose already there.
  EXPECT_EQ(body.GetBoneMatrices(0, CSkeleton::kGlobalMatrices, 0), globals);
  body.GetBoneMatrices(0, CSkeleton::kBoneMatrix, 3);
  EXPECT_EQ(samples, 1);
  body.GetBoneMatrices(0, CSkeleton::kAdvance, 0);  // nothing moved: still frame 4
  first.Advance(kTicks);
  // Takes the clock's new time into the item. The next request for matrices then finds frame 5
  // instead of 4 and samples a second time.
  body.GetBoneMatrices(0, CSkeleton::kAdvance, 0);
  body.GetBoneMatrices(0, CSkeleton::kGlobalMatrices, 0);
  EXPECT_EQ(samples, 2);
  EXPECT_FLOAT_EQ(Shown(2), 105.0f);
}

TEST_F(RequestsTest, AMirroredRequestMirrorsThePart) {
  CAnimRequest* request = Base();
  const Clip clip{30, 0};
  request->Set(&clip, 0, kItemMirrored, 1.0f, 0.0f, nullptr);
  request->Start();
  EXPECT_TRUE(list.GetPart(0)->IsMirrored());
  request->Set(&clip, 0, 0, 1.0f, 0.0f, nullptr);
  request->Start();
  // Start writes the mirror state both ways, so a part does not stay mirrored from the animation
  // before.
  EXPECT_FALSE(list.GetPart(0)->IsMirrored());
}

TEST_F(RequestsTest, WithoutAnAnimationThePartShowsItsDefaultPose) {
  CAnimRequest* request = Base();
  request->Set(nullptr, 0, 0, 1.0f, 0.0f, nullptr);
  request->Start();
  // Without an animation object there is no duration to ask for, and the item falls back to an end
  // frame of 10.
  EXPECT_FLOAT_EQ(request->head->endFrame, 10.0f);
  // Puts a value into bone 2 that the evaluation must overwrite, so the 0 below proves that the
  // default pose was really written.
  list.GetPart(0)->SetBoneTranslation(50, 0, 0, 2);
  request->EvalSQT(0);
  EXPECT_FLOAT_EQ(Shown(2), 0.0f);
  EXPECT_FLOAT_EQ(list.GetPart(0)->BonePose(1)[9], 100.0f);
}

// An older animation A (base 0) and a newer B (base 100) blended over 10 frames.
TEST_F(RequestsTest, ACrossFadeMovesFromTheOlderToTheNewerPose) {
  CBlendAnimRequest* request = Blend();
  const Clip a{30, 0};
  const Clip b{30, 100};
  request->Set(&a, 1, kItemLoop | kItemFinishCallback, 1.0f, 0.0f, RecordFrame);
  request->Start();
  Step(request, 3);
  // This array hides the fixture's part list inside the test. Shown is a member function and still
  // reads the list.
  const void* list[] = {&b};
  request->Play(list, 1, 2, kItemLoop, 1.0f, 0.0f, 10.0f, nullptr);
  EXPECT_EQ(request->Start(), 1);
  ASSERT_EQ(request->QueueLength(), 2);
  CAnimQueueItem* older = request->head->next;
  // An item that becomes the older one is set to hold and loses its finish callback, so it can
  // neither run out during the fade nor report an end to its caller.
  EXPECT_EQ(older->flags & (kItemHold | kItemFinishCallback), kItemHold);
  EXPECT_FLOAT_EQ(request->head->blendLength, 10.0f);

  struct Row {
    int steps;
    float bone2, bone0;  // bones 0 and 1 keep the newer pose
  };
  // w = 0: A at 3; w = 0.5: A at 8 and B at 105; w = 0.8: A at 11, B at 108.
  for (const Row& row : {Row{0, 3, 100}, Row{5, 8 + 0.5f * (105 - 8), 105}, Row{3, 11 + 0.8f * (108 - 11), 108}}) {
    // The steps add up over the rows to 0, 5 and 8 of the 10 blend frames. The expected x of bone
    // 2 is 3, then 8 + 0.5 * 97 = 56.5, then 11 + 0.8 * 97 = 88.6.
    Step(request, row.steps);
    request->EvalSQT(0);
    EXPECT_NEAR(Shown(2), row.bone2, 1e-3f) << row.steps;
    EXPECT_NEAR(Shown(0), row.bone0, 1e-3f) << row.steps;
  }
  Step(request, 2);  // the blend is complete: A goes back to the pool
  EXPECT_EQ(request->QueueLength(), 1);
  // A tick of -1 marks an item that is not blending in.
  EXPECT_EQ(request->head->blendEndTick, -1);
  request->EvalSQT(0);
  EXPECT_FLOAT_EQ(Shown(2), 110.0f);
  EXPECT_TRUE(callbackFrames.empty());
  EXPECT_EQ(pool.freeCount, kItems - 1);
}

// Poses whose frames stand still (one-frame poses, an item resting on its
// hold) still cross-fade: only the blend weight moves, step by step, and the
// newer pose shows once the older one is gone.
TEST_F(RequestsTest, ACrossFadeBetweenPosesThatStandStillFollowsItsWeight) {
  struct Case {
    const char* name;
    Clip older, newer;
    uint32_t olderFlags, newerFlags;
    int olderSteps;  // steps the older item plays before the blend starts
    float olderShown;
    float newerLast;  // the frame the newer item rests on
  } cases[] = {
      {"two one-frame poses", {1, 0}, {1, 100}, 0, 0, 0, 0.0f, 0.0f},
      {"an older item on its hold", {10, 0}, {1, 100}, kItemHold, 0, 12, 8.0f, 0.0f},
      {"a newer item that reaches its hold", {1, 0}, {4, 100}, 0, kItemHold, 0, 0.0f, 2.0f},
  };
  for (const Case& c : cases) {
    CBlendAnimRequest* request = Blend();
    request->Set(&c.older, 1, c.olderFlags, 1.0f, 0.0f, nullptr);
    request->Start();
    // Played one frame at a time, the older clip reaches its end at step 9 and rests on frame 8
    // from then on.
    for (int step = 0; step < c.olderSteps; ++step) Step(request, 1);
    const void* list[] = {&c.newer};
    request->Play(list, 1, 2, c.newerFlags, 1.0f, 0.0f, 10.0f, nullptr);
    ASSERT_EQ(request->Start(), 1) << c.name;
    // Runs two steps past the ten-frame blend, so the states just after the older item has been
    // dropped are checked as well.
    for (int step = 0; step <= 12; ++step) {
      if (step > 0) Step(request, 1);
      const float weight = std::min(step, 10) / 10.0f;
      // In the third case the newer clip ends at frame 3 and rests on 2, so at step 5 it shows
      // 102, and half of the way from 0 to that is 51.
      const float newer = c.newer.base + std::min(static_cast<float>(step), c.newerLast);
      // Step moves both clocks alike, so both flags must show the same pose. The second evaluation
      // in a step also must not disturb the first.
      for (int flag : {0, 1}) {
        request->EvalSQT(flag);
        EXPECT_NEAR(Shown(2), c.olderShown + weight * (newer - c.olderShown), 1e-3f)
            << c.name << ", step " << step << ", flag " << flag;
        EXPECT_NEAR(Shown(0), newer, 1e-3f) << c.name << ", step " << step;
      }
    }
    EXPECT_EQ(request->QueueLength(), 1) << c.name;
    // Gives the items back so that the next case can create the manager again from an empty state.
    blends.Clear();
  }
}

TEST_F(RequestsTest, AQueueHoldsAtMostFourItemsAndABlendOfZeroDropsTheOlderOnes) {
  CBlendAnimRequest* request = Blend();
  const Clip clip{30, 0};
  for (int start = 0; start < 5; ++start) {
    // A blend of 100 frames cannot complete within these five steps, so items leave the queue
    // through the limit alone. The fifth start drops the oldest, user value 0, and leaves 4, 3, 2,
    // 1 from the head.
    Queue(request, clip, start, 100.0f);
    Step(request, 1);
  }
  EXPECT_EQ(request->QueueLength(), 4);
  EXPECT_EQ(pool.freeCount, kItems - 4);
  EXPECT_EQ(request->head->userValue, 4);
  EXPECT_EQ(request->head->next->next->next->userValue, 1);

  request->Set(&clip, 9, 0, 1.0f, 0.0f, nullptr);
  EXPECT_EQ(request->Start(), 0);
  EXPECT_EQ(request->QueueLength(), 1);
  EXPECT_EQ(pool.freeCount, kItems - 1);
}

TEST_F(RequestsTest, ABlendWithThePoolExhaustedMakesRoomFromItsOwnQueue) {
  CBlendAnimRequest* request = Blend();
  const Clip clip{30, 0};
  for (int start = 0; start < 2; ++start) Queue(request, clip, start, 100.0f);
  std::vector<CAnimQueueItem*> others;
  while (pool.freeCount > 0) others.push_back(pool.Take());
  // All eight items are in use, two here and six taken away, so the request gives up its own
  // oldest item, user value 0, to make the start possible. User value 1 remains to fade from.
  EXPECT_EQ(Queue(request, clip, 7, 100.0f), 1);
  ASSERT_EQ(request->QueueLength(), 2);
  EXPECT_EQ(request->head->userValue, 7);
  EXPECT_EQ(request->head->next->userValue, 1);
  // Items taken straight from the pool belong to no queue, so no manager would give them back.
  for (CAnimQueueItem* item : others) pool.Return(item);
}

TEST_F(RequestsTest, ABlendedFigureThatDidNotMoveIsNotSampledAgain) {
  CBlendAnimRequest* request = Blend();
  const Clip a{30, 0};
  const Clip b{30, 100};
  Queue(request, a, 1, 0.0f);
  Queue(request, b, 2, 10.0f);
  // Only the second clock moves, and Advance is never called: the evaluation reads the chosen
  // clock itself.
  second.Advance(kTicks / 2);
  request->EvalSQT(1);
  // One evaluation samples both queued animations, so the count goes up by two at a time.
  EXPECT_EQ(samples, 2);
  const uint32_t sum = request->checksum;
  // The request remembers a checksum of the queue's state for the chosen clock. While the queue
  // still gives the same sum, the pose in the part is taken as current and sampling is skipped.
  EXPECT_EQ(sum, CAnimQueueItem::QueueChecksum(request->head, 1));
  request->EvalSQT(1);
  EXPECT_EQ(samples, 2);
  // Ten ticks are about 0.03 of a frame, and even that has to change the checksum. Comparing whole
  // frames would miss it.
  second.Advance(10);
  request->EvalSQT(1);
  EXPECT_EQ(samples, 4);
  EXPECT_NE(request->checksum, sum);
  // The state dump opens the request's record, with no state block of its own.
  CDesyncChecker checker(256, 1);
  checker.SetMode(CDesyncChecker::kWrite, nullptr);
  request->DumpState(&checker);
  EXPECT_FALSE(checker.Refused());
}

// The player skeleton blends rotations from bone 2 on and translations of its
// blend bones only; bones it lacks ("stickHeel", "stick_rot") are passed over.
TEST_F(RequestsTest, ThePlayerSkeletonBlendsRotationsFromBoneTwoAndFourTranslations) {
  HeapImage image(SkeletonModule("Player", {{"origin", "", "", {}},
                                            {"root", "origin", "", {}},
                                            {"hips", "root", "", {}},
                                            {"spine", "hips", "", {}},
                                            {"puck", "origin", "", {}}}));
  CSkeleton player;
  player.Load(image.block, -1);
  // The bones found are kept for the class and not for one request, so they affect every blend
  // request until they are looked up again.
  CBlendAnimRequest::FindBlendBones(&player);
  CAnimPartList players;
  players.Create(&player, 1);
  BlendManager playerRequests;
  playerRequests.Create(1, &pool, &players);
  auto* request = static_cast<CBlendAnimRequest*>(playerRequests.GetRequest(0));

  const Clip a{30, 0};
  const Clip b{30, 100, true};
  Queue(request, a, 1, 0.0f);
  Queue(request, b, 2, 10.0f);
  Step(request, 5);  // halfway: A at 5, B at 105
  request->EvalSQT(0);
  CAnimPart* part = players.GetPart(0);
  const float halfTurnZ = 0.38268343f;  // the quarter turn halved: nlerp of none and a quarter turn
  // Bones 0 and 1 take both parts from the newer clip. Of the others, hips (2) and puck (4) blend
  // their translation to (5 + 105) / 2 = 55, while spine (3) blends its rotation but keeps the
  // newer 105.
  for (int bone = 0; bone < 5; ++bone) {
    const float* record = part->BonePose(bone);
    EXPECT_NEAR(record[6], bone >= 2 ? halfTurnZ : 0.70710677f, 1e-5f) << bone;
    const bool blended = bone == 2 || bone == 4;
    EXPECT_NEAR(record[8], blended ? 55.0f : 105.0f, 1e-4f) << bone;
  }
  playerRequests.Clear();
  players.Clear();
  // Drops the player's bones before the skeleton is released, so that requests in other tests do
  // not blend by them.
  CBlendAnimRequest::FindBlendBones(nullptr);
  player.Release();
}

TEST_F(RequestsTest, ABlendWindowPutsAnItemPartWayIntoItsBlend) {
  CBlendAnimRequest* request = Blend();
  const Clip clip{30, 0};
  request->Set(&clip, 0, kItemLoop, 1.0f, 0.0f, nullptr);
  request->Start();
  CAnimQueueItem* item = request->head;
  EXPECT_FLOAT_EQ(item->BlendProgress(0), 0.0f);  // not blending in
  item->SetBlendWindow(0.25f, 8.0f);
  // The window is 8 frames long and starts 2 frames in the past, since 2 / 8 is the progress of
  // 0.25 asked for.
  EXPECT_EQ(item->blendEndTick - item->blendStartTick, 8 * kTicks);
  EXPECT_FLOAT_EQ(item->BlendProgress(0), 0.25f);
  second.Advance(2 * kTicks);
  // Two frames later on this clock (2 + 2) / 8 have passed. The first clock has not moved and
  // still gives 0.25.
  EXPECT_FLOAT_EQ(item->BlendProgress(1), 0.5f);  // the second clock runs ahead
  EXPECT_FLOAT_EQ(item->BlendProgress(0), 0.25f);
  first.Advance(20 * kTicks);
  // (2 + 20) / 8 would be 2.75, so progress is limited to 1.
  EXPECT_FLOAT_EQ(item->BlendProgress(0), 1.0f);
  // A length of zero clears the window, which also avoids dividing by it.
  item->SetBlendWindow(0.5f, 0.0f);
  EXPECT_EQ(item->blendStartTick, -1);
  EXPECT_EQ(item->blendEndTick, -1);
}

TEST_F(RequestsTest, AnEmptyPoolStartsNothingAndAnItemIsNeverReturnedTwice) {
  std::vector<CAnimQueueItem*> taken;
  for (int i = 0; i < kItems; ++i) taken.push_back(pool.Take());
  EXPECT_EQ(pool.Take(), nullptr);
  EXPECT_EQ(pool.lowestFreeCount, 0);
  CAnimRequest* request = Base();
  const Clip clip{10, 0};
  request->Set(&clip, 0, 0, 1.0f, 0.0f, nullptr);
  request->Start();
  // With no item to be had and none queued to give up, Start leaves the queue empty.
  EXPECT_EQ(request->head, nullptr);
  for (CAnimQueueItem* item : taken) pool.Return(item);
  // The item is already free, so a second return is refused with null and the free count does not
  // go past the pool's size.
  EXPECT_EQ(pool.Return(taken[0]), nullptr);
  EXPECT_EQ(pool.freeCount, kItems);
  // Taken again in the order they came back.
  EXPECT_EQ(pool.Take(), taken[0]);
  EXPECT_EQ(pool.GetItem(kItems), nullptr);
}

TEST_F(RequestsTest, TheManagerIsThePoseHandlerOfItsListUntilCleared) {
  CAnimRequest* request = Base();
  EXPECT_EQ(list.poseHandlerUser, &manager);
  EXPECT_EQ(manager.GetRequest(2), nullptr);
  EXPECT_EQ(request->part, list.GetPart(0));
  blends.Create(2, &pool, &list);
  // Create takes the handler's place only on a list that has none, while AttachToPartList replaces
  // whoever holds it.
  EXPECT_EQ(list.poseHandlerUser, &manager);  // a second manager does not take over
  blends.AttachToPartList(&list);
  EXPECT_EQ(list.poseHandlerUser, &blends);
  // The list has two parts, so a call for part 5 must come back with 0 and reach no request.
  EXPECT_EQ(list.CallPoseHandler(5, CSkeleton::kAdvance, 0), 0);
  blends.Clear();
  EXPECT_EQ(list.poseHandlerUser, nullptr);
}

TEST_F(RequestsTest, ItemsPlayTheLibrarysObjectsFromTheirDataBlocks) {
  QXGLAnim::Pool library;
  ASSERT_TRUE(library.Create(20000));
  PlacedBlock placed(modgen::anim::KeyFrameAnim({{2}}, {{0, 0, 0}, {1, 0, 0}, {2, 0, 0}, {3, 0, 0}, {4, 0, 0}}));
  const QXGLAnim::SpanBounds bounds = placed.Bounds();
  CAnimPoseSet real;
  real.Create(2, &first, &second);
  // The set gets the library pool and the data bounds by address, so both have to outlive its use.
  // From here on animation objects are made from the data blocks.
  real.SetObjectSource(&library, &bounds);
  CAnimRequest request;
  // This request belongs to no manager: it is tied by hand to part 1, and the test has to clear
  // its queue itself.
  request.Init(0, &real, list.GetPart(1));
  request.Set(placed.block, 0, 0, 1.0f, 0.0f, nullptr);
  request.Start();
  ASSERT_NE(request.head->animObject, nullptr);
  // Five keys with x from 0 to 4 end at frame 4, and x equals the frame number, so two steps must
  // show 2.
  EXPECT_FLOAT_EQ(request.head->endFrame, 4.0f);
  Step(&request, 2);
  request.EvalSQT(0);
  EXPECT_FLOAT_EQ(list.GetPart(1)->BonePose(0)[8], 2.0f);

  // A block outside the data bounds is refused: the part shows its default pose.
  real.SetObjectSource(&library, nullptr);
  // Start plays what the last Set stored, so the same block is tried again, now without bounds
  // that would admit it.
  request.Start();
  EXPECT_EQ(request.head->animObject, nullptr);
  // The item goes back to its set before the set is cleared, since the local request would
  // otherwise keep a pointer into it.
  request.ClearQueue();
  real.Clear();
}

}  // namespace
