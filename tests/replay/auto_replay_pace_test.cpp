// A goal's automatic replay in a run that steps as fast as it computes (the
// headless game): the replay lasts its seconds in steps of the match, the
// match clock stands still while it plays, and afterwards the match plays on
// exactly as it would have without the replay.
#include <gtest/gtest.h>

#include <algorithm>

#include "cmn/ai/director/director_pacing.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_world.h"
#include "goal_replay_match.h"
#include "replay/auto_replay_manager.h"
#include "replay/auto_replay_shot.h"
#include "replay/replay_manager.h"

namespace auto_replay_pace_test {

constexpr int kStepsAfter = 900;

struct Outcome {
  bool goal = false;
  int replayFrames = -1;
  int secondsBefore = -1, secondsAfter = -2;
  int periodBefore = -1, periodAfter = -2;
  int32_t simClockBefore = -1, simClockAfter = -2;
  // Objects whose path no longer has its simulation trajectory as controller.
  int pathsLost = -1;
  // The match's records after the steps that follow.
  uint32_t hashLater = 0;
  int secondsLater = -1;
};

// The frame's replay half as the director runs it in a run without a window:
// the manager's update at the match's step length, then the replay view's tick.
void ReplayPart(CAutoReplayManager* manager) {
  manager->SetFramePace(DIR_STEP_MS);
  manager->Update();
  MainReplayInterface* view = ReplayManager::CurrentView();
  if (ReplayManager::State() != 1 && view) view->Tick();
}

// A whole frame: one step, then the replay half.
void PacedFrame(CAutoReplayManager* manager) {
  ExhibitionMatch_Step();
  ReplayPart(manager);
}

int PathsLost() {
  int lost = 0;
  for (int handle = 0; handle < AI_OBJECTS; ++handle) {
    CAITrajectory* trajectory = AITRAJ_Get(handle);
    CAIObject* object = AI_GetObject(handle);
    if (trajectory && object && object->Trajectory().controller != trajectory) ++lost;
  }
  return lost;
}

// played: the goal's replay plays whole; otherwise it ends before its first frame.
Outcome PlayGoal(bool played) {
  Outcome out;
  // A wall clock that never moves: only the pace may move the replay on.
  CValueClock wall;
  CAutoReplayManager* manager = GoalReplay_Start(&wall);
  if (!manager) return out;
  // The story engine starts the goal's replay in the step after the goal's whistle.
  for (int step = 0; step < 12000 && !ExhibitionMatch_Over() && !manager->HoldsReplay(); ++step) {
    ExhibitionMatch_Step();
    if (!manager->HoldsReplay()) ReplayPart(manager);
  }
  out.goal = manager->HoldsReplay();
  if (out.goal) {
    out.secondsBefore = CLOCK_GetSeconds();
    out.periodBefore = CLOCK_GetPeriod();
    out.simClockBefore = g_ZYVTimer.simClock.Now();
    int frames = 0;
    if (played) {
      ReplayPart(manager);
      for (frames = 1; manager->HoldsReplay() && frames < 100000; ++frames) PacedFrame(manager);
    } else {
      manager->EndReplay();
    }
    out.replayFrames = frames;
    out.secondsAfter = CLOCK_GetSeconds();
    out.periodAfter = CLOCK_GetPeriod();
    out.simClockAfter = g_ZYVTimer.simClock.Now();
    out.pathsLost = PathsLost();
    // The replay's frames took no step of play: both runs step on alike.
    for (int step = 0; step < kStepsAfter; ++step) PacedFrame(manager);
    out.hashLater = ExhibitionMatch_StateHash();
    out.secondsLater = CLOCK_GetSeconds();
  }
  GoalReplay_End();
  return out;
}

TEST(AutoReplayPace, AGoalsReplayEndsInItsSecondsOfStepsAndTheMatchPlaysOnAsWithoutIt) {
  Outcome runs[2];
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&runs[0], [] { return PlayGoal(true); }));
  ASSERT_TRUE(ExhibitionMatch_RunInChild(&runs[1], [] { return PlayGoal(false); }));
  const Outcome& replayed = runs[0];
  const Outcome& skipped = runs[1];
  ASSERT_TRUE(replayed.goal) << "the exhibition scores and its story replays the goal";
  // A goal's pair shot lasts five seconds: 5,000 ms at a step length a frame, and the
  // frame that ends it.
  EXPECT_NEAR(replayed.replayFrames, 5000 / DIR_STEP_MS, 3);
  EXPECT_EQ(skipped.replayFrames, 0);
  EXPECT_EQ(replayed.secondsAfter, replayed.secondsBefore) << "the match clock stood still";
  EXPECT_EQ(replayed.periodAfter, replayed.periodBefore);
  EXPECT_EQ(replayed.simClockAfter, replayed.simClockBefore) << "the simulation clock back at its live time";
  EXPECT_EQ(replayed.pathsLost, 0) << "every object's path is driven by its simulation again";
  EXPECT_LT(replayed.secondsLater, replayed.secondsAfter) << "the clock runs in the play after the replay";
  EXPECT_EQ(replayed.hashLater, skipped.hashLater) << "the replay changed the match";
}

}  // namespace auto_replay_pace_test
