#pragma once
// The goalie's saves: the compiled-in save table by stance and net zone, the
// 40 x 20 save grid in front of him, the choice of a save animation whose
// pose meets the puck, the pending save started so that the pose reaches the
// crossing in the frame the puck arrives, and the per-frame save step
// (lateral moves, reflex saves, smothers, recovery while down, the end of
// every save, move and recovery animation).

#include <cstdint>

#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/world/vector3.h"

class CAIObject;
class tGoalie;
struct LocoAnimNode;

// The goalie's state flags beside GOALIE_BUSY (goalie.stateFlags).
constexpr int32_t GOALIE_ANIM_OWNED = 0x4;      // cleared when an animation ends
constexpr int32_t GOALIE_SAVE_COMMITTED = 0x8;  // a save was chosen for the shot in flight

// Bits of the goalie's per-player state word (tPlayer::stickValues[3]).
constexpr int32_t GOALIE_WORD_STARTING = 0x40;
constexpr int32_t GOALIE_WORD_SAVE_WAIT = 0x80;

// Net zones: high 7 0 1, middle 6 8 2, low 5 4 3 (x > 0 side first for the +z
// net).
constexpr int GOALIE_ZONES = 9;
constexpr int GOALIE_STANCES = 10;
extern const int GOALIESAVE_ZoneMirror[GOALIE_ZONES];

// One row of the save table.
struct SaveRow {
  int32_t animation;
  int32_t endStance;
  int32_t coverage;  // 0-60
};
struct SaveList {
  int32_t count;
  const SaveRow* rows;
};
// The list of a stance 0-9 and zone 0-8; empty for stances 7-9 and outside.
SaveList GOALIESAVE_Rows(int stance, int zone);

// The coverage of a save animation's pose, bucket k the pose k frames in.
// A row entry is 0 (nothing covered) or an offset into the span pool, where
// a count n (0-2) is followed by the miss span and n save spans (first and
// last column each, -1 for none); the row's depth entry is an offset into
// the depth pool whose byte at offset + 1 is the first save span's depth.
constexpr int SAVE_GRID_ROWS = 20;
constexpr int SAVE_GRID_COLUMNS = 40;
constexpr int SAVE_BUCKETS = 10;
constexpr int SAVE_COVERAGES = 61;
struct CoverageBucket {
  uint8_t rows[SAVE_GRID_ROWS];
  uint8_t depths[SAVE_GRID_ROWS];
  const int8_t* spans;
  const int8_t* depthPool;
};
struct CoverageRecord {
  CoverageBucket buckets[SAVE_BUCKETS];
};
// The compiled-in records, generated from the goalie save animations.
extern const CoverageRecord g_SaveCoverage[SAVE_COVERAGES];
// Null outside 0-60.
const CoverageRecord* GOALIESAVE_Coverage(int index);

// What one bucket says of a row; false when the row has no entry.
struct CoverageRow {
  int missFirst;
  int missLast;
  int saveCount;
  int saveFirst;
  int saveLast;
  int depth;
};
bool GOALIESAVE_ReadCoverageRow(const CoverageBucket& bucket, int row, CoverageRow* out);
// The rows of a bucket in the order a save trial tries them: from the row
// after the first covered one, wrapping, so that the top row comes last.
// Their count; order holds up to 20.
int GOALIESAVE_RowOrder(const CoverageBucket& bucket, int* order);

// Outcome kinds of a read shot.
enum ShotOutcomeKind : int32_t {
  SHOT_ON_NET = 0,
  SHOT_WIDE_POSITIVE = 1,
  SHOT_WIDE_NEGATIVE = 2,
  SHOT_OVER = 3,
  SHOT_POST_POSITIVE = 4,
  SHOT_POST_NEGATIVE = 5,
  SHOT_CROSSBAR = 6,
};

// The shot as the goalie reads it.
struct ShotReadRecord {
  CAIObject* goalie;
  int32_t speed;  // units a step
  int32_t kind;
  int32_t zone;
  int32_t relativeZone;  // the zone the save table is read with
};

