#pragma once
// The actors: who is on the ice (the 13 on-ice slots of ACTOR_GLOB, part of
// the match state and its snapshots), the 65 figures of the match with their
// names, sizes and looks, and the collision set-up of players and nets.

#include <cstddef>
#include <cstdint>

class CCollisionGroup;
class CDesyncChecker;
struct CStateBlock;
struct Skater;

constexpr int ACTOR_PLAYERS = 40;
constexpr int ACTOR_COUNT = 65;
constexpr int ACTOR_REFEREE = 40;
constexpr int ACTOR_SPARE_FIGURE = 41;
constexpr int ACTOR_COACHES = 42;  // 42 team 0's coach, 43 team 1's
constexpr int ACTOR_OFFICIALS_NUMBER = 69;

// On-ice slots: 0 to 5 team 0 (slot 0 the goalie position), 6 to 11 team 1,
// 12 spare. A desired slot names the player and the role that should take
// the slot; the current slot who holds it.
constexpr int ACTOR_SLOTS = 13;
constexpr int ACTOR_TEAM_SLOTS = 6;

// The slot tables inside the match state record. Players are 32-bit words
// holding the skater handle (0 to 40), ACTOR_NO_PLAYER for none: the state
// streams turn them into handles and back through the skater kind, so a
// snapshot names the same players on every peer; roles 255 none.
constexpr uint32_t ACTOR_NO_PLAYER = 0xFFFFFFFFu;

struct ACTOR_GLOB {
  static constexpr int kDescriptors = 28;
  static constexpr int32_t kSkaterHandleKind = 14;

  uint32_t desired[ACTOR_SLOTS];
  uint32_t current[ACTOR_SLOTS];
  uint8_t desiredRoles[ACTOR_SLOTS];
  uint8_t currentRoles[ACTOR_SLOTS];

  // Every slot empty (the state record's reset leaves zeros, which name skater 0).
  void Clear() {
    for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
      desired[slot] = current[slot] = ACTOR_NO_PLAYER;
      desiredRoles[slot] = currentRoles[slot] = 255;
    }
  }

  // The record's state block built from its 28 descriptors (26 skater
  // handles, then the two role tables as aggregates), once; null before.
  static bool CreateStateBlock();
  static void FreeStateBlock();
  static CStateBlock* StateBlock();
  // Writes, reads back or compares the record in the stream under the name
  // "ACTOR_GLOB" (as the snapshot manager walks the match state).
  bool DumpState(CDesyncChecker* stream);
  // Writes the record again over its block of a stream that holds it
  // (after a snapshot restore changed the slots in place).
  bool RewriteInSnapshot(CDesyncChecker* stream);
};
// 130 bytes of fields, padded to a word.
static_assert(offsetof(ACTOR_GLOB, current) == 52 && offsetof(ACTOR_GLOB, desiredRoles) == 104);
static_assert(offsetof(ACTOR_GLOB, currentRoles) == 117 && sizeof(ACTOR_GLOB) == 132);

// The match's one record (inside the match state record AD).
ACTOR_GLOB& ACTOR_Glob();

// Match initialisation: the collision templates, the puck's body and the
// pool of player groups (ACTOR_IsCollisionReady: the step ran).
void Actor_InitCollision();
// Match initialisation: the 65 figures from the set-up block; all slots empty.
void ACTOR_Initialise();

// The record handed to the render scene for one figure.
struct ActorSetupRecord {
  char name[36];
  uint8_t number;       // jersey number, 69 for officials and other figures
  uint16_t appearance;  // appearance id of the render scene, 0 none
  uint32_t zero;
  float heightScale;
  uint32_t teamWord;  // bit 0 goalie, bits 4-7 the team
  uint8_t flags;      // bit 5 the random look flag
  float widthScale;
  uint8_t selector;  // two bits
};

// A figure: its set-up record and what the scene's character holds of it.
struct ActorFigure {
  ActorSetupRecord setup;
  bool inUse;
  float position[3];
  float angle;
  int32_t controllerMode;  // its animation part's control mode (ACTOR_SetControlMode)
  float characterScale;
  float headScale;
  bool bigHead;
  float animRequest;
};
const ActorFigure* ACTOR_Figure(int actor);
// The actor manager's modifier flag (game modifier 4): widths doubled in the scene.
bool ACTOR_ModifierFlag();

// The figures' pseudo-random source (the runtime's 15-bit rand, 0..32767);
// tests put a fixed sequence in its place, null puts it back.
using ActorRandom = int (*)();
void ACTOR_SetRandom(ActorRandom random);

// The officials' appearance table (23) and the coaches' table by team id (0 to 94).
constexpr int ACTOR_OFFICIAL_LOOKS = 23;
constexpr int ACTOR_COACH_LOOKS = 95;
uint16_t ACTOR_OfficialAppearance(int index);
// Team ids of 95 and above (and below 0) get 5004.
uint16_t ACTOR_CoachAppearance(int teamId);

