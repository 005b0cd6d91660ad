// The faceoff cue with the summaries it tells, the score situation after a
// goal and the stoppage summary.
#include <algorithm>

#include "audio/audio_event.h"
#include "audio/cues/cue_helpers.h"
#include "audio/cues/cue_state.h"
#include "audio/cues/play_cues.h"
#include "audio/cues/situation_cues.h"
#include "audio/sound_event_post.h"

namespace {

constexpr int32_t kMediumCheer = 165;
constexpr int32_t kShootout = 255;
constexpr int32_t kSeriesDone = 6;

// The order matters: these values are compared with the number from AUDIO_GetSummaryIndex, so
// kLastPeriodMark must stay 5 and kPlayoff 6.
enum Summary { kSkaterStats, kStandings, kGoalieStats, kTeamStats, kStreak, kLastPeriodMark, kPlayoff };

int32_t goalsOf(const CueMatchView& match, int32_t team) { return match.teams[team].goals; }

// When the cue engine is busy, neither the call nor the cheer goes out.
void plainFaceoffCall(const CueMatchView& match, const CuePayload& payload, int32_t side, int32_t other) {
  if (CUE_Busy(match)) return;
  CUE_Fresh();
  const int32_t faceoffMan = CUE_CheckedHandle(payload.Word(4 * side));
  CUE_Post(CUE_FACEOFF_CALL, {AUDIO_TeamSpeechId(side), AUDIO_TeamSpeechId(other), AUDIO_HandleSpeechId(faceoffMan),
                              AUDIO_GetVoice(), AUDIO_LateScoreCode(match, side, other), 0});
  AUDIO_Event(kMediumCheer, 0);
}

// A 1-0 lead has its own code, 1, while 2-1 gives 4. A one-goal deficit also depends on the own
// score: 0-1 gives 16 and 1-2 gives 32. Leads or deficits of three or more give 0.
int32_t scoreCode(int32_t own, int32_t theirs) {
  const int32_t d = own - theirs;
  if (own == 1 && theirs == 0) return 1;
  switch (d) {
    case 0: return 2;
    case 1: return 4;
    case 2: return 8;
    case -1: return own == 0 ? 16 : 32;
    case -2: return 64;
    default: return 0;
  }
}

int32_t periodClockMask(const CueMatchView& match) {
  const int32_t s = match.seconds;
  switch (match.period) {
    case 0: return s > 900 ? 1 : s >= 300 ? 2 : 4;
    case 1: return s > 900 ? 8 : s >= 300 ? 16 : 32;
    case 2:
      // The tests run from special to general: 1180 seconds gives 2048 and not 64, 90 gives 512,
      // and exactly 60 gives 1024.
      if (s >= 1170) return 2048;
      if (s > 900) return 64;
      if (s >= 300) return 128;
      if (s <= 60) return 1024;
      return s < 121 ? 512 : 256;
    case kShootout: return 0x80000;
    default: {
      const int32_t mode = std::min(CUE_OvertimeMode(match), 2);
      // Each overtime mode owns two neighbouring bits, the upper one for the last 60 seconds. Mode
      // 1 with 45 seconds shifts by 3 and gives 0x8000; the cap at 2 keeps the result below the
      // shootout bit.
      return 0x1000 << (2 * mode + (s <= 60 ? 1 : 0));
    }
  }
}

// Returns 0 outside game type 1 with modes 5 to 8. Scores of 3-3 and 0-0 return early and so never
// carry the team bit. Team 1 behind 1-3 has a lead of -2: 128 shifted once is 256, and with 1024
// the result is 1280.
int32_t seriesMask(const CueMatchView& match, int32_t team) {
  if (match.gameType != 1 || match.gameMode < 5 || match.gameMode > 8) return 0;
  const int32_t own = match.teams[team].options[11], theirs = match.teams[1 - team].options[11];
  if (own == 3 && theirs == 3) return 0x800;
  if (own + theirs == 0) return 1;
  const int32_t lead = own - theirs;
  int32_t mask = 2;
  if (lead >= 1 && lead <= 3) mask = 4 << (lead - 1);
  else if (lead <= -1 && lead >= -3) mask = 128 << (-lead - 1);
  return team == 1 && lead != 0 ? mask | 1024 : mask;
}

// Shots 30+ → 1, 15 or fewer → 2, goals 5+ → 4, hits 20+ → 8, faceoff share
// ≥ 0.6 → 16 or ≤ 0.4 → 32, penalties 5+ → 64; the share of the shots below
// 0.1, 0.2, 0.4 → 128, 256, 512, at most 0.5 → 1024, from 0.6, 0.75 → 2048,
// 4096; goals more than 1.6 times the other's → 8192.
int32_t statisticsMask(const CueTeamView& own, const CueTeamView& other) {
  int32_t mask = 0;
  if (own.shots >= 30) mask |= 1;
  if (own.shots <= 15) mask |= 2;
  if (own.goals >= 5) mask |= 4;
  if (own.hits >= 20) mask |= 8;
  const int32_t faceoffs = own.faceoffsWon + other.faceoffsWon;
  // With no faceoffs taken there is no share to compute, and neither faceoff bit is set.
  if (faceoffs > 0) {
    const double share = static_cast<double>(own.faceoffsWon) / faceoffs;
    if (share >= 0.6) mask |= 16;
    if (share <= 0.4) mask |= 32;
  }
  if (own.penalties >= 5) mask |= 64;
  const int32_t shots = own.shots + other.shots;
  if (shots > 0) {
    const double share = static_cast<double>(own.shots) / shots;
    // The chain sets at most one bit, and 0.75 must be tested before 0.6 to be reached. Shares
    // between 0.5 and 0.6 set none. With 12 of 40 shots the share is 0.3, which gives 512, on top
    // of the 2 for few shots.
    if (share < 0.1) mask |= 128;
    else if (share < 0.2) mask |= 256;
    else if (share < 0.4) mask |= 512;
    else if (share <= 0.5) mask |= 1024;
    else if (share >= 0.75) mask |= 4096;
    else if (share >= 0.6) mask |= 2048;
  }
  // An opponent without goals never sets this bit. 4-2 passes, since 4 exceeds 3.2, but 3-2 does
  // not.
  if (own.goals > 1.6 * other.goals && other.goals > 0) mask |= 8192;
  return mask;
}

int32_t matchKindCode(const CueMatchView& match, int32_t team) {
  int32_t code = 1;
  if (match.gameType == 1) code = match.gameMode >= 5 ? 4 : 2;
  else if (match.gameType == 2) code = 8;
  // This bit is added to the base code, so game type 2 with the option set gives 24.
  if (match.teams[team].options[0] != 0 && match.gameType != 0) code |= 16;
  return code;
}

int32_t overtimeCode(const CueMatchView& match) {
  // The shootout period is 255, so it must be caught before the period comparison below would
  // treat it as overtime.
  if (match.shootout || match.period == kShootout) return 8;
  if (match.period < 3) return 1;
  return CUE_OvertimeMode(match) == 1 ? 4 : 2;
}

int32_t stoppageScoreCode(int32_t d) {
  if (d == 0) return 4;
  if (d < 0) return d >= -3 ? 2 : 16;
  return d <= 3 ? 1 : 8;
}

// The bits are independent and can combine. A poor save ratio counts only with more than four
// goals against, so one early goal does not set 8.
int32_t goalieMask(const CueMatchView& match, int32_t team) {
  const CueTeamView& own = match.teams[team];
  int32_t mask = 0;
  if (match.teams[1 - team].goals == 0) mask |= 2;
  if (own.goalieSaveRatio > 0.89f) mask |= 1;
  else if (own.goalieSaveRatio < 0.26f && own.goalieGoalsAgainst > 4) mask |= 8;
  if (own.starPoints >= 4) mask |= 4;
  return mask;
}

}  // namespace

