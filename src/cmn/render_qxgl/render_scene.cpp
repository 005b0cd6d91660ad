/*
 * Sets up, draws and tears down the hockey scene, keeping nearly all its state in one module
 * record. RENDER_PreInit makes the render world, RENDER_Init adds the camera, viewport, scene,
 * services and event handlers, and RMLoad loads the scene and places the cone lights. RENDER_Frame
 * then measures the time step, advances the effects and draws the viewports and overlays.
 * RENDER_Shutdown deletes the objects and resets the record, so the sequence can start again. The
 * small accessors check for a missing world or interface and then answer a default or do nothing.
 */
#include "cmn/render_qxgl/render_scene.h"

#include <cstdlib>
#include <cstring>
#include <string>

#include "camera/camera_manager.h"
#include "camera/screen_transitions.h"
#include "camera/camera_rows.h"
#include "camera/scene_detail.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_services.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/player_query.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/feng_support/ingame_menus.h"
#include "cmn/feng_support/overlay_manager.h"
#include "cmn/feng_support/overlay_system.h"
#include "cmn/render_qxgl/arena_effects.h"
#include "cmn/render_qxgl/delayed_prim.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/hr_interface.h"
#include "cmn/render_qxgl/ice_spray.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_allocator.h"
#include "cmn/render_qxgl/render_options.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "cmn/render_qxgl/render_tune.h"
#include "cmn/render_qxgl/screen_2d.h"
#include "cmn/render_qxgl/screenshot.h"
#include "lib/cmn/render_qxgl/render.h"
#include "lib/cmn/render_qxgl/render_obj.h"
#include "lib/cmn/render_qxgl/textures.h"
#include "lib/cmn/render_qxgl/viewport.h"
#include "net/play/comm.h"
#include "platform/events/event_dispatcher.h"
#include "platform/files/fileloc.h"
#include "platform/math/rand.h"
#include "platform/runtime/cpu.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"
#include "platform/runtime/synctask.h"
#include "replay/data_provider.h"
#include "replay/replay_manager.h"

