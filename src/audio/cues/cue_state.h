#pragma once
// The situation cues' bookkeeping: when each kind of cue last spoke, the
// values story actions leave for the goal story cue keyed by the play they
// belong to, the summary flags, and the small states the cues share. Cleared
// at game set-up, and after a restored game.

#include <cstdint>

constexpr int CUE_GOAL_BYTES = 100;

// A value a story action left for the play whose key it carries (-1: none).
struct PendingCueValue {
  int32_t key = -1;
  int32_t code = 0;
  int32_t weight = 0;
  int32_t side = -1;
};

struct ShotValues {
  int32_t key = -1;
  int32_t goalCode = 0, assistCode = 0, pointsCode = 0;
  int32_t player = -1;  // speech id
};

// What a breakaway or odd-man rush keeps for its check 100 ticks later.
struct RushCueValues {
  int32_t word = 0, voice = 0, speech = -1, carrier = -1, team = -1;
};

// The play-by-play listeners' own ticks and values (a tick of 0 is none).
struct PlayCueBookkeeping {
  uint32_t refereeCall = 0;  // call types 12 and 13
  int32_t refereeClock = 0;  // the clock value the referee-call listener keeps
  bool refereeClockSet = false;
  int32_t callType = -1;     // the last referee call type, for the save replay
  uint32_t lastSave = 0;
  uint32_t pass = 0;
  uint32_t hitCue = 0;
  uint32_t repeatEnd = 0;    // the hit cue's repeat window
  int32_t repeatPlayer = -1;
  bool repeat = false;
  int32_t repeatByte = 0;
  int32_t nearPuckMask = -1;  // the hit mask of the last near-puck call
  int32_t boardsClock = 0;
  bool boardsClockSet = false;
  int32_t boardsPlayer = -1;
  int32_t lineValue[2] = {-1, -1};
  bool lineTold[2] = {};
  uint32_t gameStart = 0, gameStartCopy = 0;
  uint32_t periodTime = 0;   // the last period-time call
  uint32_t call = 0;         // the last call of game event 90
  int32_t goalieChangeClock = 0;
  bool goalieChangeSet = false;
  float shooterZ = 0.0f;     // the last shooter's lengthwise position
  // Left by story actions, keyed by the play key: the save milestone
  // (code: distance code, weight: goal code), the two save keys, the second
  // call key and the fight code.
  PendingCueValue saveMilestone, firstSave, secondSave, secondCall, fightCode;
  bool skatersKept = false;
  int32_t keptSkaters[2] = {5, 5};  // at the last play resumption
  RushCueValues breakaway, oddManRush;
};

struct CueBookkeeping {
  // lastHit is the hit-call tick (scorer stat calls); lastSummary the
  // power-play tick (power-play goals and story action 24).
  uint32_t lastShot = 0, lastHit = 0, lastIcing = 0, lastGoal = 0, lastSummary = 0;
  bool hitSet = false;
  // Left by story actions, keyed by the play key.
  PendingCueValue callValue, goalValue, goalPosition, goalKindValue, storyKey;
  ShotValues shotValues;
  int32_t pendingPenaltyGoal = -1;  // goal payload byte 18
  int32_t pendingGoalKind = -1;     // goal payload byte 1
  int32_t statValues[6] = {};       // the pending stat cue's six values
  bool summaryTold = false;
  bool faceoffSummaryDue = false;
  int32_t shotKind = 0;
  int32_t boardsState = -1;  // the last board call's mask
  int32_t shotGoalie = -1;
  bool fight = false;
  int32_t flaggedGoals[2] = {};  // goals whose payload byte 17 is set, by side
  // The goal cue's results.
  int32_t goalKindWord = 0;     // kept by the goal summary
  int32_t penaltyGoalFlag = 0;  // 1 after a penalty-shot goal call
  int32_t goalKind = 0;         // 1 or 2, for the stoppage presentations
  uint8_t goalBytes[CUE_GOAL_BYTES] = {};
  bool strengthDue = false;
  PlayCueBookkeeping play;
};

CueBookkeeping& AUDIO_CueBookkeeping();
// Game set-up: everything cleared, with the summary index.
void AUDIO_ResetGameCues();
// After a restored game: the pending values back to -1 or 0, the goal flags,
// the summary and fight flags cleared.
void AUDIO_ResetSituationState();
// Game event 19: the shot, hit, icing, save, pass, call and board ticks and
// values, the shot kind and goalie, the hit flag and the hit cue's repeat
// window cleared (goal and power-play ticks, line values, pending story
// values, flags and counts stay).
void AUDIO_ResetEventCues();
// The match statistics' goal handler counts a goal of the side whose payload byte 17 is set.
void AUDIO_CountFlaggedGoal(int32_t side);

// The infraction code of a penalty kind 0..20, then the referee call masks
// of call types 21..32; 0 for kinds outside.
int32_t AUDIO_InfractionCode(int32_t kind);
// The referee call mask of a stoppage type: 21..32 and 45 by the table, 8192 otherwise.
int32_t AUDIO_CallMask(int32_t type);
