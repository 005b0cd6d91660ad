#pragma once
// The arena crowd: one long-running ambience call whose three levels are
// worked out every 25 ticks from a small cue player, the puck carrier and the
// game situation, and the reactions on top of it (cheers, "oh" at once or
// later, the goal reaction, chants whose loudness follows the module's own
// level table, the grunts of a fight).

#include <cstdint>

#include "audio/audio_params.h"
#include "sound/core/sound.h"

// Short scripted swells: outputs A, B and C (0..1000) while a cue of the
// 33-row table runs.
class CCuePlayer {
 public:
  static constexpr int kCues = 33;
  // Starts cue n (0..32; others are refused) and restarts its timer.
  void SelectCue(int n);
  // One update: the outputs of the running cue, or 0 once it has ended.
  void Step(uint32_t now);
  // The state word: 1 while a selected cue runs, 2 or 3 once the running cue
  // was told with Tell(0) or Tell(1), until its duration passes; 0 otherwise.
  // States 1 to 3 are "busy" to the commentary cues.
  int32_t State(uint32_t now) const;
  bool Busy(uint32_t now) const { return State(now) != 0; }
  // Marks the running cue as told (which 0 or 1); nothing while none runs.
  void Tell(int which, uint32_t now);
  // Ends the running cue at once.
  void Reset();
  int32_t A() const { return a_; }
  int32_t B() const { return b_; }
  int32_t C() const { return c_; }

 private:
  int32_t a_ = 0, b_ = 0, c_ = 0;
  int32_t duration_ = 0;
  int32_t rates_[3] = {};
  uint32_t start_ = 0;
  int32_t state_ = 0;
};

void TOLV_CrowdInit();
void AUDIO_ShutdownCrowd();
bool AUDIO_IsCrowdRunning();
// Run every 50 ticks by the audio task.
void AUDIO_UpdateCrowd();
void AUDIO_SetCrowdLevelC(int32_t level, bool hold);
// Null while the crowd does not run.
CCuePlayer* AUDIO_GetCuePlayer();
// Starts a chant (clamped 0..102) unless one is active; 76 never starts.
void AUDIO_PostCrowdMessage(int32_t chant);
void AUDIO_StopCueStream();
// Ticks since the chant timer's mark (the last chant's start or a reset).
uint32_t AUDIO_GetChantTimer();
void AUDIO_ResetChantTimer();
bool AUDIO_IsChantActive();
int32_t AUDIO_GetCrowdLevelA();
// Kind 164 cheer low, 165 medium, 166 high; others nothing.
void AUDIO_CrowdReaction(int32_t kind);
// An "oh": kind 0 low, 1 high, intensity 0..1000; a delay above 0 plays it
// at the first crowd update after that many ticks.
void AUDIO_ManageSoundObject(int32_t kind, int32_t intensity, int32_t delay);
void AUDIO_GoalReaction();
bool AUDIO_IsGoalReactionHeld();
// Releases the held goal reaction (the face-off's puck drop).
void AUDIO_ReleaseGoalReaction();
void AUDIO_StartGrunts();
void AUDIO_StopGrunts();
void AUDIO_ResetCrowdLevels();
// Forgets a delayed reaction still pending.
void AUDIO_ResetCrowdReactions();
// Releases the reaction slots (oh low, oh high, cheer low, medium, high).
void AUDIO_ReleaseCrowdReactions();
// The last levels sent to the ambience call.
struct CrowdLevels {
  int32_t a, b, c;
};
CrowdLevels AUDIO_GetCrowdLevels();

// The puck carrier as the crowd hears him: his side (0 first team, 1
// second), his position along the rink, his distance to the net he attacks
// and his current action flag.
struct CrowdCarrier {
  int side;
  float z;
  float distance;
  uint32_t actionFlag;
};
// The carrier's state between updates.
struct CarrierState {
  uint32_t pulseTime = 0;
  int32_t lastCode = 0;
  int32_t cheerWait = 0;
};
// The carrier's contribution (a1, b1) at now; a cheer id (165 or 166) to
// send, or 0.
struct CarrierLevels {
  int32_t a1, b1, cheer;
};
CarrierLevels AUDIO_CarrierLevels(const CrowdCarrier& carrier, CarrierState* state, uint32_t now);

// The sound library's sample-event listener: an event of kind 3 whose data
// starts with "RMSc" and holds the 512 bytes of the level table after it,
// while no table is held; a shorter event is ignored.
void AUDIO_CrowdLevelTableEvent(const SndSampleEvent* event);
bool AUDIO_CrowdLevelTableReady();
int32_t AUDIO_CrowdLevelTableEntry(int index);
