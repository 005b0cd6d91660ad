/*
 * Gathers statistics, clock time and penalties into one static scoreboard record, and carries the
 * small setters and helpers other match code calls on the director. DIR_UpdateScoreboard refills
 * that record in place, ranking each team's penalties through fillPenalties and penaltyEntry. The
 * getters hand out its address, so readers see the values of the last refresh and a held pointer
 * stays good. DIR_Restart chains world restore, scoreboard refresh and gameplay entry in that
 * order; the flag, delay and restart values live in g_Director.
 */
#include "cmn/ai/director/director_services.h"

#include <algorithm>
#include <cstring>

#include "camera/camera_system.h"
#include "cmn/ai/penalties/penalty_slots.h"
#include "cmn/ai/ai_objects.h"
#include "cmn/ai/director/director_init.h"
#include "cmn/ai/director/director_state.h"
#include "cmn/ai/director/director_steps.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/ai_arena.h"
#include "platform/math/math_constants.h"
#include "platform/memory/heap.h"

namespace {

constexpr int kTeamShotsOffset = 0;
constexpr int kTeamGoalsOffset = 2;
constexpr int kShownPeriodCap = 3;
constexpr int kLeavingState = 4;
constexpr int kOffIceKind = 3;
constexpr float kAverageHeight = 68.0f;
constexpr float kGirthBaseWeight = 180.0f;
constexpr float kGirthPoundsPerInch = 5.0f;
constexpr float kGirthMin = 0.8f;
constexpr float kGirthMax = 1.2f;

DirectorScoreboard scoreboard;
int shownPlayers[2] = {-1, -1};

uint8_t teamStatLowByte(int team, int offset) { return g_GameSetup.stats.teamStats[team][offset]; }

struct PenaltyEntry {
  int number;
  int time;
};

// A player leaving the match (state 4) or off the ice for good (kind 3) shows no penalty.
bool showsPenalties(int handle) {
  const PlayerObjectState* object = SKATER_GetObject(handle);
  // A handle without a player object still shows its penalties; only an existing object can rule
  // them out.
  return !object || (object->state != kLeavingState && object->kind != kOffIceKind);
}

// Adds up the player's active slots, so penalties of 120 and 45 seconds give a time of 165. With
// no active slot both fields stay DIR_NO_PENALTY, which sorts behind real times.
PenaltyEntry penaltyEntry(int team, int entry) {
  PenaltyEntry result{DIR_NO_PENALTY, DIR_NO_PENALTY};
  int handle = team * GAMESETUP_TEAM_PLAYERS + entry;
  if (!showsPenalties(handle)) return result;
  for (int slot = 0; slot < PENALTY_SLOTS; ++slot) {
    const PenaltySlot* penalty = PENALTY_Slot(handle, slot);
    if (!penalty->active) continue;
    // The first active slot replaces the marker by 0 before adding; otherwise 9999 would be
    // counted into the sum. An active slot with 0 seconds left thus still differs from no penalty.
    result.time = (result.time == DIR_NO_PENALTY ? 0 : result.time) + penalty->seconds;
    result.number = ROSTER_Jersey(g_GameSetup.data.teams[team].players[entry]);
  }
  return result;
}

void fillPenalties(int team) {
  PenaltyEntry entries[DIR_SCOREBOARD_ROSTER];
  for (int entry = 0; entry < DIR_SCOREBOARD_ROSTER; ++entry) entries[entry] = penaltyEntry(team, entry);
  // Entries equal in time and number read the same, so the plain sort, which
  // takes no scratch buffer in the step, orders them as a stable one would.
  std::sort(entries, entries + DIR_SCOREBOARD_ROSTER, [](const PenaltyEntry& a, const PenaltyEntry& b) {
    return a.time != b.time ? a.time < b.time : a.number < b.number;
  });
  // The marker entries sort last, so a team with two penalized players fills two places and zeros
  // the other three. A time of 130 seconds is stored as 2 minutes and 10 seconds.
  for (int shown = 0; shown < DIR_SCOREBOARD_SHOWN; ++shown) {
    const PenaltyEntry& entry = entries[shown];
    int index = team * DIR_SCOREBOARD_SHOWN + shown;
    bool empty = entry.time == DIR_NO_PENALTY;
    scoreboard.penaltyNumbers[index] = empty ? 0 : static_cast<uint8_t>(entry.number);
    scoreboard.penaltyMinutes[index] = empty ? 0 : static_cast<uint8_t>(entry.time / 60);
    scoreboard.penaltySeconds[index] = empty ? 0 : static_cast<uint8_t>(entry.time % 60);
  }
}

void placeNet(int net, float z, float heading) {
  CTrajectory* trajectory = AI_GetNetTrajectory(net);
  if (!trajectory) return;
  // Only x and z are set; the height in the key keeps its value.
  trajectory->keys[0].x = 0.0f;
  trajectory->keys[0].z = z;
  trajectory->keys[1] = {0.0f, 0.0f, 0.0f, 0.0f};
  trajectory->angles[0] = CAngle(heading);
}

}  // namespace

