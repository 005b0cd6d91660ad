// The audio group's play-by-play dispatch, and how many payload bytes each
// game event's sender puts there: a listener reads no byte past them.
#include "audio/cues/play_cues.h"
#include "audio/cues/situation_cues.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/puck/puck_reports.h"
#include "cmn/ai/shots/shooting.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/situation/situation.h"

namespace {

// Events sent with four values (ZYVBC_BroadcastEvent) carry 16 bytes.
constexpr int32_t kValueBytes = 4 * static_cast<int32_t>(sizeof(int32_t));

struct PlayListener {
  int32_t kind;
  GameEventListener listener;
};

constexpr PlayListener kPlayListeners[] = {
    {2, AUDIO_OnGoalieCover},      {11, AUDIO_OnCoachChallenge}, {12, AUDIO_OnOffside},
    {13, AUDIO_OnCoachCall},       {18, AUDIO_OnBoards},         {21, AUDIO_OnShotReview},
    {23, AUDIO_OnPeriodTime},      {25, AUDIO_OnPlayResumed},    {26, AUDIO_OnLineChange},
    {29, AUDIO_OnCheck},           {30, AUDIO_OnCheckNearPuck},  {31, AUDIO_OnPass},
    {32, AUDIO_OnShootoutEnd},     {33, AUDIO_OnPenaltyShot},    {34, AUDIO_OnPuckCarrier},
    {35, AUDIO_OnTurnover},        {36, AUDIO_OnCrowdReaction},  {37, AUDIO_OnGameStart},
    {38, AUDIO_FaceoffWin},        {40, AUDIO_OnHit},            {41, AUDIO_OnBreakaway},
    {42, AUDIO_OnOddManRush},      {43, AUDIO_OnPenaltyShotCall}, {44, AUDIO_OnIcingWaved},
    {46, AUDIO_OnShotMissed},      {48, AUDIO_OnRefereeCall},    {51, AUDIO_OnPowerPlayTime},
    {56, AUDIO_OnCheckStick},      {57, AUDIO_OnShot},           {59, AUDIO_OnScorerStat},
    {66, AUDIO_OnGoalieChange},    {68, AUDIO_OnFightStart},     {69, AUDIO_OnFightOver},
    {73, AUDIO_OnPenaltyOver},     {74, AUDIO_OnPenaltyBack},    {75, AUDIO_OnGoalieNamed},
    {76, AUDIO_OnStrengthChange},  {83, AUDIO_OnShotsStatistic}, {88, AUDIO_OnSave},
    {89, AUDIO_OnPeriodHorn},      {90, AUDIO_OnCall},           {95, AUDIO_OnBodyCheck},
    {101, AUDIO_OnStarPlay},
};

// Kinds the match sends for other happenings than the cues of the same number
// call: a faceoff won (a goalie's cover), a pass completed or missed (a check,
// a check near the puck), a zone entry (a crowd reaction), a clear and a dump
// (a breakaway, an odd-man rush), a pass made (a stick check). The sender
// decides what a kind means, so in a match these cues stay quiet rather than
// call what did not happen.
constexpr int32_t kKindsTheMatchSendsOtherwise[] = {
    FACEOFF_WON_EVENT, SHOT_EVENT_COMPLETED_PASS, SHOT_EVENT_MISSED_PASS, PUCK_ZONE_ENTRY_KIND,
    SHOT_EVENT_CLEAR,  SHOT_EVENT_DUMP,           SHOT_EVENT_PASS,
};

}  // namespace

int32_t AUDIO_CuePayloadLength(int32_t kind, const void* payload) {
  if (!payload) return 0;
  switch (kind) {
    case 21: return sizeof(ShotOnGoalRecord);
    case 22: return sizeof(GoalRecord);
    case 25: return sizeof(StoppageRecord);
    case SHOT_EVENT_COMPLETED_PASS: return sizeof(CompletedPassEvent);
    case SHOT_EVENT_MISSED_PASS: return sizeof(MissedPassEvent);
    case PUCK_ZONE_ENTRY_KIND: return sizeof(ZoneEntryRecord);
    case SHOT_EVENT_CLEAR: case SHOT_EVENT_DUMP: case SHOT_EVENT_SHOT: return sizeof(ShotEvent);
    case SHOT_EVENT_PASS: return sizeof(PassEvent);
    case FIGHT_EVENT_RESULT: return sizeof(FightResultPayload);
    case PENALTY_SUMMARY_EVENT: return sizeof(PenaltySummaryAnnouncement);
    case PENALTY_EXPIRY_EVENT: return sizeof(PenaltyExpiryAnnouncement);
    case 83: return sizeof(SituationClockRecord);
    case PUCK_BLOCKED_SHOT_KIND: return sizeof(BlockedShotRecord);
    case CHECK_EVENT: return sizeof(CheckAnnouncement);
    default: return kValueBytes;
  }
}

bool AUDIO_OnPlayEvent(const GameEvent& event) {
  for (const PlayListener& entry : kPlayListeners)
    if (entry.kind == event.kind) {
      entry.listener(event);
      return true;
    }
  return false;
}

bool AUDIO_MatchSendsKindOtherwise(int32_t kind) {
  for (int32_t other : kKindsTheMatchSendsOtherwise)
    if (other == kind) return true;
  return false;
}

bool AUDIO_OnMatchPlayEvent(const GameEvent& event) {
  return !AUDIO_MatchSendsKindOtherwise(event.kind) && AUDIO_OnPlayEvent(event);
}
