#pragma once
// The team object's tactic selections: the record decoded from the team's
// 32-bit strategy word and the record in force, and the commands that change them.
//
// Strategy word: bits 0-2, 3-5, 6-8 and 9-11 the strategy fields of lines 0 to
// 3 (line 4 takes line 0's), bits 15-17 the power-play field, bits 24-26 the
// defence level and bits 27-29 the offence level (0 to 4 each).

#include <cstdint>

constexpr int COACH_LINES = 5;
constexpr int COACH_MAX_LEVEL = 4;

struct TacticsRecord {
  uint8_t offenceLevel;
  uint8_t defenceLevel;
  int32_t lineStrategy[COACH_LINES];
  int32_t powerPlayStrategy;
};
static_assert(sizeof(TacticsRecord) == 28);

// Fills record from the strategy word.
void TACTICS_Decode(uint32_t word, TacticsRecord* record);

// Strategy commands: raise or lower the offence or the defence level.
enum CoachStrategyCommand {
  COACH_OFFENCE_UP = 0,
  COACH_OFFENCE_DOWN = 1,
  COACH_DEFENCE_UP = 2,
  COACH_DEFENCE_DOWN = 3,
};

class Coach {
 public:
  // Decodes word into the team's tactics and puts the whole record in force.
  void CopyTacticBytes(uint32_t word);
  // Raises or lowers a level by one within 0 to 4, in both records; false, and
  // nothing changed, for a command outside 0 to 3.
  bool StrategyCommand(int command);

  const TacticsRecord& Tactics() const { return tactics_; }
  const TacticsRecord& ActiveTactics() const { return activeTactics_; }

  // The live score and the shootout goals of the match.
  int16_t score = 0;
  int16_t shootoutGoals = 0;
  // Skaters on the ice, goalie excluded (5 at full strength).
  uint8_t skatersOnIce = 5;
  // Handle of the team's last puck toucher, -1 none.
  int32_t lastPuckToucher = -1;

  // The five line records (seven handles each, -1 none) copied in when a
  // line is set, the change counter an announced change clears, hero mode.
  int32_t lines[COACH_LINES][7] = {{-1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1},
                                   {-1, -1, -1, -1, -1, -1, -1}, {-1, -1, -1, -1, -1, -1, -1},
                                   {-1, -1, -1, -1, -1, -1, -1}};
  uint16_t changeCounter = 0;
  bool heroMode = false;
  // The two modifiers every rating recompute of the team's players adds,
  // each times its per-rating weight; cleared by the rating unpack.
  int8_t ratingModifierA = 0;
  int8_t ratingModifierB = 0;
  // The position table (0 goalie, 1 to 5 skaters, 6 extra attacker) and the
  // defensive coverage places, skater handles, -1 empty.
  int32_t positions[7] = {-1, -1, -1, -1, -1, -1, -1};
  int32_t coverage[7] = {-1, -1, -1, -1, -1, -1, -1};

  // A user asks for a one-timer (1) or drops the request (0): value 1 opens
  // the tuning's one-timer window, the request becomes the value.
  void SetOneTimerRequest(int32_t value);
  static constexpr uint8_t kNoReceiver = 255;
  int32_t oneTimerRequest = 0;
  int8_t oneTimerFrames = 0;
  // The controller index of the user who asked, kNoReceiver for none.
  uint8_t oneTimerReceiver = kNoReceiver;

 private:
  TacticsRecord activeTactics_{};
  TacticsRecord tactics_{};
};
