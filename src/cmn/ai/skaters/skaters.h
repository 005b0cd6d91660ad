#pragma once
// Skater records and role records: one per match-world person, the 40 dressed
// players (handles 0-19 team 0, 20-39 team 1; 18, 19, 38 and 39 the goalies)
// and the referee (handle 40). A skater record ties the person to his team,
// his on-ice bookkeeping, his ratings and his energy; his role record holds
// where he is in his attack frame, his order, his role and his shot curves.
// Also here: the period start, the possession and attacking-team upkeep,
// hero mode, the per-step upkeep, the rink-region classification and the
// requests to the match-state snapshot manager.

#include <cstdint>

constexpr int SKATER_PLAYERS = 40;
constexpr int SKATER_COUNT = 41;
constexpr int SKATER_REFEREE = 40;
constexpr int SKATER_TEAM_PLAYERS = 20;
constexpr int SKATER_RATINGS = 17;
constexpr int SKATER_ADJUSTMENTS = 11;
constexpr int SKATER_ENDURANCE_RATING = 12;
constexpr int32_t SKATER_FULL_ENERGY = 4096;

// Move orders of a role record.
enum SkaterOrder { ORDER_NONE = 0, ORDER_TO_BENCH = 1, ORDER_OFF_REMOVED = 2, ORDER_INJURED_OFF = 3 };
// Roles: 0 goalie, 1 and 2 defence, 3 to 5 forwards, 6 extra attacker, 255 none.
constexpr uint8_t ROLE_GOALIE = 0;
constexpr uint8_t ROLE_EXTRA_ATTACKER = 6;
constexpr uint8_t ROLE_NONE = 255;

// The player object's state that these records read (its kind, the
// tactician's action code, its state, whether a user action runs, the end
// flag); the player objects of the match world keep it up.
struct PlayerObjectState {
  int32_t kind = 0;
  int32_t action = 0;
  int32_t state = 0;
  bool userAction = false;
  bool endFlag = false;
  // A user steers the player and his controller holds the burst button.
  bool userBurst = false;
  // 0 in position, 1 predicted, 2 and 3 for the puck and net objects.
  int32_t predictionMode = 0;
};

// A cubic c0 + t (c1 + t (c2 + t c3)); c2 and c3 stay 0.
struct ShotCurve {
  float c[4];
};

struct Skater;

struct RoleRecord {
  // The puck point of the frame opposite to the player's own: 0 point A, 1 point B.
  int32_t puckPoint = 0;
  Skater* skater = nullptr;
  PlayerObjectState* object = nullptr;
  int32_t order = ORDER_NONE;
  bool orderChanged = false;
  // Three target roles of the attacking team (-1 none), the records they
  // named when set (null for none) and the records of the call before.
  int32_t targets[3] = {-1, -1, -1};
  int32_t previousTargets[3] = {-1, -1, -1};
  Skater* targetRecords[3] = {};
  Skater* previousTargetRecords[3] = {};
  float ownX = 0, ownZ = 0, opponentX = 0, opponentZ = 0;
  // The region of the own-frame point (SKATER_ClassifyRegion), refreshed with it.
  uint32_t zoneFlags = 0;
  uint8_t role = ROLE_NONE;
  uint8_t coveragePlace = ROLE_NONE;
  // The faceoff: position code 0-6 (0 none, 4 the centre), placement index and place.
  uint8_t faceoffPosition = 0;
  uint8_t faceoffPlacement = 0;
  float faceoffTarget[2] = {0, 0};
  uint8_t innerMask = 0;
  uint8_t outerMask = 0;
  // Bits 1 and 2 pick the rating-based shot power; bits 0, 1, 2, 6 and 7 of a
  // goalie's are what the opposing skaters weigh before a shot.
  uint8_t flags = 0;
  // Non-zero while the player is engaged with the opponent he covers.
  uint8_t engagement = 0;
  // Set when a user's switch to the marked player is to take him.
  uint8_t switchMark = 0;
  // The opponent a defender steps up to check (handle, -1 none), the check
  // range squared, and the frames of his pursuit.
  int32_t checkTarget = -1;
  float checkRangeSq = 0.0f;
  int32_t pursuitCounter = 0;
  // Two status bytes after the state fields; either set leaves an off-play idle no room.
  uint8_t status[2] = {0, 0};
  // Non-zero while the player is being changed: a computer-controlled player
  // is then unavailable for the puck.
  int32_t unavailable = 0;
  float values[2] = {0, 0};
  // The score the carrier's pass decision last gave the player as a receiver.
  float optionScore = 0;
  // The player's role list (an index of the role framework's pool, -1 none),
  // the node id the exclusion test 0x20000 looks for, and his task (0 none,
  // 1 leave the ice, 3 hold position) with its fresh flag.
  int32_t roleList = -1;
  int32_t roleNodeId = 0;
  int32_t taskIndex = 0;
  bool taskFresh = true;
  // Counted from 0 and set ready when the player takes a slot.
  int32_t slotCounter = 0;
  uint8_t slotReady = 0;
  // The puck drill's current point (x, z), while drillHasPoint is set.
  float drillPoint[2] = {0, 0};
  bool drillHasPoint = false;
  // Kinds 1, 3 and 2 in this order.
  ShotCurve curves[3] = {};
};

