#pragma once
// The create-player page's turning 3D preview: the render device opened on
// the page's preview area, a small scene with a background picture and the
// front end's 3D player, drawn every 5 ticks from the periodic task list;
// each frame is announced to the page with "RenderedPlayerReady". The
// create-player object starts it, pushes every change of the edited player
// into the preview player and asks it to shut down.
//
// The device and the player are reached through two small interfaces, so
// that the task runs on the real render device and the front end's player
// manager in the game and on recording stand-ins in the tests.

#include <cstdint>
#include <vector>

#include "host/com/com.h"

class CClock;
class FEPlayerLoadSource;
#include "platform/math/vecmath.h"

// The preview player's setters, as the preview calls them.
class FEPlayer {
 public:
  virtual ~FEPlayer() = default;
  virtual void SetTransform(const Matrix4& matrix) = 0;
  virtual void SetBaseHeight(float value) = 0;
  virtual void SetVisor(bool on) = 0;
  virtual void SetHelmet(int kind) = 0;
  virtual void SetEquipment2(int value) = 0;
  virtual void SetEquipment4(int value) = 0;
  virtual void SetTeam(int colourValue) = 0;
  virtual void SetHead(int key) = 0;
  virtual void SetPart(int part, int value) = 0;
  virtual void SetWeight(int pounds) = 0;
  virtual void SetHeight(int inches) = 0;
  virtual void SetStickSide(bool side) = 0;
  virtual void SetPosition(int position) = 0;
  virtual void SetJerseyNumber(int number) = 0;
  virtual void SetName(const char* text) = 0;
  // Time step in seconds (0 at set-up).
  virtual void Update(float step) = 0;
  // The two set-up setters.
  virtual void SetIdlePose(int pose) = 0;
  virtual void SetAnimationSpeed(float speed) = 0;
  virtual void SetPreviewMark() = 0;
  virtual void SetMaskShown(bool shown) = 0;
  virtual void Draw() = 0;
};

// Where preview players come from: the front end's player manager unless a
// test installs another source.
class FEPlayerSource {
 public:
  virtual ~FEPlayerSource() = default;
  // Destroys any preview player and creates one of the kind; null when none.
  virtual FEPlayer* Create(int kind) = 0;
  virtual FEPlayer* Get() = 0;
  virtual void Destroy() = 0;
};

FEPlayer* FEPlayerManager_CreatePreview(int kind);
FEPlayer* FEPlayerManager_GetPreview();
void FEPlayerManager_DestroyPreview();
// Installs a source; null puts the player manager's back.
void PLAYERPREVIEW_SetPlayerSource(FEPlayerSource* source);
// The loads and the clock the player manager's players are made with (null:
// the platform's loader and tick count).
void PLAYERPREVIEW_SetManagerLoads(FEPlayerLoadSource* loads, CClock* clock);

// What the preview task asks of the render device, in its order.
class PreviewDevice {
 public:
  virtual ~PreviewDevice() = default;
  virtual bool HasMainWindow() = 0;
  virtual bool CreateDevice() = 0;
  virtual bool QueryCaps(int code) = 0;
  virtual bool FindDisplayMode(int width, int height) = 0;
  // Device set-up on the preview area, the lost-device callback, scene,
  // camera and viewport, render states, animation buffer and heap.
  virtual bool SetUp(int width, int height, void (*lostCallback)()) = 0;
  virtual void BeginFrame() = 0;
  virtual void EndFrame() = 0;
  // "fe/CP_Back.fsh" loaded as the background texture file.
  virtual void LoadBackground(const char* path) = 0;
  virtual void PushState(int state, int value) = 0;
  virtual void PopState(int state) = 0;
  // The front end's projection given to the viewport, which is then prepared.
  virtual void BeginViewport() = 0;
  virtual void DrawBackground(int width, int height) = 0;
  virtual void EndViewport() = 0;
  // Model manager rows 0, 1, then all; buffer and heap; scene, camera,
  // texture file and viewport.
  virtual void TearDown() = 0;
  // Animation buffer shut down, default context callback, device shut down.
  virtual void Shutdown() = 0;
};

// The last frame the render device's preview drew, read back from the back
// buffer before it was shown (0xAARRGGBB, rows top first); number counts them.
struct PreviewFrame {
  std::vector<uint32_t> pixels;
  int width = 0;
  int height = 0;
  uint64_t number = 0;
};
const PreviewFrame& PLAYERPREVIEW_LastFrame();

// The render device's own preview device (headless: an offscreen frame at
// the preview area's size).
PreviewDevice& PLAYERPREVIEW_RenderDevice();
// Installs a device; null puts the render device back.
void PLAYERPREVIEW_SetDevice(PreviewDevice* device);

enum PreviewState : int32_t { PREVIEW_INIT = 0, PREVIEW_RENDER = 1, PREVIEW_SHUTDOWN = 2, PREVIEW_FINISHED = 3 };

// The preview area: the page object's "width" and "height".
struct PreviewWindow {
  int32_t width = 0;
  int32_t height = 0;
};

struct PreviewRecord {
  int32_t state = PREVIEW_FINISHED;
  PreviewWindow window;
  FEPlayer* player = nullptr;  // not owned
  float x = -50.0f, y = -150.0f, z = -400.0f;
  float scale[3] = {1.0f, 1.0f, 1.0f};
  float yaw = 2.5f;
  float heightLift = 0.0f;
};

PreviewRecord& PLAYERPREVIEW_Record();
bool PLAYERPREVIEW_Running();
bool PLAYERPREVIEW_DeviceLost();
// The device's context callback: the device was lost.
void PLAYERPREVIEW_OnDeviceLost();
// Back to the state of a fresh process (tests).
void PLAYERPREVIEW_Reset();

// Reads the page object's preview area; S_FALSE without it. Otherwise
// running, state 0 and the task registered every 5 ticks.
host::com::HRESULT PLAYERPREVIEW_Start(host::com::IDispatch* window);
// The create-player object's exit: state 2 while rendering; without a
// running preview the preview player is destroyed.
void PLAYERPREVIEW_RequestShutdown();
// The periodic task.
int PLAYERPREVIEW_Task(int argument, int ticksLate);

// The placement presets and who selects them.
enum PreviewPlacement { PLACE_DEFAULT, PLACE_HEAD, PLACE_UPPER_BODY, PLACE_FEET, PLACE_SIDE };
// height: the edited player's inches; handed: the handedness byte is set.
void PLAYERPREVIEW_Place(PreviewPlacement placement, int height, bool handed);
// The failure text of a language.
void PLAYERPREVIEW_FailureText(int language, char* text, int capacity);
