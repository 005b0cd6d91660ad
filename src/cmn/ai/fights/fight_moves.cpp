/*
 * Holds the fight's moves, their timed events and the input rows as constant tables, and answers
 * lookups on them. A fighter's stance, frame and key select an input row; its next move number
 * indexes the move table, whose row gives both animations, two stances and an event list. A move's
 * first punch can be read apart from its other events, and the move swapped for a knockout one.
 * Nothing here changes at run time, so returned pointers stay valid.
 */
#include "cmn/ai/fights/fight_moves.h"

#include <iterator>

namespace {

constexpr FightEvent kE0[] = {{FIGHT_EVENT_SECONDARY, 0, 0, 2, 0, false}, {FIGHT_EVENT_SECONDARY, 1, 0, 2, 0, false}};
constexpr FightEvent kE1[] = {{FIGHT_EVENT_PUNCH, 1, 8, 100, 25, false}, {FIGHT_EVENT_IMPACT, 1, 9, 10, 0, false}};
constexpr FightEvent kE6[] = {{FIGHT_EVENT_PUNCH, 1, 7, 100, 20, false}};
constexpr FightEvent kE15[] = {{FIGHT_EVENT_PUNCH, 0, 8, 100, 30, false}, {FIGHT_EVENT_IMPACT, 0, 9, 10, 0, false}};
// Events need not stand in frame order: the impact of frame 10 comes before the helmet event of
// frame 9.
constexpr FightEvent kE21[] = {{FIGHT_EVENT_PUNCH, 1, 6, 100, 45, true},
                               {FIGHT_EVENT_IMPACT, 1, 10, 11, 0, false},
                               {FIGHT_EVENT_HELMET, 1, 9, 0, 0, false}};
constexpr FightEvent kE23[] = {{FIGHT_EVENT_CROWD, 0, 11, 0, 0, false},
                               {FIGHT_EVENT_PUNCH, 1, 11, FIGHT_KNOCKOUT_FACTOR, 0, false},
                               {FIGHT_EVENT_IMPACT, 1, 12, 13, 0, false}};
constexpr FightEvent kE24[] = {{FIGHT_EVENT_CROWD, 0, 10, 0, 0, false},
                               {FIGHT_EVENT_PUNCH, 1, 11, FIGHT_KNOCKOUT_FACTOR, 0, false},
                               {FIGHT_EVENT_IMPACT, 1, 12, 13, 0, false}};

// N is deduced from the array, so the count follows when an event is added.
template <size_t N>
constexpr FightEventList List(const FightEvent (&events)[N]) {
  return {events, static_cast<int>(N)};
}
constexpr FightEventList kNone = {nullptr, 0};

// A row's position is its move number, so inserting or reordering rows breaks nextMove in the
// input table and the cases of FIGHT_KnockoutMove.
constexpr FightMove kMoves[FIGHT_MOVES] = {
    {490, 491, 7.0f, 0, 0, List(kE0)},   {476, 477, 4.0f, 1, 8, List(kE1)},   {500, 501, 3.0f, 1, 13, List(kE1)},
    {476, 485, 3.0f, 1, 3, kNone},       {476, 476, 3.0f, 1, 1, kNone},       {478, 479, 4.0f, 2, 4, kNone},
    {484, 485, 4.0f, 3, 9, List(kE6)},   {498, 499, 4.0f, 3, 13, List(kE6)},  {486, 487, 4.0f, 2, 6, kNone},
    {484, 484, 3.0f, 3, 3, kNone},       {484, 476, 3.0f, 3, 1, kNone},       {483, 482, 6.0f, 7, 11, kNone},
    {487, 487, 4.0f, 7, 7, kNone},       {487, 479, 4.0f, 7, 5, kNone},       {487, 486, 4.0f, 6, 2, kNone},
    {499, 498, 3.0f, 13, 1, List(kE15)}, {481, 480, 6.0f, 5, 10, kNone},      {479, 479, 5.0f, 5, 5, kNone},
    {479, 487, 5.0f, 5, 7, kNone},       {479, 478, 5.0f, 4, 2, kNone},       {499, 498, 3.0f, 13, 3, List(kE15)},
    {492, 493, 5.0f, 12, 13, List(kE21)}, {489, 488, 3.0f, 12, 13, List(kE21)}, {495, 494, 5.0f, 14, 15, List(kE23)},
    {496, 497, 5.0f, 14, 16, List(kE24)},
};

constexpr FightChoice A = FIGHT_CHOICE_A, B = FIGHT_CHOICE_B, C = FIGHT_CHOICE_C, N = FIGHT_CHOICE_NONE;
constexpr int16_t kNear = FIGHT_KEY_NEAR_END;

// Stance 8 with key 3 gives move 19 in frames 0 to 4; from frame 5 on that key matches nothing.
// Stance 14 has no row, so its lookups reach the end row.
constexpr FightInputRow kInput[] = {
    {0, 0, 999, 1, 1, 0, A},      {0, 0, 999, 3, 16, 0, A},     {0, 0, 999, 2, 6, 0, A},
    {0, 0, 999, 4, 11, 0, A},     {0, 0, 999, kNear, 0, 0, N},  {8, 0, 4, 3, 19, 5, B},
    {1, 15, 18, 1, 1, 19, A},     {8, 0, 999, kNear, 0, 0, N},  {1, 0, 999, kNear, 0, 0, N},
    {9, 0, 4, 4, 14, 4, B},       {3, 14, 17, 2, 6, 18, A},     {9, 0, 999, kNear, 0, 0, N},
    {3, 0, 999, kNear, 0, 0, N},  {4, 17, 22, 1, 21, 23, C},    {10, 0, 2, 1, 5, 3, A},
    {10, 10, 15, 2, 7, 16, A},    {10, 14, 16, 1, 1, -1, C},    {4, 0, 999, kNear, 0, 0, N},
    {2, 0, 999, kNear, 0, 0, N},  {5, 0, 999, kNear, 0, 0, N},  {10, 0, 999, kNear, 0, 0, N},
    {6, 14, 18, 2, 22, 19, C},    {11, 0, 2, 2, 8, 3, A},       {11, 7, 12, 1, 2, 13, A},
    {11, 15, 20, 2, 6, -1, C},    {6, 0, 999, kNear, 0, 0, N},  {7, 0, 999, kNear, 0, 0, N},
    {11, 0, 999, kNear, 0, 0, N}, {12, 0, 999, kNear, 0, 0, N}, {13, 0, 999, kNear, 0, 0, N},
    {15, 0, 4, 3, 19, 5, B},      {16, 0, 4, 4, 14, 5, B},      {-1, 0, 0, 0, 0, 0, N},
};

}  // namespace

