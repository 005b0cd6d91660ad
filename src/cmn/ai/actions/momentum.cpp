/*
 * Keeps a momentum value for each team in g_AD.momentum and moves it as game events arrive. The
 * listeners at the end turn an event's payload into a kind and a team; AI_AddEventMomentum drops
 * or scales it and hands a change for each team to MOMENTUM_Apply. That goes through MOMENTUM_Add,
 * which applies the slider and the clamp, and adds the jumps at the threshold. MOMENTUM_Decay is a
 * separate path that calls MOMENTUM_Add directly.
 */
#include "cmn/ai/actions/momentum.h"

#include <algorithm>

#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/play_queries.h"
#include "cmn/ai/events/event_broadcaster.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/listeners/cue_services.h"
#include "cmn/ai/penalties/injury.h"
#include "cmn/ai/skaters/skaters.h"
#include "platform/runtime/print.h"

namespace {

struct EventChange {
  int32_t team, other;
};
// Indexed by event kind: first the change for the team the event is raised for, then the rival's.
// A row left out would silently read as 0, 0.
constexpr EventChange kEventChanges[MOMENTUM_EVENT_KINDS] = {
    {-125, 150}, {-125, 300}, {-125, 125}, {-125, 300}, {-125, 125}, {-125, 150},
    {-125, 150}, {-125, 300}, {0, 50},     {0, 125},    {0, 125},    {0, 150},
    {150, 0},    {300, 0},    {300, 0},    {50, -125},  {0, 50},     {-150, -150}};
constexpr int32_t kEventBase[4] = {25, 10, 0, 0};
// Kinds 15 to 17 come from the foul, fight and game start listeners and still count while play is
// stopped; an injury's 13 or 14 does not.
constexpr int kFirstKindWhileStopped = 15;

int32_t& Value(int team) { return g_AD.momentum[team == 1 ? 1 : 0]; }

int32_t Clamped(int32_t value) { return std::clamp(value, 0, MOMENTUM_MAX); }

bool SpecialMode() {
  const uint8_t mode = g_GameSetup.data.gameMode;
  return mode >= 5 && mode <= 8;
}

constexpr int kFoulCausesFrom = 21;

// The event's integer arguments, or null (with a debug print) when it came without them.
const int32_t* Arguments(const GameEvent& event, const char* listener) {
  // Only a null payload is caught; the length is not known here, so the event must carry as many
  // values as the listener indexes.
  if (!event.payload) PRINT_print(PRINT_GENERAL, "%s - game event %d came without its values\n", listener, event.kind);
  return static_cast<const int32_t*>(event.payload);
}

void AddEventMomentum(const char* listener, int code, int team) {
  PRINT_print(PRINT_GENERAL, "%s - momentum code %d for team %d\n", listener, code, team);
  AI_AddEventMomentum(code, team);
}

}  // namespace

int32_t MOMENTUM_Get(int team) { return Clamped(Value(team)); }

void MOMENTUM_Add(int team, int32_t delta) {
  // The division drops the fraction: at slider 10 the share is 10, and a change of 125 moves the
  // value by 1250 / 20 = 62.
  const int32_t share = 20 - RULESWORD_MomentumSlider();
  // 64-bit: a change of any size cannot overflow before the clamp.
  const int64_t moved = int64_t{MOMENTUM_Get(team)} + int64_t{share} * delta / 20;
  Value(team) = static_cast<int32_t>(std::clamp<int64_t>(moved, 0, MOMENTUM_MAX));
}

void MOMENTUM_Apply(int team, int32_t delta) {
  const int32_t threshold = AI_GetMomentumThreshold();
  const int32_t before = MOMENTUM_Get(team);
  MOMENTUM_Add(team, delta);
  const int32_t after = MOMENTUM_Get(team);
  if (delta > 0 && before < threshold && after >= threshold) {
    // The bonus passes through the slider as well, so at slider 10 it adds 180.
    MOMENTUM_Add(team, MOMENTUM_CROSSING_BONUS);
    const int other = team == 1 ? 0 : 1;
    if (MOMENTUM_Get(other) > threshold) Value(other) = threshold + MOMENTUM_CROSSING_BONUS;
  } else if (delta <= 0 && before >= threshold && after < threshold) {
    // A fall through the threshold lands on half of it whatever the size of the change: with a
    // threshold of 500, going from 520 to 395 stores 250.
    Value(team) = threshold / 2;
  }
}

void MOMENTUM_Reset(int team) { Value(team) = 0; }

void MOMENTUM_ResetAll() {
  MOMENTUM_Reset(0);
  MOMENTUM_Reset(1);
}

