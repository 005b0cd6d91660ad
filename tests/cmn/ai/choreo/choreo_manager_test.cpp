// The "Choreo" provider on a match world: 200 steps of scripted play recorded
// through a fake recorder and played back, every figure, net and puck where
// its records put it; hidden and bench figures; the replay modes; event 8.
#include <gtest/gtest.h>

#include <cmath>
#include <vector>

#include "anim/player/head_look.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/choreo/choreo_manager.h"
#include "cmn/ai/helmets/helmets.h"
#include "cmn/ai/helmets/loose_helmet.h"
#include "cmn/ai/motion_fixture.h"
#include "cmn/ai/puck/puck_trajectory.h"
#include "cmn/ai/trajectory/choreo_trajectory.h"
#include "cmn/render_qxgl/player_objects.h"
#include "fuzz_seed.h"
#include "platform/events/event_dispatcher.h"
#include "replay/data_provider.h"

namespace {

constexpr int kSteps = 200;
constexpr float kTurn = 6.2831853f;
constexpr int kHelmetOwner = 3;
constexpr int kHiddenSkater = 10;
constexpr int kBenchSkater = 30;
// kHelmetOwner has to be in this list, because Script moves only these figures along the weave.
// The hidden and bench handles have to stay out of it, since playback expects control mode 2 for
// every handle listed here and modes 0 and 1 for those two.
const int kSkaters[] = {0, 1, 2, 3, 4, 20, 21, 22, 23, 24};

// What the script put in the world at a step, unquantised.
struct Truth {
  // Indexed by handle. Script starts from a zeroed Truth, so a handle it does not place stays at
  // the origin.
  CFVector3 skater[CHOREO_HANDLES];
  float facing[CHOREO_HANDLES];
  CFVector3 net;
  float netFacing;
  CFVector3 puck;
  // The moment of the board contact as a fraction of the step that ends here, or -1 for none, in
  // which case contactPoint stays zero.
  float contact;
  CFVector3 contactPoint;
  bool helmetLoose;
  Vector3 helmet;
};

// The fake recorder: each step it runs the providers' record callbacks and
// keeps what "Choreo" submitted.
struct FakeRecorder {
  std::vector<std::vector<uint8_t>> records;
  // The payload is copied, so a kept record does not depend on the provider's buffer once the next
  // step is recorded. A failed ASSERT leaves only this function, not the calling test, and the
  // step then adds no record; the size check in the long playback test would show the gap.
  void RecordFrame() {
    DataProviderManager::EndFrame();
    const DataProvider* provider = DataProviderManager::Find("Choreo");
    ASSERT_NE(provider, nullptr);
    const uint8_t* payload = nullptr;
    int32_t size = 0, instance = 0;
    ASSERT_TRUE(DataProviderManager::LastRecord(provider->index, &payload, &size, &instance));
    records.emplace_back(payload, payload + size);
  }
  // Plays the blend between records step and step + 1, with fraction in percent. Neither index is
  // checked, so step may be at most records.size() - 2.
  void Play(int step, int fraction) const {
    ReplayPlaybackInfo info;
    info.payload = records[step].data();
    info.size = static_cast<int32_t>(records[step].size());
    info.nextPayload = records[step + 1].data();
    info.nextSize = static_cast<int32_t>(records[step + 1].size());
    info.fraction = fraction;
    info.playbackTime = step * CGameTimer::kUnitsPerStep + fraction * CGameTimer::kUnitsPerStep / 100;
    DataProviderManager::Find("Choreo")->playback(&info);
  }
};

// Distance between two angles round the circle. For 0.1 and 6.2 the sum is -6.1 + 9.425 = 3.325,
// and taking off half a turn leaves 0.183, where a plain difference would give 6.1. The extra one
// and a half turns keep the fmod argument positive for angles within one turn.
float TurnGap(float a, float b) {
  const float d = std::fmod(a - b + kTurn * 1.5f, kTurn) - kTurn * 0.5f;
  return std::fabs(d);
}

CFVector3 Lerp(const CFVector3& a, const CFVector3& b, float f) {
  return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
}

class ChoreoReplay : public MotionWorld {
 protected:
  // The provider table is initialised before CHOREO_Create, because the tests look "Choreo" up by
  // name afterwards and its registration has to outlast the setup.
  void SetUp() override {
    MotionWorld::SetUp();
    DataProviderManager::Init();
    HELMET_FreeAll();
    SEATS_Reset();
    CHOREO_Create();
    // Every object is switched off first, so the active figures are exactly those named below,
    // whatever the base world left on. Some handles may have no object, hence the null test.
    for (int handle = 0; handle < AI_OBJECTS; ++handle)
      if (CAIObject* object = AI_GetObject(handle)) object->fields.active = 0;
    for (int handle : kSkaters) AI_GetObject(handle)->fields.active = 1;
    // Active but hidden, so its absence from a record can only come from the control mode. Handle
    // 5 covers the other cause, being inactive.
    AI_GetObject(kHiddenSkater)->fields.active = 1;
    g_Seats.controlMode[kHiddenSkater] = SEAT_CONTROL_HIDDEN;
    AI_GetObject(kBenchSkater)->fields.active = 1;
    g_Seats.controlMode[kBenchSkater] = SEAT_CONTROL_IN_PLACE;
    AI_GetObject(AI_CROWD_GUY)->fields.active = 1;
  }
  void TearDown() override {
    CHOREO_Destroy();
    // Skaters refer to loose helmets by slot number, so the helmets go back on before the slots
    // are freed.
    AI_PutHelmetsBack();
    HELMET_FreeAll();
    SEATS_Reset();
    DataProviderManager::Init();
    MotionWorld::TearDown();
  }