void CUE_Post(int32_t number, std::initializer_list<int32_t> values) {
  // The list's array is guaranteed only until the calling expression ends, so its pointer is used
  // here and not kept.
  AUDIO_PostSoundEventArgs(number, static_cast<int32_t>(values.size()), values.begin());
}

namespace {
// Null means no tracing. The wrappers below report one letter before they act; functions that call
// AUDIO_ServiceSoundEvents directly leave no mark.
CueEngineTrace engineTrace = nullptr;
void traceEngine(char what) {
  if (engineTrace) engineTrace(what);
}
}  // namespace

void AUDIO_SetCueEngineTrace(CueEngineTrace trace) { engineTrace = trace; }

void CUE_Fresh() {
  traceEngine('F');
  SNDEVT_Reset();
}

void CUE_Service() {
  traceEngine('S');
  AUDIO_ServiceSoundEvents();
}

void CUE_PlayNow() {
  traceEngine('P');
  AUDIO_PlayLastSoundEvent();
}

// After a goal, the first faceoff tells the score situation; otherwise the summary index chooses
// between a summary cue and the plain call.
void AUDIO_OnFaceoff(const GameEvent& event) {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.colour) return;
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  if (book.faceoffSummaryDue) {
    // Cleared before the call, because AUDIO_ScoreSituation may return without posting; the goal
    // gets one attempt and the next faceoff goes back to the summaries.
    book.faceoffSummaryDue = false;
    AUDIO_ScoreSituation();
    return;
  }
  const CuePayload payload(event.payload, AUDIO_CuePayloadLength(event.kind, event.payload));
  int32_t side = 0, other = 1;
  AUDIO_PickUserSide(match, &side, &other);
  book.summaryTold = true;
  const int32_t index = AUDIO_GetSummaryIndex();
  // The first five cases leave the switch and advance the index at the end. The playoff case
  // speaks and advances only in period 2; in other periods it makes the plain call and the index
  // waits there.
  switch (index) {
    case kSkaterStats: AUDIO_SkaterStatsCue(0); break;
    case kStandings: AUDIO_StandingsCue(0); break;
    case kGoalieStats: AUDIO_GoalieStatsCue(0); break;
    case kTeamStats: AUDIO_TeamStatsCue(0); break;
    case kStreak: AUDIO_StreakCue(0); break;
    case kPlayoff:
      if (match.period == 2) {
        AUDIO_PlayoffCue(0);
        AUDIO_NextSummaryIndex();
        AUDIO_ServiceSoundEvents();
        return;
      }
      plainFaceoffCall(match, payload, side, other);
      AUDIO_ServiceSoundEvents();
      return;
    default:
      // The mark holds the index in place until period 2, so the entries after it are not reached
      // earlier. The plain call is made either way.
      if (index == kLastPeriodMark && match.period == 2) AUDIO_NextSummaryIndex();
      plainFaceoffCall(match, payload, side, other);
      AUDIO_ServiceSoundEvents();
      return;
  }
  AUDIO_NextSummaryIndex();
  AUDIO_ServiceSoundEvents();
}

