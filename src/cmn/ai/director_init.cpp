// Least director set-up: DIR_Init clears the gameplay-called flag and the
// match-over word and resets the least match services (lines, flow, teams,
// controller requests), DIR_Init2 only marks the director set up; no match
// world is reset and no director script is loaded yet.
#include "cmn/ai/director_init.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

#include "audio/game_audio.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/director.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/actor.h"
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
#include "net/comm.h"
#include "platform/app/ctrl.h"
#include "platform/files/fileloc.h"
#include "platform/app/game_main.h"
#include "platform/runtime/game_timer.h"
#include "platform/memory/heap.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/window/window.h"

int32_t g_GameModifiers[DIR_MODIFIERS];

namespace {

constexpr uint8_t kDisplayGameMode = 9;
constexpr int kStartMenuMode = 1;
constexpr int kSavedMatchMasterLevel = 100;
constexpr int kWaitSleepMs = 10;

bool gameplayCalled = false;
bool pausePosted = false;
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

void DIR_ClearGameplayCalled() { gameplayCalled = false; }

bool DIR_IsGameplayCalled() { return gameplayCalled; }

void DIR_ClearPausePosted() { pausePosted = false; }

void DIR_SetPausePosted(bool posted) { pausePosted = posted; }

bool DIR_IsPausePosted() { return pausePosted; }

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

void DIR_Init() {
  gameplayCalled = false;
  // The match state records start afresh, seeded from the set-up's match seed.
  GAME_ResetState();
  CopyGameSettingWord();
  EVENTS_Init();
  // A new match starts with fresh lines, flow, teams and controller requests.
  CTRL_reset();
  GAMEFLOW_Reset();
  MATCH_ResetTeams();
  ACTOR_ResetSlots();
  SLIDERS_Apply(g_GameSetup.data.sliders);
  SKATER_ResetWorld();
  CLOCK_SetPeriodLimit(periodSecondsSetting());
  PRACTICE_Create();
  RULES_ResetWorld();
  GAMEFLOW_StartMatch();
  PRACTICE_UpdateEnabled();
  // The match reset: the match runs until the flow or the menus end it.
  g_MatchOver = 0;
  initialised = true;
}

void DIR_Init2() { initialised2 = true; }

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
