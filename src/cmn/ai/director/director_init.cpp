// Least director set-up: DIR_Init clears the gameplay-called flag and the
// match-over word and resets the least match services (lines, flow, teams,
// controller requests), DIR_Init2 only marks the director set up; no match
// world is reset and no director script is loaded yet.
#include "cmn/ai/director/director_init.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "camera/camera_manager.h"
#include "cmn/ai/director/scene_culling.h"
#include "audio/cues/cue_state.h"
#include "audio/game_audio.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/actions/collisions.h"
#include "cmn/ai/dekes/deke_tree.h"
#include "cmn/ai/actions/momentum.h"
#include "cmn/ai/penalties/penalty_pending.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/ai/bench/seats.h"
#include "cmn/ai/penalties/penalty_slots.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/director/director_state.h"
#include "cmn/ai/director/director_steps.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/goalie/goalie_shot_watch.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/lessons/narrator.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/referee/referee_drop.h"
#include "cmn/ai/director/director_scripts.h"
#include "cmn/ai/lineups/lineup.h"
#include "cmn/ai/lineups/recent_actors.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/tactician/tactician.h"
#include "cmn/ai/teams/teams.h"
#include "cmn/ai/userassign/user_assign.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/goalie.h"
#include "cmn/ai/world/world_tables.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/practice/practice.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/savegame.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/fe/load_bar.h"
#include "cmn/feng_support/ingame_menus.h"
#include "host/system/system.h"
#include "lib/cmn/render_qxgl/background_capture.h"
#include "net/play/comm.h"
#include "platform/app/ctrl.h"
#include "platform/files/fileloc.h"
#include "platform/math/runtime_rand.h"
#include "platform/app/game_main.h"
#include "platform/events/event_dispatcher.h"
#include "platform/runtime/game_timer.h"
#include "platform/settings/engine_prefs.h"
#include "platform/memory/heap.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/window/window.h"
#include "cmn/storyteller2/story_teller.h"

int32_t g_GameModifiers[DIR_MODIFIERS];

namespace {

constexpr uint8_t kDisplayGameMode = 9;
constexpr int kStartMenuMode = 1;
constexpr int kSavedMatchMasterLevel = 100;
constexpr int kWaitSleepMs = 10;

constexpr int kGoalieBiasShift = 4;
constexpr uint32_t kGoalieBiasMask = 0xF;
constexpr int32_t kEmptyHandlerKey = 666;
constexpr int kEmptyHandlerEvent = 5;
constexpr int kOverlayRestart = 1;
constexpr int kOverlayResumed = 48;

bool initialised = false;
bool initialised2 = false;
int startMenuMode = 0;
std::string savedGamePath;

// GELVARO_PERIOD_SECONDS: a run setting that shortens every period to at
// most that many game seconds (unset or 0: full periods). Read once per process.
int periodSecondsSetting() {
  static const int seconds = [] {
    const char* text = host::environment("GELVARO_PERIOD_SECONDS");
    int value = text ? std::atoi(text) : 0;
    return value > 0 ? value : 0;
  }();
  return seconds;
}

}  // namespace

bool DIR_IsModifierOn(int n) { return n >= 0 && n < DIR_MODIFIERS && g_GameModifiers[n] != 0; }

void CopyGameSettingWord() { g_AIRandomState = g_GameSetup.data.matchSeed; }

void DIR_ClearGameplayCalled() {
  g_Director.gameplayCalled = 0;
  g_Director.restarting = 0;
}

bool DIR_IsGameplayCalled() { return g_Director.gameplayCalled != 0; }

bool DIR_IsRestoredPlay() { return g_Director.restoredPlay != 0; }

void DIR_ClearPausePosted() { g_Director.pausePosted = 0; }

void DIR_SetPausePosted(bool posted) { g_Director.pausePosted = posted ? 1 : 0; }

bool DIR_IsPausePosted() { return g_Director.pausePosted != 0; }

void DIR_PrintMemoryStats(const char* tag, int32_t startTime, int32_t freeBefore, int32_t) {
  static const char kDots[] = "..........................";
  static_assert(sizeof(kDots) == DIR_TAG_WIDTH + 1);
  if (!tag) tag = "";
  size_t shown = std::min<size_t>(std::strlen(tag), DIR_TAG_WIDTH - 1);
  int32_t freeNow = MEM_totalfree(0);
  int32_t largestNow = MEM_largestfree(0);
  int32_t now = g_ZYVTimer.realTimeClock.Now();
  std::printf("** %s%s\tUsed = %8d\tFree = %8d\tblock = %8d\ttime = %d\n", tag, kDots + shown,
              freeBefore - freeNow, freeNow, largestNow, now - startTime);
  std::fflush(stdout);
  if (CZYVComm* comm = CZYVComm::Instance()) comm->Poll();
}

