// Least director: each frame restores the floating-point mode, runs the
// periodic tasks, delivers the deferred match events, counts down the menu
// request and runs one simulation step per input frame the pacing hands out
// (the step applies the frame's controller commands, runs the AI frame's
// clock, the player upkeep, faceoff, game flow and rules, hands on a due menu
// request and advances the simulation clock; no players or puck move yet).
// The attempt whistle has only its time rule: a shootout attempt or penalty
// shot ends after 600 AI frames of a carried or loose puck (the puck's
// possession counter is kept here from the rules' view of the carrier until
// the puck object counts it); the shooter's skating rules wait
// for the match world. The intermission menu has no page yet: the frame step
// answers it with continue at once. The match ends when the game flow reaches its
// match-over state (the end-of-match menu has no page either), or at the
// latest after GELVARO_MATCH_FRAMES frames (default 216000, 90 minutes), a
// safety limit. The match shut-down stops the input pacing and the menus' input,
// saves the settings after a highlight, clears the front end's event text
// after a saved match, ends the event dispatcher and releases
// the match's memory categories.
#include "cmn/ai/director.h"

#include <cstdlib>

#include "anim/anim_init.h"
#include "anim/banks/player_banks.h"
#include "anim/player/player_part.h"
#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/player_skeleton.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/practice/practice.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle.h"
#include "cmn/ai/game_setup.h"
#include "cmn/feng_support/ingame_menus.h"
#include "host/system/system.h"
#include "platform/app/ctrl.h"
#include "platform/events/event_dispatcher.h"
#include "platform/runtime/fpu.h"
#include "platform/runtime/game_timer.h"
#include "platform/app/frontend.h"
#include "platform/input/input_pace.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"

uint16_t g_MatchOver = 0;

namespace {

constexpr int kDefaultMatchFrames = 216000;
constexpr int kContinue = 2;
constexpr int kAttemptOverCause = 5;

int directorState = 0;
int framesRun = 0;
int stepsRun = 0;
// The puck's possession counter: up while carried, down while loose, 0 while play is stopped.
int32_t possessionFrames = 0;

// Read once per process, not once per frame.
int matchFrames() {
  static const int frames = [] {
    const char* text = host::environment("GELVARO_MATCH_FRAMES");
    int value = text ? std::atoi(text) : kDefaultMatchFrames;
    return value > 0 ? value : kDefaultMatchFrames;
  }();
  return frames;
}

void countPossession() {
  if (!GAMEFLOW_IsPlayLive()) {
    possessionFrames = 0;
  } else if (RULES_World().carrier != RULES_NO_PLAYER) {
    possessionFrames = possessionFrames > 0 ? possessionFrames + 1 : 1;
  } else {
    possessionFrames = possessionFrames < 0 ? possessionFrames - 1 : -1;
  }
}

bool goalieCarries() {
  const RulesWorld& world = RULES_World();
  return world.carrier >= 0 && world.carrier < RULES_PLAYERS && world.players[world.carrier].goalie != 0;
}

// The game flow ends the match; the frame count is only a safety limit.
void checkMatchEnd() {
  if (GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE) {
    PRINT_print(PRINT_GENERAL, "DIR_GameFrame - the match is over after %d frames\n", framesRun);
    g_MatchOver = 2;
  } else if (framesRun >= matchFrames()) {
    PRINT_print(PRINT_GENERAL, "DIR_GameFrame - safety limit of %d frames reached\n", framesRun);
    g_MatchOver = 2;
  }
}

}  // namespace

void DIR_GameFrame() {
  FPU_setmode();
  SYNCTASK_run(0);
  EVUpdate();
  CTRL_countdownrequest();
  uint8_t frame[INPUT_FRAME_BYTES];
  while (g_InputPace.nextFrame(frame)) {
    CTRL_setframe(frame);
    CTRL_processframe();
    DIR_SimStep();
    ++stepsRun;
  }
  // The intermission menu has no page yet: it is answered with continue.
  if (g_GameFlow.intermissionState == 1) {
    PRINT_print(PRINT_GENERAL, "DIR_GameFrame - the intermission menu is answered with continue\n");
    GAMEFLOW_ResumeAfterIntermission(kContinue);
  }
  ++framesRun;
  // Figures under scripted control are skinned afresh every frame.
  if (CPlayerAnimPartList* figures = ANIM_GetPlayerPartList()) figures->InvalidateCache();
  PRINT_print(PRINT_GENERAL, "DIR_GameFrame - frame %d\n", framesRun);
  if (g_MatchOver == 0) checkMatchEnd();
  // Until frames are presented, a pass waits one simulation step (33 ms once
  // the game timer has its rates), so the loop does not spin between frames.
  SLEEP_ms(g_ZYVTimer.stepLength);
}