// A player's link in one of his team's sorted lists: neighbours (handles,
// -1 none), his place, and the distance cached for this frame's sort (-1.0
// and 1.0 until computed).
struct SortLink {
  int32_t next = -1;
  int32_t previous = -1;
  int32_t position = 0;
  float distance = -1.0f;
  float distanceSq = 1.0f;
};

struct Skater {
  PlayerObjectState* object = nullptr;
  int32_t team = -1;       // own team 0 or 1, -1 for the referee
  int32_t otherTeam = -1;
  RoleRecord* role = nullptr;
  int32_t next = -1;       // next player in the team's in-position list (handle)
  int32_t link = -1;
  int32_t counter = 0;
  int32_t presence = 0;    // 1 at set-up, 0 after a restart, 2 in position on the ice
  int32_t attribute = 0;   // 6 bits of the set-up entry; 10 for the referee
  int32_t value48 = 0;
  int32_t penaltyCount = 0;  // 255 marks a player to be reset
  int32_t handle = -1;
  // Set while the practice controls keep the player out of play (modifier 8).
  int32_t practiceOff[2] = {0, 0};
  int32_t heroAttribute = 0;
  int32_t shiftState = 0;
  int32_t placementStatus = 0;
  // Off the ice: 0 in play, 1 on a bench seat, 2 on a hidden bench seat, 3 in
  // the box, 4 sent away, 5 climbing off at the bench door.
  int32_t offIceMovementState = 0;
  int32_t values80[2] = {0, 0};
  // The injury: outcome (0 none; 1 he may return, 2 and 3 out), the
  // countdown in 10-second steps of the game clock, the body part (1-17) and
  // the kind (1 shaken, 2, 3).
  int32_t injured = 0;
  int32_t injuryCountdown = 0;
  int32_t injuryBodyPart = 0;
  int32_t injuryKind = 0;
  // The puck control of the holder, 0 to 1 (a goalie's stays 1).
  float puckControl = 0;
  int32_t values92[6] = {};
  bool flag116 = false;
  float value120 = 0;
  uint8_t ratings[SKATER_RATINGS] = {};      // current ratings
  uint8_t baseRatings[SKATER_RATINGS] = {};
  uint8_t adjustments[SKATER_ADJUSTMENTS] = {};
  // Two 4-bit values of a skater's roster words (W2 bits 24-27 and 28-31).
  uint8_t byte169 = 0;
  uint8_t byte170 = 0;
  int32_t energy = SKATER_FULL_ENERGY;
  int32_t fourFrameCounter = 0;  // 1, 2, 3, 0 while on the ice during play
  int32_t framesOnIce = 0;
  bool flag256 = false;
  SortLink sortLinks[3];
  // The faceoff role's phase 0 to 3 (placed, waiting, stance, the centre's draw).
  uint8_t faceoffPhase = 0;
  // Set while the player's last go-to request had its target moved to avoid
  // others (the avoidance radii grow while it is set).
  uint8_t targetAdjusted = 0;
  // Fights this match and the last fight's result (2 loss, 4 draw, 8 win).
  int32_t fightCount = 0;
  int32_t fightResult = 0;
};