void DIR_PrepareSavedGames() {
  const GameData& data = g_GameSetup.data;
  savedGamePath.clear();
  if (data.saveKind != GAMESETUP_NEW_MATCH) {
    char name[32];
    std::snprintf(name, sizeof(name), "ZYVSG%03d.%s", data.saveSlot,
                  data.saveKind == GAMESETUP_SAVED_MATCH ? "GAM" : "HLT");
    savedGamePath = FILELOC_makepath(FILELOC_USER, false) + name;
  }
  if (data.saveKind == GAMESETUP_HIGHLIGHT) return;
  if (data.networkSessionKind == 0) SAVEGAME_scan(SAVEGAME_TAG_GAME);
  SAVEGAME_scan(SAVEGAME_TAG_HLIT);
}

const char* DIR_SavedGamePath() { return savedGamePath.c_str(); }

namespace {

void emptyHandler(EVArg, EVArg, EVArg, EVArg) {}

// STAND-IN: the screenshot numbering and the game cues' reset are not built; their steps do nothing.
void noNeighbour() {}

// The reset of the game-state record keeps the ends flag set before it and
// the random seed the match start copied in; the controller counts and the
// flow's records start afresh with it, before the world reset starts the flow.
void resetGameState() {
  uint8_t endsFlag = g_AD.endsFlag;
  GAME_ResetState();
  CTRL_reset();
  GAMEFLOW_Reset();
  g_AD.endsFlag = endsFlag;
  CopyGameSettingWord();
}

// The world reset starts the game flow, so it belongs to a match whose flow
// has not started; a snapshot restore forces the flow into its faceoff set-up
// before the hand-over, and there the restored world stays as read back.
void resetWorldOrReferee() {
  if (g_AD.period == 0 && g_GameFlow.state == GAMEFLOW_NONE) DIR_ResetWorld();
  else AI_SetRefereeActive();
}

void clearQuitWord() {
  g_MatchOver = 0;
  g_AD.controllerScratch[0] = g_AD.controllerScratch[1] = 0;
  GAME_SetPeriodOver(false);
  USERASS_ClearControllerWords();
}

void copyGoalieBias() {
  for (int team = 0; team < 2; ++team) {
    g_AD.directorStart[team] =
        static_cast<uint8_t>((g_GameSetup.data.teamSettings[team] >> kGoalieBiasShift) & kGoalieBiasMask);
  }
}

void startGameFlow() {
  CLOCK_SetPeriodLimit(periodSecondsSetting());
  GAMEFLOW_StartMatch();
}

const DirectorStep kInitSteps[] = {
    {"DIR_ClearGameplayCalled",
     [] {
       DIR_ClearGameplayCalled();
       CM_AddSwitchCallback(DIR_OnCameraSwitch);
     }},
    {"DIR_StartMatch", DIR_StartMatch},
    {"DIR_ClearRestoredPlay",
     [] {
       g_Director.restoredPlay = 0;
       g_Director.overlayCountdown = 0;
       g_Director.restarting = 0;
       g_Director.animationReset = 0;
     }},
    {"EVAddKeyedHandler", [] { EVAddKeyedHandler(kEmptyHandlerKey, kEmptyHandlerEvent, emptyHandler); }},
    {"DIR_UpdateScoreboard", DIR_UpdateScoreboard},
    {"RUNTIME_srand", [] { RUNTIME_srand(g_GameSetup.data.matchSeed); }},
};

const DirectorStep kStartMatchSteps[DIR_START_MATCH_STEPS] = {
    // The skating speed limits follow the teams' top speeds of this tuning.
    {"SLIDERS_ApplyMatchTuning",
     [] {
       SLIDERS_ApplyMatchTuning();
       LOCO_InitSpeedLimits();
     }},
    {"PCLD_CreatePairs", PCLD_CreatePairs},
    {"DIR_ResetAI", DIR_ResetAI},
    {"CTRL_clearrequests", CTRL_clearrequests},
    {"CPuckReceive::Reset", CPuckReceive::Reset},
    {"GMSaveScreenshot", noNeighbour},
    {"APP_registercamerakeys", APP_registercamerakeys},
    {"PRACTICE_UpdateEnabled", [] { PRACTICE_UpdateEnabled(); }},
    {"GAMEFLOW_SetPeriodProgress", [] { GAMEFLOW_SetPeriodProgress(1); }},
    {"DIR_CopyGoalieBias", copyGoalieBias},
};

const DirectorStep kResetAISteps[DIR_RESET_AI_STEPS] = {
    {"GAME_SetEndsFlag", [] { g_AD.endsFlag = 1; }},
    {"LESSON_CreateObject", LESSON_CreateObject},
    {"SKATERUTIL_SetEndZones", [] { SKATERUTIL_SetEndZones(g_RinkExtents.goalLine); }},
    {"DEKETREE_Load", [] { DEKETREE_Load(1); }},
    {"SKATER_CreateRecords", SKATER_CreateRecords},
    {"EVENTS_Init", [] { EVENTS_Init(); }},
    {"GAME_ResetState", resetGameState},
    {"SHOOT_CreateSetup", SHOOT_CreateSetup},
    {"USERASS_Init", USERASS_Init},
    {"FIGHT_Create", FIGHT_Create},
    {"COACH_CreateTeams", COACH_CreateTeams},
    {"PRACTICE_Create", PRACTICE_Create},
    {"LESSON_CreateNarrator", LESSON_CreateNarrator},
    {"LINECHG_RestAll", LINECHG_RestAll},
    {"AI_SetWhistleFlag", AI_SetWhistleFlag},
    {"DIR_ResetWorld", resetWorldOrReferee},
    {"CHECK_LoadData", CHECK_LoadData},
    {"AUDIO_ResetGameCues", AUDIO_ResetGameCues},
    {"DIR_SetFirstFrame", [] { g_Director.firstFrame = 1; }},
    {"DIR_ClearQuitWord", clearQuitWord},
};

const DirectorStep kResetWorldSteps[DIR_RESET_WORLD_STEPS] = {
    {"AITRAJ_ResetSharedTables", AITRAJ_ResetSharedTables},
    {"AI_ResetObjects",
     [] {
       AI_ResetObjects();
       LOCO_CreatePool();
       PUCK_ResetPossession();
     }},
    {"SKATER_EmptyOnIceList", SKATER_RebuildLists},
    {"MOMENTUM_Clear", MOMENTUM_Clear},
    {"SKATER_ResetAll",
     [] {
       SKATER_ResetAll();
       PENALTY_ClearAll();
       PENALTY_ResetLists();
       WHISTLE_Reset();
       RULES_ResetWorld();
     }},
    {"GOALIE_CreateCollisionGroups",
     [] {
       GOALIE_CreateCollisionBodies();
       SHOTWATCH_Reset();
       for (int handle : {AI_NET_0, AI_NET_1})
         if (auto* net = dynamic_cast<tNet*>(AI_GetObject(handle))) net->CreateCollisionGroup();
     }},
    {"CStoryTeller::Init", CStoryTeller::Init},
    {"ACTOR_ResetAll",
     [] {
       ACTOR_ResetSlots();
       SEATS_Reset();
       BENCH_ResetDoors();
       SEATS_SeatEveryone();
       BENCH_PlaceSeated();
       REF_PlayStandbyIdle(AI_GetObject(AI_REFEREE));
     }},
    {"GAMEFLOW_StartGame", startGameFlow},
};

}  // namespace

