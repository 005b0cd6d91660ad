// Least award brain: every team award goes to the team with the most season points, and no player award has a winner yet.
#include "cmn/leaguelogic/award_brain.h"

#include <new>

#include "cmn/league/league_holder.h"
#include "cmn/league/records/league_team_stats_reader.h"

namespace {

constexpr int TEAM_SLOTS[] = {0, 2, 3, 9};

bool isTeamSlot(int slot) {
  for (int team : TEAM_SLOTS)
    if (slot == team) return true;
  return false;
}

AwardBrain* makeLeast() { return new (std::nothrow) AwardBrain; }

AwardBrainFactory maker = makeLeast;

}  // namespace

void AwardBrain::ChooseTeamAwards(int32_t year) {
  const League* league = League_GetActiveSeason(League_GetCurrent());
  const int32_t teams = league ? league->teamCount : 0;
  int32_t best = -1, bestPoints = -1;
  LeagueTeamStatsReader reader;
  for (int32_t team = 0; team < teams; ++team) {
    LeagueTeamStatsRecord record{};
    reader.Read(team, year, 0, &record);
    if (record.GetPoints() > bestPoints) {
      best = team;
      bestPoints = record.GetPoints();
    }
  }
  for (int slot : TEAM_SLOTS) {
    slots[slot] = AwardCandidate{};
    slots[slot].team = best;
  }
}

void AwardBrain::ChoosePlayerAwards(int32_t) {
  for (int slot = 0; slot < AWARD_SLOTS; ++slot)
    if (!isTeamSlot(slot)) slots[slot] = AwardCandidate{};
}

const AwardCandidate& AwardBrain::Candidate(int slot) const { return slots[slot >= 0 && slot < AWARD_SLOTS ? slot : 0]; }

AwardBrain* AwardBrain_Create() { return maker(); }

void AwardBrain_SetFactory(AwardBrainFactory factory) { maker = factory ? factory : makeLeast; }