void DIR_UpdateScoreboard() {
  for (int team = 0; team < 2; ++team) {
    scoreboard.goals[team] = teamStatLowByte(team, kTeamGoalsOffset);
    scoreboard.shots[team] = teamStatLowByte(team, kTeamShotsOffset);
  }
  scoreboard.minutes = static_cast<uint8_t>(CLOCK_GetMinutes());
  scoreboard.seconds = static_cast<uint8_t>(CLOCK_GetShownSeconds());
  scoreboard.tenths = static_cast<uint8_t>(CLOCK_GetTenths());
  // The unsigned cast comes before the cap, so a negative period such as -1 becomes 65535 and
  // shows 3 instead of slipping under the cap.
  int period = static_cast<uint16_t>(g_AD.period);
  scoreboard.period = static_cast<uint8_t>(std::min(period, kShownPeriodCap));
  std::memset(scoreboard.reserved, 0, sizeof scoreboard.reserved);
  fillPenalties(0);
  fillPenalties(1);
}

void DIR_RefreshScoreboard() { DIR_UpdateScoreboard(); }

const DirectorScoreboard* DIR_GetScoreboardInfo() { return &scoreboard; }

// Writable, unlike DIR_GetScoreboardInfo; whatever a caller clears stays so until
// DIR_UpdateScoreboard writes every field again.
DirectorScoreboard* SCOREBOARD_GetData() { return &scoreboard; }

void DIR_ResetNets() {
  float spot = g_RinkExtents.goalLine - DIR_NET_OFFSET;
  DIR_Trace("net 45");
  placeNet(1, spot, kPi);
  DIR_Trace("net 44");
  placeNet(0, -spot, 0.0f);
}

void DIR_ShowTwoPlayers(int a, int b) {
  shownPlayers[0] = a;
  shownPlayers[1] = b;
}

void DIR_ShownPlayers(int* a, int* b) {
  *a = shownPlayers[0];
  *b = shownPlayers[1];
}

uint32_t* DIR_SetBit(uint32_t* word, int n, int on) {
  // The mask keeps the shift within 0 to 31, where it is defined: n = 33 gives bit 1 and n = -1
  // gives bit 31.
  uint32_t bit = 1u << (static_cast<unsigned>(n) & 31u);
  // Only exactly 1 sets the bit; other nonzero values clear it.
  if (on == 1) *word |= bit;
  else *word &= ~bit;
  return word;
}

int DIR_TestBit(uint32_t word, int n) { return (word >> (static_cast<unsigned>(n) & 31u)) & 1u; }

float DIR_HeightScale(int heightInches) {
  // A player without a height is of average size, never shrunk to nothing.
  return heightInches > 0 ? static_cast<float>(heightInches) / kAverageHeight : 1.0f;
}

float DIR_GirthScale(int heightInches, int weightPounds) {
  if (heightInches <= 0) return 1.0f;
  // At 72 inches the expected weight is (72 - 68) × 5 + 180 = 200 pounds, so 220 pounds gives 1.1,
  // while 250 gives 1.25 and is clamped to 1.2.
  float expected = (static_cast<float>(heightInches) - kAverageHeight) * kGirthPoundsPerInch + kGirthBaseWeight;
  // At 32 inches or less the expected weight is zero or negative, so the division is skipped and
  // the upper limit is used.
  float scale = expected > 0.0f ? static_cast<float>(weightPounds) / expected : kGirthMax;
  return std::clamp(scale, kGirthMin, kGirthMax);
}

// Clearing the caller's pointer makes a second call return false instead of freeing the block
// twice.
bool DIR_FreeAndNull(void** block) {
  if (!block || !*block) return false;
  MEM_free(*block);
  *block = nullptr;
  return true;
}

void DIR_SetPresentFlag(uint8_t on) { g_Director.presentFlag = on; }

void DIR_SetPresentDelay(int32_t steps) { g_Director.presentDelay = steps; }

void DIR_FocusFighters() {
  int a = -1, b = -1;
  // Without a fight the previously shown pair stays as it was.
  if (FIGHT_GetFighters(&a, &b)) DIR_ShowTwoPlayers(a, b);
}

void DIR_Restart() {
  // Set before the steps run, so code they call already sees DIR_IsRestarting return true.
  g_Director.restarting = 1;
  DIR_Trace("DIR_Restart");
  DIR_Trace("DIR_RestoreWorld");
  DIR_RestoreWorld();
  DIR_Trace("DIR_UpdateScoreboard");
  DIR_UpdateScoreboard();
  DIR_Trace("DIR_EnterGameplay");
  DIR_EnterGameplay();
}

bool DIR_IsRestarting() { return g_Director.restarting != 0; }

void DIR_RefreshDisplay() { CM_GameplayCoverage(0); }

void DIR_SetRestartValue(int32_t value) { g_Director.restartValue = value; }

int32_t DIR_GetRestartValue() { return g_Director.restartValue; }

void DIR_MarkAnimationReset() { g_Director.animationReset = 1; }

bool DIR_IsAnimationResetMarked() { return g_Director.animationReset != 0; }
