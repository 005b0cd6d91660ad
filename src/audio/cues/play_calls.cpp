// Play-by-play calls of the game around the puck: the opening and faceoff
// wins, icing, offside and referee calls, penalties and power plays, line
// changes, strength, period time and the horn, fights, goalies and coaches.
#include "audio/cues/cue_helpers.h"
#include "audio/cues/play_support.h"
#include "audio/music_cues.h"
#include "audio/stream_channels.h"
#include "platform/math/runtime_rand.h"
#include "platform/runtime/synctask.h"

using namespace play_cue;

namespace {

constexpr int32_t kFightCheer = 1115;
constexpr int32_t kHornCrowd = 1108;
// Passed to SYNCTASK_add as both of its numbers. AUDIO_PeriodHornTask takes itself off the list
// when it runs.
constexpr int kHornWaitTicks = 10;
constexpr int32_t kLineCrowdCommand = 32774;
constexpr int32_t kRating14Star = 90;
constexpr int32_t kIcingSeconds = 500;
constexpr uint32_t kPeriodTimeTicks = 4000;
constexpr uint32_t kPowerPlayWaitTicks = 300;
constexpr uint32_t kPowerPlayOldTicks = 400;
constexpr uint32_t kGoalSettleTicks = 70;
constexpr uint32_t kResumeGoalTicks = 100;
constexpr int32_t kResumeClockUnits = 300;
constexpr int32_t kRefereeClockUnits = 500;
constexpr int32_t kGoalieChangeClockUnits = 60;
constexpr int32_t kShortClockField23 = 10;  // clock-speed fields below it: no period-time call under 31 s
constexpr int32_t kShortClockField51 = 7;   // below it: no power-play call under 60 s
constexpr int32_t kFightLengthShort = 36;
constexpr int kPeriodCodes = 11;

// The side told, or -1 for a handle outside the roster.
int32_t fighterOf(const CuePayload& payload, int32_t side) {
  return CUE_CheckedHandle(payload.Word(side == 1 ? 12 : 8));
}

// Results 2 and 3 are mirrored between the sides, so the code is relative to the side told: result
// 2 gives 4 for side 0 and 1 for side 1, result 3 the reverse. A value outside 1 to 3 falls back
// to 1.
int32_t fightResultCode(int32_t result, int32_t side) {
  switch (result) {
    case 1: return 2;
    case 2: return side == 1 ? 1 : 4;
    case 3: return side == 1 ? 4 : 1;
    default: return 1;
  }
}

// The score counts only in period 2 with less than 500 seconds on the clock. At 300 seconds there,
// a team trailing 1-3 is 2 behind and gets 2, while a level or leading team gets 16. A team other
// than 0 or 1 counts as not behind, which also keeps it from being used as an index.
int32_t icingCode(const CueMatchView& match, int32_t team) {
  const int32_t seconds = match.seconds;
  if (match.period == 2) {
    if (seconds > kIcingSeconds) return 16;
    if (seconds == kIcingSeconds) return 32;
    const int32_t behind = team == 0 || team == 1 ? match.teams[1 - team].goals - match.teams[team].goals : 0;
    if (behind == 1) return 1;
    if (behind == 2) return 2;
    return behind >= 3 ? 4 : 16;
  }
  if (match.period < 2) return 16;
  return seconds > kIcingSeconds ? 16 : 32;
}

// Takes the result of lineValue. Values 0 to 3 have a bit each, while the raised ones share bits:
// 9 and 11 both give 32. The value 6 and negative ones fall to 64, and anything above 11 gives
// 512.
int32_t lineCode(int32_t value) {
  if (value > 11) return 512;
  switch (value) {
    case 0: return 1;
    case 1: return 2;
    case 2: return 4;
    case 3: return 8;
    case 5: case 7: return 128;
    case 8: case 10: return 16;
    case 9: case 11: return 32;
    default: return 64;
  }
}

// The line value raised by the strength, own skaters against the other side's.
int32_t lineValue(int32_t line, int32_t own, int32_t other) {
  int32_t value = line;
  if (own == 5 && other < 5) value += 4;
  else if (own == 4 && other < 4) value += 6;
  else if (own == 4 && other > 4) value += 8;
  else if (own == 3 && other > 3) value += 10;
  return value == 4 ? 12 : value;
}

int32_t periodTimeCode(int32_t seconds) {
  if (seconds <= 10) return 32;
  if (seconds <= 45) return 1;
  if (seconds <= 59) return 2;
  if (seconds <= 70) return 4;
  if (seconds <= 90) return 8;
  return 16;
}

// The score matters only in period 2, where a level game gives 16 unless the overtime mode is 1,
// which gives the same 4 as an uneven score. In period 3 a mode of 2 gives the 64 of later
// periods.
int32_t periodTimePeriodCode(const CueMatchView& match, int32_t period) {
  const int32_t mode = CUE_OvertimeMode(match);
  if (period <= 1) return 2;
  if (period == 2) return match.teams[0].goals != match.teams[1].goals || mode == 1 ? 4 : 16;
  if (period == 3) return mode == 2 ? 64 : 32;
  return 64;
}

// Only these exact seconds have a code. AUDIO_OnPowerPlayTime makes no call on 0, so 59 can be
// told but 60 stays silent.
int32_t powerPlayCode(int32_t seconds) {
  switch (seconds) {
    case 45: return 1;
    case 59: return 2;
    case 70: return 4;
    case 80: return 8;
    case 119: return 16;
    default: return 0;
  }
}

bool scoresLevel(const CueMatchView& match) { return match.teams[0].goals == match.teams[1].goals; }

// The goalie in the side's net with his story code: the code 0 names nobody.
struct NetGoalie {
  int32_t code = 0, speech = -1;
};
NetGoalie netGoalie(const CueMatchView& match, int32_t side) {
  NetGoalie out;
  const int32_t goalie = CUE_CheckedHandle(match.goalieInNet[side]);
  if (!IsGoalie(match, goalie)) return out;
  out.code = AUDIO_StoryStateCode(match.storyState[goalie]);
  if (out.code != 0) out.speech = Speech(goalie);
  return out;
}

int32_t starBand(int32_t value) {
  if (value <= 2) return 1;
  if (value <= 4) return 0;
  return value <= 8 ? 32 : 0;
}

// The queue is emptied before the post, so no older call comes ahead of this one, and again after
// it was played at once. The caller reads AUDIO_GetVoice while building the values, so a change of
// voice has to come before this call.
void postRefereeCall(int32_t number, std::initializer_list<int32_t> values) {
  CUE_Fresh();
  CUE_Post(number, values);
  CUE_PlayNow();
  CUE_Fresh();
}

// Used while the penalty count is zero. Types 7 and 8 give way to a busy engine; the other calls
// go out without that test. Types not listed do nothing, and type 33 only changes the voice for
// later posts.
void refereeCallWithoutPenalties(const CueMatchView& match, int32_t type, int32_t player) {
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  const int32_t id = IsGoalie(match, player) ? -1 : Speech(player);
  switch (type) {
    case 7:
      if (!CUE_Busy(match))
        postRefereeCall(PLAY_DELAYED_CALL,
                        {AUDIO_GetVoice(), -1, -1, TeamSpeech(TeamOf(player)), match.markedPlayer >= 0 ? 3 : 1});
      break;
    case 8:
      if (!CUE_Busy(match)) postRefereeCall(PLAY_PLAYER_CALL, {AUDIO_GetVoice(), Speech(player), TeamSpeech(TeamOf(player))});
      break;
    case 10:
      if (match.playStopped) break;
      // With an active shot in flow state 3 this becomes a save call that names the shooter. The
      // event's player fills both the first and the third value.
      if (match.activeShot && match.flowState == 3) {
        AUDIO_SetVoice(2);
        postRefereeCall(PLAY_SAVE, {Speech(player), Speech(match.activeShooter), Speech(player), AUDIO_GetVoice(), 5});
      } else {
        AUDIO_SetVoice(1);
        postRefereeCall(PLAY_REFEREE, {AUDIO_GetVoice(), 2, id});
      }
      break;
    case 11: case 14: case 15:
      AUDIO_SetVoice(1);
      postRefereeCall(PLAY_REFEREE, {AUDIO_GetVoice(), type == 11 ? 16 : type == 14 ? 1 : 4, Speech(player)});
      break;
    case 12: case 13:
      postRefereeCall(PLAY_REFEREE, {AUDIO_GetVoice(), 8, Speech(player)});
      book.play.refereeCall = AUDIO_Ticks();
      break;
    case 33: AUDIO_SetVoice(2); break;
    default: break;
  }
}

}  // namespace