namespace {

// A step is held between 1/120 s and 0.1 s: a stall of half a second advances the effects by only
// 0.1 s, and two readings of the same tick still advance them a little.
constexpr float kMinimumDelta = 1.0f / 120.0f;  // 0.008333334
constexpr float kMaximumDelta = 0.1f;
constexpr float kNearPlane = 25.0f;
constexpr float kFarPlane = 24000.0f;
constexpr float kClearGrey = 0.15f;
constexpr int kTextureSlots = 25;
constexpr int kTextureLibrarySlots = 5;
constexpr int kLargeRinkWord = 8;
constexpr int32_t kLiveMode = 1;
constexpr int kSpotlightModifier = 1;
constexpr int kPlayers = 40;
constexpr int kSpotQueryKind = 4;
constexpr int kSpotQueryYes = 2;
constexpr int32_t kFlashEvent = EV_PRESENTATION;
constexpr intptr_t kFlashPhase = 2;
// The letterbox: 60 units in 0.7 s while a replay plays.
constexpr int kReplayModeLetterbox = 5;
constexpr int kReplayModeLive = 1;
constexpr int kLetterboxAmount = 60;
constexpr float kLetterboxSeconds = 0.7f;
constexpr float kMarkerScale = 1.5f;
constexpr float kMarkerHeight = 0.1f;
constexpr float kMarkerMinimumDepth = -50.0f;
constexpr uint32_t kMarkerGreen = 0xFF00FF00u;
constexpr uint32_t kMarkerRed = 0xFFFF0000u;

// Rink extents: standard and large.
struct RinkExtents {
  float halfWidth, sideLine, unread[5];
};
// The large rink is 360 units wider on each side: 2424 - 2064 for the half width and 2560 - 2200
// for the side line.
constexpr RinkExtents kStandardRink = {2064, 2200, {-2200, -2300, 2269, -2064, 2064}};
constexpr RinkExtents kLargeRink = {2424, 2560, {-2560, -2660, 2629, -2424, 2424}};

// Gels sit at the four corners of the neutral zone's faceoff area.
struct GelPlacement {
  float x, z, angle;
};
constexpr float kPi = 3.14159265358979f;
// The two gels at negative x are turned by a quarter circle and the two at positive x by three
// quarters, so the pairs point opposite ways.
constexpr GelPlacement kGels[HRI_GEL_LIGHTS] = {
    {-1050, -3300, kPi / 2}, {-1050, 3300, kPi / 2}, {1050, -3300, 3 * kPi / 2}, {1050, 3300, 3 * kPi / 2}};
constexpr float kGelScale = 0.75f;
constexpr Vector4 kSpotPosition = {-1000, 3660, -1000, 1};
constexpr uint32_t kSpotColour = 0x80FFFFFFu;
constexpr float kSpotAngle = kPi / 32;
constexpr float kSpotRangePlayer = 192.0f;
constexpr float kSpotRangePuck = 48.0f;
constexpr float kSpotIntensity = 0.67f;

// RENDER_FlashHandler posts the address of this record, so it lives in the module record and not
// on the handler's stack. The next flash overwrites it.
struct FlashRecord {
  Vector4 point;
  Matrix4 matrix;
};

// RENDER_Shutdown assigns a fresh Module, so these initial values are also the state at the start
// of each later setup. Anything that must outlast a shutdown is kept outside this struct or copied
// across by hand, as the indicator labels are.
struct Module {
  CRenderWorld* world = nullptr;
  CHRScene* hrScene = nullptr;
  CRenderCamera* camera = nullptr;
  CRenderViewPort* viewport = nullptr;
  HockeyRenderScene* hockeyScene = nullptr;
  CHRInterface* hri = nullptr;
  CTrajectory* freeTrajectories[RENDER_FREE_TRAJECTORIES] = {};
  RinkExtents rink = kStandardRink;
  int32_t largeRink = 0;
  int32_t cameraLargeRink = 0;
  int32_t previousTicks = 0;  // the previous frame's clock reading
  float frameDelta = 0.0f;    // the last frame's delta, seconds
  bool marker = false;
  const void* debugFont = nullptr;
  const char* indicatorLabels[RENDER_INDICATOR_LABELS] = {};
  uint8_t* puckVisible = nullptr;
  bool initialised = false;
  bool reportedMissing = false;
  FlashRecord flash = {};
  int frames = 0;
  int screenshotFrame = 0;
  std::string screenshotPath;
};

Module m;
// The match's player query; kept across matches.
PlayerQueryHookFn queryHook = PlayerQueryHook;
// Null selects the real-time clock. It stands outside Module, so a clock that was set stays in use
// after a shutdown.
CClock* frameClock = nullptr;

// An index out of range gives an empty value, which is null for the pointer tables it is used on.
template <class T, size_t N>
T Pick(T (&table)[N], int i) {
  return i >= 0 && i < static_cast<int>(N) ? table[i] : T{};
}

// Opening and closing run at the same speed, 60 / 0.7, or about 85.7 units a second. A mode other
// than these two leaves the ramp as it is.
void WideScreenMode(int mode) {
  if (mode == kReplayModeLetterbox)
    RENDER_SetLetterboxTarget(kLetterboxAmount, kLetterboxAmount / kLetterboxSeconds);
  else if (mode == kReplayModeLive)
    RENDER_SetLetterboxTarget(0, kLetterboxAmount / kLetterboxSeconds);
}

// The delta is taken between whole clock readings: seconds as a float since
// the clock's start would lose milliseconds after a day of running.
float FrameDelta() {
  CClock& clock = frameClock ? *frameClock : g_ZYVTimer.realTimeClock;
  // A clock without a usable rate is read as milliseconds: 16 ticks then make 0.016 s.
  const int64_t ticksPerSecond = clock.rateB > 0 ? clock.rateB : 1000;
  const int32_t now = clock.Now();
  // Subtracting in 64 bits keeps the difference from overflowing. If the clock goes back, the
  // difference is negative and the clamp below turns it into the minimum step.
  const int64_t ticks = static_cast<int64_t>(now) - m.previousTicks;
  // The raw reading is stored, not the clamped step, so time cut off by the clamp is dropped and
  // never made up in later frames.
  m.previousTicks = now;
  float d = static_cast<float>(static_cast<double>(ticks) / static_cast<double>(ticksPerSecond));
  if (d < kMinimumDelta)
    d = kMinimumDelta;
  else if (d > kMaximumDelta)
    d = kMaximumDelta;
  return d;
}

// Direction 1 climbs, 2 falls and 0 rests. Going from 0 to 60 at 85.7 units a second with steps of
// 1/60 s adds about 1.43 a frame and takes about 42 frames. A rate of zero or less jumps straight
// to the target, as it could never get there by steps.
void AdvanceRamp(WideScreenRamp& ramp, float d) {
  if (ramp.direction == 0) return;
  bool reached = ramp.rate <= 0.0f;
  if (!reached && ramp.direction == 1) {
    ramp.current += ramp.rate * d;
    reached = ramp.current >= ramp.target;
  } else if (!reached && ramp.direction == 2) {
    ramp.current -= ramp.rate * d;
    reached = ramp.current <= ramp.target;
  }
  if (reached) {
    // Landing exactly on the target removes the overshoot of the last step.
    ramp.current = ramp.target;
    ramp.direction = 0;
  }
}

// States 3 to 8, negative ones and those above 55 give the red marker.
bool MarkerGreen(int state) { return (state >= 0 && state <= 2) || (state >= 9 && state <= 55); }

void DrawMarker() {
  if (!m.marker || !m.camera || !m.hockeyScene) return;
  if (RENDER_GameMode() != kLiveMode && TUNER_DrawReplay() == 0) return;
  const CameraRow* row = CM_GetRow(0);
  if (!row) return;
  const Vector4 point = {row->fixedPoint.x, kMarkerHeight, row->fixedPoint.z, 1.0f};
  const Vector4 eye = m.camera->GetPosition();
  // The eye is already subtracted here, so w is 0 to keep the view matrix from applying its
  // translation a second time.
  const Vector4 offset = {point.x - eye.x, point.y - eye.y, point.z - eye.z, 0.0f};
  Vector4 inCamera;
  inCamera.SetTransformed(offset, m.camera->view);
  // Points in front of the camera have negative z. A marker at z -30 is too near and is skipped,
  // one at -200 is drawn, and one behind the camera has positive z and is skipped as well.
  if (inCamera.z > kMarkerMinimumDepth) return;
  RENDER_AddMarker(0.0f, point, kMarkerScale, MarkerGreen(GAMEFLOW_GetState()) ? kMarkerGreen : kMarkerRed);
}

// RENDER_Frame uses these objects without further checks, so one that is added there must be
// tested here too. The message is printed once and not on every frame; the reset in
// RENDER_Shutdown allows it again.
bool RequiredObjectsExist() {
  if (m.world && m.world->wideScreen && m.hrScene && m.camera && m.viewport && m.hockeyScene && m.hri) return true;
  if (!m.reportedMissing)
    PRINT_print(PRINT_GRAPHICS, "RENDER_Frame - the render world is not complete: nothing is drawn\n");
  m.reportedMissing = true;
  return false;
}

// RENDER_Init calls this between its steps, so that periodic work gets its turn during a long
// setup.
void RunPeriodicTasks() { SYNCTASK_run(0); }

}  // namespace

