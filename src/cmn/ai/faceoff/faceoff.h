#pragma once
// The faceoff: the nine dots, where each player lines up (formations by zone
// and team settings), the stances and draws of the players, the race between
// the two centres that decides the winner, the puck drop and the release to
// the winner's chosen direction, and the announcements of each step. The
// game flow decides when a faceoff happens and runs its per-frame update.

#include <cstdint>

#include "cmn/ai/state/match_state.h"

class CAIObject;
struct LocoAnimNode;
struct RoleRecord;

// States of the faceoff record.
// The faceoff record is the game state's (g_AD.faceoff, FaceoffRecord), so
// that snapshots carry it.
enum FaceoffState {
  FACEOFF_NONE = 0,
  FACEOFF_TO_PLACES = 1,
  FACEOFF_SETTLED = 2,
  FACEOFF_REFEREE = 3,
  FACEOFF_DROPPING = 4,
  FACEOFF_FALLING = 5,
  FACEOFF_PUCK_DOWN = 6,
};


struct FaceoffDraw {
  int16_t row[2];         // by team: the draw-table row a user centre uses, -1 none
  uint8_t direction[2];   // by team: eighths of a turn
  int8_t winner;          // the winning centre's handle, -1 undecided
  // By team: the centre whose draw reached its contact frame in the last
  // tacticians' pass, -1 none; FACEOFF_DecideDraw picks the winner of them.
  int8_t contender[2];
};

// A row of the draw table.
struct FaceoffDrawRow {
  int32_t animation;
  int32_t contact;
  int32_t retry;
  int32_t release;
};
constexpr int FACEOFF_DRAW_ROWS = 7;
constexpr int FACEOFF_PLACEMENTS = 18;
constexpr int FACEOFF_FORMATIONS = 21;
constexpr int FACEOFF_POSITIONS = 7;
constexpr int FACEOFF_CENTRE_POSITION = 4;
// Frames of the game flow's faceoff update.
constexpr int FACEOFF_STOPPED_CLOCK_FRAMES = 5;
constexpr int FACEOFF_MOST_WAIT_FRAMES = 200;
constexpr int FACEOFF_SETTLE_FRAMES = 60;
constexpr float FACEOFF_LANDED_HEIGHT = 24.0f;
// Announcements.
constexpr int FACEOFF_PLACED_EVENT = 0;
constexpr int FACEOFF_DROP_EVENT = 1;
// The story key of a completed faceoff, told to the game's stories.
constexpr int FACEOFF_STORY_KEY = 32;
constexpr int FACEOFF_WON_EVENT = 2;

extern FaceoffDraw g_FaceoffDraw;

// Record access.
void FACEOFF_Prepare(int keepSpot);
void FACEOFF_SetOpening();
void FACEOFF_SetSpot(int xIndex, int zIndex);
float FACEOFF_GetSpotX();
float FACEOFF_GetSpotZ();
int FACEOFF_GetSpotXIndex();
int FACEOFF_GetSpotZIndex();
void FACEOFF_SetActive();
int FACEOFF_IsActive();
void FACEOFF_SetRefereeReady();
// The referee stands ready at the faceoff (cleared at each set-up).
int FACEOFF_IsRefereeReady();
int FACEOFF_GetState();
void FACEOFF_SetState(int state);
int FACEOFF_GetCounter();
void FACEOFF_SetCounter(int counter);
int FACEOFF_GetElapsed();
int FACEOFF_Count();
float FACEOFF_GetPlacementFacing(int index);
int FACEOFF_GetDrawRowContact(int team);
// The draw table's frames for an animation; all -1 when it is not a draw.
FaceoffDrawRow FACEOFF_LookupDraw(int animation);
// The placement offset of an index (x, z for a player whose side flag is set).
void FACEOFF_GetPlacementOffset(int index, float* x, float* z);
int FACEOFF_FormationPlacement(int formation, int position);

// Formation and placement.
int FACEOFF_ZoneForTeam(int team);
void FACEOFF_ChooseFormation(int team);
int FACEOFF_GetFormation(int team);
int FACEOFF_PositionCode(RoleRecord* role, int team);
void FACEOFF_PlacePlayer(RoleRecord* role, int team);
void FACEOFF_PlacePuckAtSpot();
void FACEOFF_ResetPlayers();
// Both teams in formation at once: each player put on his place facing his
// placement's facing and into his stance (the faceoff strategy's immediate placement).
void FACEOFF_LineUpTeams();

// Stances and the draw.
void FACEOFF_Tface(CAIObject* player);
void FACEOFF_RunTface(CAIObject* player);
void FACEOFF_StanceUpdate(CAIObject* player);
void FACEOFF_StanceEnd(LocoAnimNode* node);
void FACEOFF_TryDraw(CAIObject* player, int direction);
void FACEOFF_StartDraw(CAIObject* player, int direction);
void FACEOFF_DrawUpdate(LocoAnimNode* node);
void FACEOFF_AwardWin(CAIObject* winner);
// The game flow's faceoff update, puck down: the draw goes to the one centre
// whose draw reached its contact frame, or, when both did on one step, to
// one of them by their faceoff ratings and AI_Random; he takes the puck.
// Nothing while the draw is decided or nobody reached contact.
void FACEOFF_DecideDraw();
void FACEOFF_DropPuck();
void FACEOFF_Complete();
