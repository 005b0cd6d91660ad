#pragma once
// What happens to a penalty after the referee's call: the assessment at the
// stoppage with the coincidental rules, serving in the four slots, the
// skaters each team may dress (5 down to 3, a queue below that), the
// once-a-second countdown with its releases, the early end of a minor on a
// power-play goal and the power-play time.

#include <cstdint>

#include "cmn/ai/penalties/penalty_slots.h"

struct Skater;

// Game events of the box.
constexpr int PENALTY_SECONDS_EVENT = 51;
constexpr int PENALTY_DOOR_EVENT = 60;
constexpr int PENALTY_SUMMARY_EVENT = 72;
constexpr int PENALTY_PP_CONTINUES_EVENT = 73;
constexpr int PENALTY_PP_NEXT_EVENT = 74;
constexpr int PENALTY_PP_ENDED_EVENT = 75;
constexpr int PENALTY_EXPIRY_EVENT = 76;
constexpr int PENALTY_POWER_PLAY_EVENT = 77;
constexpr int PENALTY_MIN_SKATERS = 3;
constexpr int PENALTY_MAX_SKATERS = 5;

// Event 72: one penalised player of the stoppage summary.
struct PenaltySummaryAnnouncement {
  int16_t seconds;
  int16_t period;
  int8_t player;  // handle, -1 none
  int8_t server;  // handle, -1 none
  uint8_t kinds[4];
  uint8_t severities[4];
  uint8_t reserved[2];
};
static_assert(sizeof(PenaltySummaryAnnouncement) == 16);

// Event 76: penalties ran out.
struct PenaltyExpiryAnnouncement {
  int32_t player;  // the first released, handle
  int32_t major;
  int32_t wasEvenStrength;
  int32_t skaters[2];
  int32_t released[2];
};
static_assert(sizeof(PenaltyExpiryAnnouncement) == 28);

// At a stoppage: the pending list becomes served penalties (nothing while a
// fight is on).
void PENALTY_AssessPending();
// One penalty into the player's (team, index within the team) first free
// slot; a goalie's is served by a teammate.
void PENALTY_Serve(int team, int player, bool minor, int32_t seconds, bool counts, int kind);
void PENALTY_ServeForGoalie(int team, int goalie, bool minor, int32_t seconds, bool counts, int kind);
// The once-a-second countdown.
void PENALTY_Update();
void PENALTY_OnGoal(int scoringTeam);
int32_t PENALTY_GetPowerPlayTime();
void PENALTY_RecordSummary(int player, int kind, int severity);
void PENALTY_AnnounceSummary(int server, int player);
void PENALTY_AnnounceExpiry(int player, int major, int wasEvenStrength, int skaters0, int skaters1, int released0,
                            int released1);
// The assessed list of the last assessment.
int PENALTY_CountAssessed();
const AssessedPenalty& PENALTY_GetAssessed(int index);
// A player's line-change value: his place in the walk over the team's lines
// in line order and slot order; 100 for a player in no line.
int PENALTY_LineChangeValue(int team, int player);

// Team strength.
int TEAM_GetSkaters(int team);
void TEAM_AddSkater(int team);
void TEAM_RemoveSkater(int team);
void TEAM_RemoveSkaterBoth();
// The player is out of the match (ejected or injured out).
bool PENALTY_IsOutOfMatch(const Skater& record);
// The team's dressed players out of the match.
int TEAM_CountOffIce(int team);
// At least 14 of the team's 20 dressed players are still in the match.
bool PENALTY_TeamCanTakePenalty(int team);