CRenderWorld::CRenderWorld() {
  for (auto*& trajectory : colour3Trajectories)
    trajectory = RENDER_New<CRenderTrajectoryColour3>("CRenderTrajectoryColour3");
  for (auto*& trajectory : colour1Trajectories)
    trajectory = RENDER_New<CRenderTrajectoryColour1>("CRenderTrajectoryColour1");
  // Each slot owns its trajectory, which the destructor deletes; the other fields start out
  // unattached.
  for (RenderPropSlot& slot : propSlots)
    slot = RenderPropSlot{RENDER_New<CTrajectory>("CTrajectory"), -1, 0, nullptr};
  lightRig = RENDER_CreateLightRig();
  wideScreen = static_cast<WideScreenRamp*>(RenderAllocator().Allocate("WideScreen", sizeof(WideScreenRamp), 0));
  // Without a ramp the widescreen callback is not registered either. RENDER_Frame draws nothing in
  // that case, because RequiredObjectsExist tests for the ramp.
  if (!wideScreen) return;
  *wideScreen = WideScreenRamp{0, 0.0f, 0.0f, 0.0f};
  DataProviderManager::Register(nullptr, nullptr, WideScreenMode, "WideScreen");
}

CRenderWorld::~CRenderWorld() {
  // The ramp is a plain block from Allocate with no constructor run, so it is freed without
  // RENDER_Delete. The pointers here may be null after a failed allocation, which both helpers
  // accept.
  RENDER_HeapFree(wideScreen);
  for (auto* trajectory : colour3Trajectories) RENDER_Delete(trajectory);
  for (auto* trajectory : colour1Trajectories) RENDER_Delete(trajectory);
  for (RenderPropSlot& slot : propSlots) RENDER_Delete(slot.trajectory);
  RENDER_DestroyLightRig(lightRig);
}

RenderSetup RENDER_GameSetup() {
  return RenderSetup{g_EnginePrefs, &g_ZYVTimer.effectsClock, &g_ZYVTimer.cameraClock};
}

// The scope is opened before the first allocation so that RENDER_Shutdown can tell how many blocks
// were left behind. Returning early while a world exists matters for the same reason: a second
// BeginScope would forget the blocks counted so far.
void RENDER_PreInit(const RenderSetup&) {
  if (m.world) return;
  RenderAllocator().BeginScope();
  m.world = RENDER_New<CRenderWorld>("CRenderWorld");
  RENDER_CreatePlayerTable();
  if (!m.world) PRINT_print(PRINT_GRAPHICS, "RENDER_PreInit - no room for the render world\n");
}