  // One step of the script: skaters weave, net 44 is knocked off from step
  // 80, a shot from step 100 hits the boards, a helmet comes off at step 60.
  Truth Script(int step) {
    Truth t{};
    const float s = static_cast<float>(step);
    for (int handle : kSkaters) {
      const float k = static_cast<float>(handle);
      // Each skater drifts 9.7 units a step along x while z swings within 3000 either way. The
      // largest x, for handle 24 at step 199, is -2000 + 895.2 + 1930.3 = 825.5.
      t.skater[handle] = {-2000.0f + 37.3f * k + 9.7f * s, 0.0f, 3000.0f * std::sin(0.013f * s + k)};
      // The wrap matters to the playback check: handle 0 goes from 6.25 at step 125 to about 0.017
      // at step 126, so the interpolation has to cross zero.
      t.facing[handle] = std::fmod(0.05f * s + 0.4f * k, kTurn);
      Place(handle, t.skater[handle].x, t.skater[handle].z, t.facing[handle]);
    }
    Place(kBenchSkater, 1900.0f, -640.0f);
    t.skater[kBenchSkater] = {1900.0f, 0.0f, -640.0f};
    // Counts the steps since the knock and is still 0 at step 80, so the net first differs at step
    // 81, by 2.5 units and 2 degrees.
    const float knocked = step < 80 ? 0.0f : s - 80.0f;
    t.net = {0.0f, 0.0f, -4176.0f - 2.5f * knocked};
    t.netFacing = std::fmod(0.0349066f * knocked, kTurn);
    Place(AI_NET_0, t.net.x, t.net.z, t.netFacing);
    CPuckTrajectory& puck = *PUCKTRJ_Get();
    // Reset on each call and written to the puck below even when it is -1, so that a contact lasts
    // for one step and is not recorded again in the next.
    t.contact = -1.0f;
    if (step < 100) {
      t.puck = {0.5f * s, 0.0f, 10.25f * s};
    } else {
      // Off the boards at x = 2040 every ten steps, part way through the step.
      const float phase = static_cast<float>((step - 100) % 10);
      t.puck = {2040.0f - 31.5f * phase, 8.0f, 1025.0f + 40.0f * (s - 100.0f)};
      if (phase == 0.0f) {
        // Steps 100, 120 and so on hit at 32/127, about 0.25, and steps 110, 130 and so on at
        // 95/127, about 0.75. Playback at fraction 50 thus falls after the first kind and before
        // the second, which reaches both contact branches.
        t.contact = ((step / 10) % 2 == 0 ? 32.0f : 95.0f) / 127.0f;
        t.contactPoint = {2040.0f, 8.0f, t.puck.z - 12.0f};
      }
    }
    puck.SetPosition(t.puck);
    puck.puck.contactValue = t.contact;
    puck.puck.contactVector = t.contactPoint;
    if (step == 60) static_cast<tSkater*>(AI_GetObject(kHelmetOwner))->KnockHelmetOff();
    const int slot = static_cast<tSkater*>(AI_GetObject(kHelmetOwner))->skater.helmetSlot;
    if (slot >= 0) {
      // Step, then pose, then read: the matrix has to show this step's place before it is taken as
      // the truth. Row 3 holds the translation.
      HELMET_StepAll();
      HELMET_Get(slot)->UpdatePose(1.0f);
      const Matrix4& m = *HELMET_GetMatrix(slot);
      t.helmetLoose = true;
      t.helmet = {m(3, 0), m(3, 1), m(3, 2)};
    }
    return t;
  }

