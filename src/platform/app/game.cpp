/*
 * Brings a match up, steps it once a frame and takes it down. GAME_start makes the graphics
 * device, runs the table of set-up steps in order through GAME_initsequence and then picks the
 * director's start by the kind of set-up: new match, saved match or highlight. GAME_frame lets the
 * director advance and draws only when there is something to show. GAME_end undoes the match in a
 * fixed order, beginning with the input pacing. A hook per frame and a recorder per set-up step
 * can be put in from outside.
 */
#include "platform/app/game.h"

#include <cstdio>

#include "anim/anim_init.h"
#include "audio/game_audio.h"
#include "audio/song_info.h"
#include "camera/camera_system.h"
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/choreo.h"
#include "cmn/ai/director/director.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_pacing.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/fe/load_bar.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/ugiman.h"
#include "cmn/render_qxgl/crowd.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/scene_factories.h"
#include "geomlib/core/geomlib.h"
#include "host/system/system.h"
#include "lib/cmn/render_qxgl/background_capture.h"
#include "lib/cmn/render_qxgl/render.h"
#include "net/play/comm.h"
#include "platform/app/ctrl.h"
#include "physics/physics_engine.h"
#include "platform/window/display.h"
#include "platform/settings/engine_prefs.h"
#include "platform/events/event_dispatcher.h"
#include "platform/runtime/exit_handlers.h"
#include "platform/files/fileloc.h"
#include "platform/runtime/game_timer.h"
#include "platform/memory/heap.h"
#include "platform/input/input.h"
#include "platform/input/input_pace.h"
#include "platform/memory/memory.h"
#include "platform/settings/settings.h"
#include "platform/runtime/synctask.h"
#include "platform/runtime/thread.h"
#include "platform/window/window.h"
#include "replay/auto_replay_manager.h"
#include "replay/highlight_file.h"
#include "replay/replay_manager.h"

