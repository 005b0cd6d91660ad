#pragma once
// The overlay manager: the HUD's one driver during a match. Gameplay, the
// rules, the line changes, the fights, the statistics requests and the
// in-game menus post HUD events (a code and two values) into its queue of
// ten; once a frame it works them off into seven channels of 2D panels with
// kinds and time-outs, or into calls on the overlay packages, times the
// channels out and unloads the on-demand packages that went to sleep.
// Main thread only.

#include <cstdint>

constexpr int OVERLAY_CHANNELS = 7;
constexpr int OVERLAY_EVENTS = 10;
constexpr int OVERLAY_NO_EVENT = 50;
// The print channel "overlay": the HUD events worked off.
constexpr int PRINT_OVERLAY = 29;

struct HudEvent {
  int32_t code;
  int32_t value1;
  int32_t value2;
};

struct HudChannel {
  int32_t item;       // the 2D item's handle, -1 when none
  int8_t kind;        // the panel kind, -1 when empty
  int16_t remaining;  // ticks; 0 or less stays until closed
};

class COverlayManager {
 public:
  // Makes the one manager unless it exists, resets the update counter and
  // the on-demand slots; true.
  static bool Create();
  static COverlayManager* Instance();
  // Releases the manager; false when there was none.
  static bool Destroy();

  void Init();
  // Appends an event; dropped during an automatic replay, during a fight
  // (but 33 and 34), or with the queue full.
  void AddEvent(int code, int value1 = 0, int value2 = 0);
  void Update();
  void Reset();
  void Flush();
  void Resume();
  void StartFightPanels();
  void EnableChannel(int channel);
  bool DisableChannel(int channel);
  bool HideChannel(int channel);
  bool OpenChannel(int channel, int kind, int timeout, int value);
  bool CloseChannel(int channel);
  void CloseChannelsOfKind(int kind);

  uint8_t active = 0;
  uint8_t enabled[OVERLAY_CHANNELS] = {};
  uint32_t clockBase = 0;
  int32_t eventCount = 0;
  HudEvent events[OVERLAY_EVENTS] = {};
  HudChannel channels[OVERLAY_CHANNELS] = {};
  char timeText[32] = {};
  // The message panel's width (kind 17), set from the message block.
  int32_t messageWidth = 0;

 private:
  COverlayManager();
  void Append(int code, int value1, int value2);
  void Work(const HudEvent& event);
  void EmptyChannel(int channel);
  void ClearCentre();
};

// The match start's step "OverlayManager": starts the overlay system once.
void OverlayManagerInit();
bool OverlayManagerExists();

// Incremented at the end of every update; cards measure two updates since shown.
uint32_t OVERLAY_UpdateCounter();

// The overlays' in-game font: until the HUD fonts load, the built-in font.
struct Font;
Font* OVERLAY_IngameFont();