// The codes are single bits and do not follow the order of the states: 20 gives 8 and 23 gives 2.
// On 0 netGoalie leaves the goalie unnamed.
int32_t AUDIO_StoryStateCode(int32_t state) {
  switch (state) {
    case 19: return 1;
    case 20: return 8;
    case 21: return 4;
    case 22: return 32;
    case 23: return 2;
    case 24: return 16;
    default: return 0;
  }
}

void AUDIO_OnGameStart(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const int32_t first = payload.Word(0), second = payload.Word(4);
  // Just three pairs get through: 1 and 0, 2 and 0, 2 and 1. For those the time is noted, and
  // nothing is posted.
  if (first < 0 || first > 2 || second < 0 || second > 1 || (first == 0 && second == 0) || second >= first) return;
  AUDIO_CueBookkeeping().play.gameStart = AUDIO_Ticks();
}

void AUDIO_FaceoffWin(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  if (payload.Word(0) == 0 && payload.Word(4) == 0) CUE_Post(PLAY_FACEOFF_WIN, {AUDIO_GetVoice()});
}

void AUDIO_OnGoalieNamed(const GameEvent& event) {
  if (!AUDIO_CueMatch().colour) return;
  CUE_Post(PLAY_PLAYER_NOTE, {0, 0, Speech(PayloadOf(event).Word(0)), TeamSpeech(0), TeamSpeech(1), 0});
}