// Game modifier 6: the scorer's head grows by half at each goal, up to 3 times.
void ACTOR_GrowHead(int handle);

// The big-head switches: every player's big-head animation flag, and every
// player's animation request value.
void ACTOR_SetBigHeadMode(bool on);
void ACTOR_SetAnimRequest(float value);
bool ACTOR_IsBigHead(int player);
float ACTOR_AnimRequest(int player);
bool ACTOR_IsCollisionReady();
bool ACTOR_IsInitialised();

// The figures (the render scene's characters), shared with the slot and
// placement code.
extern ActorFigure g_ActorFigures[ACTOR_COUNT];
// The control mode of a figure's animation part (0 not driven or hidden, 1
// animated in place, 2 driven by the AI or a script): written to the part of
// the match's figure list, once it exists, and kept in the figure record.
void ACTOR_SetControlMode(int actor, int mode);

// The slots by skater handle (-1 none). A player put into a desired slot
// whose shift state is not 2 or 3 gets shift state 0; the bench flags are
// rebuilt at the next slot update.
void ACTOR_SetDesiredSlot(int slot, int handle, int role);
// The same by skater record (null none), in the match world's argument order.
void ACTOR_SetDesiredSlot(Skater* record, int slot, int role);
void ACTOR_ClearDesiredSlots();
int ACTOR_GetDesiredSlot(int slot, int* role = nullptr);
// The slot's current player and role.
int ACTOR_GetSlot(int slot, int* role = nullptr);
void ACTOR_RemoveFromDesired(int handle);
bool ACTOR_IsInDesiredSlot(int handle);
bool ACTOR_IsInOnIceSlot(int handle);
// Back from the penalty box into the first empty desired slot of his team.
void ACTOR_AddToFreeSlot(int handle);
void ACTOR_Eject(int handle);
void ACTOR_SendToBox(int handle);
// Out of every slot, off the ice into his team's penalty box.
void ACTOR_RemoveFromIce(int handle);
void ACTOR_OrderInjuredOff(int handle);
bool ACTOR_SlotsSettled();
// Penalty count 255: the player is reset when he comes back.
void ACTOR_MarkForReset(int handle);
void ACTOR_ResetReturningPlayers();
// The handle of the team's desired-slot player with the role, -1 none.
int ACTOR_FindHandleByRole(int team, int role);
// The player desired in the team's slot where its reference player (the one
// it last put at its goalie position) stands now; -1 when that is the same
// player, or the reference player holds no slot of the team.
int ACTOR_GetIncoming(int team);
// The leaving player's desired slot goes to a substitute from his team's
// lines (defence pairs for a defenceman, forward lines otherwise, else any
// skater available on the bench).
void ACTOR_FillSlotWithSubstitute(int handle);
// Whether the player is active on the ice (he takes a collision group).
bool ACTOR_IsActive(int handle);

// The per-step slot update: swaps between players already on the ice are
// avoided, leaving players are ordered off (they are off at once: no
// skating to the bench yet), arriving players take their slots, a player
// standing in two slots keeps the one he is desired in. True when the
// on-ice lists must be rebuilt.
bool ACTOR_UpdateSlots();
void ACTOR_ResetSlots();
// Faceoff set-up, restarts, shootout: the desired slots become the current
// ones, everyone else goes to the bench, box or out; the officials rest.
void ACTOR_StartPlay();
// The actors' collision groups, each AI frame: the active skaters hold one
// from the pool, the others give theirs back.
void ACTOR_UpdateCollisionGroups();
// Every group given back (the match end); forgotten when the pool is made anew.
void ACTOR_ReleaseCollisionGroups();
// The pool group a skater holds (null none).
CCollisionGroup* ACTOR_GetCollisionGroup(int handle);
void ACTOR_ForgetCollisionGroups();

// Placements.
// The heading every placed figure takes.
constexpr float ACTOR_START_ANGLE = 0.0f;
constexpr float ACTOR_REFEREE_INSET = 480.0f;  // the referee stands this far inside the rink's half width
constexpr float ACTOR_COACH_Z = 252.0f;
// The coaches' x: 1804 on the wide rink, 2164 on the narrow one.
float ACTOR_CoachX();
constexpr float ACTOR_GOALIE_Z = 4024.03f;
constexpr float ACTOR_BLUE_LINE_Z = 1316.0f;
void ACTOR_PlaceForMatchStart();
void ACTOR_SetupStartingUnit(int team);
void ACTOR_PlaceForShootout();
// Each team's starting goalie becomes its goalie in net; a team whose other
// goalie stands on the ice has its snapshot block refreshed and its line set again.
void ACTOR_SetGoaliesInNet();
// Officials and coaches rest (controller mode 2), the other figures play.
void ACTOR_RestOfficials();
void ACTOR_RestSpareFigure();
void ACTOR_ResetAllAnimation();
// The players of both teams' on-ice lists and the referee back to mode 0.
void ACTOR_ResetOnIceAnimation();
