#pragma once
// Practice modifiers: what the practice controls change for chosen players
// and their teams (ratings, a skater short, the clock held, a decisive goal).
// They arrive as controller commands so that every peer applies them at the
// same step.

#include <cstdint>

constexpr int PRACTICE_MODIFIER_KINDS = 17;
constexpr int PRACTICE_TEAM_PLAYERS = 20;
constexpr uint32_t PRACTICE_PLAYER_MASK = (1u << PRACTICE_TEAM_PLAYERS) - 1;
// The whistle cause of a practice change in live play.
constexpr int PRACTICE_WHISTLE_CAUSE = 10;

// The command's payload (12 bytes): bit j of a team's mask names player j.
struct PracticeModifierCommand {
  uint8_t kind;
  uint8_t value;  // on (non-zero) or off; kinds 0-7, 13, 15 and 16 keep the value itself
  uint8_t reserved[2];
  uint32_t mask[2];
};
static_assert(sizeof(PracticeModifierCommand) == 12);

struct PracticeModifiers {
  uint8_t ratingsAltered[2];  // modifier 16
  uint8_t shortHanded[2];     // modifier 12
  int32_t counter[2];         // modifier 11
  uint8_t clockHold;          // modifier 13
  uint8_t decisiveGoal;       // modifier 15
  uint8_t goalScored;
  uint8_t practiceActive;     // set by the practice session
};

// Applies a command (from CTRL_processframe): a kind out of range or player
// bits above 19 are dropped with a debug print. False when nothing was applied.
bool PRACTICE_ApplyModifier(const PracticeModifierCommand& command);
bool PRACTICE_IsTeamShort(int team);
bool PRACTICE_IsDecided();
void PRACTICE_NoteGoal();
// Clears the record at a game's start; the practice-active byte stays.
void PRACTICE_ResetModifiers();
const PracticeModifiers& PRACTICE_Modifiers();
bool PRACTICE_IsPracticeActive();
void PRACTICE_SetPracticeActive(bool active);