void AUDIO_OnIcingWaved(const GameEvent& event) {
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t player = CUE_CheckedHandle(PayloadOf(event).Word(0));
  const int32_t team = TeamOf(player);
  CUE_Post(PLAY_ICING, {Speech(player), TeamSpeech(team), 0, icingCode(match, team)});
  AUDIO_CueBookkeeping().lastIcing = AUDIO_Ticks();
  CUE_Service();
}

void AUDIO_OnShotsStatistic(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  if (payload.Byte(0) == 1 || payload.Word(4) == 0 || payload.Half(2) < 45) return;
  for (int32_t side = 0; side < 2; ++side) {
    const int32_t word = payload.Word(8 + 4 * side);
    // Each side has its own word, at bytes 8 and 12, and only these three exact values lead to a
    // post. Both sides can match, so one event can post twice.
    const int32_t code = word == 819 ? 8 : word == 2048 ? 4 : word == 3072 ? 2 : 0;
    if (code) CUE_Post(PLAY_SHOTS_STATISTIC, {code, 1, TeamSpeech(side), -1});
  }
}

void AUDIO_OnFightStart(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  // Set before the colour test, because the offside, penalty shot and coach listeners go by it
  // even when no fight call is made.
  book.fight = true;
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.colour) return;
  const int32_t fighter = CUE_CheckedHandle(payload.Word(0));
  const int32_t byte45 = fighter >= 0 ? match.fightStyle[fighter] : 0;
  const int32_t style = byte45 == 2 || byte45 == 4 || byte45 == 8 ? byte45 : 1;
  if (AUDIO_IsStreamPlaying(0)) AUDIO_StopStream(0);
  CUE_Fresh();
  // Tested after stream 0 is stopped and the queue emptied, so waiting calls are dropped at a
  // fight even when both low setting bits are off.
  if ((match.settingsWord & 3) == 0) return;
  ResetCuePlayer();
  // The kept code counts only if its key equals this event's word at 8, and a negative key matches
  // nothing. Without a match the code is sent as 0 and the last value is 2.
  const bool keyed = book.play.fightCode.key >= 0 && book.play.fightCode.key == payload.Word(8);
  CUE_Post(PLAY_FIGHT_START, {style, keyed ? book.play.fightCode.code : 0, Speech(fighter), keyed ? 0 : 2});
  CUE_Service();
  CrowdEvent(kFightCheer);
}

