#pragma once
// The render world: the game-side root of the match's 3D presentation. It is
// made by "RENDER_PreInit", "RENDER_Init" and "RMLoad" (then "ICInit"), owns
// the scene objects that draw the match, holds the render-side trajectories
// that replays and scripts drive (puck, nets, prop slots, light rig, free and
// scripted trajectories), keeps the letterbox ramp known to the replays as
// "WideScreen", and draws each frame with RENDER_Frame. Match, camera, script
// and overlay code reach it only through these plain functions; none reports
// an error, and every indexed one answers none or does nothing out of range.

#include <cstdint>

#include "cmn/ai/game_setup.h"
#include "platform/math/vecmath.h"

class CClock;
class CTrajectory;
class CHRInterface;
class CLightRigController;
class CRenderCamera;
class CRenderViewPort;
class CRenderObjNamedGroup;
class CRenderTrajectoryColour1;
class CRenderTrajectoryColour3;
class HockeyRenderScene;
struct LightRig;

constexpr int RENDER_PROP_SLOTS = 38;
constexpr int RENDER_COLOUR3_TRAJECTORIES = 4;
constexpr int RENDER_COLOUR1_TRAJECTORIES = 6;
constexpr int RENDER_FREE_TRAJECTORIES = 4;
constexpr int RENDER_INDICATOR_LABELS = 8;
constexpr int RENDER_PLAYER_RECORDS = 65;
// The flash event's handler key.
constexpr int32_t RENDER_FLASH_KEY = 3270;

// The render set-up: eleven words copied from a default record and patched.
// Words 9 and 10 are clocks, kept beside the words as native pointers.
struct RenderSetup {
  const int32_t* words;  // ENGINE_PREFS_WORDS of them
  CClock* effectsClock;
  CClock* cameraClock;
};
// The record the game's initialisation fills: the engine preferences and the
// game timer's effects and camera clocks.
RenderSetup RENDER_GameSetup();

struct RenderPropSlot {
  CTrajectory* trajectory;
  int32_t holder;           // player index, -1 when free
  int32_t bone;             // the holder's bone handle
  const Matrix4* handMatrix;  // null when the holder has none
};

// The letterbox ramp: direction 0 idle, 1 rising, 2 falling.
struct WideScreenRamp {
  int32_t direction;
  float target;
  float current;
  float rate;  // units a second
};

class CRenderWorld {
 public:
  CRenderWorld();
  ~CRenderWorld();
  CRenderWorld(const CRenderWorld&) = delete;
  CRenderWorld& operator=(const CRenderWorld&) = delete;

  uint8_t spotlightMode = 0;
  int32_t spotlightStart = 0;
  uint8_t playerCuesEnabled = 1;
  CTrajectory* puckTrajectory = nullptr;
  uint8_t puckHeld = 0;  // the scene puck follows a holder's stick, not its own flight
  CTrajectory* netTrajectory[2] = {};
  LightRig* lightRig = nullptr;
  CRenderTrajectoryColour3* colour3Trajectories[RENDER_COLOUR3_TRAJECTORIES] = {};
  RenderPropSlot propSlots[RENDER_PROP_SLOTS] = {};
  CRenderTrajectoryColour1* colour1Trajectories[RENDER_COLOUR1_TRAJECTORIES] = {};
  WideScreenRamp* wideScreen = nullptr;
  CClock* effectsClock = nullptr;
};

// Initialisation and teardown, in the order the match start calls them.
void RENDER_PreInit(const RenderSetup& setup);
void RENDER_Init(const RenderSetup& setup);
void RENDER_SetPuckTraj(CTrajectory* trajectory);
// Net 0 or 1; nothing for another.
void RENDER_SetNetTraj(CTrajectory* trajectory, int net);
void RMLoad(const RenderSetup& setup);
void ICInit();
void RENDER_ClearDebugFont();
// The render world's blocks still held after its teardown (0 when none was made).
int32_t RENDER_Shutdown();

