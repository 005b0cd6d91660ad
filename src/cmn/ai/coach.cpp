#include "cmn/ai/coach.h"

#include <algorithm>

#include "cmn/ai/ai_tuning.h"
#include "platform/runtime/print.h"

namespace {

// A line's code is entry [field]; the power-play code is entry [3 + field].
constexpr int32_t kStrategyCodes[10] = {1, 2, 3, 4, 5, 6, -1, 8, 8, 0};
constexpr int kPowerPlayOffset = 3;
constexpr int kLastCode = 9;

uint32_t field(uint32_t word, int shift) { return (word >> shift) & 7u; }

}  // namespace

// Power-play field 7 runs past the table; it takes the last code (0, no
// strategy), as field 6 does.
void TACTICS_Decode(uint32_t word, TacticsRecord* record) {
  record->offenceLevel = static_cast<uint8_t>(field(word, 27));
  record->defenceLevel = static_cast<uint8_t>(field(word, 24));
  for (int line = 0; line < COACH_LINES - 1; ++line) record->lineStrategy[line] = kStrategyCodes[field(word, 3 * line)];
  record->lineStrategy[COACH_LINES - 1] = record->lineStrategy[0];
  const int powerPlay = std::min(kPowerPlayOffset + static_cast<int>(field(word, 15)), kLastCode);
  record->powerPlayStrategy = kStrategyCodes[powerPlay];
}

void Coach::CopyTacticBytes(uint32_t word) {
  TACTICS_Decode(word, &tactics_);
  activeTactics_ = tactics_;
}

bool Coach::StrategyCommand(int command) {
  int step;
  uint8_t TacticsRecord::*level;
  switch (command) {
    case COACH_OFFENCE_UP: step = 1; level = &TacticsRecord::offenceLevel; break;
    case COACH_OFFENCE_DOWN: step = -1; level = &TacticsRecord::offenceLevel; break;
    case COACH_DEFENCE_UP: step = 1; level = &TacticsRecord::defenceLevel; break;
    case COACH_DEFENCE_DOWN: step = -1; level = &TacticsRecord::defenceLevel; break;
    default:
      PRINT_print(PRINT_GENERAL, "Coach::StrategyCommand - unknown command %d\n", command);
      return false;
  }
  for (TacticsRecord* record : {&activeTactics_, &tactics_})
    record->*level = static_cast<uint8_t>(std::clamp(record->*level + step, 0, COACH_MAX_LEVEL));
  return true;
}

void Coach::SetOneTimerRequest(int32_t value) {
  if (value == 0) oneTimerFrames = 0;
  // A negative window keeps the frames left.
  if (value == 1 && g_MatchTuning.oneTimerWindow >= 0) oneTimerFrames = static_cast<int8_t>(g_MatchTuning.oneTimerWindow);
  oneTimerRequest = value;
}
