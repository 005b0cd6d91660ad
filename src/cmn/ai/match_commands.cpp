// Least match commands: only the clock freeze and the end-at-next-goal bytes;
// the commands of the input frames do not change them yet.
#include "cmn/ai/match_commands.h"

#include <cstring>

#include "cmn/ai/state/match_state.h"

namespace {
uint8_t state[MATCHCMD_BYTES] = {};
constexpr int kTips = 12;
constexpr int kClockFreeze = 16;
constexpr int kEndRequested = 17;
constexpr int kEndReached = 18;
}  // namespace

void CMatchCommands::Reset() {
  std::memset(state, 0, 12);
  std::memset(state + kClockFreeze, 0, 3);
}

uint8_t* CMatchCommands::State() { return state; }

bool CMatchCommands::ClockFrozen() { return state[kClockFreeze] != 0; }

void CMatchCommands::SetClockFrozen(bool frozen) {
  state[kClockFreeze] = frozen ? 1 : 0;
  if (!frozen) g_AD.tickCountdown = 0;
}

void CMatchCommands::SetTipsOn(bool on) { state[kTips] = on ? 1 : 0; }

bool CMatchCommands::TipsOn() { return state[kTips] != 0; }

void CMatchCommands::RequestEndAtNextGoal() { state[kEndRequested] = 1; }

bool CMatchCommands::EndAtNextGoalReached() { return state[kEndRequested] != 0 && state[kEndReached] != 0; }

void MATCHCMD_OnGoal() {
  if (state[kEndRequested] != 0) state[kEndReached] = 1;
}
