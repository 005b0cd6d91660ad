#pragma once
// The running state of a match that belongs to no single player: the
// game-state record AD (clock, period, shootout, whistle and clock flags,
// penalty, faceoff, line-up and fight bookkeeping, the actor globals) and the
// play record PLAY_GLOB (possession, last puck touch, pending stoppage, fight,
// shot, puck-release and deke records, controller assignment). Both are fixed
// layouts, reset at every match start and snapshotted as byte ranges.
//
// Words that hold a skater record's address are 32-bit pointer words (the
// skater records live in the game heap below 2 GB); the attack-point
// references inside PLAY_GLOB hold the point's offset in the record instead.

#include <cstddef>
#include <cstdint>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/userassign/user_assign.h"

class CDesyncChecker;
struct CStateBlock;

constexpr int GAME_SHOOTOUT_PERIOD = 255;


// The faceoff record (its meaning is the faceoff's, cmn/ai/faceoff).
struct FaceoffRecord {
  uint8_t active;
  uint8_t refereeReady;
  int32_t counter;
  int32_t endFrame;  // AI frame of the last completed faceoff
  int32_t count;     // 1 after the opening set-up, + 1 per completed faceoff
  int32_t spotX;     // 0..2
  int32_t spotZ;     // 0..4
  int32_t state;
};
static_assert(sizeof(FaceoffRecord) == 28);

struct AD {
  uint32_t goalPlayer;            // skater at the last goal (handle kind 14 in streams)
  uint32_t shooter;               // shooter of the penalty shot or shootout attempt
  FaceoffRecord faceoff;          // the current faceoff record
  uint8_t penalties[1500];        // penalty lists, team tables, announcements, counts
  uint8_t lineupLists[2][20];     // player indices per team, 255 empty
  int16_t lineupRecords[2][7];
  uint8_t faceoffManager[8];
  int32_t momentum[2];
  int32_t fight[2];               // fight bookkeeping, not streamed
  int32_t pace;                   // game-flow pace value
  int32_t aiFrame;
  uint32_t randomState;           // the AI_Random state
  int32_t ruleEvents;
  int16_t secondsLeft;
  int16_t tickCountdown;
  int16_t period;                 // 0-2 regulation, 3 overtime, 255 shootout, -1 before the first
  int16_t periodCount;
  int16_t shootoutAttempt;
  int16_t periodOver;             // set by a practice penalty shot
  uint8_t controllerScratch[2];
  uint8_t directorStart[2];
  uint8_t endsFlag;
  uint8_t assignUpkeep;
  uint8_t whistle;
  uint8_t decided;
  uint8_t shootoutBegun;
  uint8_t clockStopped;
  int8_t shooterSide;
  uint8_t fightCount;
  ACTOR_GLOB actorGlob;           // the on-ice slots; their own field list comes with the actors
  uint32_t actorGlobBlockWord;    // kept across the match-start reset
  uint32_t stateBlockWord;        // kept across the match-start reset

  // The record's state block (its 29 field descriptors), built once; null
  // before CreateStateBlocks.
  static bool CreateStateBlocks();
  static void FreeStateBlocks();
  static CStateBlock* StateBlock();
  // Writes, reads back or compares the record in the stream (name "AD").
  static bool Dump(CDesyncChecker* stream);
};
static_assert(sizeof(AD) == 1808);
static_assert(offsetof(AD, faceoff) == 8 && offsetof(AD, penalties) == 36 && offsetof(AD, lineupLists) == 1536);
static_assert(offsetof(AD, lineupRecords) == 1576 && offsetof(AD, faceoffManager) == 1604);
static_assert(offsetof(AD, momentum) == 1612 && offsetof(AD, fight) == 1620 && offsetof(AD, pace) == 1628);
static_assert(offsetof(AD, randomState) == 1636 && offsetof(AD, secondsLeft) == 1644);
static_assert(offsetof(AD, controllerScratch) == 1656 && offsetof(AD, endsFlag) == 1660);
static_assert(offsetof(AD, fightCount) == 1667 && offsetof(AD, actorGlob) == 1668);
static_assert(offsetof(AD, actorGlobBlockWord) == 1800 && offsetof(AD, stateBlockWord) == 1804);

// The puck's position in both attack frames and which one each side uses.
struct PuckAttackPoints {
  float pointA[2];          // (-x, z)
  float pointB[2];          // (x, -z)
  uint32_t attackingPoint;  // offset in PLAY_GLOB of the point, 0 none
  uint32_t defendingPoint;
  int8_t attackingTeam;     // -1 none
  uint8_t unused[3];
};
static_assert(sizeof(PuckAttackPoints) == 28);

// The rink-line rules' record: the pending stoppage and the rules state.
struct RulesBlock {
  uint8_t lastTouchTeam;
  uint8_t offsideCandidate;
  uint8_t zoneMark[2];       // 0, 1 released behind the centre line, 2 released deep
  uint8_t icingState;        // 0 none, 1 potential, 2 icing
  uint8_t twoLineState;      // 0 none, 1 a pass left the own zone, 2 receivers past centre
  uint8_t twoLineReceivers;  // a bit per role slot
  uint8_t pendingWhistle;    // 0 none, 1 at the next check, 2 + team delayed
  uint8_t pendingCause;
  uint8_t signals;           // bit 0 icing shown, bit 1 offside shown
  uint8_t shootoutTouches;
  uint8_t shootoutLooseFrames;
  uint32_t releasePoint;     // offset in PLAY_GLOB of the release team's puck point, 0 none
  int32_t pendingTeam;       // team of the pending whistle, -1 none
  int32_t lastTouchTeamWord;
  int32_t offsidePlayer;     // -1 none
};
static_assert(sizeof(RulesBlock) == 28);

