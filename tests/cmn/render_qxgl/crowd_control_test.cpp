// The crowd's excitement and animation: decay, the game events through the
// match's broadcaster, hold, the wave, the wave table against its formula in
// double precision, the clip state machine, the camera's scene commands, and
// the replay provider through the recorder.
#include "cmn/render_qxgl/crowd.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <vector>

#include "camera/camera_manager.h"
#include "cmn/ai/events/game_events.h"
#include "crowd_fixture.h"
#include "replay/data_provider.h"

namespace {

// A multiple of four, so the points of the compass fall on persons 0, 16, 32 and 48, and the two
// halves that are stepped in turn meet at 32.
constexpr int kCrowdPersons = 64;

// Seats 64 persons on an oval and starts the controller on them with a made-up clip table. The
// persons point into the placement and state arrays, so all of them are members and outlive the
// controller's Shutdown in TearDown.
class CrowdControlTest : public crowdtest::CrowdFixture {
 protected:
  void SetUp() override {
    CrowdFixture::SetUp();
    std::vector<tools::CrowdClipSpec> specs;
    // Clip i is given the frames 10 * i and 10 * i + 4 + i % 3, so clip 2 spans 20 to 26. The
    // longest span is 6, which keeps the clips' frame ranges apart.
    for (int i = 0; i < CROWD_CLIPS; ++i) specs.push_back({CrowdClipTable::kNames[i], 10 * i, 10 * i + 4 + i % 3});
    tools::writeCrowdClips(0, specs, &clipFile);
    ASSERT_TRUE(clips.Bind(clipFile.data(), static_cast<int32_t>(clipFile.size())));
    for (int i = 0; i < kCrowdPersons; ++i) {
      const float angle = 2.0f * std::numbers::pi_v<float> * static_cast<float>(i) / kCrowdPersons;
      placements[i] = g_IdentityMatrix4;
      placements[i](3, 0) = 3000.0f * std::cos(angle);
      placements[i](3, 2) = 5000.0f * std::sin(angle);
      states[i] = 1;
      persons[i] = CrowdPerson{};
      persons[i].placement = &placements[i];
      persons[i].state = &states[i];
    }
    // The four points of the compass exactly.
    for (int quarter = 0; quarter < 4; ++quarter) {
      // With a rounded pi, cos and sin miss zero slightly at these angles. The phases of these
      // four persons are compared as whole numbers, so the small coordinate is set to exactly 0.
      Matrix4& m = placements[quarter * kCrowdPersons / 4];
      m(3, 0) = quarter == 0 ? 3000.0f : quarter == 2 ? -3000.0f : 0.0f;
      m(3, 2) = quarter == 1 ? 5000.0f : quarter == 3 ? -5000.0f : 0.0f;
    }
    // The broadcaster has to be up before the controller that reacts to its events; TearDown takes
    // them down in the opposite order.
    ASSERT_TRUE(EVENTS_Init());
    CrowdControl::Init(persons, kCrowdPersons, &clips);
  }
  void TearDown() override {
    CrowdControl::Shutdown();
    EVENTS_Shutdown();
    CrowdFixture::TearDown();
  }
  void Updates(int n) {
    for (int i = 0; i < n; ++i) CrowdControl::Update();
  }
  // The current frame is kept inside the person's state word, not in CrowdPerson.
  int Frame(int i) const { return CROWD_Frame(states[i]); }

