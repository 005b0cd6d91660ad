// A goal of the headless exhibition replayed by the automatic replay
// manager as the director's frame runs it: the frames the match's own
// providers receive are the recorded frames of the clip, in order, and the
// recording goes on after the replay without a gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>

#include "camera/camera_memory.h"
#include "cmn/ai/choreo/choreo_manager.h"
#include "exhibition_match.h"
#include "replay/auto_replay_manager.h"
#include "replay/auto_replay_shot.h"
#include "replay/replay_manager.h"

namespace auto_replay_match_test {

struct Outcome {
  bool goal = false;
  bool started = false;
  int32_t kind = 0;
  int32_t goalTime = 0;
  float speed = 0.0f;
  int32_t clipTicks = 0;
  int delivered[2] = {0, 0};
  // Delivered frames that were not the next recorded frame of the clip, or
  // whose records differed from the ring's.
  int outOfOrder = 0;
  int wrongRecords = 0;
  int outsideClip = 0;
  int32_t recordedBefore = 0;
  int32_t recordedAfter = 0;
  int32_t clockBefore = 0;
  int32_t clockAfter = 0;
  int elapsedMs = 0;
};

// The providers watched: "Clock" is 0, "Choreo" 1.
int watched[2] = {-1, -1};
// The chain of frames from the clip's start: where each provider must be next.
int expectedFrame[2] = {-1, -1};
int32_t clipEnd = 0;
Outcome* outcome = nullptr;

uint64_t HashBytes(const void* bytes, size_t n) {
  uint64_t h = 1469598103934665603ull;
  const auto* p = static_cast<const uint8_t*>(bytes);
  for (size_t i = 0; i < n; ++i) h = (h ^ p[i]) * 1099511628211ull;
  return h;
}

// The provider's state record in a recorded frame: its bytes' hash and size.
bool RecordOf(int frame, int provider, uint64_t* hash, int32_t* size) {
  const DataManager& ring = *ReplayManager::Ring();
  const uint8_t* data = ring.FrameData(frame);
  if (!data) return false;
  for (int32_t o = 0; o + 4 <= ring.Entry(frame)->size();) {
    ReplayRecordHeader h;
    std::memcpy(&h, data + o, 4);
    if (h.state() && h.provider() == provider) {
      *hash = HashBytes(data + o + 4, static_cast<size_t>(h.size()));
      *size = h.size();
      return true;
    }
    o += 4 + h.size();
  }
  return false;
}

template <int W>
void Watch(const ReplayPlaybackInfo* info) {
  if ((info->flags & REPLAY_PLAY_ENTERING) == 0) return;
  ++outcome->delivered[W];
  const DataManager& ring = *ReplayManager::Ring();
  const int frame = expectedFrame[W];
  if (info->time != ring.TimeOf(frame)) ++outcome->outOfOrder;
  if (info->time > clipEnd) ++outcome->outsideClip;
  uint64_t hash = 0;
  int32_t size = -1;
  if (!RecordOf(frame, watched[W], &hash, &size) || size != info->size || !info->payload ||
      HashBytes(info->payload, static_cast<size_t>(info->size)) != hash)
    ++outcome->wrongRecords;
  expectedFrame[W] = ring.Next(frame);
}

Outcome PlayGoalReplay() {
  Outcome out;
  outcome = &out;
  if (!ExhibitionMatch_Start(EXHIBITION_GOLDEN_SEED, EXHIBITION_GOLDEN_TIE_BREAK, 0)) return out;
  CLOCK_Init();
  CHOREO_Create();
  // The manager's category, which the match's start opens.
  CAMTEST_OpenCameraCategories();
  CAutoReplayManager::Init();
  if (!CAutoReplayManager::Get()) return out;
  CAutoReplayManager* manager = CAutoReplayManager::Get();
  CValueClock wall;
  wall.rateA = wall.rateB = 1000;
  manager->SetClock(&wall);
  // The story engine starts the goal's replay at the whistle after it.
  for (int step = 0; step < 12000 && !ExhibitionMatch_Over() && !manager->HoldsReplay(); ++step) ExhibitionMatch_Step();
  out.goal = manager->HoldsReplay();
  if (out.goal) {
    CAutoReplayShot* shot = manager->Shot();
    out.kind = shot->kind;
    out.goalTime = shot->EventTime();
    const char* names[2] = {"Clock", "Choreo"};
    DataProviderManager* providers = ReplayManager::Providers();
    for (int w = 0; w < 2; ++w) watched[w] = DataProviderManager::Find(names[w])->index;
    providers->table[watched[0]].playback.set(Watch<0>);
    providers->table[watched[1]].playback.set(Watch<1>);
    // The director's frames: the steps (no AI while a replay plays), the
    // manager's update, then the replay view's tick. The first update starts the clip.
    ExhibitionMatch_Step();
    manager->Update();
    out.recordedBefore = ReplayManager::RecordedFrames();
    out.clockBefore = g_ZYVTimer.simClock.Now();
    MainReplayInterface* view = ReplayManager::CurrentView();
    out.started = view && ReplayManager::State() == 5;
    if (out.started) {
      view->timer.clock = &wall;
      view->timer.Restart();
      expectedFrame[0] = expectedFrame[1] = view->currentFrame;
      clipEnd = shot->clipEnd;
      out.speed = view->Speed();
      out.clipTicks = shot->clipEnd - view->TimeOf(view->currentFrame);
      view->Tick();
    }
    while (out.started && manager->HoldsReplay() && out.elapsedMs < 20000) {
      ExhibitionMatch_Step();
      wall.Advance(25);
      out.elapsedMs += 25;
      manager->Update();
      view = ReplayManager::CurrentView();
      if (ReplayManager::State() != 1 && view) view->Tick();
    }
    out.recordedAfter = ReplayManager::RecordedFrames();
    out.clockAfter = g_ZYVTimer.simClock.Now();
  }
  CAutoReplayManager::Destroy();
  CHOREO_Destroy();
  ExhibitionMatch_End();
  return out;
}

TEST(AutoReplayMatch, AGoalsReplayPlaysTheRecordedClipInOrderAndRecordingGoesOn) {
  Outcome out;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&out, [] { return PlayGoalReplay(); }));
  ASSERT_TRUE(out.goal) << "the exhibition scores and its story replays the goal";
  ASSERT_TRUE(out.started);
  EXPECT_EQ(out.kind, 1) << "a goal's pair shot";
  EXPECT_EQ(out.elapsedMs, 5000) << "five seconds of wall time";
  // 25 ms ticks at the clip's speed: about 5 s x 30 frames x speed, or the clip's end if sooner.
  const double frames = std::min(5.0 * 30.0 * out.speed / 100.0, out.clipTicks / 330.0);
  EXPECT_NEAR(out.delivered[0], frames, 2.0) << out.speed << " % over " << out.clipTicks;
  EXPECT_EQ(out.delivered[1], out.delivered[0]);
  EXPECT_EQ(out.outOfOrder, 0);
  EXPECT_EQ(out.wrongRecords, 0);
  EXPECT_EQ(out.outsideClip, 0);
  EXPECT_EQ(out.recordedAfter, out.recordedBefore) << "the match stood still: nothing recorded, no step lost";
  EXPECT_EQ(out.clockAfter, out.clockBefore) << "the simulation clock back at its live time";
}

}  // namespace auto_replay_match_test