  // The puck's path comes from its own accessor, not from an object. The reference is to live data
  // that playback overwrites, so a test that needs an earlier value copies the key.
  static const CTrajectory& Path(int handle) {
    return handle == AI_PUCK ? *AI_GetPuckTrajectory() : AI_GetObject(handle)->Trajectory();
  }
};

TEST_F(ChoreoReplay, TheProviderIsRegisteredWithItsThreeCallbacks) {
  const DataProvider* provider = DataProviderManager::Find("Choreo");
  ASSERT_NE(provider, nullptr);
  EXPECT_EQ(provider, CHOREO_GetProvider());
  EXPECT_EQ(provider->record, &CHOREO_Record);
  EXPECT_EQ(provider->playback, &CHOREO_Play);
  EXPECT_EQ(provider->mode, &CHOREO_OnReplayMode);
  EXPECT_EQ(CHOREO_GetManager()->clockA.rateB, 9900);
  EXPECT_EQ(CHOREO_GetManager()->clockA.rateA, 330);
}

TEST_F(ChoreoReplay, TwoHundredStepsPlayBackWhereTheRecordsPutThem) {
  FakeRecorder recorder;
  std::vector<Truth> truth;
  for (int step = 0; step < kSteps; ++step) {
    truth.push_back(Script(step));
    recorder.RecordFrame();
  }
  ASSERT_EQ(recorder.records.size(), static_cast<size_t>(kSteps));
  EXPECT_EQ(CHOREO_GetRecordStats().records, kSteps);
  EXPECT_LE(CHOREO_GetRecordStats().largestBytes, CHOREO_RECORD_BYTES);
  // A copy, taken before playback starts to write the same path.
  const Vector4 pathBefore = Path(kSkaters[0]).keys[0];

  CHOREO_OnReplayMode(4);
  EXPECT_EQ(CHOREO_GetManager()->playback, 1);
  int branches[3] = {0, 0, 0};
  // Stops one short, since each frame played needs the record after it. Fraction 0 should land on
  // record A, and 50 halfway to B.
  for (int step = 0; step + 1 < kSteps; ++step) {
    for (int fraction : {0, 50}) {
      const float f = static_cast<float>(fraction) * 0.01f;
      recorder.Play(step, fraction);
      const Truth& a = truth[step];
      const Truth& b = truth[step + 1];
      for (int handle : kSkaters) {
        // The limit of one unit is the loss in a record, which keeps whole units and cuts toward
        // zero.
        const Vector4& key = Path(handle).keys[0];
        const CFVector3 want = Lerp(a.skater[handle], b.skater[handle], f);
        EXPECT_NEAR(key.x, want.x, 1.0f) << handle << " at " << step << "+" << fraction;
        EXPECT_NEAR(key.z, want.z, 1.0f) << handle << " at " << step << "+" << fraction;
        const float wantFacing = CAngle::Lerp(CAngle(a.facing[handle]), CAngle(b.facing[handle]), f).Value();
        // The limit is one recorded angle unit, 1/1024 of a turn, with 5 percent on top for the
        // conversion constants.
        EXPECT_LE(TurnGap(Path(handle).angles[0].Value(), wantFacing), kTurn / 1024 * 1.05f) << handle;
        EXPECT_EQ(CHOREO_GetShown(handle)->controlMode, 2);
      }
      const CFVector3 net = Lerp(a.net, b.net, f);
      EXPECT_NEAR(Path(AI_NET_0).keys[0].z, net.z, 1.0f) << step;
      const float netFacing = CAngle::Lerp(CAngle(a.netFacing), CAngle(b.netFacing), f).Value();
      EXPECT_LE(TurnGap(Path(AI_NET_0).angles[0].Value(), netFacing), kTurn / 1024 * 1.05f) << step;
      // The puck, by the branch that B's contact picks.
      const ChoreoPose& puck = *CHOREO_GetShown(AI_PUCK);
      ++branches[puck.branch];
      // The contact is read from B because it lies in the step that ends there. At step 99,
      // fraction 50, B's contact is at 0.252, so the puck is (0.5 - 0.252) / 0.748 = 0.33 of the
      // way from the contact point to B. At step 109 the contact is at 0.748, so it is 0.5 / 0.748
      // = 0.67 of the way from A to the contact point.
      CFVector3 want = Lerp(a.puck, b.puck, f);
      if (b.contact >= 0.0f && b.contact <= f)
        want = Lerp(b.contactPoint, b.puck, (f - b.contact) / (1.0f - b.contact));
      else if (b.contact > f)
        want = Lerp(a.puck, b.contactPoint, f / b.contact);
      EXPECT_NEAR(Path(AI_PUCK).keys[0].x, want.x, 1.5f) << step << "+" << fraction;
      EXPECT_NEAR(Path(AI_PUCK).keys[0].z, want.z, 1.5f) << step << "+" << fraction;
      // The loose helmet, once both records carry it.
      const ChoreoPose& owner = *CHOREO_GetShown(kHelmetOwner);
      // At step 59 only B has the helmet loose, and there is no earlier place to blend from, so it
      // counts as loose from step 60 on.
      EXPECT_EQ(owner.helmetLoose, a.helmetLoose && b.helmetLoose) << step;
      if (a.helmetLoose && b.helmetLoose) {
        EXPECT_FALSE(owner.helmetOn);
        EXPECT_EQ(AI_GetObject(kHelmetOwner)->Figure()->helmetOn, 0) << "the scene figure shows no helmet";
        // Much tighter than the position limits, because a loose helmet is recorded in plain
        // floats.
        EXPECT_NEAR(owner.helmetPosition.y, a.helmet.y + (b.helmet.y - a.helmet.y) * f, 1e-3f) << step;
      }
      EXPECT_EQ(CHOREO_GetShown(kHiddenSkater)->controlMode, 0) << "never recorded: hidden";
      EXPECT_EQ(CHOREO_GetShown(kBenchSkater)->controlMode, 1);
      EXPECT_TRUE(CHOREO_GetShown(kBenchSkater)->benchIdle);
      EXPECT_EQ(CHOREO_GetShown(AI_CROWD_GUY)->presence, CHOREO_IN_NEITHER) << "recorded, never played";
    }
  }
  // Without these counts, a change to the script that lost one kind of contact would leave that
  // branch untested and the loop still passing.
  EXPECT_GT(branches[CHOREO_PUCK_STRAIGHT], 0);
  EXPECT_GT(branches[CHOREO_PUCK_FROM_CONTACT], 0);
  EXPECT_GT(branches[CHOREO_PUCK_TO_CONTACT], 0);

  // Cleared by hand so that the next check depends on playback writing the flag: in record 0 the
  // helmet is still on, and a playback that only took helmets off would leave 0 here.
  AI_GetObject(kHelmetOwner)->Figure()->helmetOn = 0;
  recorder.Play(0, 0);
  EXPECT_EQ(AI_GetObject(kHelmetOwner)->Figure()->helmetOn, 1) << "the records put the helmet on again";
  CHOREO_OnReplayMode(1);
  EXPECT_EQ(CHOREO_GetManager()->playback, 0);
  const Vector4& pathAfter = Path(kSkaters[0]).keys[0];
  // Compared exactly, because the path has to be kept and put back; one rebuilt from records would
  // have lost its fractions.
  EXPECT_EQ(pathAfter.x, pathBefore.x) << "the render path is given back as it was";
  EXPECT_EQ(pathAfter.z, pathBefore.z);
}

TEST_F(ChoreoReplay, PlaybackSetsThePauseFlagAndGivesItBack) {
  // Starting from 0 makes both changes visible, the 1 during playback and the return to 0. The
  // flag is written here under one name and read back through ANIM_GetHeadTracking.
  ANIM_SetPlayerAnimPaused(0);
  CHOREO_OnReplayMode(4);
  EXPECT_EQ(ANIM_GetHeadTracking(), 1);
  CHOREO_OnReplayMode(2);
  EXPECT_EQ(CHOREO_GetManager()->playback, 1) << "other modes do nothing";
  CHOREO_OnReplayMode(1);
  EXPECT_EQ(ANIM_GetHeadTracking(), 0);
  ANIM_SetPlayerAnimPaused(1);
}

TEST_F(ChoreoReplay, AFiguresAnimationIsRecordedAndPlayedOn) {
  LocoAnimNode& node = *LOCO_GetAnimNode(kSkaters[1]);
  node.animation = 222;
  node.currentTime = 10.5f;
  node.endTime = 40.0f;
  node.speed = 0.5f;  // two animation frames a frame played
  node.loops = 1;
  FakeRecorder recorder;
  // The loop does not write to the node, so its time is 10.5 for both records. The extra frame at
  // fraction 50 therefore has to come from the rate, 0.5 x 2.0, and not from a blend of two
  // recorded times.
  for (int step = 0; step < 2; ++step) {
    Script(step);
    recorder.RecordFrame();
  }
  CHOREO_OnReplayMode(4);
  recorder.Play(0, 50);
  const ChoreoPose& shown = *CHOREO_GetShown(kSkaters[1]);
  ASSERT_EQ(shown.animCount, 1);
  EXPECT_EQ(shown.anims[0].id, 222);
  EXPECT_FLOAT_EQ(shown.anims[0].rate, 2.0f);
  EXPECT_FLOAT_EQ(shown.anims[0].time, 11.5f) << "10.5 + f x rate";
  EXPECT_EQ(shown.anims[0].playFlags, CHOREO_PLAY_LOOPING);
  CHOREO_OnReplayMode(1);
}

TEST_F(ChoreoReplay, ABenchFigurePlaysItsIdleFromThePlatformGenerator) {
  FakeRecorder recorder;
  for (int step = 0; step < 3; ++step) {
    Script(step);
    recorder.RecordFrame();
  }
  CHOREO_OnReplayMode(4);
  recorder.Play(0, 0);
  // Copied, since the next Play may change the stored idle. Rate and start time are drawn at
  // random, so only their ranges can be checked.
  const ChoreoBenchIdle first = *CHOREO_GetBenchIdle(kBenchSkater);
  ASSERT_TRUE(first.playing);
  EXPECT_GE(first.rate, 0.8f);
  EXPECT_LT(first.rate, 1.2f);
  EXPECT_GE(first.startTime, 0.0f);
  EXPECT_LT(first.startTime, 50.0f);
  recorder.Play(1, 0);
  const ChoreoBenchIdle& next = *CHOREO_GetBenchIdle(kBenchSkater);
  EXPECT_EQ(next.startClock, first.startClock) << "within its window the idle only runs on";
  EXPECT_EQ(next.rate, first.rate);
  // Past one length of the idle (30 frames at a rate of 0.8 or more) it starts again.
  ReplayPlaybackInfo later;
  // Built by hand to pair early records with a late clock: the idle follows playbackTime, not the
  // record's step. At the slowest rate one length lasts 30 / 0.8 = 37.5 steps, so 60 is past it
  // for any rate drawn.
  later.payload = recorder.records[1].data();
  later.size = static_cast<int32_t>(recorder.records[1].size());
  later.nextPayload = recorder.records[2].data();
  later.nextSize = static_cast<int32_t>(recorder.records[2].size());
  later.playbackTime = 60 * CGameTimer::kUnitsPerStep;
  CHOREO_Play(&later);
  EXPECT_EQ(CHOREO_GetBenchIdle(kBenchSkater)->startClock, later.playbackTime);
  CHOREO_OnReplayMode(1);
}

TEST_F(ChoreoReplay, AnInactiveOrHiddenFigureWritesNothing) {
  Script(0);
  uint8_t record[CHOREO_RECORD_BYTES];
  const int size = CHOREO_BuildRecord(record, sizeof record);
  ChoreoRecordIndex index;
  ASSERT_TRUE(CHOREO_IndexRecord(record, size, index));
  EXPECT_EQ(index.offset[kHiddenSkater], -1) << "control mode 0";
  EXPECT_EQ(index.offset[5], -1) << "inactive";
  EXPECT_GE(index.offset[kSkaters[0]], 0);
  EXPECT_EQ(index.bytes[kBenchSkater], CHOREO_BENCH_BYTES);
  EXPECT_GE(index.offset[AI_CROWD_GUY], 0);
  EXPECT_GE(index.offset[AI_NET_0], 0);
  EXPECT_GE(index.offset[AI_NET_1], 0);
  // Step 0 has no contact, yet the contact chunk is there: the puck takes the same number of bytes
  // in either case.
  EXPECT_EQ(index.bytes[AI_PUCK], CHOREO_PUCK_BYTES + CHOREO_CONTACT_BYTES);
}

TEST_F(ChoreoReplay, AHostileRecordHidesTheFiguresForThatFrame) {
  FakeRecorder recorder;
  for (int step = 0; step < 2; ++step) {
    Script(step);
    recorder.RecordFrame();
  }
  CHOREO_OnReplayMode(5);
  // A good frame comes first, so the skater is known to be shown and the later mode 0 can only
  // come from the damaged record.
  recorder.Play(0, 50);
  ASSERT_EQ(CHOREO_GetShown(kSkaters[0])->controlMode, 2);
  const Vector4 puckBefore = Path(AI_PUCK).keys[0];
  // Byte 4 is the low byte of the second word, which holds the handle, after the four bytes of the
  // chunk's kind. Only B is damaged, but the figures of A are hidden as well.
  recorder.records[1][4] = 47;  // the first chunk's handle beyond the objects
  recorder.Play(0, 50);
  EXPECT_EQ(CHOREO_GetShown(kSkaters[0])->controlMode, 0);
  EXPECT_EQ(Path(AI_PUCK).keys[0].x, puckBefore.x) << "the puck is left alone";
  CHOREO_OnReplayMode(1);
}

TEST_F(ChoreoReplay, ASkipWordPlaysNothing) {
  FakeRecorder recorder;
  for (int step = 0; step < 2; ++step) {
    Script(step);
    recorder.RecordFrame();
  }
  CHOREO_OnReplayMode(4);
  ReplayPlaybackInfo info;
  info.payload = recorder.records[0].data();
  info.size = static_cast<int32_t>(recorder.records[0].size());
  info.nextPayload = recorder.records[1].data();
  info.nextSize = static_cast<int32_t>(recorder.records[1].size());
  // Both records are sound and playback is on, so the flag alone has to stop the frame.
  // FakeRecorder::Play does not set flags, hence the call by hand.
  info.flags = 1;
  CHOREO_Play(&info);
  EXPECT_EQ(CHOREO_GetShown(kSkaters[0])->presence, CHOREO_IN_NEITHER);
  CHOREO_OnReplayMode(1);
}

// Event 8 of type 3 is answered by a posted event 8 of type 3 carrying one of
// the values 44-48 from the simulation clock; the answer is not answered again.
std::vector<intptr_t> g_seen;
// The handler gets no user pointer, so what it sees goes into a global that the test clears first.
// Type 2 is left out, so that event and any reply to it do not count.
void Watch(intptr_t, intptr_t, intptr_t type, intptr_t value) {
  if (type == 3) g_seen.push_back(value);
}

TEST_F(ChoreoReplay, EventEightIsAnsweredWithACutValue) {
  EVInit();
  g_seen.clear();
  CHOREO_InstallEventHandler();
  EVAddKeyedHandler(1, 8, Watch);
  // The expected value treats 1792 as 7 units of 256; 7 % 5 is 2, which makes the answer 46.
  g_ZYVTimer.simClock.SetTime(256 * 7);
  EVSend(0, 0, 8, 3, 0);
  EVSend(0, 0, 8, 2, 0);
  // More updates than one posted answer needs, so that an answer to the answer would also arrive
  // and raise the count above two.
  EVUpdate();
  EVUpdate();
  EVUpdate();
  EVShutdown();
  ASSERT_EQ(g_seen.size(), 2u) << "the sent event and the one posted answer";
  EXPECT_EQ(g_seen[1], 44 + 7 % 5);
  g_ZYVTimer.simClock.SetTime(0);
}

}  // namespace