namespace {

constexpr int kDirectorStartState = 4;
// A new match presents nothing during its first simulation steps.
constexpr int kNewMatchPresentDelay = 4;
constexpr int kForegroundSleepMs = 10;
constexpr int kContactPool = 200;
constexpr int kMaxBones = 50;
constexpr int32_t kReplayBudget = 0x200000;
constexpr float kReplayFraction = 0.75f;
constexpr int kBodyAnimParts = 65;
constexpr int kBigHeadModifier = 2;
constexpr int kUniformModifier = 4;
// Written to engine preferences 1 and 2, in this order, when the uniform modifier is on.
constexpr int32_t kModifierUniforms[2] = {900, 910};
constexpr int kEventMatchStart = 19;
// A pair of masks for postInit: bit 11 is cleared and bit 20 is set in each team's settings.
constexpr uint32_t kOptionBitCleared = 1u << 11;
constexpr uint32_t kOptionBitSet = 1u << 20;

uint8_t highlightMode = 0;
uint8_t pointerFlag = 0;
// Null means that nobody is listening; GAME_initsequence tests it after each step.
GameStepRecorder stepRecorder = nullptr;
int foregroundWaits = 0;
void (*frameHook)() = nullptr;

// A Latin-1 letter (128-255) as its two UTF-8 bytes: the texts and the
// message boxes of this platform are UTF-8.
struct Utf8Letter {
  // Two bytes of the letter and a terminator, so the array can be passed to a %s format. The
  // temporary lives until the end of the snprintf statement that uses it.
  char bytes[3];
};
Utf8Letter utf8Letter(int code) {
  // The upper bits go into the first byte and the lower six into the second: 246 (0xF6) gives 0xC3
  // 0xB6, and 232 (0xE8) gives 0xC3 0xA8. Codes below 128 must not come here, as they take a
  // single byte in UTF-8.
  return {{static_cast<char>(0xC0 | (code >> 6)), static_cast<char>(0x80 | (code & 0x3F)), 0}};
}

// The graphics failure text by language; the Swedish and French texts put
// their accented letters (246, 232) in through the format.
void formatGraphicsFailure(char* text, size_t size, int language) {
  switch (language) {
    case 1: std::snprintf(text, size, "Initieringsproblem f%sr grafikkort.\n", utf8Letter(246).bytes); break;
    case 2: std::snprintf(text, size, "Probleme beim Initialisieren der Grafik-Hardware.\n"); break;
    case 3: std::snprintf(text, size, "Grafiikkalaitteen alustusongelma.\n"); break;
    case 4: std::snprintf(text, size, "Probl%sme d'initialisation de la carte graphique.\n", utf8Letter(232).bytes); break;
    default: std::snprintf(text, size, "Graphics Hardware initialization problem.\n"); break;
  }
}

// Holds the game while the user has switched away; the periodic tasks keep
// the window served meanwhile.
void waitForForeground() {
  // Counts calls, not actual waits: it goes up even when the loop below ends at once. A complete
  // GAME_start adds five, one of its own and one for each of the four steps marked to wait.
  ++foregroundWaits;
  while (!hasmainwindow()) {
    SYNCTASK_run(0);
    SLEEP_ms(kForegroundSleepMs);
  }
}

uint16_t startKind() { return g_GameSetup.data.saveKind; }

// Holds the place of a step without work, so its tag is still reported and recorded in order.
void noAction() {}

void startLoadBar() {
  CLoadBarCircle::Start(173.6f, 27.2f, 318.4f, 282.8f, 1);
  WINDOW_hidecursor();
}

void startPhysics() {
  tPhysicsEngine::Init();
  // Stores the addresses of the clocks and not their readings, so the preferences follow the timer
  // as it runs.
  g_EnginePrefsClocks = {&g_ZYVTimer.interpolatedClock, &g_ZYVTimer.realElapsedClock};
}

// The two modifiers are independent. Big heads are switched on or off to match theirs, while the
// uniform part runs only when its modifier is on and otherwise leaves the preferences untouched.
// The step stands before ACTOR_Initialise in the table.
void bigHead() {
  ACTOR_SetBigHeadMode(DIR_IsModifierOn(kBigHeadModifier));
  if (!DIR_IsModifierOn(kUniformModifier)) return;
  g_EnginePrefs[1] = kModifierUniforms[0];
  g_EnginePrefs[2] = kModifierUniforms[1];
  ACTOR_SetAnimRequest(1.0f);
}

void postInit() {
  // Other bits are kept: 0x00000801 becomes 0x00100001. Running it twice changes nothing further.
  for (uint32_t& options : g_GameSetup.data.teamSettings) options = (options & ~kOptionBitCleared) | kOptionBitSet;
}

// Saved matches and highlights apply the controller set-up here, well before startInput counts the
// controllers from it. A new match only has the highlight flag cleared, so a flag left from an
// earlier highlight does not carry over.
void savedGames2() {
  switch (startKind()) {
    case GAMESETUP_HIGHLIGHT:
      APP_sethighlightmode(1);
      GMApplyControllerSetup(1);
      break;
    case GAMESETUP_SAVED_MATCH:
      GMApplyControllerSetup(1);
      APP_sethighlightmode(0);
      break;
    default: APP_sethighlightmode(0); break;
  }
}

// The match's input starts: the pacing runs, and the controller positions of
// the set-up give each side's human count and the teams' line-change bits.
void startInput() {
  // GAME_start relies on this having run: after the sequence it starts the pacing only if it finds
  // it stopped.
  g_InputPace.start();
  CTRL_assignpads();
}

void comms() {
  CZYVComm* comm = CZYVComm::Instance();
  // Offline matches end here. Being connected does not imply a session, so the session is tested
  // again before each use below.
  if (!comm || !comm->IsConnected()) return;
  comm->GetMatchLink();
  COnlineSession* session = COnlineSession::Instance();
  if (session && session->GetSideFlag()) session->StartIdle();
  // The match registers the online session's score handler (events 14, 22 and 110).
  if (session) COnlineSession::ListenForScores(EVENTS_Broadcaster());
}

// The tag only labels the step in the memory statistics and for the recorder. It need not be
// unique: CRender::Init, for one, appears twice. The action is a plain function pointer, so a
// lambda in the table cannot capture anything.
struct InitStep {
  const char* tag;
  bool waitBefore;
  void (*action)();
};

// The order is part of the set-up: steps use what earlier ones made, such as the puck and net
// paths given to the renderer after AI_InitObjects. When a step is added or removed,
// GAME_INIT_STEPS has to change with it. Too many entries do not compile, but too few leave null
// actions at the end, which the loop would call. Steps marked true wait for the foreground first;
// they are the ones that deal with the renderer.
const InitStep kInitSteps[GAME_INIT_STEPS] = {
    {"CNSMem::Get", false, [] { CNSMem::Get(2); }},
    {"GEOMLIB::GeomLib()->Init", false, [] { GEOMLIB::GeomLib()->Init(GEOMLIB::MatchAllocator(), kContactPool); }},
    {"DIR_ClearGameplayCalled", false, DIR_ClearGameplayCalled},
    // The device made by GAME_start stays.
    {"CRender::Init", true, [] { CRender::CreateDevice(false); }},
    {"CAutoReplayManager::Init", false, CAutoReplayManager::Init},
    {"EVInit", false, EVInit},
    {"EVEnable", false, EVEnable},
    {"_InitLoop_Audio", false, AUDIO_InitGameAudio},
    {"CRender::Init", true,
     [] {
       // The size is read when the step runs, after any wait for the foreground, and not when the
       // match start was asked for.
       DisplayState display = APP_displaystate();
       CRender::Init(static_cast<float>(display.width), static_cast<float>(display.height), WINDOW_getmainwindow(),
                     !g_DisplayInAWindow, 0);
     }},
    {"_InitLoop_LoadingStart", false,
     [] {
       // The capture object may not exist, for instance when no load pages were copied, so it is
       // tested here and in the later update step.
       if (CBackgroundCapture* capture = CBackgroundCapture::Get()) capture->Reset();
     }},
    {"CLoadBarCircle::Init", false, CLoadBarCircle::Init},
    {"CLoadBarCircle::Start", false, startLoadBar},
    {"Milestone", false, Milestone_Create},
    {"CSkeleton::InitMaxBones", false, [] { CSkeleton::InitMaxBones(kMaxBones); }},
    {"InitZYVSkeletons", false, [] { InitZYVSkeletons(nullptr); }},
    {"InitZYVAnim", false, [] { InitZYVAnim(&g_ZYVTimer.simClock, &g_ZYVTimer.interpolatedClock); }},
    {"LoadPlayerBanks", false, [] { LoadPlayerBanks("gamedata/anims.o", "gamedata/zyv.map"); }},
    {"g_ZYVTimer.ResetSimTimers", false, [] { g_ZYVTimer.ResetSimTimers(); }},
    {"AIARENA_SetRinkSize", false, AIARENA_SetRinkSize},
    {"Actor_InitCollision", false, Actor_InitCollision},
    {"AI_InitObjects", false, AI_InitObjects},
    {"_InitLoop_Replay", false, [] { _InitLoop_Replay(kReplayBudget, 0, kReplayFraction); }},
    {"CLOCK_Init", false, CLOCK_Init},
    {"ENGINE_GetGamePrefs", false, ENGINE_GetGamePrefs},
    {"tPhysicsEngine", false, startPhysics},
    {"CHOREO_initialize", false, CHOREO_initialize},
    {"ANALREPL_Init", false, noAction},
    {"RENDER_PreInit", false,
     [] {
       // The factories are set before RENDER_PreInit starts to work with the scene. The same
       // RENDER_GameSetup is used again by RENDER_Init and RMLoad further down.
       HRS_SetFactories(HRS_GameFactories());
       RENDER_PreInit(RENDER_GameSetup());
     }},
    {"OverlayManager", false,
     [] {
       CrowdControl::RegisterReplayProvider();
       OverlayManagerInit();
     }},
    {"UGIMAN_Init", false, UGIMAN_Init},
    {"RENDER_Init", true, [] { RENDER_Init(RENDER_GameSetup()); }},
    {"RENDER_SetPuckTraj", false, [] { RENDER_SetPuckTraj(AI_GetPuckTrajectory()); }},
    {"RENDER_SetNetTraj", false, [] { RENDER_SetNetTraj(AI_GetNetTrajectory(0), 0); }},
    {"RENDER_SetNetTraj", false, [] { RENDER_SetNetTraj(AI_GetNetTrajectory(1), 1); }},
    {"_InitLoop_Loading", false, noAction},
    {"_InitLoop_BigHead", false, bigHead},
    {"ACTOR_Initialise", false, ACTOR_Initialise},
    {"InitBodyPartSkeletons", false,
     [] { InitBodyPartSkeletons("gamedata/faceskel.o", "gamedata/lhandsk.o", "gamedata/rhandsk.o", 1); }},
    {"InitBodyAnimParts", false,
     [] { InitBodyAnimParts(kBodyAnimParts, &g_ZYVTimer.interpolatedClock, &g_ZYVTimer.interpolatedClock); }},
    {"LoadFacialExprBanks", false, [] { LoadFacialExprBanks("gamedata/faceexpr.o", "gamedata/faceexpr.map"); }},
    {"LoadHandAnimBanks", false, [] { LoadHandAnimBanks("gamedata/handanim.o", "gamedata/handanim.map"); }},
    {"RMLoad", true, [] { RMLoad(RENDER_GameSetup()); }},
    {"_InitLoop_Loading", false,
     [] {
       // Asked for right after RMLoad, the last step that waits for the foreground.
       if (CBackgroundCapture* capture = CBackgroundCapture::Get()) capture->RequestUpdate();
     }},
    {"ICInit", false, ICInit},
    {"_InitLoop_AddtoTuner", false, noAction},
    {"CM_SetCamSettings", false, CM_SetCamSettings},
    {"RENDER_Mode", false, [] { RENDER_Mode(1); }},
    {"_InitLoop_SavedGames", false, DIR_PrepareSavedGames},
    {"DIR_Init", false, DIR_Init},
    {"_InitLoop_FinalLoading", false, noAction},
    {"CSongInfo::SetSongMode", false, [] { CSongInfo::SetSongMode(1); }},
    {"InitDevices2", false, noAction},
    {"DIR_Init2", false, DIR_Init2},
    {"FILELOC_purgepreload", false, FILELOC_purgepreload},
    {"AUDIO_RegisterSynctasks", false, AUDIO_RegisterSynctasks},
    {"TOLV_CrowdInit", false, TOLV_CrowdInit},
    {"ZYVBC_BroadcastEvent", false, [] { ZYVBC_BroadcastEvent(kEventMatchStart, -1, -1, -1, -1); }},
    {"_InitLoop_TauntStrings", false, noAction},
    {"_InitLoop_PostInit", false, postInit},
    {"_InitLoop_SavedGames2", false, savedGames2},
    {"GMInitMENU", false, GMInitMENU},
    {"_InitLoop_MiscAudio", false, AUDIO_InitMiscAudio},
    {"_InitLoop_LoadingComplete", false, DIR_WaitForLoadScreen},
    {"CTRL_StartGame", false, startInput},
    {"_InitLoop_LoadingDone", false, noAction},
    {"_InitLoop_MiscPC", false, DIR_PostStartMenuMode},
    {"CrowdControl::Init()", false, CrowdControl::Init},
    {"gReplay.Ready", false,
     [] {
       // The replay is made ready before a loaded highlight is played. GAME_start calls
       // HLT_LoadFromSetting ahead of the sequence, so loading is over by now.
       ReplayManager::Ready();
       HLT_PlayLoaded();
     }},
    {"CM_GameplayCoverage", false, [] { CM_GameplayCoverage(0); }},
    {"KorundCameraSystem", false, [] { KorundCameraSystem::Create(); }},
    {"_InitLoop_Comms", false, comms},
};

}  // namespace