void AUDIO_OnFightOver(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  // Cleared before the colour test; otherwise a match without colour would keep the offside and
  // coach calls silent after its first fight.
  AUDIO_CueBookkeeping().fight = false;
  AUDIO_FadeOutSecondStream(2000);
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.colour) return;
  // Each side qualifies by its own byte or by a word above 2. If neither does, one fighter of the
  // picked side is told; otherwise PLAY_FIGHT_BOTH is posted.
  const bool first = payload.Byte(3) != 0 || payload.Word(20) > 2;
  const bool second = payload.Byte(4) != 0 || payload.Word(24) > 2;
  const int32_t length = payload.Word(16) < kFightLengthShort ? 1 : 2;
  if (!first && !second) {
    const int32_t side = AUDIO_PickUserSide(match, nullptr, nullptr);
    const int32_t fighter = fighterOf(payload, side);
    CUE_Post(PLAY_FIGHT_ONE, {fightResultCode(payload.Byte(2), side), fighter >= 0 ? match.fightStyle[fighter] : 0,
                              length, Speech(fighter), AUDIO_GetVoice()});
    return;
  }
  // The side decides how fightResultCode reads the result. A side that did not qualify has its
  // fighter sent as -1, and the last value is 2 only when both did.
  const int32_t side = first ? 0 : AUDIO_PickUserSide(match, nullptr, nullptr);
  CUE_Post(PLAY_FIGHT_BOTH, {fightResultCode(payload.Byte(2), side), length, first ? Speech(fighterOf(payload, 0)) : -1,
                             second ? Speech(fighterOf(payload, 1)) : -1, AUDIO_GetVoice(), first && second ? 2 : 1});
}

void AUDIO_OnPeriodHorn(const GameEvent&) {
  CrowdEvent(kHornCrowd);
  AUDIO_StopStream(3);
  AUDIO_StopStream(1);
  AUDIO_StopStream(2);
  SYNCTASK_add(AUDIO_PeriodHornTask, kHornWaitTicks, kHornWaitTicks);
}

int AUDIO_PeriodHornTask(int, int) {
  // Removed before the tests, so the early return leaves no later run behind either.
  SYNCTASK_remove(AUDIO_PeriodHornTask);
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.colour || !match.hornFlag) return 0;
  CUE_Fresh();
  ResetCuePlayer();
  const int32_t leading = match.teams[0].goals > match.teams[1].goals ? 0 : 1;
  // One bit for each period, so period 2 gives 4. The range test keeps the shift between 0 and 10,
  // and a period outside it gives 0.
  const int32_t period = match.period >= 0 && match.period < kPeriodCodes ? 1 << match.period : 0;
  CUE_Post(PLAY_PERIOD_HORN, {TeamSpeech(leading), period, 2});
  CUE_Service();
  return 0;
}

void AUDIO_OnStarPlay(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  AUDIO_SetEngineChannelMode(0);
  if (CUE_Busy(match)) return;
  CUE_Fresh();
  const int32_t first = CUE_CheckedHandle(payload.Word(0));
  CUE_Post(PLAY_STAR, {first >= 0 ? starBand(match.statByte6[first]) : 0, 0, Speech(first), Speech(payload.Word(4)),
                       TeamSpeech(TeamOf(first)), 0});
  CUE_PlayNow();
}

void AUDIO_OnOffside(const GameEvent& event) {
  if (AUDIO_CueBookkeeping().fight) return;
  TellCuePlayer(0);
  CUE_Post(PLAY_OFFSIDE, {PayloadOf(event).Word(4)});
}