namespace {

// The frame decoder's fuzz input: the fraction, record A's size (16 bits), A, B.
std::vector<uint8_t> FrameFuzzInput(uint8_t fraction, const std::vector<uint8_t>& a, const std::vector<uint8_t>& b) {
  std::vector<uint8_t> input{fraction, static_cast<uint8_t>(a.size()), static_cast<uint8_t>(a.size() >> 8)};
  input.insert(input.end(), a.begin(), a.end());
  input.insert(input.end(), b.begin(), b.end());
  return input;
}

TEST_F(ChoreoReplay, TheFuzzSeedsAreRecordedFrames) {
  FakeRecorder recorder;
  // Has to reach record 110, the last one used below. The seeds are raw record bytes, so a change
  // to Script or to the record layout changes them too.
  for (int step = 0; step < 112; ++step) {
    Script(step);
    recorder.RecordFrame();
  }
  // A helmet coming off, a net knocked off, a board contact.
  ExpectFuzzSeed("choreo_frame", "helmet", FrameFuzzInput(50, recorder.records[60], recorder.records[61]));
  ExpectFuzzSeed("choreo_frame", "net", FrameFuzzInput(25, recorder.records[85], recorder.records[86]));
  // The contact in record 110 is at 95/127 = 0.748, so fraction 75 falls just after it.
  ExpectFuzzSeed("choreo_frame", "contact", FrameFuzzInput(75, recorder.records[109], recorder.records[110]));
}

}  // namespace
