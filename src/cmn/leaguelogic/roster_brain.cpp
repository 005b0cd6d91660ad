// Least roster brain: every roster entry counts as an available skater (no positions, injuries or lines yet); its kind is 0.
#include "cmn/leaguelogic/roster_brain.h"

namespace {

constexpr int32_t EVERY_ROW = 256;  // dressed values below this: the whole roster

}  // namespace

RosterBrain::RosterBrain(int32_t teamIndex) : team(teamIndex) {
  roster.selection = EVERY_ROW;
  LeagueRosterInfoReader().ReadRoster(team, &roster);
}

int32_t RosterBrain::CountAvailableSkaters() const { return roster.playerCount; }

int32_t RosterBrain::FindPositionById(int32_t player) const {
  for (int32_t i = 0; i < roster.playerCount && i < LEAGUE_ROSTER_ROWS; ++i)
    if (roster.playerIndex[i] == player) return i;
  return -1;
}

void RosterBrain::UpdateCondition(int32_t position, int32_t kind, int32_t endDay) {
  if (position < 0 || position >= LEAGUE_ROSTER_ROWS) return;
  conditionKind[position] = kind;
  conditionEnd[position] = endDay;
}

int32_t RosterBrain::ConditionKind(int32_t position) const {
  return position >= 0 && position < LEAGUE_ROSTER_ROWS ? conditionKind[position] : 0;
}