// The frame: called once a frame by the match, last.
void RENDER_Frame();
// Whether the screenshot setting's frame is still to come. The platform frame
// then renders every pass, so in a match that renders only now and then
// (free pacing) the frame number still counts the match's frames.
bool RENDER_ScreenshotDue();
// Writes the frame drawn framesAhead frames from now (1: the next) to the
// file as the screenshot setting does, in its place; nothing below 1.
void RENDER_ScheduleScreenshot(int framesAhead, const char* path);
// The clock the frame's delta is read from (null: the game timer's real-time clock).
void RENDER_SetFrameClock(CClock* clock);

CRenderWorld* RENDER_GetWorld();
bool RENDER_IsSpotlightMode();
void RENDER_SetSpotlightMode(bool on);
int32_t RENDER_GetSpotlightStart();
CTrajectory* RENDER_GetPropTrajectory(int slot);
const RenderPropSlot* RENDER_GetPropSlot(int slot);
CTrajectory* RENDER_GetNetTraj(int net);
CTrajectory* RENDER_GetPuckObject();
// The scene puck's held byte: set and cleared only while there is a scene
// puck; read as 1 without one.
void RENDER_SetPuckHeld();
void RENDER_ClearPuckHeld();
bool RENDER_IsPuckHeld();
CTrajectory* RENDER_GetLightTrajectory(int i);
CLightRigController* RENDER_GetLightController(int i);
void RENDER_SetLightRigPreset(int row);
void RENDER_SetLightRigPresetMirrored(int row, bool mirrored);
CRenderTrajectoryColour1* RENDER_GetColour1Trajectory(int i);
CRenderTrajectoryColour3* RENDER_GetColour3Trajectory(int i);
CTrajectory* RENDER_GetFreeTrajectory(int i);
HockeyRenderScene* RENDER_GetHockeyRenderScene();
CRenderViewPort* RENDER_GetMainViewport();
CRenderCamera* RENDER_GetMainCamera();
CClock* RENDER_GetEffectsClock();
// The last frame's delta in seconds (0 before the first frame).
float RENDER_GetFrameDelta();
void RENDER_SetPlayerCues(bool on);
bool RENDER_ArePlayerCuesOn();
void RENDER_SetLetterboxTarget(int target, float rate);
float RENDER_GetWideScreenAmount();
int RENDER_GetWideScreenTarget();
void RENDER_SetMarker();
void RENDER_ClearMarker();
bool RENDER_IsMarkerSet();
void RENDER_HidePuck();
void RENDER_ShowPuck();
bool RENDER_IsPuckVisible();
// The puck render object's visibility flag (null: the arena has no puck object).
void RENDER_BindPuckVisibility(uint8_t* flag);
// The replay flag := !live.
void RENDER_Mode(int live);
void RENDER_SetIndicatorLabel(int i, const char* text);
const char* RENDER_GetIndicatorLabel(int i);
void RENDER_ResetIndicatorSelection();
void RENDER_ClearLightShow();
void RENDER_ShowGelLights();
// The first free spot light of 16 on the player (negative: the puck).
void RENDER_AddSpotLight(int player);
// The rink's half-width and outer side line.
float RENDER_GetRinkHalfWidth();
float RENDER_GetRinkSideLine();
bool RENDER_IsLargeRink();
// The uniform id the player render table was given for team 0 or 1 (0 for another).
int32_t RENDER_GetUniformId(int team);
// The director's debug font (ICInit).
const void* RENDER_GetDebugFont();

// The game mode: the replay manager's mode (1 live play).
int RENDER_GameMode();

// The flash handler of event 10 (key 3270).
void RENDER_FlashHandler(intptr_t skater, intptr_t data, intptr_t phase, intptr_t d);

// The match's player query hook (player, kind); kind 4 answers 2 for a
// player who gets a spot light in spotlight mode.
using PlayerQueryHookFn = int (*)(int player, int kind);
void RENDER_SetPlayerQueryHook(PlayerQueryHookFn hook);

// The nesting depth at which group updates draw their children at once;
// 0 (the whole scene is updated, then rendered) unless the scene sets it.
extern int32_t RENDER_Depth;

// 1 while free animation parts take the global scale and girth (the scene's
// event handling sets it), else 0.
extern uint8_t RENDER_GlobalScaleOverride;