void AUDIO_ScoreSituation() {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.colour || match.shootout || CUE_Busy(match)) return;
  const CueBookkeeping& book = AUDIO_CueBookkeeping();
  // This is the copy AUDIO_OnGoalScored stored, since the goal's own event is not at hand during
  // the faceoff.
  const CuePayload goal(book.goalBytes, CUE_GOAL_BYTES);
  const int32_t key = goal.Word(52);
  int32_t side = goal.Byte(19) <= 1 ? goal.Byte(19) : 0;
  int32_t code = 0, weight = 0;
  // A story value is used only if it carries this goal's play key; otherwise code and weight stay
  // 0. A valid story side replaces the scoring side.
  if (book.storyKey.key == key) {
    code = book.storyKey.code;
    weight = book.storyKey.weight;
    if (book.storyKey.side == 0 || book.storyKey.side == 1) side = book.storyKey.side;
  }
  CUE_Fresh();
  AUDIO_SetEngineChannelMode(0);
  const int32_t own = goalsOf(match, side), theirs = goalsOf(match, 1 - side);
  // Story code 1 is silent when the goal difference is a multiple of three, as at 2-2, 4-1 or 1-4.
  // By then the event state has already been reset and the channel mode set.
  if (code == 1 && (own - theirs) % 3 == 0) return;
  CUE_Post(CUE_SCORE_SITUATION,
           {side + 1, scoreCode(own, theirs), AUDIO_TeamSpeechId(side), 0, periodClockMask(match), 0, 0, code, weight});
  AUDIO_ServiceSoundEvents();
}

// Compares only the low six bits of each rating code, so 0x41 counts as 1 and loses to 0x05. The
// strict comparison lets the lower slot win a tie.
int32_t AUDIO_StarPlayer(int32_t team) {
  if (team < 0 || team > 1) return -1;
  const CueMatchView& match = AUDIO_CueMatch();
  int best = 0;
  for (int slot = 1; slot < CUE_TEAM_SKATERS; ++slot)
    if ((match.teams[team].ratingCodes[slot] & 0x3F) > (match.teams[team].ratingCodes[best] & 0x3F)) best = slot;
  return AUDIO_SlotSpeechId(team, best);
}

void AUDIO_OnStoppage() {
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.colour) return;
  // The summary is skipped only when both teams hold this value; one team alone does not stop it.
  if (match.teams[0].options[11] == kSeriesDone && match.teams[1].options[11] == kSeriesDone) return;
  int32_t team = 0, other = 1;
  AUDIO_PickUserSide(match, &team, &other);
  const CueTeamView& own = match.teams[team];
  const int32_t goalie = AUDIO_PlayerSpeechId(team, own.goalieSlot);
  const int32_t star = AUDIO_StarPlayer(team);
  // Both statistics masks come from the same function with the teams swapped, the picked side
  // first. The values are positional, so the zeros must keep their places.
  CUE_Post(CUE_STOPPAGE_SUMMARY,
           {seriesMask(match, team), 0, goalieMask(match, team), statisticsMask(own, match.teams[other]),
            statisticsMask(match.teams[other], own), matchKindCode(match, team), overtimeCode(match),
            stoppageScoreCode(own.goals - match.teams[other].goals), AUDIO_TeamSpeechId(team), goalie, star, 0, 0, 0,
            0});
  AUDIO_ServiceSoundEvents();
}