  crowdtest::Bytes clipFile;
  CrowdClipTable clips;
  Matrix4 placements[kCrowdPersons];
  uint32_t states[kCrowdPersons];
  CrowdPerson persons[kCrowdPersons];
};

TEST_F(CrowdControlTest, InitStartsEveryPersonClappingAtARandomFrame) {
  const CrowdClip* clap = clips.Clip(2);
  EXPECT_EQ(CrowdControl::Excitement(), 0.9f);
  for (int i = 0; i < kCrowdPersons; ++i) {
    EXPECT_EQ(persons[i].clip, 2);
    EXPECT_EQ(persons[i].endFrame, clap->last);
    // The remainder is taken by last - first, here 26 - 20 = 6, so a start lies between 20 and 25
    // and the last frame is not among them. A random byte of 200 gives 20 + 2 = 22.
    EXPECT_EQ(Frame(i), clap->first + persons[i].randomByte % (clap->last - clap->first));
    // Phases are angles in ten-thousandths of a radian: pi is 31415, and the quarter points below
    // cut 15707.96 to 15707.
    EXPECT_GE(persons[i].phase, 0);
    EXPECT_LE(persons[i].phase, 31415);
  }
  // The two halves of the arena share their phases: atan2(z, -x) folded into 0..pi.
  EXPECT_EQ(persons[0].phase, 0) << "at +x";
  EXPECT_EQ(persons[kCrowdPersons / 4].phase, 15707) << "at +z";
  EXPECT_EQ(persons[kCrowdPersons / 2].phase, 0) << "at -x";
  EXPECT_EQ(persons[3 * kCrowdPersons / 4].phase, 15707) << "at -z";
}

TEST_F(CrowdControlTest, WithoutEventsTheExcitementFallsToTheFloorIn360Updates) {
  // Falling from 0.9 to 0.3 in 360 updates takes 1/600 off each time, so after 359 about 0.3017 is
  // left, just above the 0.301 tested.
  Updates(359);
  EXPECT_GT(CrowdControl::Excitement(), 0.3f + 0.001f);
  Updates(1);
  // Repeated subtraction gathers rounding error, hence the tolerance here. The check after 100
  // more updates can be exact because the value then rests on the floor itself.
  EXPECT_NEAR(CrowdControl::Excitement(), 0.3f, 1e-5f);
  Updates(100);
  EXPECT_EQ(CrowdControl::Excitement(), 0.3f) << "and stays there";
  EXPECT_EQ(CrowdControl::FrameCounter(), 460);
}

TEST_F(CrowdControlTest, EachUpdateStepsHalfThePersonsInTurn) {
  int before[kCrowdPersons];
  // Starting frames are random, so each person is compared with their own earlier frame.
  for (int i = 0; i < kCrowdPersons; ++i) before[i] = Frame(i);
  CrowdControl::Hold(0);
  Updates(1);
  for (int i = 0; i < kCrowdPersons; ++i)
    if (persons[i].clip == 2 && Frame(i) != clips.Clip(2)->first) {
      EXPECT_EQ(Frame(i), before[i] + (i >= kCrowdPersons / 2 ? 1 : 0)) << i << ": the upper half first";
    }
  Updates(1);
  // The second update is the lower half's turn, so both halves have moved one frame after two
  // updates.
  for (int i = 0; i < kCrowdPersons / 2; ++i)
    if (persons[i].clip == 2 && Frame(i) != clips.Clip(2)->first) {
      EXPECT_EQ(Frame(i), before[i] + 1) << i;
    }
}

// As large as the largest record a copy listener of the match keeps.
struct CrowdEventRecord {
  // Zeroed, so every byte a row does not set reads as 0.
  uint8_t bytes[128] = {};
};

TEST_F(CrowdControlTest, GameEventsRaiseTheExcitementByTheirTable) {
  // Builds a record with one byte set, at the offset that decides the event's effect: byte 19
  // holds the scoring slot for kind 22, byte 0 the case for kind 36.
  auto record = [](int byte, uint8_t value) {
    CrowdEventRecord r;
    r.bytes[byte] = value;
    return r;
  };
  CrowdEventRecord stoppage9, stoppage3;
  const int32_t nine = 9, three = 3;
  // The cause of a stoppage is a four-byte integer at offset 8, too wide for the one-byte helper
  // above.
  std::memcpy(stoppage9.bytes + 8, &nine, 4);
  std::memcpy(stoppage3.bytes + 8, &three, 4);
  const struct {
    const char* what;
    int kind;
    CrowdEventRecord payload;
    float before, after;
  } rows[] = {
      {"goal by slot 0", 22, record(19, 0), 0.5f, 1.0f},
      {"goal by slot 1", 22, record(19, 1), 0.5f, 0.55f},
      {"stoppage, cause 3", 25, stoppage3, 0.5f, 0.75f},
      {"stoppage, cause 9", 25, stoppage9, 0.5f, 0.5f},
      {"kind 36, byte 0 is 0", 36, record(0, 0), 0.5f, 0.8f},
      {"kind 36, byte 0 is 2", 36, record(0, 2), 0.5f, 0.6f},
      {"kind 36 clamped", 36, record(0, 0), 0.9f, 1.0f},
      {"kind 57 below 0.75", 57, record(0, 0), 0.74f, 0.84f},
      {"kind 57 at 0.75", 57, record(0, 0), 0.75f, 0.75f},
      {"kind 49: not the crowd's", 49, record(0, 0), 0.5f, 0.5f},
  };
  for (const auto& row : rows) {
    // Each row sets its own starting level, so no row builds on the one before. Kind 36 with byte
    // 0 at 0 adds 0.3, which takes 0.5 to 0.8 but stops 0.9 at 1.0.
    CrowdControl::SetExcitement(row.before);
    EVENTS_Send(row.kind, &row.payload);
    EXPECT_FLOAT_EQ(CrowdControl::Excitement(), row.after) << row.what;
  }
  CrowdControl::SetExcitement(0.5f);
  EVENTS_Send(22, nullptr);
  EXPECT_EQ(CrowdControl::Excitement(), 0.5f) << "no record, no change";
  // TearDown calls Shutdown a second time after this, so a repeated shutdown has to be harmless.
  CrowdControl::Shutdown();
  EVENTS_Send(22, &rows[0].payload);
  EXPECT_EQ(CrowdControl::Excitement(), 0.0f) << "nothing without a controller";
}

TEST_F(CrowdControlTest, HoldSkipsUpToSixtyUpdatesAndNegativeHoldsAreIgnored) {
  CrowdControl::Hold(100);
  EXPECT_EQ(CrowdControl::HoldFrames(), 60);
  // The last person belongs to the upper half, which the first counted update steps, so a step
  // that slipped through the hold would show here.
  const int frame = Frame(kCrowdPersons - 1);
  Updates(60);
  EXPECT_EQ(CrowdControl::FrameCounter(), 0);
  EXPECT_EQ(CrowdControl::Excitement(), 0.9f) << "no decay while held";
  EXPECT_EQ(Frame(kCrowdPersons - 1), frame);
  // The hold is used up after 60 updates, and the 61st is the first to count.
  Updates(1);
  EXPECT_EQ(CrowdControl::FrameCounter(), 1);
  CrowdControl::Hold(-5);
  EXPECT_EQ(CrowdControl::HoldFrames(), 0);
  // A pending hold must survive a negative one: 7 stays 7 and is neither cleared nor shortened.
  CrowdControl::Hold(7);
  CrowdControl::Hold(-5);
  EXPECT_EQ(CrowdControl::HoldFrames(), 7);
}

TEST_F(CrowdControlTest, TheWaveStartsOnceAndEndsAfterFivePassesOfPi) {
  CrowdControl::SetWave(true);
  EXPECT_TRUE(CrowdControl::WaveOn());
  EXPECT_EQ(CrowdControl::Excitement(), 0.0f);
  // Starting the wave drops the excitement to 0, and the updates bring it back to the floor of
  // 0.3. A second start that took effect would show as another drop to 0.
  Updates(10);
  EXPECT_EQ(CrowdControl::Excitement(), 0.3f);
  CrowdControl::SetWave(true);
  EXPECT_EQ(CrowdControl::Excitement(), 0.3f) << "the second start changes nothing";
  Updates(735);  // 745 updates: the fifth pass not yet done
  EXPECT_TRUE(CrowdControl::WaveOn());
  // The wave is still on after 745 updates and over by 760, so each of its five passes takes
  // roughly 150.
  Updates(15);
  EXPECT_FALSE(CrowdControl::WaveOn()) << "ended by itself";
  CrowdControl::SetWave(true);
  // The counters are set by hand so that the zeros below can only come from switching the wave
  // off.
  for (CrowdPerson& person : persons) person.waveCounter = 3;
  CrowdControl::SetWave(false);
  EXPECT_FALSE(CrowdControl::WaveOn());
  for (const CrowdPerson& person : persons) EXPECT_EQ(person.waveCounter, 0);
}

TEST_F(CrowdControlTest, PersonsWhoseRandomByteIsAMultipleOf64NeverWave) {
  // Every fourth person gets 0, 64, 128 or 192 in turn: person 4 gets 64, person 8 gets 128,
  // person 16 gets 0 again. The others keep their index, which is below 64 and not a multiple of
  // four.
  for (int i = 0; i < kCrowdPersons; ++i) persons[i].randomByte = static_cast<uint8_t>(i % 4 == 0 ? 64 * (i % 16 / 4) : i);
  CrowdControl::SetWave(true);
  bool waved[kCrowdPersons] = {};
  for (int update = 0; update < 760 && CrowdControl::WaveOn(); ++update) {
    CrowdControl::Update();
    // Clip 1 is the waving clip and gives way to clip 0 when it ends, so it is looked for after
    // every update and remembered.
    for (int i = 0; i < kCrowdPersons; ++i) waved[i] = waved[i] || persons[i].clip == 1;
  }
  int wavers = 0;
  for (int i = 0; i < kCrowdPersons; ++i) {
    if (i % 4 == 0) {
      EXPECT_FALSE(waved[i]) << i;
    }
    wavers += waved[i];
  }
  // Of the 48 persons who may wave, more than 16 must have done so; otherwise the checks above
  // could pass with no wave at all.
  EXPECT_GT(wavers, kCrowdPersons / 4) << "the others join in";
}

TEST_F(CrowdControlTest, TheWaveTableFollowsItsFormula) {
  // Entry 0 stands apart because the formula would take the logarithm of 16384 - 128 * 128 = 0
  // there.
  EXPECT_EQ(CrowdControl::WaveTable(0), 5.0f);
  for (int j = 1; j < CROWD_WAVE_TABLE; ++j) {
    const double c = 128 - j;
    // For j = 1, c is 127 and the logarithm is of 255, which gives 0.142. The upper half is
    // mirrored about 1, so j = 255 gives 2 - 0.142 = 1.858.
    double t = 2 * (std::log(16384 - c * c) / std::log(16384.0) - 1) + 1;
    if (j > 128) t = 2 - t;
    EXPECT_NEAR(CrowdControl::WaveTable(j), t, 2e-6) << j;
  }
  EXPECT_NEAR(CrowdControl::WaveTable(1), 0.142, 1e-3);
  EXPECT_EQ(CrowdControl::WaveTable(128), 1.0f);
  EXPECT_NEAR(CrowdControl::WaveTable(255), 1.858, 1e-3);
  // At index 0 a person sees five times the excitement: 0.3 gives 1.5.
  Updates(400);
  // After 400 updates the beat is 400 / 3 = 133, so a random byte of 123 brings the sum to 256,
  // which wraps to table index 0.
  const int beat = (CrowdControl::FrameCounter() / 3) & 255;
  persons[0].randomByte = static_cast<uint8_t>(256 - beat);
  EXPECT_FLOAT_EQ(CrowdControl::EffectiveExcitement(persons[0]), 1.5f);
  EXPECT_EQ(CrowdControl::NextClip(0, 1.5f), 5);
}

TEST_F(CrowdControlTest, TheClipStateMachineFollowsItsThresholds) {
  const struct {
    int clip;
    float e;
    int next;
  } table[] = {
      {0, 0.379f, 0},  {0, 0.381f, 5},  {1, 0.0f, 0},    {1, 2.0f, 0},    {2, 0.379f, 6},  {2, 0.381f, 2},
      {2, 0.549f, 2},  {2, 0.551f, 7},  {3, 0.549f, 8},  {3, 0.551f, 3},  {3, 0.749f, 3},  {3, 0.751f, 10},
      {4, 0.749f, 9},  {4, 0.751f, 4},  {5, 0.0f, 2},    {5, 1.0f, 2},    {6, 1.0f, 0},    {7, 0.0f, 4},
      {8, 1.0f, 0},    {9, 1.0f, 3},    {10, 0.0f, 4},   {11, 0.5f, 11},  {200, 0.5f, 200},
  };
  for (const auto& row : table) EXPECT_EQ(CrowdControl::NextClip(row.clip, row.e), row.next) << row.clip << " at " << row.e;
  EXPECT_EQ(CrowdControl::NextClip(0, 0.38f), 5) << "the threshold itself counts as reached";
  // Unlike Init, which picks a random frame, SetClip starts at the clip's first frame.
  CrowdControl::SetClip(&persons[5], 4);
  EXPECT_EQ(persons[5].clip, 4);
  EXPECT_EQ(Frame(5), clips.Clip(4)->first);
  EXPECT_EQ(persons[5].endFrame, clips.Clip(4)->last);
}

TEST_F(CrowdControlTest, TheCamerasSceneCommandsReachTheController) {
  // The third argument picks the command and the fourth is its value: command 2 takes the
  // excitement in percent, 11 a hold, which is still cut to 60, and 3 the wave.
  CM_SceneCommand(0, 0, 2, 65);
  EXPECT_FLOAT_EQ(CrowdControl::Excitement(), 0.65f);
  CM_SceneCommand(0, 0, 11, 90);
  EXPECT_EQ(CrowdControl::HoldFrames(), 60);
  CM_SceneCommand(0, 0, 3, 1);
  EXPECT_TRUE(CrowdControl::WaveOn());
  EXPECT_EQ(CrowdControl::Excitement(), 0.0f);
}

TEST_F(CrowdControlTest, TheProviderRecordsPlaysBackAndRelevelsAroundAReplay) {
  DataProviderManager::Init();
  ASSERT_TRUE(CrowdControl::RegisterReplayProvider());
  const DataProvider* provider = DataProviderManager::Find("Crowd");
  ASSERT_NE(provider, nullptr);
  ASSERT_TRUE(provider->record && provider->playback && provider->mode);
  Updates(30);
  provider->record();
  const uint8_t* payload = nullptr;
  // The instance starts at -1 so that the 0 expected below shows it was written.
  int32_t size = 0, instance = -1;
  ASSERT_TRUE(DataProviderManager::LastRecord(provider->index, &payload, &size, &instance));
  ASSERT_EQ(size, CROWD_RECORD_BYTES);
  EXPECT_EQ(instance, 0);
  int32_t frame = 0;
  float excitement = 0;
  // The record begins with the frame counter as a four-byte integer, followed by the excitement as
  // a float.
  std::memcpy(&frame, payload, 4);
  std::memcpy(&excitement, payload + 4, 4);
  EXPECT_EQ(frame, 30);
  EXPECT_EQ(excitement, CrowdControl::Excitement());
  // The payload pointer leads to storage the test does not own, so the bytes are copied before
  // more calls go to the manager.
  const std::vector<uint8_t> recorded(payload, payload + size);

  // A replay starts: the live record is kept, the first played frame relevels.
  Updates(30);
  DataProviderManager::BroadcastMode(4);
  // Changed after the replay has begun, so the return to live play must bring back the level from
  // the moment of the broadcast, not this one.
  CrowdControl::SetExcitement(0.3f);
  uint8_t cheering[CROWD_RECORD_BYTES];
  const int32_t playedFrame = 3;
  const float loud = 0.95f;
  std::memcpy(cheering, &playedFrame, 4);
  std::memcpy(cheering + 4, &loud, 4);
  ReplayPlaybackInfo info;
  info.payload = cheering;
  info.size = CROWD_RECORD_BYTES;
  provider->playback(&info);
  EXPECT_EQ(CrowdControl::FrameCounter(), 3);
  EXPECT_EQ(CrowdControl::Excitement(), 0.95f);
  for (int i = 0; i < kCrowdPersons; ++i) {
    // Persons differ although the excitement is shared, because each sees it through the wave
    // table: a factor of 1.0 gives 0.95 and clip 4, while 0.142 gives 0.135 and clip 0.
    const float e = CrowdControl::EffectiveExcitement(persons[i]);
    const int expected = e >= 0.75f ? 4 : e >= 0.55f ? 3 : e >= 0.38f ? 2 : 0;
    EXPECT_EQ(persons[i].clip, expected) << i;
  }
  info.payload = recorded.data();
  provider->playback(&info);
  EXPECT_EQ(CrowdControl::FrameCounter(), 30) << "the recorded record plays back";
  EXPECT_EQ(CrowdControl::Excitement(), excitement);
  info.size = 4;
  provider->playback(&info);
  EXPECT_EQ(CrowdControl::FrameCounter(), 30) << "a short record is refused";

  // Back to live play: the record and excitement of the moment the replay started.
  DataProviderManager::BroadcastMode(1);
  // Thirty updates before the recording and thirty after it make 60, and 60 steps of 1/600 take
  // 0.9 down to 0.8.
  EXPECT_EQ(CrowdControl::FrameCounter(), 60);
  EXPECT_FLOAT_EQ(CrowdControl::Excitement(), 0.9f - 60.0f / 600.0f);
  DataProviderManager::Init();
}

}  // namespace