void AUDIO_OnLineChange(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t team = payload.Word(0);
  if (team != 0 && team != 1) return;
  // The shift binds before the mask, so this reads bits 8 and 9 of the option word: 0x0200 passes
  // as 2, while 0x00ff gives 0 and keeps the team silent.
  if ((match.teamOptionWord[team] >> 8 & 3) == 0 || !payload.Word(12) || payload.Word(8) != 0 || !match.matchFlag) return;
  const int32_t value = lineValue(payload.Word(4), match.teams[team].skaters, match.teams[1 - team].skaters);
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  const bool unchanged = play.lineValue[team] == value;
  // Kept before the returns below, so a change met with the clock at 1200 or 0, or with a busy
  // engine, counts as known and is not called later.
  play.lineValue[team] = value;
  if (match.seconds == 1200 || match.seconds == 0 || unchanged) return;
  int32_t stars = 0, lastStar = -1, rated = -1;
  for (int32_t handle : match.onIce[team]) {
    if (CUE_CheckedHandle(handle) < 0) continue;
    if (match.star[handle]) {
      ++stars;
      lastStar = handle;
    }
    if (match.rating14[handle] > kRating14Star) rated = handle;
  }
  if (CUE_Busy(match)) return;
  AUDIO_SetEngineChannelMode(0);
  CUE_Post(PLAY_LINE_CHANGE, {1, TeamSpeech(team), lineCode(value), stars == 2 ? 2 : stars == 3 ? 4 : 1, Speech(rated),
                              Speech(lastStar)});
  play.lineTold[team] = true;
  AUDIO_CrowdCommand(kLineCrowdCommand, value >= 0 && value <= 3 ? 2 << value : 1);
}

void AUDIO_OnPlayResumed(const GameEvent&) {
  AUDIO_StopCueStream();
  const CueMatchView& match = AUDIO_CueMatch();
  if (match.penaltyCount == 0) return;
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  // A goal within the last 100 ticks uses up its stamp and ends the handler here, before the
  // skater counts are kept.
  if (Within(book.lastGoal, kResumeGoalTicks)) {
    book.lastGoal = 0;
    return;
  }
  PlayCueBookkeeping& play = book.play;
  play.keptSkaters[0] = match.teams[0].skaters;
  play.keptSkaters[1] = match.teams[1].skaters;
  play.skatersKept = true;
  // A power-play call from AUDIO_OnRefereeCall less than 300 clock units ago holds this one back,
  // and lastSummary stays as it was.
  if (play.refereeClockSet && Difference(match.clockValue, play.refereeClock) < kResumeClockUnits) return;
  // Read and cleared together, so one summary gives at most one call here, and a summary younger
  // than 400 ticks is used up without any. Zero means there was none. The unsigned subtraction
  // stays right when the tick counter wraps.
  const uint32_t powerPlay = book.lastSummary;
  book.lastSummary = 0;
  if (powerPlay == 0 || AUDIO_Ticks() - powerPlay < kPowerPlayOldTicks) return;
  const bool late = match.periodCounter > 2 || (match.period == 2 && match.seconds <= 119);
  AUDIO_SetVoice(late || match.playState == 1 || AUDIO_GetVoice() == 2 ? 2 : 1);
  CUE_Post(PLAY_POWER_PLAY, {AUDIO_GetVoice()});
  CUE_Service();
}

