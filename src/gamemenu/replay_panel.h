#pragma once
// The instant-replay panel along the bottom of the screen: transport buttons
// over the instant-replay player, the speed control, the 50-segment timeline,
// the replay clock, the camera choice and camera controls, and a button that
// saves a screenshot without the panel. Built with the menu toolkit on page 0;
// the instant-replay request (pad event 2) opens it. Main thread only.

#include <cstdint>

#include "gamemenu/menu_toolkit.h"

class InstantReplayPlayer;

constexpr int GM_REPLAY_ITEMS = 23;
constexpr int GM_REPLAY_BUTTONS = 16;
constexpr int GM_REPLAY_CAMERAS = 50;
constexpr int GM_REPLAY_SEGMENTS = 50;
constexpr int GM_REPLAY_STEP = 120;
constexpr int GM_REPLAY_SPEED_LOWEST = 1;
constexpr int GM_REPLAY_SPEED_HIGHEST = 200;
constexpr int GM_REPLAY_PANEL_Y = 395;
constexpr int GM_REPLAY_PANEL_HEIGHT = 85;

// What the panel asks of the replay, the cameras and the match; the defaults
// call them, tests install a recording set.
class ReplayPanelServices {
 public:
  virtual ~ReplayPanelServices() = default;
  virtual InstantReplayPlayer& Player();
  virtual int ReplayMode();
  virtual void SetReplayMode(int mode);
  // The time of the replay manager's current position: the player starts there.
  virtual int32_t ReplayTime();
  virtual void ReplayClock(int* minutes, int* seconds, int* hundredths);
  // The active camera's kind (8: a kind that cannot be orbited or raised).
  virtual int CameraKind();
  // The camera the camera system uses.
  virtual int CameraInUse();
  virtual void SetUserCamera(int id);
  virtual void SetUserCameraMode(int mode);
  virtual void UserCameraControl(int kind, int a, int b);
  virtual void SetUserCameraState(int state);
  virtual void EnterUserCamera();
  virtual void LeaveUserCamera();
  // Whether animation part n is available (camera ids 9 to 54 follow part id - 9).
  virtual bool PartAvailable(int part);
  // The name of entry n of the render scene's player list.
  virtual const char* PlayerName(int entry);
  virtual void Sound(int id);
};
ReplayPanelServices& GM_ReplayServices();
void GM_SetReplayServices(ReplayPanelServices* services);

struct GMReplayPanelState {
  bool open;
  bool hidden;
  int slot;  // the panel's 2D item, -1 none
  GMItem* items;
  char clockText[16];
  int clock[3];
  char speedText[8];
  int speed;
  int totalFrames;
  int cameras[GM_REPLAY_CAMERAS];
  int entry;
  int cameraId;
  int cameraMode;
  bool cameraReset;
  bool stepped[2];
  // The active control: its button, the motion summed by the stepping
  // controls, the directions held and the velocities.
  int control;
  int accumulated;
  int direction[2];
  int velocity[2];
  uint32_t moverTicks;
  int shotFrames;
};
const GMReplayPanelState& GMReplayPanel();

// The toolkit's handler-list entry of the instant-replay request: opens the
// panel unless it is open.
void GMOpenReplayPanel(int32_t* block);
// Button 0's handler: activate or back closes the panel.
int GMCloseReplayPanel(GMItem* item, int event);
// The moving and stepping controls (buttons 2 to 7 and 11).
int GMReplayPanelInput(GMItem* item, int event);
// The transport buttons (1, 8 to 10, 12 to 15) and the timeline.
int GMReplayTransport(GMItem* item, int event);
// Once a frame: the clock text and the timeline.
void GMReplayClockTask(int32_t* block);

// The timeline's black segments shown for the frames from the current one to
// the newest: remaining x 50 / total, truncated, at most 50.
int GMReplaySegments(int remaining, int total);
// The camera list's next or previous entry from entry (0 to 48, wrapping),
// skipping camera ids whose animation part is not available.
int GMReplayStepCamera(int entry, int direction);
// The camera's shown name: the named ids' words, a player's name for ids 9
// to 54, empty for -1.
const char* GMReplayCameraName(int id);
// The button's icon names ("EXT1" ...): icon 0 to 3 of button 0 to 15; null past them.
const char* GMReplayIconName(int button, int icon);
