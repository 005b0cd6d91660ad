#pragma once
// The replay manager (one for the match, gReplay): the frame ring, the data
// providers and the views that play the ring back. It records one frame per
// simulation step of live play (mode 1) and, in every other mode, advances
// the current view once a frame. While a replay plays the simulation clock is
// frozen at its live value and set to the replayed frames' times.
//
// Modes: 0 created, not recording; 1 recording live play; 2 paused at a
// position; 3 replay menu entered; 4 menu playback; 5 replay playback.
// Replay times are simulation-clock units (330 a recorded step); a view's
// speed is a percentage of real time counted in hundredths of a 1/30 s frame,
// so 100 % plays 30 recorded frames a real second.

#include <cstdint>

#include "platform/runtime/game_timer.h"
#include "replay/data_manager.h"
#include "replay/data_provider.h"

class ReplayManager;
class PinnedReplay;
class PinnedReplayManager;

// A play range over the frame ring with a position, a fraction between two
// frames, a speed and a real-time timer.
class MainReplayInterface {
 public:
  MainReplayInterface(ReplayManager* owner, CClock* clock);
  virtual ~MainReplayInterface() = default;
  virtual void StepBack(int32_t n);

  void SetStart(int32_t time);
  void SetEnd(int32_t time);
  bool SetRange(int32_t from, int32_t to, float newSpeed);
  void GoTo(int32_t n);
  void StepForward(int32_t n);
  void ShowCurrent();
  void Seek(int32_t time);
  // Next links from the ring's oldest frame to the current frame (cached).
  int32_t PositionFromOldest();
  int32_t TimeOf(int index) const;
  const ReplayFrame* Entry(int index) const;
  int Previous(int index) const;
  int Next(int index) const;
  bool ResetFraction();
  // The frame after index, or index itself at the ring's open frame.
  int FrameAfter(int index) const;

  // Once a frame while the manager is not recording.
  void Tick();
  // Hundredths of a frame since the last call at the current speed.
  int32_t AdvanceAmount();
  float Speed() const;
  // Moves the fraction by n; true when done (within a frame or at the end).
  bool Advance(int32_t n);

  int startFrame = 0;
  int endFrame = 0;
  int currentFrame = 0;
  int nextFrame = 0;
  float speed = 100.0f;
  const float* speedCurve = nullptr;
  ReplayManager* owner;
  CElapsedTimer timer;
  int32_t lastPlayedTime = -1;
  int32_t fraction = 0;

 private:
  DataManager* ring() const;
  int openFrame() const;
  int32_t cachedPosition = -1;
  int cachedCurrent = -1;
  int cachedOpen = -1;
};

// gReplay's flags bit 0: the ring and providers came from a highlight file.
constexpr uint32_t REPLAY_HIGHLIGHT_LOADED = 1u;

// Called once a recorded step with the ring's last closed frame (the pinned replays).
using ReplayPinnedUpdate = void (*)(int lastClosed);

class ReplayManager {
 public:
  // Everything acts on gReplay.
  static bool Ready();
  static void Reset();
  static void Shutdown();
  static int State();
  // Stores the mode; true for the modes 0-5.
  static bool SetMode(int mode);
  static void PlayRange(int32_t from, int32_t to, float speed);
  static void PlayView(MainReplayInterface* view);
  // Once a recorded step: the providers' frame, then the pinned replays;
  // nothing while a loaded highlight is installed (it has no list heads).
  static void RecordStep();
  // Loads the user folder's highlight file of that name ("ZYVSG%03d.HLT"
  // only) and installs its ring and providers, its set-up copied over the
  // match set-up; flags bit 0 set. False (debug print), with gReplay and the
  // set-up untouched, when the file cannot be read or any part of it is bad.
  static bool LoadHighlight(const char* name);
  // The same from the file's bytes.
  static bool LoadHighlightImage(const uint8_t* file, int32_t size);
  static bool IsHighlight();
  // The match core's record step: the record time, then RecordStep.
  static void RecordFrame(int32_t frameTime);
  static int32_t RecordTime();
  // Registers a provider with no callbacks by name; false without parts, for
  // a name already registered or when the table is full.
  static bool RegisterDataProvider(const char* name);
  static bool HasDataProvider(const char* name);
  static bool IsReady();
  static bool HasParts();
  static int32_t Budget();
  static int32_t FrameTime() { return RecordTime(); }
  // Record steps since the parts were made.
  static int32_t RecordedFrames();
  static DataProviderManager* Providers();
  // The providers' table started afresh (registrations cleared).
  static void RestartProviders();
  static DataManager* Ring();
  static MainReplayInterface* MainView();
  static MainReplayInterface* CurrentView();
  static void SetPinnedUpdate(ReplayPinnedUpdate update);
  // A pinned replay of the range (PinnedReplayManager::Pin); null when refused.
  static PinnedReplay* Pin(int32_t from, int32_t to, void (*release)(int32_t), int32_t code, int32_t extension);
  static PinnedReplayManager* Pinned();
  // A restored match snapshot: the pins ending at or after the time are
  // released, the ring cut back to it and recording goes on from there.
  static void RestoreTo(int32_t time);
  // The pool flags of the replay objects (flags bits 1-4).
  static uint32_t PoolFlags();

  DataManager* ring = nullptr;
  DataProviderManager* providers = nullptr;
  MainReplayInterface* savedView = nullptr;
  MainReplayInterface* mainView = nullptr;
  MainReplayInterface* currentView = nullptr;
  ReplayPinnedUpdate pinnedUpdate = nullptr;
  PinnedReplayManager* pinned = nullptr;
  // Read as live play until the match's initialisation step creates the parts.
  int32_t mode = 1;
  uint32_t flags = 0;
  int32_t recordTime = 0;
  int32_t recordedFrames = 0;

 private:
  static void leavePlayback();
  static void enterPlayback(int mode);
};

extern ReplayManager gReplay;

// The match initialisation step: the ring (kept when a highlight load made
// one), the providers, the main view; mode 0.
void _InitLoop_Replay(int32_t budget, int32_t holdSize, float maxPinnedShare);
// Freezes (remembering the simulation clock's time, game timer state 2) or
// unfreezes (state 0, the remembered time put back).
void REPLAY_SetClockFrozen(bool frozen);
// Registered at program start: Shutdown, then no current view and mode 0.
void REPLAY_ExitHandler();
