/*
 * Decides whether a point along a straight board falls in one of that board's open stretches, by
 * walking a table chosen by board number and rink width.
 */
#include "cmn/ai/movement/board_stretch.h"

#include "cmn/ai/world/ai_arena.h"

namespace {

// Each list of (from, to) pairs ends with a value not above -10000.
constexpr float kEnd = -999999.0f;
constexpr float kNarrowing = 240.0f;
constexpr float kWideRinkHalfWidth = 2160.0f;

constexpr float kBoard1[] = {-1829, -269, 270, 1080, 1365, 1829, kEnd};
constexpr float kBoard3[] = {-4375, -2039, 1740, 2339, 2640, 3840, kEnd};
constexpr float kBoard5[] = {-4482, -3845, -3840, -1070, 1007, 4354, kEnd};
constexpr float kBoard7[] = {-1821, -1368, -1350, -1102, -1079, -239, 1, 870, 1066, 1829, kEnd};
constexpr float kWideBoard1[] = {-2184, -363, 361, 1453, 1477, 1740, 1746, 2204, kEnd};
constexpr float kWideBoard3[] = {-4715, -4400, -4377, -2058, 1740, 2339, 2640, 3840, kEnd};
constexpr float kWideBoard5[] = {-4487, -3858, -3855, -1007, 995, 4376, 4402, 4761, kEnd};
constexpr float kWideBoard7[] = {-2205, -1743, -1445, -241, 0, 1143, 1431, 2189, kEnd};

const float* Stretches(int board, bool wide) {
  switch (board) {
    case 1: return wide ? kWideBoard1 : kBoard1;
    case 3: return wide ? kWideBoard3 : kBoard3;
    case 5: return wide ? kWideBoard5 : kBoard5;
    case 7: return wide ? kWideBoard7 : kBoard7;
    default: return nullptr;
  }
}

}  // namespace

bool BOARDS_InOpenStretch(const CFVector3& point, int board) {
  const float* list = Stretches(board, g_RinkExtents.halfWidth > kWideRinkHalfWidth);
  if (!list) return false;
  // End boards run along x and side boards along z; the distance from the board is not tested.
  const float c = (board == 1 || board == 7) ? point.x : point.z;
  // On board 1 the pair 270 to 1080 accepts values strictly between 510 and 840. The end value
  // fails the first test, so the second never reads past the array.
  for (; list[0] > -10000.0f && list[1] > -10000.0f; list += 2)
    if (list[0] + kNarrowing < c && c < list[1] - kNarrowing) return true;
  return false;
}