void AUDIO_OnRefereeCall(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  if (match.shootout || match.clockStopped) return;
  CueBookkeeping& book = AUDIO_CueBookkeeping();
  const int32_t type = payload.Word(4);
  book.play.callType = type;
  if (match.penaltyCount == 0) {
    refereeCallWithoutPenalties(match, type, CUE_CheckedHandle(payload.Word(0)));
    return;
  }
  // From here the type no longer matters, as the only call left is the power play. A summary under
  // 300 ticks old silences it and keeps its stamp; an older one is cleared, so AUDIO_OnPlayResumed
  // will not use it.
  if (Within(book.lastSummary, kPowerPlayWaitTicks)) return;
  book.lastSummary = 0;
  if (Within(book.lastGoal, kGoalSettleTicks)) {
    book.lastGoal = 0;
    return;
  }
  PlayCueBookkeeping& play = book.play;
  if (play.refereeClockSet && Difference(match.clockValue, play.refereeClock) < kRefereeClockUnits) return;
  // This clock value holds off the next call here for 500 clock units and the one in
  // AUDIO_OnPlayResumed for 300.
  play.refereeClock = match.clockValue;
  play.refereeClockSet = true;
  CUE_Post(PLAY_POWER_PLAY, {AUDIO_GetVoice()});
  CUE_Service();
}

void AUDIO_OnPenaltyOver(const GameEvent& event) {
  if (!AUDIO_CueMatch().colour) return;
  const int32_t player = CUE_CheckedHandle(PayloadOf(event).Word(0));
  CUE_Post(PLAY_PENALTY_OVER, {AUDIO_GetVoice(), Speech(player), TeamSpeech(TeamOf(player))});
}

void AUDIO_OnPenaltyBack(const GameEvent& event) {
  if (!AUDIO_CueMatch().colour) return;
  CUE_Post(PLAY_PENALTY_BACK, {AUDIO_GetVoice(), Speech(PayloadOf(event).Word(0))});
}

void AUDIO_OnStrengthChange(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const int32_t w4 = payload.Word(4), w8 = payload.Word(8), w12 = payload.Word(12), w16 = payload.Word(16);
  const int32_t first = AUDIO_StrengthChangeCode(w8 - w16, w4 - w12);
  const int32_t second = AUDIO_StrengthCode(w4, w8);
  const int32_t player = CUE_CheckedHandle(payload.Byte(2));
  if (payload.Signed(3) >= 0) {
    // The starting value lasts only while words 12 and 16 are both below 2. Words of 2 and 0 give
    // 2, 0 and 2 give 4, and 2 and 2 give 1.
    int32_t count = payload.Byte(1) == 0 ? 8 : 0;
    if (w12 >= 2 && w16 >= 2) count = 1;
    else if (w12 >= 2) count = 2;
    else if (w16 >= 2) count = 4;
    const int32_t team = TeamOf(player);
    CUE_Post(PLAY_STRENGTH_PAIR, {count, first, second, TeamSpeech(team), TeamSpeech(OtherTeam(team)), AUDIO_GetVoice()});
    return;
  }
  // With byte 0 set the note is posted without drawing a random number; otherwise it goes out for
  // remainders 0 to 7, eight in ten.
  if (payload.Byte(0) || RUNTIME_rand() % 10 < 8)
    CUE_Post(PLAY_PLAYER_NOTE, {first, second, Speech(player), -1, -1, AUDIO_GetVoice()});
}

void AUDIO_OnPeriodTime(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  const int32_t seconds = payload.Word(4);
  if (Within(play.periodTime, kPeriodTimeTicks) || seconds > 120 || seconds < 6) return;
  if (seconds < 31 && match.clockSpeed < kShortClockField23) return;
  if (match.puckZ > match.blueLine || match.puckZ < -match.blueLine) return;
  const int32_t side = AUDIO_PickUserSide(match, nullptr, nullptr);
  const NetGoalie goalie = netGoalie(match, side);
  CUE_Post(PLAY_TIME_CALL, {scoresLevel(match) ? 1 : 2, periodTimeCode(seconds), periodTimePeriodCode(match, payload.Word(0)),
                            goalie.code, TeamSpeech(side), goalie.speech, 0});
  // Stamped only after a post, so an event turned away above does not start the 4000-tick wait.
  play.periodTime = AUDIO_Ticks();
  CUE_Service();
}