// The pending save, kept in SGoalieAI::save (nine 32-bit words): the
// coverage record is kept by its index so that the record streams whole.
struct PendingSave {
  int32_t framesToContact;
  int32_t leadFrames;
  int32_t animation;  // 0 none
  int16_t counter;
  int16_t pending;
  int32_t coverage;
  float playback;
  CFVector3 contact;
};
static_assert(sizeof(PendingSave) == 36);
PendingSave GOALIESAVE_GetPending(const tGoalie* goalie);
void GOALIESAVE_SetPending(tGoalie* goalie, const PendingSave& pending);

// The grid: half-width and top set at start-up.
extern float g_SaveGridHalfWidth;
extern float g_SaveGridTop;
extern float g_SaveGridUnused;

// The object when it is a goalie, else none.
tGoalie* GOALIESAVE_AsGoalie(CAIObject* object);
// The goalie defends the -z net (by its net, else by where he stands).
bool GOALIESAVE_DefendsNegativeEnd(const CAIObject* goalie);

// The goalie's front and side planes from his position and heading.
void GOALIESAVE_BuildPlanes(tGoalie* goalie);
// Signed distance of a point from plane 0 (front) or 1 (side).
float GOALIESAVE_PlaneDistance(const tGoalie* goalie, int plane, const CFVector3& point);

CFVector3 GOALIESAVE_CellToPoint(const tGoalie* goalie, int row, int column, int depth);
void GOALIESAVE_PointToCell(const tGoalie* goalie, const CFVector3& point, int* row, int* column);

bool GOALIESAVE_MissHeightOk(int kind, float height);
bool GOALIESAVE_FitShotLine(int kind, const tGoalie* goalie, int zone, int row, int first, int last, int depth,
                            CFVector3* contact);
// One row: result frames to contact, or -1 when it does not fit.
void GOALIESAVE_TrySave(const SaveRow& row, bool save, const ShotReadRecord& record, int* result, CFVector3* contact,
                        int* lead);
bool GOALIESAVE_SelectSave(bool save, const ShotReadRecord& record, int stance, CFVector3* contact);

// The per-frame save step of one goalie.
void GOALIESAVE_Update(CAIObject* goalie);
// The puck when the goalie must move sideways (side 0 or 1), else none.
CAIObject* GOALIESAVE_CheckLateralThreat(tGoalie* goalie, int* side);
void GOALIESAVE_ReactionStep(int side, tGoalie* goalie, const CAIObject* target);
bool GOALIESAVE_TryQuickReaction(tGoalie* goalie);
bool GOALIESAVE_TryDownRecovery(tGoalie* goalie);
void GOALIESAVE_ReflexSave(tGoalie* goalie, const CFVector3& crossing);
// The step callback of every save, move and recovery animation, and its two
// wrappers (the second runs the stick-check step first).
void GOALIESAVE_OnAnimStep(LocoAnimNode* node);
void GOALIESAVE_AnimStep(LocoAnimNode* node);
void GOALIESAVE_AnimStepWithStickCheck(LocoAnimNode* node);
void GOALIESAVE_ClearPending(tGoalie* goalie);

// The frame callbacks the stance and pose module installs: stance moves,
// saves, down stances, the idle loop's step and the stance's frame.
struct GoalieFrameCallbacks {
  LocoUpdateCallback move;
  LocoUpdateCallback save;
  LocoUpdateCallback down;
  LocoEndCallback idleStep;
  LocoUpdateCallback stance;
};
void GOALIESAVE_SetFrameCallbacks(const GoalieFrameCallbacks& callbacks);
const GoalieFrameCallbacks& GOALIESAVE_FrameCallbacks();

// The idle loop of a stance (0 none).
int GOALIESAVE_IdleAnimation(int stance);

// Nothing is allocated: the tables are compiled in.
void GOALIESAVE_FreeTables();