// Returns with the match ready for GAME_frame, or does not get past a failed graphics device. The
// device comes first because the sequence's own CreateDevice step counts on finding it.
void GAME_start() {
  char failure[128];
  // The text is prepared up front in the language of the settings; it is shown only if the device
  // cannot be made.
  formatGraphicsFailure(failure, sizeof(failure), g_Settings.language);
  waitForForeground();
  // The argument is true for full screen, the opposite of the windowed flag.
  if (!CRender::CreateDevice(!g_DisplayInAWindow)) {
    host::system().messageBox("Gelvaro", failure);
    CRender::Shutdown();
    CLoadBarCircle::Stop();
    CBackgroundCapture::Destroy();
    // The renderer, load bar and background pictures are taken down before the program ends with
    // code 1.
    exitprogram(1);
  }
  HLT_LoadFromSetting();
  CopyGameSettingWord();
  GAME_initsequence();
  // The manager is made by a step of the sequence, so its clock can be set only afterwards.
  if (CAutoReplayManager* manager = CAutoReplayManager::Get()) manager->SetClock(&g_ZYVTimer.realTimeClock);
  // This comes after the sequence so that the director's own initialisation does not replace the
  // values. A saved match is left as the sequence restored it, a highlight gets its contacts
  // reset, and other kinds begin in state 4 with a presentation delay of 4.
  switch (startKind()) {
    case GAMESETUP_SAVED_MATCH: break;
    case GAMESETUP_HIGHLIGHT: GEOMLIB::GeomLib()->ResetContacts(); break;
    default:
      DIR_SetState(kDirectorStartState);
      DIR_SetPresentDelay(kNewMatchPresentDelay);
      break;
  }
  if (INPUTPACE_isstopped()) g_InputPace.start();
}