const FightMove* FIGHT_GetMove(int move) { return move >= 0 && move < FIGHT_MOVES ? &kMoves[move] : nullptr; }

// Moves 15 and 20 also hold a punch but have no replacement and come back unchanged, as do 23 and
// 24.
int FIGHT_KnockoutMove(int move) {
  switch (move) {
    case 1: case 2: case 21: return 23;
    case 6: case 7: case 22: return 24;
    default: return move;
  }
}

// For move 23 the crowd event is passed over and the punch with the knockout factor is returned.
const FightEvent* FIGHT_FirstPunch(int move) {
  const FightMove* m = FIGHT_GetMove(move);
  if (!m) return nullptr;
  for (int i = 0; i < m->events.count; ++i)
    if (m->events.events[i].kind == FIGHT_EVENT_PUNCH) return &m->events.events[i];
  return nullptr;
}

const FightInputRow* FIGHT_LookupMove(int stance, int frame, int key) {
  const FightInputRow* row = kInput;
  for (; row->stance != -1; ++row)
    if (row->stance == stance && row->key == key && frame >= row->firstFrame && frame <= row->lastFrame) break;
  // The end row's nextMove is 0, which is also a real move, so test the stance for -1 before using
  // it.
  return row;
}

// The count is 33 with the end row included; the pointer must not be null.
const FightInputRow* FIGHT_InputTable(int* count) {
  *count = static_cast<int>(std::size(kInput));
  return kInput;
}
