/*
 * Computes rating changes from fixed tables and rules, without any stored state. Four modifier
 * values pick table entries, which are blended for the overall rating or used singly for the other
 * kinds; status and goalie level give flat changes that the caller combines.
 */
#include "cmn/leaguelogic/player_rating_adjustment.h"

#include <algorithm>

namespace {

constexpr int32_t GOALIE_POSITION = 4;
// Change by modifier value: P for the first three modifiers, Q for the fourth.
constexpr int32_t P[8] = {-9, -6, -3, 0, 4, 9, 14, 20};
// The fourth modifier can only lower a rating, and 0 is its neutral value; in P the neutral value
// is 3.
constexpr int32_t Q[8] = {0, -2, -4, -6, -8, -10, -11, -13};

int32_t level(int32_t value) { return std::clamp(value, 0, 7); }

bool among(int32_t kind, std::initializer_list<int32_t> kinds) {
  return std::find(kinds.begin(), kinds.end(), kind) != kinds.end();
}

}  // namespace

int32_t PlayerRating_PositionAdjustment(int32_t position, int32_t kind, int32_t modifier1, int32_t modifier2,
                                        int32_t modifier3, int32_t modifier4) {
  const int32_t p0 = P[level(modifier1)], p1 = P[level(modifier2)], p2 = P[level(modifier3)];
  const int32_t q3 = Q[level(modifier4)];
  if (position == GOALIE_POSITION) {
    if (kind == 0) return (4 * p0 + 5 * p1 + 3 * p2 + q3) / 13;
    if (among(kind, {1, 2, 7, 8})) return p0;
    if (among(kind, {5, 9, 10, 11, 12})) return p1;
    if (among(kind, {3, 4, 14})) return p2;
    return kind == 13 ? q3 : 0;
  }
  // The weights sum to 14. Modifiers 5, 3, 3, 2 give (45 + 0 + 0 - 4) / 14 = 2.
  if (kind == 0) return (5 * p0 + 6 * p1 + 2 * p2 + q3) / 14;
  if (among(kind, {1, 2, 8, 9, 10})) return p0;
  if (among(kind, {5, 11, 12, 13, 14})) return p1;
  if (among(kind, {3, 4, 7, 15, 16})) return p2;
  // Kinds in none of the groups, such as 6 and 17, stay unchanged.
  return kind == 18 ? q3 : 0;
}

int32_t PlayerRating_StatusAdjustment(int32_t position, int32_t kind, int32_t status) {
  if (position == GOALIE_POSITION) return status == 4 && kind != 4 ? -10 : 0;
  if (status == 1 || status == 5) return among(kind, {8, 10, 16, 18}) ? 0 : -10;
  if (status == 2 || status == 3) return among(kind, {4, 7, 16, 18}) ? 0 : (status == 2 ? 5 : -5);
  return 0;
}

int32_t PlayerRating_GoalieLevelAdjustment(int32_t kind, int32_t level) {
  if (kind == 4) return 0;
  return level == 4 ? 10 : level == 5 ? -10 : 0;
}