// Each object is built on earlier ones: the viewport needs the camera and the scene, and the
// hockey scene needs the viewport. When one cannot be made, those depending on it stay null, the
// rest of the setup still runs, and RENDER_Frame refuses to draw.
void RENDER_Init(const RenderSetup& setup) {
  if (m.initialised) {
    PRINT_print(PRINT_GRAPHICS, "RENDER_Init - the render world is already set up\n");
    return;
  }
  m.initialised = true;
  // Without setup words the standard rink is used. The extents are fixed here, while
  // RENDER_IsLargeRink answers from the word that RMLoad reads.
  m.largeRink = setup.words && setup.words[kLargeRinkWord] != 0 ? 1 : 0;
  m.rink = m.largeRink ? kLargeRink : kStandardRink;
  m.hrScene = RENDER_New<CHRScene>("CHRScene");
  m.camera = RENDER_New<CRenderCamera>("CRenderCamera");
  const float width = CRender::GetScreenWidth(), height = CRender::GetScreenHeight();
  if (m.camera && m.hrScene)
    m.viewport = RENDER_New<CRenderViewPort>("CRenderViewPort", 0.0f, 0.0f, width, height, kNearPlane, kFarPlane,
                                             m.camera, m.hrScene, kClearGrey, kClearGrey, kClearGrey);
  // The height test guards the division; 640 by 480 gives an aspect of 1.333.
  if (m.viewport && height > 0) m.viewport->SetAspect(width / height);
  CTextureManager::Create(kTextureSlots, kTextureLibrarySlots);
  RENDER_CreateSceneServices();
  if (m.viewport) m.hockeyScene = RENDER_New<HockeyRenderScene>("HockeyRenderScene", m.viewport);
  m.hri = CHRInterface::Instance();
  // The overlays have no texture library of their own yet: no environment maps.
  RENDER_Init2D(nullptr);
  COverlayManager::Create();
  CM_ClearDetail();
  CPU_detect();
  // The world and the interface get the same clock, so effect times taken from either can be
  // compared.
  if (m.world) m.world->effectsClock = setup.effectsClock;
  if (m.hri) m.hri->effectsClock = setup.effectsClock;
  RunPeriodicTasks();
  EVAddKeyedHandler(EV_NO_KEY, HRI_RENDER_CONTROL_EVENT, CHRInterface::RenderControlHandler);
  EVAddKeyedHandler(RENDER_FLASH_KEY, kFlashEvent, RENDER_FlashHandler);
  RENDER_RegisterArenaEffects();
  // These trajectories belong to the module and not to the world, so RENDER_Shutdown deletes them
  // in a loop of its own.
  for (CTrajectory*& trajectory : m.freeTrajectories) trajectory = RENDER_New<CTrajectory>("CTrajectory");
  CM_InitRows();
  CM_Init(setup.cameraClock);
  RunPeriodicTasks();
  if (setup.words) RENDER_InitPlayerTable(RENDER_PLAYER_RECORDS, setup.words[1], setup.words[2], 0);
  RunPeriodicTasks();
  RunPeriodicTasks();
  // The detail items are given the addresses of these global values, so the render objects can go
  // on reading the globals directly.
  RenderDetailSettings& detail = g_RenderDetailSettings;
  CM_AddDetailItem("Scratch Texture", &detail.scratchTexture, 0.2f, 0, 0, 0, 0.2f, 0);
  CM_AddDetailItem("Crowd LOD", &detail.scene.crowdLod, 0.2f, 0.2f, 0.1f, 0, 0.3f, 0);
  CM_AddDetailItem("Arena Reflections", &detail.scene.arenaReflections, 0.1f, 0.1f, 0, 0, 0.1f, 0);
  CM_AddDetailItem("Glass Texture", &detail.scene.glassTexture, 0.1f, 0, 0, 0, 0.1f, 0);
  FILELOC_setarchive(nullptr);
  m.frames = 0;
  SCREENSHOT_ParseSetting(std::getenv("GELVARO_SCREENSHOT"), &m.screenshotFrame, &m.screenshotPath);
}

// The world only keeps the pointer; its destructor does not delete the puck or net trajectories.
void RENDER_SetPuckTraj(CTrajectory* trajectory) {
  if (m.world) m.world->puckTrajectory = trajectory;
}

void RENDER_SetNetTraj(CTrajectory* trajectory, int net) {
  if (!m.world || net < 0 || net > 1) return;
  m.world->netTrajectory[net] = trajectory;
}

