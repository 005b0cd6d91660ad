#pragma once
// Fights between two players: when both teams' momentum has built up in live
// play each team nominates its fighter; once both teams accepted play is
// stopped and a bout of moves, punches and knockdowns runs between the two,
// ending with the penalties, game event 69 and the fighters' release.
//
// The fight's state lives in the 160-byte fight block of the play record
// (fight_block.h); the fight object holds only what the match state does
// not: the last move and frame whose events ran, the results, a prompt flag.

#include <cstdint>

class CAIObject;
struct FighterRecord;
struct FightEvent;

constexpr int FIGHT_TIME_LIMIT = 900;        // AI frames of a bout
constexpr int FIGHT_MAX_PER_MATCH = 3;
constexpr int FIGHT_GOALIE_MAX = 2;
constexpr float FIGHT_HALF_GAP = 109.0f;     // each fighter from the centre
constexpr int FIGHT_STOP_CAUSE = 20;
constexpr int FIGHT_EVENT_STARTED = 68;
constexpr int FIGHT_EVENT_STOPPED = 67;
constexpr int FIGHT_EVENT_RESULT = 69;
constexpr int FIGHT_PENALTY_FIGHTING = 38;
constexpr int FIGHT_PENALTY_INSTIGATOR = 39;
// A fighter's result in his Skater record.
constexpr int FIGHT_RESULT_LOSS = 2;
constexpr int FIGHT_RESULT_DRAW = 4;
constexpr int FIGHT_RESULT_WIN = 8;

// Game event 69's payload.
struct FightResultPayload {
  uint8_t userA, userB;  // 1 when the fighter's controller index is above 0
  uint8_t outcome;
  uint8_t instigatorA, instigatorB;
  uint8_t zero[3];
  int32_t idA, idB;      // the fighters' identifiers
  int32_t energyGap;     // |energy A - energy B|
  int32_t fightsA, fightsB;
};
static_assert(sizeof(FightResultPayload) == 28);

// Creates the match's fight object (its triggers reset) and clears the fight
// block and the match's fight count.
void FIGHT_Create();
// The fight's state machine, each AI frame.
void FIGHT_Update();
// Clears both fighter records, state, outcome, start time, centre and axis.
void FIGHT_Reset();
// Frees the fight object; nothing when it does not exist.
void FIGHT_Free();
inline void FIGHT_Destroy() { FIGHT_Free(); }
bool FIGHT_Exists();

// State not 0.
bool FIGHT_IsActive();
// State 1..4.
bool FIGHT_IsInProgress();
// State 4: the bout is running.
bool FIGHT_IsEngaged();
// The outcome: 0 none, 1 time limit, 2 fighter B down, 3 fighter A down.
int FIGHT_GetPhase();
// The match object of fighter A (0) or B (1); null without a fight.
CAIObject* FIGHT_GetFighter(int which);
// The two fighters' handles; false, and nothing written, when no fight is on.
bool FIGHT_GetFighters(int* a, int* b);
// The fighter record of the player's team (A for team 0, B for team 1).
FighterRecord* FIGHT_GetRecord(const CAIObject* player);
// A fighter's last result (2, 4, 8; 0 none) as the fight object keeps it.
int FIGHT_GetResult(int which);

// Candidates and acceptance times back to none, prompts hidden.
void FIGHT_ResetTriggers();
// A user team accepts: its acceptance time, set to the game timer's time when unset.
int32_t FIGHT_AcceptTeam(int team);
// The game flow took the stoppage: state 0..2 becomes 3 (true), else false.
bool FIGHT_BeginBout();
// The game flow ends a fight with 8: both fighters are released first.
void FIGHT_SetState(int state);
// A fighter's key for this frame (the user's fight controls or the computer's).
void FIGHT_Input(CAIObject* player, int key);
// The computer's choice for a fighter, once a frame while the bout runs.
void FIGHT_AIInput(CAIObject* player);
// The damage of one punch of the hitter (0..127).
int FIGHT_PunchDamage(const FighterRecord& hitter, const FightEvent& event);
// Power from base rating 15: rating x 0.02 x 6, truncated.
int FIGHT_PowerFromRating(int rating);
// Places the fight centre from the midpoint of the two fighters and places them.
void FIGHT_SetupPositions();