void DIR_SimStep() {
  DIR_UpdateWorld();
  DIR_UpdatePresentation();
}

void DIR_UpdateWorld() {
  Milestone_Service();
  DIR_AIFrame();
}

void DIR_AIFrame() {
  // The stored word is signed; the count wraps instead of overflowing.
  g_AD.aiFrame = static_cast<int32_t>(static_cast<uint32_t>(g_AD.aiFrame) + 1u);
  if (GAMEFLOW_IsPlayLive()) CLOCK_Tick();
  PRACTICE_Update();
  SKATER_UpdateOnIce();
  DIR_UpdatePlayers();
  FACEOFF_Update();
  GAMEFLOW_Update();
  DIR_UpdateEvents();
  RULES_Update();
  SKATER_UpdateDecisions();
}

void DIR_UpdatePlayers() {
  const bool live = GAMEFLOW_IsPlayLive();
  for (int team = 0; team < 2; ++team) {
    for (int handle = SKATER_FirstInPosition(team); handle >= 0;) {
      Skater* record = SKATER_Get(handle);
      if (live) {
        SKATER_CountFrame(record);
        SKATER_CountFrame2(record);
        if (SKATER_GetFrameCount(record) > 3) SKATER_ClearFrameCount(record);
      }
      LINECHG_UpdatePlayer(record);
      handle = record->next;
    }
  }
  LINECHG_UpdateEnergy();
}

void DIR_UpdatePresentation() {
  DIR_UpdateTacticians();
  g_ZYVTimer.simClock.Advance(CGameTimer::kUnitsPerStep);
  g_ZYVTimer.Sync();
}

void DIR_UpdateTacticians() {
  DIR_CheckAttemptWhistle();
  GAMEFLOW_FlushMenuRequest();
}

void DIR_CheckAttemptWhistle() {
  countPossession();
  if (!CLOCK_IsStopped() || !GAMEFLOW_IsPlayLive() || RULES_IsWhistlePending()) return;
  if (possessionFrames > DIR_ATTEMPT_FRAMES || -possessionFrames > DIR_ATTEMPT_FRAMES || goalieCarries()) {
    PRINT_print(PRINT_GENERAL, "DIR_CheckAttemptWhistle - attempt %d ends after %d frames\n", GAME_GetShootoutAttempt(),
                possessionFrames < 0 ? -possessionFrames : possessionFrames);
    GAMEFLOW_RequestWhistle(static_cast<int>(GAME_GetShooter()), kAttemptOverCause, 0);
  }
}

void DIR_UpdateEvents() {
  if (GAMEFLOW_IsPlayLive() && CLOCK_IsZero() && !GAME_IsShootout()) {
    GAMEFLOW_RequestWhistle(-1, STOP_PERIOD_END, 0);
  }
}

void DIR_ShutdownMatch() {
  PRINT_print(PRINT_GENERAL, "DIR_ShutdownMatch - after %d frames\n", framesRun);
  INPUTPACE_reset();
  PRACTICE_Destroy();
  EVENTS_Shutdown();
  // The menus' command queue lives in the match's memory: it goes before that memory does.
  GMShutdownMENU();
  if (g_GameSetup.data.saveKind == GAMESETUP_HIGHLIGHT) SETTINGS_save(&g_Settings);
  if (g_GameSetup.data.saveKind == GAMESETUP_SAVED_MATCH) FEHOST_seteventarg("");
  // Faces and hands take their event handlers away while the dispatcher lives.
  ANIM_ShutdownMatch();
  EVDisable();
  EVShutdown();
  UnloadHandAnimBanks();
  UnloadFacialExprBanks();
  UnloadPlayerBanks();
  ANIM_HeapShutdown();
  SKEL_ReleaseAll();
  QXGLAnimationBuffer_Release();
  CNSMem::Release(2);
}

void DIR_SetState(int state) { directorState = state; }

int DIR_GetState() { return directorState; }

int DIR_FrameCount() { return framesRun; }

int DIR_StepCount() { return stepsRun; }
