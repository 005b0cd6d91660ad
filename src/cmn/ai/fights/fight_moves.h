#pragma once
// The fight's tables: the 25 moves with their animations, blends, stances
// and events, the knockout replacements and the input table that maps a
// fighter's stance, animation frame and key to his next move.

#include <cstdint>

constexpr int FIGHT_MOVES = 25;
constexpr int FIGHT_KEY_NEAR_END = 4096;
constexpr int FIGHT_KNOCKOUT_FACTOR = 10000;

enum FightEventKind : uint8_t {
  FIGHT_EVENT_SECONDARY,
  FIGHT_EVENT_PUNCH,
  FIGHT_EVENT_IMPACT,
  FIGHT_EVENT_HELMET,
  FIGHT_EVENT_CROWD,
};

// One move event: side 0 the attacker, 1 the defender.
struct FightEvent {
  FightEventKind kind;
  uint8_t side;
  int16_t frame;
  int16_t value;   // selector of a secondary animation, factor of a punch, second frame of an impact
  int16_t power;   // a punch's power
  bool triple;     // a punch may triple
};

struct FightEventList {
  const FightEvent* events;
  int count;
};

struct FightMove {
  int16_t attackerAnim;
  int16_t defenderAnim;
  float blend;
  int8_t attackerStance;
  int8_t defenderStance;
  FightEventList events;
};

// The computer's choice rule of an input row.
enum FightChoice : uint8_t { FIGHT_CHOICE_NONE, FIGHT_CHOICE_A, FIGHT_CHOICE_B, FIGHT_CHOICE_C };

struct FightInputRow {
  int8_t stance;  // -1 ends the table
  int16_t firstFrame;
  int16_t lastFrame;
  int16_t key;
  int8_t nextMove;
  int16_t windowEnd;  // -1: the animation's last frame - 1
  FightChoice choice;
};

// The move's row; null outside 0..24.
const FightMove* FIGHT_GetMove(int move);
// The move that replaces a move whose first punch would knock the defender
// out (1, 2, 21 -> 23; 6, 7, 22 -> 24); the move itself otherwise.
int FIGHT_KnockoutMove(int move);
// The move's first punch event, null when it has none.
const FightEvent* FIGHT_FirstPunch(int move);
// The first row for the stance, the frame (truncated) and the key; the end
// row (stance -1) when none matches.
const FightInputRow* FIGHT_LookupMove(int stance, int frame, int key);
// The input table, its rows in order up to and including the end row.
const FightInputRow* FIGHT_InputTable(int* count);