// The player table and the cone lights are handed to the interface made by RENDER_Init, so that
// must have run before. Without an interface the scene is still loaded, but the lights are
// skipped.
void RMLoad(const RenderSetup& setup) {
  m.cameraLargeRink = setup.words ? setup.words[kLargeRinkWord] : 0;
  if (m.hri) m.hri->playerTable = RENDER_GetPlayerTable();
  RENDER_ResetIndicatorSelection();
  if (m.hockeyScene) m.hockeyScene->Load();
  if (!m.hri) return;
  for (int i = 0; i < HRI_CONE_LIGHTS; ++i) {
    const HRConeEntry& cone = HRI_ConeEntry(i);
    const Vector4 position = {cone.x, cone.y, cone.z, 1.0f};
    // The bytes go in the order alpha, red, green, blue. The fractions have to lie between 0 and 1
    // to fit a byte; 0.5 becomes 127, as the conversion cuts off the remainder.
    const uint8_t colour[4] = {static_cast<uint8_t>(cone.alpha * 255), static_cast<uint8_t>(cone.red * 255),
                               static_cast<uint8_t>(cone.green * 255), static_cast<uint8_t>(cone.blue * 255)};
    m.hri->SetConeLight(i, position, position, colour, 2, cone.value1, cone.value2, cone.value3);
  }
}

// The font is borrowed from the overlays and never freed here. RENDER_ClearDebugFont drops the
// pointer when it should no longer be used.
void ICInit() { m.debugFont = OVERLAY_IngameFont(); }

void RENDER_ClearDebugFont() { m.debugFont = nullptr; }

// Returns how many blocks handed out since RENDER_PreInit were not given back, or 0 if no world
// had been made. Calling it without a setup is allowed, since the deletes accept null.
int32_t RENDER_Shutdown() {
  // Remembered now, because the module record is reset before the last use.
  const bool made = m.world != nullptr;
  for (CTrajectory*& trajectory : m.freeTrajectories) {
    RENDER_Delete(trajectory);
    trajectory = nullptr;
  }
  // The prop slots are members of the world, so detaching has to happen before the world is
  // deleted.
  RENDER_DetachProp(-1);
  RENDER_DeletePlayerTable();
  RENDER_ShutdownArenaEffects();
  // The transitions' render objects go with the world, also where the camera
  // manager that made them was not shut down first (nothing when it was).
  TRANS_Shutdown();
  RENDER_Delete(m.world);
  RENDER_Delete(m.hockeyScene);
  // The scene shuts the spray down; without a scene it is shut down here.
  SPRAY_Destroy();
  CHRInterface::Destroy();
  // The viewport was built on the camera and the scene, so it goes before both.
  RENDER_Delete(m.viewport);
  RENDER_Delete(m.camera);
  CRenderObj::Delete(m.hrScene);
  COverlayManager::Destroy();
  RENDER_Shutdown2D();
  CTextureManager::Destroy();
  // Counted after the last delete, so that only real leftovers remain, and before EndScope, which
  // drops the set and would make the count 0.
  const int32_t left = RenderAllocator().ScopeBlocks();
  if (made) RenderAllocator().EndScope();
  // The label pointers are carried over the reset, so labels set before a shutdown are still there
  // for the next match.
  const char* labels[RENDER_INDICATOR_LABELS];
  std::memcpy(labels, m.indicatorLabels, sizeof(labels));
  m = Module{};
  std::memcpy(m.indicatorLabels, labels, sizeof(labels));
  if (made) PRINT_print(PRINT_GENERAL, "RENDER_Shutdown - %d of the render world's blocks left\n", left);
  return made ? left : 0;
}

