/*
 * Decides whether a check between two skaters becomes a penalty, and asks for the whistle if so.
 * FOUL_Attempt leads: a carrier brought down on a breakaway earns a penalty shot outright;
 * otherwise FOUL_Chance plus a small random shift must reach FOUL_Threshold.
 * FOUL_ChoosePenaltyKind then turns the check type and the flags of the last hit into a kind and
 * severity, and REFCALL_MakeCall may still refuse the call. Those flags come from the latest check
 * event, so that event must describe the same hit as the record passed in.
 */
#include "cmn/ai/fouls/foul.h"

#include <cmath>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/events/event_copies.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/movement/movement.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/print.h"

namespace {
constexpr int kDisciplineRating = 14;
// The announcement's third flag word starts at byte 32: from behind, boarding, charging.
constexpr int kLastHitFlags = 32;
// The breakaway zone spans z 1676 to 3216 and, with the width applied to the absolute x, 576 to
// either side of the middle.
constexpr float kBreakawayFrom = 1316.0f + 360.0f;
constexpr float kBreakawayTo = 4176.0f - 960.0f;
constexpr float kBreakawayWidth = 576.0f;
constexpr int32_t kOffenderPause = 50;
constexpr int kPenaltyShotCall = 48;
constexpr int kTripType = 4;

const Skater* recordOf(const CAIObject* object) { return object ? SKATER_Get(object->Handle()) : nullptr; }

bool isGoalie(const CAIObject* object) { return object && object->Kind() == AI_KIND_GOALIE; }

bool isPreviousCarrier(const CAIObject* victim) {
  const Skater* previous = SKATER_GetPreviousCarrier();
  return previous && victim && previous->handle == victim->Handle();
}

float roleZ(const CAIObject* object) {
  const Skater* record = recordOf(object);
  return record && record->role ? record->role->ownZ : 0.0f;
}

// A class outside 0 to 7 weighs nothing, which removes the rating share in FOUL_Chance and leaves
// just the type's share.
float ratingClassWeight(int ratingClass) {
  if (ratingClass == 0 || ratingClass == 1) return 0.134f;
  if (ratingClass == 2 || ratingClass == 3) return 0.144f;
  if (ratingClass >= 4 && ratingClass <= 7) return 0.15f;
  return 0.0f;
}

float typeChance(const CheckRecord& record) {
  const bool carrier = record.victimHasPuck != 0;
  const float trippedBehind = roleZ(record.offender) + 96.0f < roleZ(record.victim) ? 0.13f : 0.12f;
  // A victim who was the previous carrier counts as near the puck up to 1536 units, against 384
  // for others, so a late hit after a pass is not scored as one far from the play.
  const float far = isPreviousCarrier(record.victim) ? 1536.0f : 384.0f;
  const bool away = record.victim && GetPuckDistance(*record.victim) > far;
  switch (record.type) {
    case 4: return carrier ? trippedBehind : 0.13f;
    case 5: return carrier ? trippedBehind : (record.victimSpeed > 40.0f ? 0.1295f : 0.111f);
    case 6: return carrier ? 0.113f : (away ? 0.125f : 0.113f);
    default: return carrier ? 0.112f : (away ? 0.127f : 0.112f);
  }
}

// The roll r is read as a percentage: type 4 gives kind 22 for r = 9 and kind 26 for r = 10.
int kindForType(int type, int r) {
  switch (type) {
    case 1: return r < 50 ? 29 : 23;
    case 2: return r < 85 ? 24 : 29;
    case 4: return r < 10 ? 22 : 26;
    case 5: return 25;
    case 6: return 32;
    default: return 23;
  }
}

// Away from the puck: 25 hooking becomes 34, 26 tripping 36, 32 slashing 35, the rest interference 27.
int kindAwayFromPuck(int kind) {
  switch (kind) {
    case 25: return 34;
    case 26: return 36;
    case 32: return 35;
    default: return 27;
  }
}
}  // namespace

