/*
 * Decides whether a hit injures its victim, records the result and later lets lightly hurt players
 * return. A hit passes through the roll, the stored record, the final outcome, the announcement
 * and then removal from play. The periodic tick runs the countdown down afterwards. The player
 * record and the roster flags carry the same injury, so a change to one is followed by writing the
 * other.
 */
#include "cmn/ai/penalties/injury.h"

#include <cstring>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/ai_random.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {
constexpr int kMinImpact = 17;
constexpr int kRating = 16;
constexpr int kBodyParts = 17;
constexpr uint32_t kInjuriesOn = 1u << 12;
// The bound of the first draw by slider position; a smaller bound makes an injury likelier.
constexpr int32_t kSliderRanges[8] = {350, 300, 250, 200, 150, 100, 75, 50};
// Outcome m by the roll r (2, 3) and AI_Random(4).
constexpr int kOutcomes[2][4] = {{2, 2, 2, 1}, {2, 2, 2, 3}};
constexpr int kMayReturn = 1;
constexpr int kSerious = 3;
// Indexed by outcome; outcome 1 does not stop play, so its entry goes unused.
constexpr int kInjuryWhistle[4] = {0, 0, 19, 17};
constexpr int32_t kBenchAvailable = 1;
constexpr int32_t kShiftBench = 1;
constexpr int kTickSeconds = 10;
// The roster entry's flags word keeps the injury in bits 20-24 (body part) and 25-27 (outcome).
constexpr uint32_t kRosterInjuryMask = 0xFFu << 20;

Skater* recordOf(const CAIObject* object) { return object ? SKATER_Get(object->Handle()) : nullptr; }

void writeRoster(const Skater& record) {
  if (record.team < 0) return;
  // The remainder of the handle is the player's index within his team. Old injury bits are cleared
  // first, so a recovery erases them as well.
  uint32_t& flags = g_GameSetup.data.teams[record.team].players[record.handle % SKATER_TEAM_PLAYERS].flags;
  flags = (flags & ~kRosterInjuryMask) | (uint32_t(record.injuryBodyPart & 0x1F) << 20) |
          (uint32_t(record.injured & 7) << 25);
}

bool lineChangeUnderWay() { return !ACTOR_SlotsSettled(); }
}  // namespace

int32_t INJURY_SliderRange() {
  const uint32_t position = (g_GameSetup.data.sliders[0] >> 12) & 0xF;
  // Positions 8 to 15 fit in the four bits but not in the table, and use its last entry.
  return kSliderRanges[position < 8 ? position : 7];
}

int INJURY_Roll(const CAIObject* victim, int impact) {
  const Skater* record = recordOf(victim);
  if (!record || !record->role || GAME_IsShootout() || record->role->role == ROLE_NONE || impact < kMinImpact ||
      lineChangeUnderWay())
    return 0;
  // A lower rating raises the limit: rating 60 gives (110 - 60) / 10 = 5, so draws 0 to 5 injure,
  // which is 6 in 200 with a slider range of 200.
  const int d = (110 - PLAYER_GetRating(record, kRating)) / 10;
  if (AI_Random(INJURY_SliderRange(), __FILE__, __LINE__) > d) return 0;
  // The harder the hit, the likelier the graver result: an impact of 60 gives 3 in 20 cases of
  // 100.
  return AI_Random(100, __FILE__, __LINE__) < impact / 3 ? 3 : 2;
}

int INJURY_Apply(int impact, CAIObject* victim, const CAIObject* hitter) {
  const int result = INJURY_Roll(victim, impact);
  if (result == 0) return 0;
  Skater* record = recordOf(victim);
  ++PENALTY_Block().injuryCount[record->team];
  record->injuryBodyPart = AI_Random(kBodyParts, __FILE__, __LINE__) + 1;
  // The countdown starts between 100 and 199.
  record->injuryCountdown = AI_Random(100, __FILE__, __LINE__) + 100;
  // This holds the roll for the moment; the hit check replaces it with the final outcome and
  // writes the roster again.
  record->injured = result;
  writeRoster(*record);
  PENALTY_Block().lastInjuryHitter = hitter ? hitter->Handle() : -1;
  return result;
}