// Runs in three stages: the time step and the effects, the drawing, then the clean-up of per-frame
// state. The effects advance even when the renderer is not initialised; only the drawing is left
// out then.
void RENDER_Frame() {
  // Taken before the completeness test, so the clock reading stays current on frames that draw
  // nothing and the next step does not span them all.
  const float d = FrameDelta();
  m.frameDelta = d;
  if (!RequiredObjectsExist()) return;
  CM_ApplyEffects(0);
  const bool live = RENDER_GameMode() == kLiveMode;
  const bool insidePlay = !GAMEFLOW_IsOutsidePlay();
  // This comes after CM_ApplyEffects, so during live play the two switches end up off whatever the
  // camera effects chose.
  if (live && insidePlay) {
    g_RenderDetailSettings.scene.scoreboardSwitch = 0;
    g_RenderDetailSettings.scene.roofSwitch = 0;
  }
  DrawMarker();
  CM_ApplyTint(m.hri);
  AdvanceRamp(*m.world->wideScreen, d);
  if (DIR_IsModifierOn(kSpotlightModifier)) {
    // The spotlights are rebuilt on every frame: all are cleared, then one is added for each
    // player the query answers 2 for. This keeps a light from staying on a player who no longer
    // qualifies. The gel lights are switched off by the same call.
    RENDER_ClearLightShow();
    for (int player = 0; player < kPlayers; ++player)
      if (queryHook && queryHook(player, kSpotQueryKind) == kSpotQueryYes) RENDER_AddSpotLight(player);
  }
  m.hri->livePlay = live && insidePlay ? 1 : 0;
  m.hri->menuActive = GMIsMenuActive() ? 1 : 0;
  if (CRender::IsInitialised()) {
    HockeyRenderScene& scene = *m.hockeyScene;
    // The second viewport is drawn first, in a frame of its own, so its result is ready when the
    // main viewport is drawn. With no captures asked for, that pass is skipped.
    if (scene.viewports[1] && scene.CaptureCount() > 0) {
      CRender::BeginFrame(0);
      scene.RenderViewport(1);
      CRender::EndFrame(0);
    }
    CRender::BeginFrame(1);
    scene.RenderViewport(0);
    CFEngHost* host = CFEngHost::Existing();
    if (host) host->Begin2D();
    // The overlays are stepped after the scene has been drawn, so they lie on top of it. They
    // advance even when there is no host to bracket them with its 2D state.
    if (OverlaySystem* overlays = OverlaySystem::Instance()) {
      overlays->UpdateObjects(d);
      overlays->Step(d);
    }
    if (host) host->End2D();
    RENDER_Draw2DItems();
    // Counting before the comparison makes the first drawn frame number 1, so a screenshot frame
    // of 0 never matches. The picture is written before EndFrame, with the scene and the overlays
    // already drawn.
    ++m.frames;
    if (m.frames == m.screenshotFrame) SCREENSHOT_Write(m.screenshotPath);
    CRender::EndFrame(1);
  }
  // Emptied even when nothing was drawn, so that queued primitives do not pile up over such
  // frames.
  if (CHRDelayedPrim* queue = CHRDelayedPrim::Instance()) queue->Clear();
  CZYVComm* comm = CZYVComm::Instance();
  // The tuner's frame rate setting is applied only without a network connection; during a
  // connected game the parameter is left alone.
  if (!comm || !comm->IsConnected()) CRender::SetFrameParam(TUNER_LockFrameRate());
}

// Stays true until the chosen frame has been drawn: with frame 10 scheduled it is true after 9
// frames and false after 10.
bool RENDER_ScreenshotDue() { return m.screenshotFrame > m.frames; }

void RENDER_ScheduleScreenshot(int framesAhead, const char* path) {
  if (framesAhead < 1 || !path) {
    PRINT_print(PRINT_GRAPHICS, "RENDER_ScheduleScreenshot - no frame %d ahead or no file\n", framesAhead);
    return;
  }
  // Counted from the frames drawn so far: after 100 frames, 1 ahead means frame 101, the next one.
  // A later call replaces a pending request. The path is copied, so the caller's text need not
  // outlive the call.
  m.screenshotFrame = m.frames + framesAhead;
  m.screenshotPath = path;
}

void RENDER_SetFrameClock(CClock* clock) { frameClock = clock; }

CRenderWorld* RENDER_GetWorld() { return m.world; }

bool RENDER_IsSpotlightMode() { return m.world && m.world->spotlightMode; }

void RENDER_SetSpotlightMode(bool on) {
  // Asking for the mode already in force does nothing, so repeated calls do not restart the start
  // time taken below.
  if (!m.world || (m.world->spotlightMode != 0) == on) return;
  m.world->spotlightMode = on ? 1 : 0;
  if (m.hri)
    for (int i = 0; i < HRI_CONE_LIGHTS; ++i) m.hri->EnableConeLight(i, on);
  if (on) {
    // A reading in ticks of the effects clock, not seconds; it stays 0 without a clock.
    m.world->spotlightStart = m.world->effectsClock ? m.world->effectsClock->Now() : 0;
    RENDER_ShowGelLights();
  } else {
    RENDER_ClearLightShow();
    if (m.hri)
      for (int i = 0; i < HRI_GEL_LIGHTS; ++i) m.hri->EnableGelLight(i, false);
  }
}

int32_t RENDER_GetSpotlightStart() { return m.world ? m.world->spotlightStart : 0; }

const RenderPropSlot* RENDER_GetPropSlot(int slot) {
  if (!m.world || slot < 0 || slot >= RENDER_PROP_SLOTS) return nullptr;
  // The pointer leads into the world itself and is good only until RENDER_Shutdown.
  return &m.world->propSlots[slot];
}

