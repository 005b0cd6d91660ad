// The game flow's faceoff update, once a frame of the faceoff set-up: both
// lines are made ready and put in formation, they settle, the referee drops
// the puck and the centres draw; while the clock is stopped play simply
// starts after a few frames.
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/referee/referee_drop.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/runtime/print.h"

namespace {
// Frames of a faceoff at the drop with nobody winning it before play starts
// anyway, and of a drop animation that never reached its frame.
constexpr int kMostDrawFrames = -400;
constexpr int kMostDropFrames = -60;

// The teams' ready reports and the skip request; the state and the counter
// are the faceoff record's.
struct Sequence {
  bool ready[2] = {false, false};
  bool skip = false;
};
Sequence sequence;

// Without the match world's players (the flow run on its own) nobody drops
// the puck or draws it: the faceoff goes straight through.
bool playersExist() { return LOCO_PoolExists() && AI_GetObject(AI_REFEREE) != nullptr; }

float puckHeight() {
  const CTrajectory* puck = AI_GetPuckTrajectory();
  return puck ? puck->keys[0].y : 0.0f;
}

// Announcement 0: for each team the player in its second faceoff reference, else its first.
void announcePlaced() {
  int32_t players[2];
  for (int team = 0; team < 2; ++team) {
    const Coach& coach = MATCH_GetCoach(team);
    players[team] = coach.faceoffPlayers[1] >= 0 ? coach.faceoffPlayers[1] : coach.faceoffPlayers[0];
  }
  ZYVBC_BroadcastEvent(FACEOFF_PLACED_EVENT, players[0], players[1], -1, -1);
}

void startPlay() {
  ACTOR_StartPlay();
  FACEOFF_SetState(FACEOFF_SETTLED);
  FACEOFF_SetCounter(0);
  RULES_ResetForFaceoff();
  FACEOFF_ResetPlayers();
  FACEOFF_LineUpTeams();
  announcePlaced();
  USERASS_SetAutoUpdate(true);
  USERASS_AssignDevices();
  USERASS_Update();
}
}  // namespace

void USERASS_ResetRestartSequence() { sequence = Sequence{}; }

void USERASS_BeginRestartSequence() {
  FACEOFF_SetState(FACEOFF_TO_PLACES);
  FACEOFF_SetCounter(0);
}

int USERASS_RestartState() { return FACEOFF_GetState(); }

void USERASS_SetTeamReady(int team, bool ready) {
  if (team == 0 || team == 1) sequence.ready[team] = ready;
}

void USERASS_SetRestartSkip() { sequence.skip = true; }

void USERASS_RestartSequence() {
  if (CLOCK_IsStopped()) {
    FACEOFF_SetCounter(FACEOFF_GetCounter() + 1);
    if (FACEOFF_GetCounter() > FACEOFF_STOPPED_CLOCK_FRAMES) {
      FACEOFF_SetCounter(0);
      FACEOFF_Complete();
    }
    return;
  }
  const int counter = FACEOFF_GetCounter();
  switch (FACEOFF_GetState()) {
    case FACEOFF_TO_PLACES:
      if ((sequence.ready[0] && sequence.ready[1]) || sequence.skip || FACEOFF_IsActive()) {
        startPlay();
        break;
      }
      sequence.ready[0] = sequence.ready[1] = false;
      FACEOFF_SetCounter(counter + 1);
      if (counter + 1 >= FACEOFF_MOST_WAIT_FRAMES + 1) {
        ACTOR_StartPlay();
        sequence.ready[0] = sequence.ready[1] = true;
      }
      break;
    case FACEOFF_SETTLED:
      sequence.skip = false;
      g_AD.faceoff.active = 0;
      FACEOFF_SetCounter(counter + 1);
      if (counter + 1 > FACEOFF_SETTLE_FRAMES) FACEOFF_SetState(FACEOFF_REFEREE);
      break;
    case FACEOFF_REFEREE:
      REF_StartPuckDrop(AI_GetObject(AI_REFEREE));
      BENCH_ResetDoors();
      FACEOFF_SetState(FACEOFF_DROPPING);
      break;
    case FACEOFF_DROPPING:
      FACEOFF_SetCounter(counter - 1);
      if (!playersExist()) {
        FACEOFF_DropPuck();
      } else if (counter - 1 < kMostDropFrames) {
        PRINT_print(PRINT_GENERAL, "USERASS_RestartSequence - the drop never reached its frame: dropped now\n");
        FACEOFF_DropPuck();
      }
      break;
    case FACEOFF_FALLING:
      FACEOFF_SetCounter(counter - 1);
      if (puckHeight() < FACEOFF_LANDED_HEIGHT) {
        FACEOFF_SetState(FACEOFF_PUCK_DOWN);
        FACEOFF_SetCounter(0);
      }
      break;
    case FACEOFF_PUCK_DOWN:
      FACEOFF_DecideDraw();
      FACEOFF_SetCounter(counter - 1);
      if (!playersExist() || counter - 1 < kMostDrawFrames) {
        PRINT_print(PRINT_GENERAL, "USERASS_RestartSequence - nobody won the draw: play starts\n");
        FACEOFF_Complete();
      }
      break;
    default: break;
  }
}