bool INJURY_CheckHit(CAIObject* hitter, CAIObject* victim, int impact, const CheckRecord& record) {
  Skater* player = recordOf(victim);
  // A player already injured is passed over, so a second hit cannot restart his countdown.
  if (!player || player->team < 0 || !(g_GameSetup.data.rulesWord & kInjuriesOn) || player->injured != 0 ||
      !GAMEFLOW_IsPlayLive() || !PENALTY_TeamCanTakePenalty(player->team))
    return false;
  const int r = INJURY_Apply(impact, victim, hitter);
  if (r == 0) return false;
  // Three draws in four give outcome 2 for either roll; the fourth gives 1 after a roll of 2, and
  // 3 after a roll of 3.
  const int m = kOutcomes[r - 2][AI_Random(4, __FILE__, __LINE__)];
  player->injured = m;
  player->injuryKind = m;
  writeRoster(*player);
  GAME_SetInjurySeverity(m);
  INJURY_Announce(record, player->handle, m, player->injuryBodyPart);
  // The countdown runs once every 10 seconds of game clock.
  PRINT_print(PRINT_GENERAL,
              "INJURY_CheckHit - %d is injured (outcome %d, body part %d): %s, countdown %d (%d game seconds)\n",
              player->handle, m, player->injuryBodyPart, m == kMayReturn ? "may return" : "out of the match",
              player->injuryCountdown, player->injuryCountdown * kTickSeconds);
  // Play goes on for outcome 1 and he only leaves the desired line-up; the other outcomes request
  // a whistle and order him off.
  if (m == kMayReturn) {
    ACTOR_RemoveFromDesired(player->handle);
    return true;
  }
  GAMEFLOW_RequestWhistle(player->handle, kInjuryWhistle[m], 0);
  ACTOR_OrderInjuredOff(player->handle);
  return true;
}

void INJURY_Tick() {
  if (GAME_IsShootout() || !GAMEFLOW_IsPlayLive() || CLOCK_GetTicks() != 0 || CLOCK_GetSeconds() % kTickSeconds != 0)
    return;
  PenaltyBlock& block = PENALTY_Block();
  // Several calls can fall on the same clock second, and this lets only the first one count.
  if (block.injuryTickSecond == CLOCK_GetSeconds()) return;
  block.injuryTickSecond = int16_t(CLOCK_GetSeconds());
  for (int handle = 0; handle < SKATER_PLAYERS; ++handle) {
    Skater* record = SKATER_Get(handle);
    // A countdown at 0 is not running; one that reaches 0 here passes this line once.
    if (record->injuryCountdown <= 0 || --record->injuryCountdown > 0) continue;
    PRINT_print(PRINT_GENERAL, "INJURY_Tick - %d's injury time is over (outcome %d)\n", handle, record->injured);
    // Other outcomes keep the injury after the countdown, so those players stay out.
    if (record->injured != kMayReturn) continue;
    record->injured = 0;
    record->injuryKind = 0;
    record->placementStatus = kBenchAvailable;
    record->shiftState = kShiftBench;
    writeRoster(*record);
    // Only the order to leave injured is withdrawn; a different order given since then stands.
    if (record->role && record->role->order == ORDER_INJURED_OFF) record->role->order = ORDER_NONE;
    PRINT_print(PRINT_GENERAL, "INJURY_Tick - %d returns to the bench, available again\n", handle);
  }
}

void INJURY_Announce(const CheckRecord& record, int victim, int outcome, int bodyPart) {
  InjuryAnnouncement payload;
  // Zeroing the whole payload leaves the position at 0 when the victim's object is not found.
  std::memset(&payload, 0, sizeof payload);
  payload.offender = record.offender ? record.offender->Handle() : -1;
  payload.checkType = record.type;
  payload.impact = record.impact;
  payload.playStopped = outcome == kMayReturn ? 0 : 1;
  payload.serious = outcome == kSerious ? 1 : 0;
  payload.outcome = outcome;
  payload.bodyPart = bodyPart;
  payload.time = g_ZYVTimer.simClock.Now();
  payload.team = static_cast<uint8_t>(SKATER_TeamOf(victim));
  payload.victim = static_cast<int8_t>(victim);
  payload.checkClass = record.checkClass;
  if (const CAIObject* player = AI_GetObject(victim)) {
    const CFVector3 at = player->Position();
    payload.position[0] = at.x;
    payload.position[1] = at.y;
    payload.position[2] = at.z;
  }
  EVENTS_Send(INJURY_EVENT, &payload);
}
