// A goal of the headless exhibition replayed by the automatic replay
// manager as the director's frame runs it: the frames the match's own
// providers receive are the recorded frames of the clip, in order, and the
// recording goes on after the replay without a gap.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/feng_support/ingame_menus.h"
#include "platform/input/input_pace.h"
#include "goal_replay_match.h"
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
  int32_t clipStart = 0;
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
  int32_t firstTime = -1;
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
  // Unset: the chain starts at the first frame played, whose time is noted.
  if (expectedFrame[W] < 0) {
    expectedFrame[W] = ring.Find(info->time, false);
    if (W == 0) outcome->firstTime = info->time;
  }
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
  CValueClock wall;
  CAutoReplayManager* manager = GoalReplay_Start(&wall);
  if (!manager) return out;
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
  GoalReplay_End();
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

// The director's whole frame, as a run without a window runs it: input frames
// without commands whenever asked, one step a pass.
void NoStart() {}
void NoStop() {}
int32_t NoTime() { return 0; }
int EmptyFrame(uint8_t* frame) {
  std::memset(frame, 0, INPUT_FRAME_BYTES);
  frame[0] = GM_FRAME_HEAD_BYTES;
  return 1;
}

struct FrameOutcome {
  Outcome replay;
  // Passes from the one that started the replay to the one that ended it.
  int replayPasses = 0;
  // Frames recorded in passes that began with the replay running.
  int recordedDuringReplay = 0;
  int modeAfter = -1;
  // Passes of live play until the next frame was recorded, -1 none within the limit.
  int passesToRecord = -1;
};

FrameOutcome PlayGoalThroughTheFrame() {
  FrameOutcome out;
  outcome = &out.replay;
  CValueClock wall;  // stands still: only the frames' pace moves the replay on
  CAutoReplayManager* manager = GoalReplay_Start(&wall);
  if (!manager) return out;
  // Watched from the start: the pass whose step starts the replay also plays its first frame.
  DataProviderManager* providers = ReplayManager::Providers();
  const char* names[2] = {"Clock", "Choreo"};
  for (int w = 0; w < 2; ++w) watched[w] = DataProviderManager::Find(names[w])->index;
  expectedFrame[0] = expectedFrame[1] = -1;
  clipEnd = INT32_MAX;  // known once the first pass of the replay has cut the clip
  providers->table[watched[0]].playback.set(Watch<0>);
  providers->table[watched[1]].playback.set(Watch<1>);
  INPUTPACE_install(NoStart, NoStop, EmptyFrame, NoTime);
  DIR_SetPacing(DIR_PACE_FREE);
  for (int pass = 0; pass < 14000 && !ExhibitionMatch_Over(); ++pass) {
    const bool running = manager->HoldsReplay();
    const int32_t recorded = ReplayManager::RecordedFrames();
    const int32_t clock = g_ZYVTimer.simClock.Now();
    DIR_GameFrame();
    if (running && ReplayManager::RecordedFrames() != recorded) ++out.recordedDuringReplay;
    if (!running && manager->HoldsReplay()) {
      const CAutoReplayShot* shot = manager->Shot();
      out.replay.goal = true;
      out.replay.started = ReplayManager::State() == 5;
      out.replay.kind = shot->kind;
      out.replay.speed = shot->clipSpeed;
      out.replay.clipTicks = shot->clipEnd - shot->clipStart;
      out.replay.clipStart = shot->clipStart;
      out.replay.clockBefore = clock + CGameTimer::kUnitsPerStep;  // the pass's live step came first
      clipEnd = shot->clipEnd;
    }
    if (running || manager->HoldsReplay()) ++out.replayPasses;
    if (running && !manager->HoldsReplay()) break;
  }
  if (out.replay.goal && !manager->HoldsReplay()) {
    out.modeAfter = ReplayManager::State();
    out.replay.clockAfter = g_ZYVTimer.simClock.Now();
    const int32_t recorded = ReplayManager::RecordedFrames();
    for (int pass = 1; pass <= 4000 && !ExhibitionMatch_Over(); ++pass) {
      DIR_GameFrame();
      if (ReplayManager::RecordedFrames() > recorded) {
        out.passesToRecord = pass;
        break;
      }
    }
  }
  INPUTPACE_install();
  GoalReplay_End();
  return out;
}

TEST(AutoReplayMatch, TheDirectorsFrameReplaysAGoalFromTheRingAndPlayResumes) {
  FrameOutcome out;
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&out, [] { return PlayGoalThroughTheFrame(); }));
  ASSERT_TRUE(out.replay.goal) << "the exhibition scores and its story replays the goal";
  ASSERT_TRUE(out.replay.started) << "the pass that starts the replay plays its clip";
  EXPECT_EQ(out.replay.kind, 1);
  EXPECT_NEAR(out.replayPasses, 5000 / DIR_STEP_MS, 3) << "five seconds at the match's step length a pass";
  const double frames = std::min(5.0 * 30.0 * out.replay.speed / 100.0, out.replay.clipTicks / 330.0);
  EXPECT_GT(frames, 10.0) << "a stretch of recording played";
  EXPECT_NEAR(out.replay.delivered[0], frames, 2.0) << out.replay.speed << " % over " << out.replay.clipTicks;
  EXPECT_EQ(out.replay.delivered[1], out.replay.delivered[0]);
  EXPECT_LT(std::abs(out.replay.firstTime - out.replay.clipStart), CGameTimer::kUnitsPerStep)
      << "the first frame played is the recorded frame at the clip's start";
  EXPECT_EQ(out.replay.outOfOrder, 0) << "the ring's frames one after another";
  EXPECT_EQ(out.replay.wrongRecords, 0);
  EXPECT_EQ(out.replay.outsideClip, 0);
  EXPECT_EQ(out.modeAfter, 1) << "back to recording";
  EXPECT_EQ(out.recordedDuringReplay, 0) << "nothing recorded while the replay played";
  EXPECT_EQ(out.replay.clockAfter, out.replay.clockBefore) << "the simulation clock back at its live time";
  EXPECT_GT(out.passesToRecord, 0) << "live play records again";
}

}  // namespace auto_replay_match_test
