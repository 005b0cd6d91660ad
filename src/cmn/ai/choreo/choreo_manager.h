#pragma once
// The replay choreography: the replay data provider "Choreo". Live play
// records one frame record of all 47 match objects per simulation step; while
// a replay plays, each object's render path is driven by its choreography
// trajectory from the two records around the display time, and the figures'
// animation parts are driven from the records instead of the AI, whose own
// state stays untouched.

#include <cstdint>

#include "cmn/ai/choreo/choreo_frame.h"
#include "platform/runtime/game_timer.h"

class CAnimPartList;
class CChoreoTrajectory;
struct DataProvider;
struct ReplayPlaybackInfo;

// The clock the playback runs the choreography trajectories and the animation
// requests on: set to the display time of each played frame.
class CChoreoClock final : public CClock {
 public:
  int32_t Now() override { return value; }
  // Units per second, units per step, then time 0.
  void SetRate(int32_t unitsPerSecond, int32_t unitsPerStep) override;
  void SetTime(int32_t time) override { value = time; }
  void Advance(int32_t units) override { value += units; }
};

class CChoreoManager {
 public:
  CChoreoManager();
  // On: the player animation requests run on clocks A and B, their part list
  // is the current one, the animation-pause flag is set and the skaters' parts
  // take both byte flags. Off: all of it given back.
  void SetPlayback(bool on);

  uint8_t playback = 0;
  CAnimPartList* savedPartList = nullptr;
  CChoreoClock clockA;
  CChoreoClock clockB;
  CClock* savedClocks[2] = {nullptr, nullptr};
  int32_t savedPause = 1;
};

// The bench idle a bench figure plays during a replay.
struct ChoreoBenchIdle {
  bool playing = false;
  float rate = 1.0f;
  float startTime = 0.0f;
  int32_t startClock = 0;
};

// Match initialisation: the manager, the provider "Choreo" and the 47 trajectories.
void CHOREO_Create();
// Match teardown: the manager and the trajectories; safe without them.
void CHOREO_Destroy();
bool CHOREO_Exists();
CChoreoManager* CHOREO_GetManager();
CChoreoTrajectory* CHOREO_GetTrajectory(int handle);
DataProvider* CHOREO_GetProvider();

// The provider's callbacks.
void CHOREO_Record();
void CHOREO_Play(const ReplayPlaybackInfo* frames);
void CHOREO_OnReplayMode(int mode);

// Handles event 8 of the event-callback dispatcher (CHOREO_OnEvent8).
void CHOREO_InstallEventHandler();
void CHOREO_OnEvent8(intptr_t a, intptr_t b, intptr_t type, intptr_t value);

// What the last played frame showed of a handle (its animation part's side),
// null outside 0..46 or without a manager.
const ChoreoPose* CHOREO_GetShown(int handle);
const ChoreoBenchIdle* CHOREO_GetBenchIdle(int handle);

// The live recording's counts: records made, the last and the largest size.
struct ChoreoRecordStats {
  int32_t records = 0;
  int32_t lastBytes = 0;
  int32_t largestBytes = 0;
  int32_t refused = 0;  // records the provider did not take
};
const ChoreoRecordStats& CHOREO_GetRecordStats();

// The record of the present match state (what CHOREO_Record submits);
// returns its size, 0 when it did not fit.
int CHOREO_BuildRecord(uint8_t* buffer, int capacity);
