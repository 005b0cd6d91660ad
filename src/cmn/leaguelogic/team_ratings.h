#pragma once
// A team's summary ratings on a 0..100 scale: offense, defence pairs, defense,
// power play, penalty kill, goaltending and overall, from its dressed players
// and its lines.

#include <cstdint>
#include <memory>

#include "cmn/leaguelogic/line_slots.h"
#include "cmn/leaguelogic/roster_brain.h"

// The value of a rating with no player to rate.
constexpr int32_t TEAM_RATING_EMPTY = 55;

// A mean of ratings (0..49) mapped to 0..100; TEAM_RATING_EMPTY when count is 0.
int32_t TeamRatings_MapMean(int32_t sum, int32_t count);

class TeamRatings {
 public:
  void Init(int32_t team);
  void Compute();
  void Release();

  int32_t lines[LINE_KINDS][LINE_MAX_SLOTS] = {};
  int32_t offense = 0;
  int32_t defencePairs = 0;
  int32_t defense = 0;
  int32_t powerPlay = 0;
  int32_t penaltyKill = 0;
  int32_t goaltending = 0;
  int32_t overall = 0;
  int32_t team = 0;
  int32_t level = 0;

 private:
  std::unique_ptr<RosterBrain> roster;
};