struct PLAY_GLOB {
  uint32_t carrier;          // the puck carrier's handle + 1, 0 loose (SKATER_CarrierWord)
  uint32_t previousCarrier;  // the same for the carrier before the last release
  PuckAttackPoints attack;
  RulesBlock rules;
  uint8_t fight[8];          // first byte: the fight state
  uint8_t director[20];
  int32_t fightValue[2];     // -1 after reset
  uint8_t records[2][52];
  uint8_t reserved[20];
  uint8_t shot[56];
  uint8_t puckRelease[56];
  uint8_t deke[84];
  UserController assignment[USERASS_CONTROLLERS];
  int32_t injurySeverity;
  int32_t actorCount;
  int16_t lastToucher;
  int16_t touchX;
  int16_t touchZ;
  uint16_t controlState;
  uint16_t previousControlState;
  int16_t replayEndMode;
  uint32_t stateBlockWord;   // kept across the match-start reset

  static bool CreateStateBlock();
  static void FreeStateBlock();
  static CStateBlock* StateBlock();
  // Writes, reads back or compares the record in the stream (name "PLAY_GLOB").
  static bool Dump(CDesyncChecker* stream);
};
static_assert(sizeof(PLAY_GLOB) == 1068);
static_assert(offsetof(PLAY_GLOB, rules) == 36 && offsetof(PLAY_GLOB, fight) == 64);
static_assert(offsetof(PLAY_GLOB, fightValue) == 92 && offsetof(PLAY_GLOB, records) == 100);
static_assert(offsetof(PLAY_GLOB, shot) == 224 && offsetof(PLAY_GLOB, puckRelease) == 280);
static_assert(offsetof(PLAY_GLOB, deke) == 336 && offsetof(PLAY_GLOB, assignment) == 420);
static_assert(offsetof(PLAY_GLOB, injurySeverity) == 1044 && offsetof(PLAY_GLOB, lastToucher) == 1052);
static_assert(offsetof(PLAY_GLOB, replayEndMode) == 1062 && offsetof(PLAY_GLOB, stateBlockWord) == 1064);

extern AD g_AD;
extern PLAY_GLOB g_PlayGlob;

// The sub-records, linked by GAME_ResetState (null before the first reset).
extern uint8_t* g_PlayRules;
extern uint8_t* g_PlayFight;
extern uint8_t* g_PlayShot;
extern uint8_t* g_PlayPuckRelease;
extern uint8_t* g_PlayDeke;
extern uint8_t* g_PlayAssignment;
extern uint8_t* g_FaceoffRecord;
extern uint8_t* g_FaceoffManager;
extern PLAY_GLOB* g_Possession;

// The match-start reset: both records zero (their state-block words kept),
// both per-team fight values -1, the sub-record pointers linked.
void GAME_ResetState();
// After a snapshot restore: the play sub-records cleared and re-linked.
void GAME_ClearPlayAfterRestore();

bool GAME_IsWhistleBlown();
// The whistle byte of AD: set at every stoppage (play is stopped), cleared
// when live play begins (the stoppage and live play call them).
void AI_SetWhistle();
void AI_ClearWhistle();
// The match world's names for the same two.
inline void AI_SetWhistleFlag() { AI_SetWhistle(); }
inline void AI_ClearWhistleFlag() { AI_ClearWhistle(); }
int GAME_GetLastPuckToucher();
// The target player of the pass under way in the release record (-1 none).
int GAME_GetPassTarget();
// Records the toucher's object index and x, z rounded half away from zero.
void GAME_SetLastPuckTouch(int16_t objectIndex, float x, float z);
// Stores 1, 2 or 3; other values change nothing.
void GAME_SetInjurySeverity(int32_t severity);
int32_t GAME_GetInjurySeverity();
void GAME_SetGoalPlayer(uint32_t player);
uint32_t RULES_GetLastRulePlayer();
void GAME_SetShooter(uint32_t player);
uint32_t GAME_GetShooter();
// The overlays' name: the player handle of the shootout attempt or penalty shot.
inline uint32_t GAME_GetFeaturedPlayer() { return GAME_GetShooter(); }
void GAME_SetPeriod(int period);
bool GAME_IsShootout();
// The period-over flag (the practice controls' penalty shot sets it).
void GAME_SetPeriodOver(bool over);
bool GAME_IsPeriodOver();
void GAME_SetShooterSide(int side);
int GAME_GetShooterSide();
// Attempt n and side n remainder 2 (-1 gives side -1).
void GAME_SetShootoutAttempt(int n);
int GAME_GetShootoutAttempt();
inline int GAMEFLOW_GetShootoutAttempt() { return GAME_GetShootoutAttempt(); }
void GAME_NextShootoutAttempt();
int GAME_GetFightCount();
void GAME_CountFight();
void GAME_ResetFightCount();
void GAME_CountRuleEvent();
int32_t GAME_GetRuleEventCount();
int32_t FIGHT_GetTeamValue(int team);
void FIGHT_SetTeamValue(int team, int32_t value);
bool GAME_GetEndsFlag();
// The puck object's own control-state field, bound while the puck exists.
void PUCK_BindControlState(uint16_t* puckField);
void PUCK_SetControlState(uint16_t state);
// The puck object's control state; 0xFFFE when there is no puck object.
uint32_t PUCK_GetControlState();
// RinkType (bits 17-18 of the set-up's rules word) is 1 or 2.
bool GAME_IsAlternateRink();
