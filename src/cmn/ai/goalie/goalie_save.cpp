// Least saves: the table is empty, so no save is ever chosen.
#include "cmn/ai/goalie/goalie_save.h"

#include <cstring>

#include "cmn/ai/world/ai_object.h"

const int GOALIESAVE_ZoneMirror[GOALIE_ZONES] = {0, 7, 6, 5, 4, 3, 2, 1, 8};
float g_SaveGridHalfWidth = 240.0f;
float g_SaveGridTop = 240.0f;
float g_SaveGridUnused = -240.0f;

namespace {
GoalieFrameCallbacks g_callbacks{};
}  // namespace

SaveList GOALIESAVE_Rows(int, int) { return {0, nullptr}; }
const CoverageRecord* GOALIESAVE_Coverage(int) { return nullptr; }
bool GOALIESAVE_ReadCoverageRow(const CoverageBucket&, int, CoverageRow*) { return false; }
PendingSave& GOALIESAVE_Pending(tGoalie* goalie) { return *reinterpret_cast<PendingSave*>(goalie->ai.save); }
void GOALIESAVE_BuildPlanes(tGoalie*) {}
float GOALIESAVE_PlaneDistance(const tGoalie*, int, const CFVector3&) { return 0.0f; }
CFVector3 GOALIESAVE_CellToPoint(const tGoalie*, int, int, int) { return {}; }
void GOALIESAVE_PointToCell(const tGoalie*, const CFVector3&, int* row, int* column) { *row = *column = 0; }
bool GOALIESAVE_MissHeightOk(int, float) { return false; }
bool GOALIESAVE_FitShotLine(int, const tGoalie*, int, int, int, int, int, CFVector3*) { return false; }
void GOALIESAVE_TrySave(const SaveRow&, bool, const ShotReadRecord&, int* result, CFVector3*, int*) { *result = -1; }
bool GOALIESAVE_SelectSave(bool, const ShotReadRecord&, int, CFVector3*) { return false; }
void GOALIESAVE_Update(CAIObject*) {}
CAIObject* GOALIESAVE_CheckLateralThreat(tGoalie*, int*) { return nullptr; }
void GOALIESAVE_ReactionStep(int, tGoalie*, const CAIObject*) {}
bool GOALIESAVE_TryQuickReaction(tGoalie*) { return false; }
bool GOALIESAVE_TryDownRecovery(tGoalie*) { return false; }
void GOALIESAVE_ReflexSave(tGoalie*, const CFVector3&) {}
void GOALIESAVE_OnAnimStep(LocoAnimNode*) {}
void GOALIESAVE_AnimStep(LocoAnimNode*) {}
void GOALIESAVE_AnimStepWithStickCheck(LocoAnimNode*) {}
void GOALIESAVE_ClearPending(tGoalie* goalie) { std::memset(goalie->ai.save, 0, sizeof goalie->ai.save); }
void GOALIESAVE_SetFrameCallbacks(const GoalieFrameCallbacks& callbacks) { g_callbacks = callbacks; }
const GoalieFrameCallbacks& GOALIESAVE_FrameCallbacks() { return g_callbacks; }
int GOALIESAVE_IdleAnimation(int) { return 0; }
void GOALIESAVE_FreeTables() {}
