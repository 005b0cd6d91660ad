#pragma once
// The player render table: one render entry for every person the match
// draws (0-19 team 0, 20-39 team 1, 40 on the other people of the arena)
// with name, jersey, appearance, equipment state, fade and indicator data,
// changed by the render commands of event 1 and read by the player objects
// every frame; and the prop slots of the render world: small objects
// fastened to a bone of a player's skeleton through a grip matrix.
//
// The entries live as long as the program, so that the match world can bind
// to them before the render world exists; the table itself exists between
// RENDER_CreatePlayerTable (RENDER_PreInit) and RENDER_DeletePlayerTable
// (RENDER_Shutdown), and the event handlers do nothing outside it.

#include <cstdint>

#include "platform/math/vecmath.h"

constexpr int RENDER_PLAYER_ENTRIES = 65;
// The match world's figures: handles 0 to 40 (the referee's is 40).
constexpr int RENDER_PLAYER_OBJECTS = 41;
constexpr int RENDER_TEAM_ENTRIES = 20;
constexpr int RENDER_TEAM_PLAYERS = 40;
constexpr int RENDER_NAME_BYTES = 20;
constexpr int RENDER_GRIPS = 28;
// The indicator colour index that shows none.
constexpr int RENDER_NO_INDICATOR = 12;
// The cue handler's key on event 15.
constexpr int32_t RENDER_CUE_KEY = 1002;
constexpr int RENDER_COMMAND_EVENT = 1;
constexpr int RENDER_CUE_EVENT = 15;
// The cue code that passes for everyone.
constexpr uint32_t RENDER_CUE_ALWAYS = 0xDEADBEEFu;

struct PlayerRenderTable;

struct PlayerRenderEntry {
  int32_t index = 0;
  PlayerRenderTable* table = nullptr;
  int32_t kindWord = 0;  // bits 0-3 role (1 goalie), bits 4-7 team
  int32_t flags = 0;     // bit 0 hand, 1 visor, 2 captain, 3 assistant, 4 goalie mask, 5 random look
  int32_t team = 0;
  int32_t jersey = 0;
  char name[RENDER_NAME_BYTES] = {};
  int32_t teamNumber = -1;
  int32_t skinKind = 0;
  int32_t faceId = 0;
  int32_t modelKind = 0;
  int32_t equipment = RENDER_NO_INDICATOR << 4;  // bits 0-1, 2-3 gloves off; 4-7 indicator colour
  uint8_t state = 0;                             // bit 0 indicator flag, bit 1 holds a stick
  int32_t helmet = 1;                            // 0 none, 1 on, 2 fastened to the head as a prop
  int32_t variant = 0;
  float bodyScale = 1.0f;
  float headScale = 1.0f;
  float fade = 0.0f;
  int32_t leftHandProp = -1;
  int32_t rightHandProp = -1;
  // The match world's flag: the helmet is drawn on the head while set (a
  // knocked-off helmet clears it).
  uint8_t helmetOn = 1;

  bool IsGoalie() const { return (kindWord & 0xF) == 1; }
  int LeftGloveOff() const { return equipment & 3; }
  int RightGloveOff() const { return (equipment >> 2) & 3; }
  int IndicatorColour() const { return (equipment >> 4) & 0xF; }
  bool HoldsStick() const { return (state & 2) != 0; }
};

struct PlayerRenderTable {
  PlayerRenderEntry* entries;
  int32_t count;
  int32_t teamCounters[2];
  uint8_t flag;
  uint8_t bigHeads;
  float lightLevel;
  float tableStep;
  int32_t homeUniform, awayUniform;
};

// What the actor set-up hands over for one person.
struct PlayerDescription {
  char name[40];
  int32_t jersey;
  int32_t faceId;
  int32_t modelKind;
  float bodyScale;
  int32_t kindWord;
  int32_t flags;
  float headScale;
  int32_t skinKind;
};

// The entry of index 0 to 64; null for any other index.
PlayerRenderEntry* RENDER_GetPlayerObject(int index);
// The table while it exists, else null.
PlayerRenderTable* RENDER_GetPlayerTable();
void RENDER_CreatePlayerTable();
// Tells the player-effect hook every entry is gone, then the table is.
void RENDER_DeletePlayerTable();
// Every entry back to its defaults (a new match's figures).
void RENDER_ResetPlayerObjects();

void RENDER_InitPlayerTable(int count, int32_t homeUniform, int32_t awayUniform, uint8_t flag);
void RENDER_SetUpPlayer(PlayerRenderEntry* entry, const PlayerDescription& description);
void RENDER_SetPlayerScale(PlayerRenderEntry* entry, float bodyScale);
void RENDER_SetPlayerAttachMode(PlayerRenderEntry* entry, int mode);
void RENDER_SetPlayerVisibility(PlayerRenderEntry* entry, int which, int on);
void RENDER_GivePlayerProp(PlayerRenderEntry* entry, int hand, int slot);
void RENDER_TakePlayerProp(PlayerRenderEntry* entry, int hand);
// The translation of the bone of the player's evaluated skeleton; out is
// left alone without the player's animation part.
void RENDER_GetPlayerBonePosition(const PlayerRenderEntry* entry, Vector4* out, int ignored, int bone);
// The request's first word is the indicator kind, its fifth byte's bit 0 the flag.
void RENDER_SetPlayerIndicator(int player, const uint8_t* request);
void RENDER_HidePlayerIndicators();
void RENDER_AttachProp(int slot, int player, const char* boneName);
// -1 detaches every slot.
void RENDER_DetachProp(int slot);
void RENDER_PlaceNets();
// Grip i of the table, null outside it.
const Matrix4* RENDER_GetGrip(int i);
// The grip a slot takes on a bone kind (0 "lHand", 1 "rHand", 2 any other); -1 none.
int RENDER_SlotGrip(int slot, int boneKind);

// The handlers of event 1 (player, data, command, value) and of event 15
// under key 1002 (player, data, code, amount).
void RENDER_PlayerCommandHandler(intptr_t player, intptr_t data, intptr_t command, intptr_t value);
void RENDER_PlayerCueHandler(intptr_t player, intptr_t data, intptr_t code, intptr_t amount);

// The player whom command 26 made the depth-of-field focus; -1 none.
int RENDER_GetFocusPlayer();

// The arena effects the commands reach (doors open and shut, glass cracks).
// Until the arena effects exist these are hooks the tests and the scene set;
// without a hook nothing happens.
struct ArenaEffectHooks {
  int (*nearestDoor)(const Vector4& point);  // -1 without a door
  void (*trigger)(int effect, int on, int value);
  void (*crackGlass)(const Vector4& point, int strength);
};
void RENDER_SetArenaEffectHooks(const ArenaEffectHooks& hooks);
void RENDER_TriggerArenaEffect(int effect, int on, int value);