void AUDIO_OnPowerPlayTime(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t seconds = payload.Word(4);
  if (seconds < 30 || seconds > 120 || (seconds < 60 && match.clockSpeed < kShortClockField51)) return;
  // The event's seconds decide only whether a call may be made. The code comes from the match's
  // own power-play seconds, which must be exactly on a mark.
  const int32_t code = powerPlayCode(match.powerPlaySeconds);
  if (code == 0) return;
  const int32_t side = AUDIO_PickUserSide(match, nullptr, nullptr);
  const int32_t own = match.teams[side].skaters, other = match.teams[1 - side].skaters;
  const NetGoalie goalie = netGoalie(match, side);
  CUE_Post(PLAY_TIME_CALL, {scoresLevel(match) ? 1 : 2, code, own > other || (side == 1 && own == other) ? 8 : 1, goalie.code,
                            TeamSpeech(side), goalie.speech, AUDIO_GetVoice()});
}

void AUDIO_OnPenaltyShot(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  // This listener needs play to be stopped and AUDIO_OnPenaltyShotCall needs it not to be, so at a
  // given moment only one of them can post. The last value is 4 here and 2 there.
  if (AUDIO_CueBookkeeping().fight || !match.rulePlayer || !match.playStopped) return;
  const int32_t taker = CUE_CheckedHandle(payload.Word(0));
  const int32_t team = TeamOf(taker);
  CUE_Post(PLAY_PENALTY_SHOT,
           {1, TeamSpeech(OtherTeam(team)), TeamSpeech(team), Speech(taker), Speech(payload.Word(4)), 4});
}

void AUDIO_OnPenaltyShotCall(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  if (!match.rulePlayer || match.playStopped) return;
  const int32_t taker = CUE_CheckedHandle(payload.Word(0));
  const int32_t team = TeamOf(taker);
  CUE_Post(PLAY_PENALTY_SHOT, {AUDIO_GetVoice(), TeamSpeech(OtherTeam(team)), TeamSpeech(team), Speech(taker),
                               Speech(payload.Word(4)), 2});
}

void AUDIO_OnGoalieChange(const GameEvent& event) {
  const CuePayload payload = PayloadOf(event);
  const CueMatchView& match = AUDIO_CueMatch();
  const int32_t first = CUE_CheckedHandle(payload.Word(0)), second = CUE_CheckedHandle(payload.Word(4));
  PlayCueBookkeeping& play = AUDIO_CueBookkeeping().play;
  if (match.playStopped || first < 0 || second < 0) return;
  if (play.goalieChangeSet && Difference(match.clockValue, play.goalieChangeClock) < kGoalieChangeClockUnits) return;
  if (match.objectByte80[first] != match.playWord192) return;
  // Stamped after all the tests, so a change that was turned away does not start the 60-unit wait.
  play.goalieChangeClock = match.clockValue;
  play.goalieChangeSet = true;
  CUE_Post(PLAY_GOALIE_CHANGE, {AUDIO_GetVoice(), Speech(first), Speech(second), payload.Word(8) == 2 ? 4 : 1});
  // When the second goalie is the first one's partner, the stamp that AUDIO_OnGameStart sets is
  // renewed together with its copy.
  if (match.partner[first] == second) play.gameStart = play.gameStartCopy = AUDIO_Ticks();
  if (TeamOf(first) == 0) CrowdEvent(kCheerLow);
}

void AUDIO_OnCoachChallenge(const GameEvent& event) {
  if (AUDIO_CueBookkeeping().fight) return;
  const CuePayload payload = PayloadOf(event);
  TellCuePlayer(1);
  const int32_t w16 = payload.Word(16);
  CUE_Post(PLAY_COACH, {payload.Word(4), 0, 0, 1, 0, 0, 2, w16 == 0 ? 1 : w16 == 1 ? 2 : 0});
}

void AUDIO_OnCoachCall(const GameEvent& event) {
  if (AUDIO_CueBookkeeping().fight) return;
  TellCuePlayer(1);
  // Posts the same event as a challenge, but with the payload word in the second place and the
  // first and last values at 0.
  CUE_Post(PLAY_COACH, {0, PayloadOf(event).Word(4), 0, 1, 0, 0, 2, 0});
}