void AI_AddEventMomentum(int kind, int team) {
  if (kind < 0 || kind >= MOMENTUM_EVENT_KINDS || GAME_IsShootout()) return;
  if (AI_IsPlayStopped() && kind < kFirstKindWhileStopped) return;
  // Only the table's change is halved, not the base: kind 13 with base 10 at uneven strength gives
  // 10 + 300 / 2 = 160 to the team and 10 to the other.
  const int32_t divisor = !GAME_IsEvenStrength() || SpecialMode() ? 2 : 1;
  const int32_t base = kEventBase[RULESWORD_Field(0, 3)];
  const int other = team == 1 ? 0 : 1;
  // The order matters: a crossing here may rewrite the other team's value, and the next line then
  // works on the rewritten one.
  MOMENTUM_Apply(team, base + kEventChanges[kind].team / divisor);
  MOMENTUM_Apply(other, base + kEventChanges[kind].other / divisor);
  PRINT_print(PRINT_GENERAL, "AI_AddEventMomentum - kind %d for team %d: momentum %d and %d (threshold %d)\n", kind,
              team, MOMENTUM_Get(0), MOMENTUM_Get(1), AI_GetMomentumThreshold());
}

void MOMENTUM_Decay() {
  if (AI_IsPlayStopped()) return;
  const int32_t threshold = AI_GetMomentumThreshold();
  for (int team = 0; team < 2; ++team) {
    if (MOMENTUM_Get(team) < threshold) continue;
    MOMENTUM_Add(team, -1);
    // MOMENTUM_Add knows no threshold, so the drop to half is repeated here as in MOMENTUM_Apply.
    if (MOMENTUM_Get(team) < threshold) {
      Value(team) = threshold / 2;
      PRINT_print(PRINT_GENERAL, "MOMENTUM_Decay - team %d falls below the threshold: momentum %d\n", team,
                  MOMENTUM_Get(team));
    }
  }
}

int MOMENTUM_GoalCode(int s, int o) {
  // Tested first, since 1-0 is also a lead of one and would otherwise give code 1.
  if (s + o == 1) return 2;
  if (s > o) return s - o == 1 ? 1 : s - o == 2 ? 3 : 0;
  if (s == o) return 6;
  return o - s == 1 ? 4 : o - s == 2 ? 5 : 0;
}

void MOMENTUM_OnGoal(const GameEvent& event) {
  const auto* goal = static_cast<const GoalRecord*>(event.payload);
  if (!goal) {
    PRINT_print(PRINT_GENERAL, "MOMENTUM_OnGoal - goal event without its record\n");
    return;
  }
  // The lamp comes before the announce test, so it lights even for a goal that moves no momentum.
  CUE_Services().LightGoalLamp(goal->puck.z > 0.0f ? 1 : 0);
  if (!goal->announce) return;
  // The statistics listener, first for the kind, has counted the goal in the
  // team objects' goals (or shootout goals) already.
  const int team = goal->scoringTeam == 1 ? 1 : 0;
  const Coach& scorers = MATCH_GetCoach(team);
  const Coach& others = MATCH_GetCoach(1 - team);
  AddEventMomentum("MOMENTUM_OnGoal", MOMENTUM_GoalCode(scorers.score, others.score), team);
  // Exactly two fewer, such as 3 against 5; this is a second event on top of the score code.
  if (scorers.skatersOnIce + 2 == others.skatersOnIce) AddEventMomentum("MOMENTUM_OnGoal", 7, team);
}

void MOMENTUM_OnGameStart(const GameEvent& event) {
  const int32_t* values = Arguments(event, "MOMENTUM_OnGameStart");
  if (!values || values[0] <= 0) return;
  AddEventMomentum("MOMENTUM_OnGameStart", 17, 0);
  AddEventMomentum("MOMENTUM_OnGameStart", 17, 1);
}

void MOMENTUM_OnInjury(const GameEvent& event) {
  const auto* record = static_cast<const InjuryAnnouncement*>(event.payload);
  if (!record) return;
  const int handle = record->victim;
  const int team = SKATER_TeamOf(handle);
  if (team < 0) return;
  AddEventMomentum("MOMENTUM_OnInjury", PLAYER_IsStar(SKATER_Get(handle)) ? 14 : 13, team);
}

void MOMENTUM_OnFoulWhistle(const GameEvent& event) {
  const int32_t* values = Arguments(event, "MOMENTUM_OnFoulWhistle");
  if (!values || values[1] < kFoulCausesFrom) return;
  const int team = SKATER_TeamOf(values[0]);
  if (team >= 0) AddEventMomentum("MOMENTUM_OnFoulWhistle", 15, team);
}

void MOMENTUM_OnFightResult(const GameEvent& event) {
  const auto* result = static_cast<const FightResultPayload*>(event.payload);
  if (!result) return;
  // Any other outcome moves nothing.
  if (result->outcome == 2) AddEventMomentum("MOMENTUM_OnFightResult", 16, 0);
  if (result->outcome == 3) AddEventMomentum("MOMENTUM_OnFightResult", 16, 1);
}