FoulLastHit FOUL_GetLastHit() {
  const LastCheckEvent* last = EVENTS_GetLastCheck();
  if (!last) return {};
  return {last->bytes[kLastHitFlags] != 0, last->bytes[kLastHitFlags + 1] != 0, last->bytes[kLastHitFlags + 2] != 0};
}

int FOUL_PenaltySetting() { return static_cast<int>(RULESWORD_Field(6, 7)); }

// Each step of the setting lowers the bar by foulThresholdStep. Setting 0 does not reach this from
// FOUL_Attempt, which returns first.
float FOUL_Threshold(int setting) { return 1.0f - static_cast<float>(setting) * AI_Tuning.foulThresholdStep - AI_Tuning.foulThresholdBase; }

bool FOUL_Attempt(CAIObject* offender, const CheckRecord& record, int injured) {
  const int setting = FOUL_PenaltySetting();
  if (setting == 0 || !offender || !recordOf(offender)) return false;
  const FoulLastHit lastHit = FOUL_GetLastHit();
  // Tried before the roll, so a penalty shot depends on neither the chance nor the threshold.
  if (FOUL_PenaltyShot(offender, record.victim, record, lastHit)) return true;
  const float chance = FOUL_Chance(record, lastHit, injured);
  // Centres the roll near zero; multiplied by 0.01 it moves the chance by a few hundredths.
  const int r = AI_Random(8, __FILE__, __LINE__) - 4;
  if (chance + static_cast<float>(r) * 0.01f < FOUL_Threshold(setting)) return false;
  return FOUL_ChoosePenaltyKind(record, lastHit);
}

// Adds a type share and a rating share, then scales the sum by the match situation. With a rating
// fraction of 0.5, class 4 and type 4 on a victim without the puck: (0.5 * 0.3 + 0.68) * 0.15 =
// 0.1245, plus 0.13 gives 0.2545; an injury raises it to about 0.272.
float FOUL_Chance(const CheckRecord& record, const FoulLastHit&, int injured) {
  const Skater* offender = recordOf(record.offender);
  if (!offender) return 0.0f;
  const float base =
      (PLAYER_GetRatingFraction(offender, kDisciplineRating) * 0.3f + 0.68f) * ratingClassWeight(record.checkClass);
  float d = typeChance(record) + base;
  if (injured) d *= 1.07f;
  // A team already short of skaters is called a little less often.
  if (TEAM_GetSkaters(offender->team) < TEAM_GetSkaters(offender->otherTeam)) d *= 0.95f;
  const int matchType = g_GameSetup.data.gameMode;
  if (matchType >= 5 && matchType <= 8) d *= 0.98f;
  if (g_AD.period == 2) d *= 0.972f;
  else if (g_AD.period > 2) d *= 0.955f;
  if (!AI_IsPlayLive()) d *= 0.97f;
  // Placed last so that it overrides the factors above. The penalty-shot test in FOUL_Attempt has
  // already run by then and is not affected.
  if (g_PlayGlob.rules.pendingWhistle == offender->team + 2) d = 0.0f;
  return d;
}

bool FOUL_ChoosePenaltyKind(const CheckRecord& record, const FoulLastHit& lastHit) {
  const int r = AI_Random(100, __FILE__, __LINE__);
  int severity = PENALTY_MINOR;
  int kind = kindForType(record.type, r);
  // A previous carrier keeps the ordinary kinds even though the puck has gone.
  if (!record.victimHasPuck && !isPreviousCarrier(record.victim)) kind = kindAwayFromPuck(kind);
  // The hit flags can replace the kind chosen from the type. If the boarding roll fails, charging
  // is still tried, so with both flags set charging comes up in about 0.75 * 0.25, or 19%, of
  // cases. The major needs both rolls to succeed, about 2.5%.
  if (lastHit.boarding && AI_Random(100, __FILE__, __LINE__) < 25) {
    kind = 31;
    if (lastHit.fromBehind && AI_Random(100, __FILE__, __LINE__) < 10) {
      kind = 30;
      severity = PENALTY_MAJOR | PENALTY_MISCONDUCT;
    }
  } else if (lastHit.charging && AI_Random(100, __FILE__, __LINE__) < 25) {
    kind = 21;
  }
  Skater* offender = SKATER_Get(record.offender ? record.offender->Handle() : -1);
  return offender && REFCALL_MakeCall(offender, kind, severity);
}