void DIR_Init() {
  // A new match counts its frames and steps from 0 (the safety limit with them).
  DIR_ResetCounters();
  DIR_SetPacing(DIR_DefaultPacing());
  DIR_RunSteps(kInitSteps);
  initialised = true;
}

void DIR_StartMatch() { DIR_RunSteps(kStartMatchSteps); }

void DIR_ResetAI() { DIR_RunSteps(kResetAISteps); }

void DIR_ResetWorld() { DIR_RunSteps(kResetWorldSteps); }

void DIR_RestoreWorld() {
  LINECHG_RestAll();
  AI_SetWhistleFlag();
  resetWorldOrReferee();
}

void DIR_EnterGameplay() {
  g_Director.gameplayCalled = 1;
  // Render command 0 to every actor: gloves on, stick in hand, hand props
  // released, as after a scripted scene.
  for (int i = 0; i < ACTOR_COUNT; ++i) EVSend(i, 0, EV_STATE_CODES, 0, 0);
  FLOW_Services().CameraGameplayCoverage();
  FLOW_Services().OverlayAddEvent(kOverlayRestart);
  g_Director.overlayCountdown = DIR_OVERLAY_EVENT_STEPS;
  FLOW_Services().OverlayAddEvent(kOverlayResumed);
  g_Director.restoredPlay = 1;
}

void DIR_Init2() {
  LINEUP_Reset();
  LINEUP_ResetActors();
  DIR_LoadScripts();
  initialised2 = true;
}

// Waits while the main window is switched away; a process without a main
// window (a headless run that never made one, or after it was forgotten) has
// nothing to wait for, and waiting would never end.
void DIR_WaitForMainWindow() {
  while (!hasmainwindow() && WINDOW_getmainwindow()) {
    SYNCTASK_run(0);
    SLEEP_ms(kWaitSleepMs);
  }
}

bool DIR_IsInitialised() { return initialised; }

bool DIR_IsInitialised2() { return initialised2; }

void DIR_WaitForLoadScreen() {
  while (CBackgroundCapture* capture = CBackgroundCapture::Get()) {
    if (capture->RequestStop()) break;
    SYNCTASK_run(0);
    SLEEP_ms(kWaitSleepMs);
  }
  CLoadBarCircle::Destroy();
  CBackgroundCapture::Destroy();
}

void DIR_PostStartMenuMode() {
  startMenuMode = 0;
  const GameData& data = g_GameSetup.data;
  if (data.saveKind == GAMESETUP_SAVED_MATCH) AUDIO_SetMasterLevel(kSavedMatchMasterLevel);
  bool open = data.saveKind == GAMESETUP_HIGHLIGHT || data.saveKind == GAMESETUP_SAVED_MATCH ||
              (!hasmainwindow() && data.gameMode != kDisplayGameMode);
  if (!open) return;
  GMPostMenuMode(kStartMenuMode);
  startMenuMode = kStartMenuMode;
}

int DIR_StartMenuMode() { return startMenuMode; }
