// Least two-player animations: the lists are empty and no record matches yet.
#include "cmn/ai/twoplayer/two_player.h"

namespace {
// Shared by all the list getters; its count is 0 and its records pointer null, so a caller has to
// go by count before reading records.
TwoPlayerAnimList g_EmptyList;
}

bool CTwoPlayerAnim::Match(const TwoPlayerSituation&, const CAIObject*, const CAIObject*, float*) const { return false; }
void CTwoPlayerAnim::GetFollowOffset(uint8_t, CAIObject*, CFVector3* out) const { *out = CFVector3{}; }
void CTwoPlayerAnim::GetFollowTurn(CAngle* out, uint8_t, CAIObject*) const { *out = g_Angle0; }
void CTwoPlayerAnim::GetPlacement(CFVector3* offset, CAngle* facing, const CAIObject*, const CAIObject*) const {
  *offset = CFVector3{};
  *facing = facingDifference;
}
int CTwoPlayerAnim::MirrorSign(int32_t pair) const { return pair == handednessPair ? 1 : 0; }
bool CTwoPlayerAnimOpen::Match(const TwoPlayerSituation&, const CAIObject*, const CAIObject*, float*) const {
  return false;
}
bool CTwoPlayerAnimBoard::Match(const TwoPlayerSituation&, const CAIObject*, const CAIObject*, float*) const {
  return false;
}
void CTwoPlayerAnimBoard::GetFollowOffset(uint8_t, CAIObject*, CFVector3* out) const { *out = CFVector3{}; }
void CTwoPlayerAnimBoard::GetFollowTurn(CAngle* out, uint8_t, CAIObject*) const { *out = g_Angle0; }
bool CTwoPlayerAnimBoard::FramesToBoards(const CAIObject*, float* frames) const {
  *frames = 0.0f;
  return false;
}

void TWOPLAYER_Init() {}
void TWOPLAYER_Free() {}
void TWOPLAYER_BuildCheckTable() {}
void TWOPLAYER_BuildStickTables() {}
const TwoPlayerAnimList* TWOPLAYER_GetCheckList(int type) {
  // Types 0 to 3 share the one empty list, while a negative type or one from 4 up gives null,
  // which callers must tell apart from an empty list.
  return type >= 0 && type < TWOPLAYER_CHECK_LISTS ? &g_EmptyList : nullptr;
}
const TwoPlayerAnimList* TWOPLAYER_GetStickListA() { return &g_EmptyList; }
const TwoPlayerAnimList* TWOPLAYER_GetStickListB() { return &g_EmptyList; }
int32_t TWOPLAYER_QueryCount() { return 0; }
int32_t TWOPLAYER_HitCount() { return 0; }
int32_t TWOPLAYER_HandednessPair(const CAIObject*, const CAIObject*) { return 0; }
void TWOPLAYER_DescribeSituation(TwoPlayerSituation* out, const CAIObject*, const CAIObject*) { *out = {}; }
const CTwoPlayerAnim* TWOPLAYER_FindBest(const TwoPlayerAnimList*, const CAIObject*, const CAIObject*) {
  return nullptr;
}
int TWOPLAYER_NearBoardSide(const CAIObject*, float) { return 0; }
// The window is half-open: from 5 to 10 takes frame 5 but not frame 10, so adjoining windows never
// both claim a frame. A key may have several rows, and the scan goes on past a row whose frame
// lies outside. Since key -1 ends the table, it can never be found as a key, and a table without
// that end row would be read past its end.
bool TWOPLAYER_FrameInWindow(const TwoPlayerFrameRow* table, int32_t key, float from, float to) {
  // The pointer test comes first, so a null table ends the loop before its key is read.
  for (; table && table->key != -1; ++table)
    if (table->key == key && from <= static_cast<float>(table->frame) && static_cast<float>(table->frame) < to)
      return true;
  return false;
}