void GAME_initsequence() {
  DIR_ClearPausePosted();
  for (const InitStep& step : kInitSteps) {
    // Time and free memory are taken before the wait, so time spent in the background counts
    // towards the step that waited.
    int32_t startTime = g_ZYVTimer.realTimeClock.Now();
    int32_t freeBefore = MEM_totalfree(0);
    int32_t largestBefore = MEM_largestfree(0);
    if (step.waitBefore) waitForForeground();
    step.action();
    DIR_PrintMemoryStats(step.tag, startTime, freeBefore, largestBefore);
    // Called after the step's action, so the recorder sees a step only once it has been completed.
    if (stepRecorder) stepRecorder(step.tag, step.waitBefore);
  }
}

void GAME_frame() {
  if (frameHook) frameHook();
  DIR_GameFrame();
  // The screenshot test is reached only when the director's pass is not to be drawn; a screenshot
  // that is due forces a frame that would otherwise be skipped.
  if (DIR_PassIsRendered() || RENDER_ScreenshotDue()) RENDER_Frame();
}

bool GAME_modeis4() { return g_GameSetup.data.gameMode == 4; }

void GAME_end() {
  // The pacing may already have been stopped, so it is stopped only while it runs.
  if (!INPUTPACE_isstopped()) g_InputPace.stop();
  // The box score on the console whatever the debug channels, before the
  // match's records are taken down.
  std::fputs(STATS_BoxScore().c_str(), stdout);
  // Flushed at once, so the score is out even if the teardown below does not finish.
  std::fflush(stdout);
  // The camera behaviours go first: they read the match's objects to the end.
  KORUND_End();
  DIR_ShutdownMatch();
  CrowdControl::Shutdown();
  // Empties the input queue until a poll returns 0, so that presses left from the match are not
  // read by whatever runs next.
  while (INPUT_poll() != 0) {
  }
}

void APP_sethighlightmode(uint8_t flag) { highlightMode = flag; }

uint8_t APP_ishighlightmode() { return highlightMode; }

void APP_setpointerflag(uint8_t flag) { pointerFlag = flag; }

uint8_t APP_pointerflag() { return pointerFlag; }

// Passing null ends the recording. To see the whole sequence, set the recorder before GAME_start.
void GAME_setsteprecorder(GameStepRecorder recorder) { stepRecorder = recorder; }

int GAME_foregroundwaits() { return foregroundWaits; }

// The hook runs at the start of each GAME_frame, ahead of the director; null removes it.
void GAME_setframehook(void (*hook)()) { frameHook = hook; }