// The record of a handle 0 to 40; null for any other handle.
Skater* SKATER_Get(int handle);
// The match world's lookup: as SKATER_Get; a handle outside -1 to 40
// also prints "HandleToSkaterPtr: Error, handle = %d".
Skater* HandleToSkaterPtr(int handle);
// The 32-bit word that stands for a skater record in fixed-layout records:
// its handle 0 to 40, as the state streams' skater kind reads it, and
// SKATER_NO_WORD for none; and back (null for any word outside 0 to 40).
constexpr uint32_t SKATER_NO_WORD = 0xFFFFFFFFu;
uint32_t SKATER_Word(const Skater* record);
Skater* SKATER_FromWord(uint32_t word);
RoleRecord* SKATER_GetRole(int handle);
PlayerObjectState* SKATER_GetObject(int handle);
bool SKATER_IsGoalie(int handle);
// Team 0 or 1 of a player handle, -1 for the referee or none.
int SKATER_TeamOf(int handle);

void SKATER_CreateAll();
void SKATER_DestroyAll();
// The skater records' once-a-minute update (each clock minute); nothing in
// the records counts minutes yet, so it only reports the minute.
void SKATER_MinuteUpdate();
// The match world's names for the two.
inline void SKATER_CreateRecords() { SKATER_CreateAll(); }
inline void SKATER_FreeRecords() { SKATER_DestroyAll(); }
// Clears the record and binds it to the handle: teams, role record and
// object, energy 4096, presence 1, the set-up entry's attribute and hero bit.
void SKATER_InitForHandle(Skater* record, int handle);
// After a snapshot restore: every record bound to its handle again (its
// handle and teams, role record and object), whatever the stream held.
void SKATER_BindAll();
// The match-start reset of every record, the teams, the goalies in net and
// the ratings; no carrier and no attacking team.
void SKATER_ResetWorld();
// The match world's name for the same reset.
inline void SKATER_ResetAll() { SKATER_ResetWorld(); }

// Every dressed player's ratings from his roster entry's packed words: the
// 17 base ratings (a goalie's own field layout for handles 18, 19, 38, 39)
// plus 50, held within 50 to 100, copied as the effective ratings; a
// skater's two 4-bit roster values and hero bit;
// adjustments cleared, the shot curves rebuilt, both teams' rating
// modifiers cleared.
void SKATER_UnpackRatings();
// Sets (set flag) or adds to adjustment byte index 0 to 10 (8-bit wrap), then
// recomputes the effective ratings.
void PLAYER_AdjustRatingByte(Skater* record, int index, bool set, int value);
// Effective (or with base, the base) rating 0 to 16; 0 for no record or index.
int PLAYER_GetRating(const Skater* record, int index, bool base = false);
// The same times 0.01.
float PLAYER_GetRatingFraction(const Skater* record, int index, bool base = false);
// Adjustment byte 0 to 10 is not 0.
bool PLAYER_HasAdjustment(const Skater* record, int slot);
// Each effective rating: base + the team's modifiers A and B and the eleven
// adjustments, each times its weight for the rating, held within 50 to 100.
void PLAYER_RecomputeRatings(Skater* record);
// Four base ratings summing to 360 or more: 0, 2, 3 and 12 of a goalie,
// 2, 5, 7 and 12 of a skater.
bool PLAYER_IsStar(const Skater* record);

void SKATER_BuildShotCurves(RoleRecord* role);
// Kind 1, 2 or 3; null for any other kind.
const ShotCurve* SKATER_GetShotCurve(const RoleRecord* role, int kind);
float SKATER_EvalShotCurve(const RoleRecord* role, float t, int kind);

// 1 while the team step updates the role of a user-controlled player (the
// engagement tests of the checks refuse him then), else 0.
extern int32_t g_UserContextFlag;

