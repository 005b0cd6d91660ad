// The restart after a restored snapshot: both lines are made ready, play is
// started, the referee drops the puck.
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/userassign/user_assign.h"

namespace {
constexpr int kStoppedClockFrames = 5;
constexpr int kMostWaitFrames = 201;
constexpr int kSettleFrames = 60;
constexpr float kLandedHeight = 24.0f;

enum RestartState { kIdle = 0, kWaitLines = 1, kSettle = 2, kDrop = 3, kAfterDrop = 4, kPuckFalling = 5, kLanded = 6 };

struct Sequence {
  int state = kIdle;
  int counter = 0;
  bool ready[2] = {false, false};
  bool skip = false;
};
Sequence sequence;

float puckHeight() {
  const CTrajectory* puck = AI_GetPuckTrajectory();
  return puck ? puck->keys[0].y : 0.0f;
}

void startPlay() {
  ACTOR_StartPlay();
  sequence.state = kSettle;
  sequence.counter = 0;
  RULES_ResetForFaceoff();
  USERASS_SetAutoUpdate(true);
  USERASS_AssignDevices();
  USERASS_Update();
}
}  // namespace

void USERASS_ResetRestartSequence() { sequence = Sequence{}; }

void USERASS_BeginRestartSequence() {
  sequence.state = kWaitLines;
  sequence.counter = 0;
}

int USERASS_RestartState() { return sequence.state; }

void USERASS_SetTeamReady(int team, bool ready) {
  if (team == 0 || team == 1) sequence.ready[team] = ready;
}

void USERASS_SetRestartSkip() { sequence.skip = true; }

void USERASS_RestartSequence() {
  if (CLOCK_IsStopped()) {
    if (++sequence.counter > kStoppedClockFrames) {
      sequence.counter = 0;
      FACEOFF_Start();
    }
    return;
  }
  switch (sequence.state) {
    case kWaitLines:
      if ((sequence.ready[0] && sequence.ready[1]) || sequence.skip) {
        startPlay();
        break;
      }
      sequence.ready[0] = sequence.ready[1] = false;
      if (++sequence.counter >= kMostWaitFrames) {
        ACTOR_StartPlay();
        sequence.ready[0] = sequence.ready[1] = true;
      }
      break;
    case kSettle:
      sequence.skip = false;
      if (++sequence.counter > kSettleFrames) sequence.state = kDrop;
      break;
    case kDrop: sequence.state = kAfterDrop; break;
    case kPuckFalling:
      --sequence.counter;
      if (puckHeight() < kLandedHeight) {
        sequence.state = kLanded;
        sequence.counter = 0;
      }
      break;
    case kAfterDrop:
    case kLanded: --sequence.counter; break;
    default: break;
  }
}