bool FOUL_IsBreakaway(const CAIObject*, const CAIObject* victim) {
  const Skater* record = recordOf(victim);
  if (!record || !record->role) return false;
  const float x = record->role->ownX, z = record->role->ownZ;
  if (z <= kBreakawayFrom || z >= kBreakawayTo || std::abs(x) >= kBreakawayWidth) return false;
  // An attempt already under way cannot earn another penalty shot.
  if (GAME_IsShootout() || (g_GameFlow.flags & GAMEFLOW_FLAG_PENALTY_SHOT)) return false;
  const CAIObject* net = AI_GetAttackedNet(victim);
  return net && AI_OctantToTarget(victim, net->Position()) == 0;
}

bool FOUL_PenaltyShot(CAIObject* offender, CAIObject* victim, const CheckRecord& record, const FoulLastHit&) {
  if (!offender || !victim || isGoalie(offender) || isGoalie(victim) || FOUL_PenaltySetting() == 0 ||
      record.type != kTripType || !record.victimHasPuck || !FOUL_IsBreakaway(offender, victim))
    return false;
  PRINT_print(PRINT_GENERAL, "FOUL_PenaltyShot - %d hauled down %d on a breakaway: penalty shot\n", offender->Handle(),
              victim->Handle());
  return FOUL_AwardPenaltyShot(offender, victim);
}

// Goes straight to GAMEFLOW_RequestWhistle, so the limits in REFCALL_MakeCall on team and earlier
// penalties do not apply here.
bool FOUL_AwardPenaltyShot(CAIObject* offender, CAIObject* victim) {
  if (!offender || !victim) return false;
  GAME_SetShooter(static_cast<uint32_t>(victim->Handle()));
  GAME_SetShooterSide(SKATER_TeamOf(victim->Handle()));
  GAMEFLOW_RequestWhistle(offender->Handle(), FOUL_PENALTY_SHOT_KIND, 0);
  ZYVBC_BroadcastEvent(kPenaltyShotCall, offender->Handle(), FOUL_PENALTY_SHOT_KIND, -1, -1);
  FOUL_AnnouncePenaltyShot(victim);
  offender->fields.frameCountdown = kOffenderPause;
  return true;
}

// The payload is the side, then the handle, one byte each; the victim must not be null.
void FOUL_AnnouncePenaltyShot(const CAIObject* victim) {
  const uint8_t payload[2] = {uint8_t(SKATER_TeamOf(victim->Handle())), uint8_t(victim->Handle())};
  EVENTS_Send(FOUL_PENALTY_SHOT_EVENT, payload);
}

bool REFCALL_MakeCall(Skater* offender, int kind, int severity) {
  if (!offender || offender->team < 0 || !PENALTY_TeamCanTakePenalty(offender->team) ||
      GAMEFLOW_GetState() == GAMEFLOW_MATCH_OVER_STATE)
    return false;
  // With play dead, REFCALL_AdjustForStoppage may rewrite the kind and severity or refuse the
  // call, so the kind checks below must see its result.
  if (!GAMEFLOW_IsPlayLive() && !REFCALL_AdjustForStoppage(&kind, &severity)) return false;
  if (kind == 39) severity |= PENALTY_MISCONDUCT;
  const int calls = offender->penaltyCount;
  // A skater with two penalties gets no more; with one, a major is refused and other calls pass
  // about half the time.
  if (calls >= 2) return false;
  if (calls == 1 && ((severity & PENALTY_MAJOR) || AI_Random(100, __FILE__, __LINE__) < 50)) return false;
  if (kind == 37) kind = 23;
  PRINT_print(PRINT_GENERAL, "REFCALL_MakeCall - %d called for kind %d, severity 0x%x\n", offender->handle, kind,
              severity);
  GAMEFLOW_RequestWhistle(offender->handle, kind, severity);
  return true;
}