CTrajectory* RENDER_GetPropTrajectory(int slot) {
  const RenderPropSlot* prop = RENDER_GetPropSlot(slot);
  return prop ? prop->trajectory : nullptr;
}

CTrajectory* RENDER_GetNetTraj(int net) { return m.world ? Pick(m.world->netTrajectory, net) : nullptr; }

CTrajectory* RENDER_GetPuckObject() { return m.world ? m.world->puckTrajectory : nullptr; }

void RENDER_SetPuckHeld() {
  if (m.world && m.world->puckTrajectory) m.world->puckHeld = 1;
}

void RENDER_ClearPuckHeld() {
  if (m.world && m.world->puckTrajectory) m.world->puckHeld = 0;
}

// With no world or no puck trajectory the puck counts as held, while setting and clearing the flag
// do nothing in that state.
bool RENDER_IsPuckHeld() { return !m.world || !m.world->puckTrajectory || m.world->puckHeld != 0; }

CTrajectory* RENDER_GetLightTrajectory(int i) {
  return m.world && m.world->lightRig ? Pick(m.world->lightRig->trajectories, i) : nullptr;
}

CLightRigController* RENDER_GetLightController(int i) {
  return m.world && m.world->lightRig ? Pick(m.world->lightRig->controllers, i) : nullptr;
}

void RENDER_SetLightRigPreset(int row) { RENDER_SetLightRigPresetMirrored(row, false); }

void RENDER_SetLightRigPresetMirrored(int row, bool mirrored) {
  if (m.world) LIGHTRIG_SetPreset(m.world->lightRig, row, mirrored);
}

CRenderTrajectoryColour1* RENDER_GetColour1Trajectory(int i) {
  return m.world ? Pick(m.world->colour1Trajectories, i) : nullptr;
}

CRenderTrajectoryColour3* RENDER_GetColour3Trajectory(int i) {
  return m.world ? Pick(m.world->colour3Trajectories, i) : nullptr;
}

CTrajectory* RENDER_GetFreeTrajectory(int i) { return Pick(m.freeTrajectories, i); }

HockeyRenderScene* RENDER_GetHockeyRenderScene() { return m.hockeyScene; }

CRenderViewPort* RENDER_GetMainViewport() { return m.viewport; }

CRenderCamera* RENDER_GetMainCamera() { return m.camera; }

float RENDER_GetFrameDelta() { return m.frameDelta; }

CClock* RENDER_GetEffectsClock() { return m.world ? m.world->effectsClock : nullptr; }

void RENDER_SetPlayerCues(bool on) {
  if (m.world) m.world->playerCuesEnabled = on ? 1 : 0;
}

bool RENDER_ArePlayerCuesOn() { return m.world && m.world->playerCuesEnabled; }

// The rate is a positive speed for both directions; the direction comes from comparing the target
// with the present amount. At 60 with a target of 0 the ramp falls, and a target equal to the
// present amount stops it. A call in mid-movement carries on from the amount reached so far.
void RENDER_SetLetterboxTarget(int target, float rate) {
  WideScreenRamp* ramp = m.world ? m.world->wideScreen : nullptr;
  if (!ramp) return;
  ramp->target = static_cast<float>(target);
  ramp->rate = rate;
  ramp->direction = ramp->target > ramp->current ? 1 : ramp->target < ramp->current ? 2 : 0;
}

// The amount is cut to whole units, so 31.9 during a movement is reported as 31.
float RENDER_GetWideScreenAmount() {
  const WideScreenRamp* ramp = m.world ? m.world->wideScreen : nullptr;
  return ramp ? static_cast<float>(static_cast<int32_t>(ramp->current)) : 0.0f;
}

int RENDER_GetWideScreenTarget() {
  const WideScreenRamp* ramp = m.world ? m.world->wideScreen : nullptr;
  return ramp ? static_cast<int>(ramp->target) : 0;
}

void RENDER_SetMarker() {
  m.marker = true;
  // The aim point of this moment is stored in camera row 0, and DrawMarker reads its x and z from
  // there on each frame. A later change of that row's fixed point therefore moves the marker.
  if (CameraRow* row = CM_GetRow(0)) row->fixedPoint = CM_GetAimPoint(0);
}

void RENDER_ClearMarker() { m.marker = false; }

bool RENDER_IsMarkerSet() { return m.marker; }

void RENDER_HidePuck() {
  if (m.puckVisible) *m.puckVisible = 0;
}

void RENDER_ShowPuck() {
  if (m.puckVisible) *m.puckVisible = 1;
}