// Possession and the attacking team. The carrier and the previous carrier
// are the first two words of the play record, which the snapshot keeps: the
// handle + 1 of the skater, SKATER_NO_CARRIER while the puck is loose (a
// cleared record is a loose puck, never skater 0).
constexpr uint32_t SKATER_NO_CARRIER = 0;
uint32_t SKATER_CarrierWord(const Skater* record);
Skater* SKATER_FromCarrierWord(uint32_t word);
void SKATER_SetCarrier(Skater* record);
void SKATER_ReleasePuck();
Skater* SKATER_GetCarrier();
// The carrier before the last release; null before the first.
Skater* SKATER_GetPreviousCarrier();
// The match world's name for the release (called by CAIObject::ReleasePuck).
inline void GAME_ClearCarrier() { SKATER_ReleasePuck(); }
// No carrier, no loose-puck hold and no shot in flight (the rules' view of
// the puck and the shared shot record).
bool SKATER_IsPuckFree();
void SKATER_SetAttackingTeam(int team);
// The match world's form: by team object; one that is neither team's changes nothing.
class Coach;
void GAME_SetAttackingTeam(const Coach* coach);
void SKATER_ClearAttackingTeam();
int SKATER_GetAttackingTeam();

// Target slots of a role record (written by the defensive coverage): the three roles a, b, c (-1 none) of the attacking team are
// stored, the records the previous call named become the previous targets,
// and the new roles are resolved to the attacking team's players through its
// coverage table (places 0 goalie, 1 to 5, 6 extra attacker), the attacking
// role array until the defensive coverage keeps its own. A
// role outside 0 to 6, an empty place or no attacking team names none.
void SKATER_SetTargetSlots(RoleRecord* role, int a, int b, int c);
// SKATER_SetTargetSlots with b and c at -1.
void SKATER_SetTargetSlot(RoleRecord* role, int a);
// The player is one of the role record's current (or previous) target records; never for none.
bool SKATER_IsTarget(const RoleRecord* role, const Skater* player);
bool SKATER_WasTarget(const RoleRecord* role, const Skater* player);

// Every player's end flag and every role record's opposite-frame puck point.
void SKATER_SetPlayerEnds();
// The next period: period and period count advance (event 14), the clock is
// set to the period's length (CLOCK_GetPeriodLength, the run setting's limit
// included), the teams change ends where they should, the players' ends are
// set and every order cleared.
void GAMEFLOW_BeginPeriod();

bool SKATER_MayLeaveIce(const Skater* record);
// The player's off-ice movement, which the team AI tests for 0: his move
// order (0 none, 1 to the bench, 2 off while removed, 3 injured off).
inline int32_t SKATER_OffIceMovement(const Skater* record) {
  return record && record->role ? record->role->order : ORDER_NONE;
}

// Hero mode of both teams by the UseHero setting, the game mode, the score and the clock.
void SKATER_UpdateHeroMode();
bool SKATER_IsHeroMode(int team);
bool SKATER_IsHeroLate(int team);
bool SKATER_IsHeroPlayer(const Skater* record);

// The per-step upkeep of the AI frame.
void SKATER_UpdateOnIce();
// The match world's name for the same step.
inline void SKATER_Update() { SKATER_UpdateOnIce(); }
void SKATER_UpdateDecisions();
// The prediction mode of every object (step 1 of SKATER_UpdateDecisions, which
// calls it): players in position 0, other players 1.
void SKATER_UpdatePredictions();
// A player's two frame counters: the first is the
// four-frame counter, the second the frames on the ice; +1 of the first,
// +1 of the second, the first, the first := 0. Nothing for no record.
void SKATER_CountFrame(Skater* record);
void SKATER_CountFrame2(Skater* record);
int SKATER_GetFrameCount(const Skater* record);
void SKATER_ClearFrameCount(Skater* record);
// Marks the on-ice lists for rebuilding at the next step; rebuilds them now.
void SKATER_MarkListsDirty();
void SKATER_RebuildLists();
// The team's in-position list: the first handle, following Skater::next; -1 none.
int SKATER_FirstInPosition(int team);

// Region flags of a point in a player's own attack frame.
uint32_t SKATER_ClassifyRegion(float x, float z);

// Snapshot requests, carried out by Milestone_Service at the start of the
// next simulation step.
void MILESTONE_RequestSnapshot();
void MILESTONE_RequestRestore();
bool MILESTONE_IsRestorePending();
bool MILESTONE_IsSnapshotRequested();
// Restore state 5: back to the match-start snapshot.
void MILESTONE_RequestInitialRestore();
// States 2 and 3: a network resynchronisation, advanced a step at a time.
void MILESTONE_RequestResync();
int MILESTONE_RestoreState();
void Milestone_Service();
// Match start: no request.
void MILESTONE_ResetRequests();