// With no flag bound the puck counts as visible, and hiding or showing it has no effect.
bool RENDER_IsPuckVisible() { return !m.puckVisible || *m.puckVisible != 0; }

// The flag belongs to the caller and must stay valid until another one or null is bound, or until
// RENDER_Shutdown forgets it.
void RENDER_BindPuckVisibility(uint8_t* flag) { m.puckVisible = flag; }

void RENDER_Mode(int live) {
  // The interface holds the opposite sense: live play stores 0 and a replay stores 1.
  if (m.hri) m.hri->replayFlag = live ? 0 : 1;
}

void RENDER_SetIndicatorLabel(int i, const char* text) {
  // Only the pointer is kept, so the text must outlive its use, even across a shutdown.
  if (i >= 0 && i < RENDER_INDICATOR_LABELS) m.indicatorLabels[i] = text;
}

const char* RENDER_GetIndicatorLabel(int i) { return Pick(m.indicatorLabels, i); }

void RENDER_ResetIndicatorSelection() {
  // The scoreboard data is cleared even when there is no interface; only the two selections depend
  // on it.
  std::memset(SCOREBOARD_GetData(), 0, sizeof(DirectorScoreboard));
  if (!m.hri) return;
  m.hri->selectionA = -1;
  m.hri->selectionB = -1;
}

void RENDER_ClearLightShow() {
  if (!m.hri) return;
  for (int i = 0; i < HRI_GEL_LIGHTS; ++i) m.hri->EnableGelLight(i, false);
  for (int i = 0; i < HRI_SPOT_LIGHTS; ++i) m.hri->EnableSpotLight(i, false);
}

void RENDER_ShowGelLights() {
  if (!m.hri) return;
  for (int i = 0; i < HRI_GEL_LIGHTS; ++i) {
    m.hri->EnableGelLight(i, true);
    m.hri->SetGelLight(i, Vector4{kGels[i].x, 0.0f, kGels[i].z, 1.0f}, kGels[i].angle, kGelScale);
  }
}

// Takes the first unused light. When all are in use the request is dropped without a report, so in
// RENDER_Frame the lower player numbers win. A negative player selects the smaller puck range, 48
// instead of 192.
void RENDER_AddSpotLight(int player) {
  if (!m.hri) return;
  for (int i = 0; i < HRI_SPOT_LIGHTS; ++i) {
    if (m.hri->IsSpotLightUsed(i)) continue;
    m.hri->SetSpotLight(i, kSpotPosition, player, kSpotColour, kSpotAngle,
                        player >= 0 ? kSpotRangePlayer : kSpotRangePuck, kSpotIntensity);
    return;
  }
}

float RENDER_GetRinkHalfWidth() { return m.rink.halfWidth; }

float RENDER_GetRinkSideLine() { return m.rink.sideLine; }

bool RENDER_IsLargeRink() { return m.cameraLargeRink != 0; }

int32_t RENDER_GetUniformId(int team) {
  const PlayerRenderTable* table = RENDER_GetPlayerTable();
  if (!table || team < 0 || team > 1) return 0;
  // Answers 0 for a team other than 0 or 1 and also without a player table, so callers cannot tell
  // these cases from a stored id of 0.
  return team == 0 ? table->homeUniform : table->awayUniform;
}

const void* RENDER_GetDebugFont() { return m.debugFont; }

int RENDER_GameMode() { return ReplayManager::State(); }

void RENDER_FlashHandler(intptr_t skater, intptr_t, intptr_t phase, intptr_t) {
  // Only phase 2 of the event for a valid skater makes a flash.
  if (skater < 0 || phase != kFlashPhase) return;
  const float u = GMRandomUnit();
  CAIObject* object = AI_GetObject(static_cast<int>(skater));
  // Without an object the identity matrix is used, and the point below is then in world
  // coordinates.
  m.flash.matrix = object ? object->Trajectory().world : g_IdentityMatrix4;
  // The point lies 320 to 330 units up and 50 along z in the skater's own space; a random value of
  // 0.5 gives a height of 325.
  m.flash.point.SetTransformed(Vector4{0.0f, 320.0f + 10.0f * u, 50.0f, 1.0f}, m.flash.matrix);
  EVPost(-1, reinterpret_cast<intptr_t>(&m.flash), kFlashEvent, kFlashPhase, 0);
  // The flash colours are drawn for an operation that draws nothing.
  GMRandomUnit();
  GMRandomUnit();
}

// Null brings back the default query, so the hook is not left empty.
void RENDER_SetPlayerQueryHook(PlayerQueryHookFn hook) { queryHook = hook ? hook : PlayerQueryHook; }

uint8_t RENDER_GlobalScaleOverride = 0;

int32_t RENDER_Depth = 0;
