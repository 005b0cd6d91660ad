#pragma once
// The play-by-play cues: one listener per game event of the single moments
// of play (shots, saves, hits, passes, turnovers, line changes, breakaways,
// icing, offside and referee calls, penalties and power-play time, fights,
// period time and the horn) and the routines they share. Each reads its
// event's payload (only the bytes its sender puts there) and the match
// (AUDIO_CueMatch), and posts one commentary sound event; the masks are
// listed in docs/formats/cue_masks.md.

#include <cstdint>

#include "audio/cues/cue_match.h"
#include "cmn/ai/events/event_broadcaster.h"

// Commentary sound-event numbers the play-by-play cues post.
enum PlayCueEvent : int32_t {
  PLAY_HIT_CALL = 0,
  PLAY_SHOT = 2,
  PLAY_SAVE = 4,
  PLAY_CALL = 6,
  PLAY_PUCK_CARRIER = 10,
  PLAY_PASS = 11,
  PLAY_CROWD_REACTION = 12,
  PLAY_ODD_MAN_RUSH = 14,
  PLAY_BREAKAWAY = 15,
  PLAY_FACEOFF_WIN = 16,
  PLAY_LINE_CHANGE = 19,
  PLAY_CHECK = 20,
  PLAY_GOALIE_COVER = 21,
  PLAY_REFEREE = 27,
  PLAY_TURNOVER = 28,
  PLAY_DELAYED_CALL = 29,
  PLAY_PENALTY_SHOT = 30,
  PLAY_PLAYER_CALL = 32,
  PLAY_ICING = 34,
  PLAY_GOALIE_CHANGE = 39,
  PLAY_TIME_CALL = 45,
  PLAY_GOALIE_HIT = 48,
  PLAY_SHOTS_STATISTIC = 50,
  PLAY_PLAYER_NOTE = 54,
  PLAY_PENALTY_BACK = 56,
  PLAY_PENALTY_OVER = 57,
  PLAY_TURNOVER_LOOSE = 61,
  PLAY_POWER_PLAY = 62,
  PLAY_GOALIE_FREEZE = 76,
  PLAY_SAVE_COLOUR = 78,
  PLAY_CALL_COLOUR = 79,
  PLAY_PERIOD_HORN = 186,
  PLAY_STAR = 207,
  PLAY_OFFSIDE = 214,
  PLAY_COACH = 215,
  PLAY_FIGHT_START = 216,
  PLAY_FIGHT_ONE = 217,
  PLAY_FIGHT_BOTH = 218,
  PLAY_STRENGTH_PAIR = 220,
  PLAY_BOARDS = 247,
};

// The audio group's play-by-play dispatch: true when a listener took the kind.
bool AUDIO_OnPlayEvent(const GameEvent& event);
// Whether the match sends kind for another happening than its cue calls.
bool AUDIO_MatchSendsKindOtherwise(int32_t kind);
// The same dispatch in a match: false, with nothing posted, for those kinds.
bool AUDIO_OnMatchPlayEvent(const GameEvent& event);

// --- Listeners, by game event ------------------------------------------------
void AUDIO_OnGameStart(const GameEvent& event);        // 37
void AUDIO_FaceoffWin(const GameEvent& event);         // 38
void AUDIO_OnGoalieNamed(const GameEvent& event);      // 75
void AUDIO_OnIcingWaved(const GameEvent& event);       // 44
void AUDIO_OnShotsStatistic(const GameEvent& event);   // 83
void AUDIO_OnFightStart(const GameEvent& event);       // 68
void AUDIO_OnHit(const GameEvent& event);              // 40
void AUDIO_OnPeriodHorn(const GameEvent& event);       // 89
void AUDIO_OnBodyCheck(const GameEvent& event);        // 95
void AUDIO_OnShotReview(const GameEvent& event);       // 21
void AUDIO_OnStarPlay(const GameEvent& event);         // 101
void AUDIO_OnOffside(const GameEvent& event);          // 12
void AUDIO_OnCheck(const GameEvent& event);            // 29
void AUDIO_OnCheckStick(const GameEvent& event);       // 56
void AUDIO_OnCheckNearPuck(const GameEvent& event);    // 30
void AUDIO_OnBoards(const GameEvent& event);           // 18
void AUDIO_OnShot(const GameEvent& event);             // 57
void AUDIO_OnShotMissed(const GameEvent& event);       // 46
void AUDIO_OnSave(const GameEvent& event);             // 88
void AUDIO_OnScorerStat(const GameEvent& event);       // 59
void AUDIO_OnLineChange(const GameEvent& event);       // 26
void AUDIO_OnBreakaway(const GameEvent& event);        // 41
void AUDIO_OnOddManRush(const GameEvent& event);       // 42
void AUDIO_OnPass(const GameEvent& event);             // 31
void AUDIO_OnPuckCarrier(const GameEvent& event);      // 34
void AUDIO_OnTurnover(const GameEvent& event);         // 35
void AUDIO_OnShootoutEnd(const GameEvent& event);      // 32
void AUDIO_OnGoalieCover(const GameEvent& event);      // 2
void AUDIO_OnPlayResumed(const GameEvent& event);      // 25
void AUDIO_OnRefereeCall(const GameEvent& event);      // 48
void AUDIO_OnCrowdReaction(const GameEvent& event);    // 36
void AUDIO_OnPenaltyOver(const GameEvent& event);      // 73
void AUDIO_OnPenaltyBack(const GameEvent& event);      // 74
void AUDIO_OnStrengthChange(const GameEvent& event);   // 76
void AUDIO_OnPeriodTime(const GameEvent& event);       // 23
void AUDIO_OnPowerPlayTime(const GameEvent& event);    // 51
void AUDIO_OnCall(const GameEvent& event);             // 90
void AUDIO_OnPenaltyShot(const GameEvent& event);      // 33
void AUDIO_OnPenaltyShotCall(const GameEvent& event);  // 43
void AUDIO_OnGoalieChange(const GameEvent& event);     // 66
void AUDIO_OnFightOver(const GameEvent& event);        // 69
void AUDIO_OnCoachChallenge(const GameEvent& event);   // 11
void AUDIO_OnCoachCall(const GameEvent& event);        // 13

// --- Routines ----------------------------------------------------------------
// A hit's distance code, kind mask and situation (hit) mask.
struct ShotContext {
  int32_t distance = 1;
  int32_t kind = 0x80000;
  int32_t situation = 128;
};
ShotContext AUDIO_ShotContext(const CueMatchView& match, int32_t hitPlayer, int32_t hitter);
// The hit call for a pair of handles (hit player, hitter).
void AUDIO_HitCue(int32_t hitPlayer, int32_t hitter);
// A player's angle code: his lateral side, then his state word.
int32_t AUDIO_ShotAngleCode(const CueMatchView& match, int32_t handle);
// The angle code of a position across the rink (side) and a state word.
int32_t AUDIO_AngleCodeOf(float lateral, int32_t stateWord);
// Its side part: 0x4000 beyond 480, 8192 beyond -480, else 0.
int32_t AUDIO_LateralCode(float lateral);
// The save colour of a save payload (CC).
void AUDIO_ShotSaved(const CuePayload& save);
// The colour of a call; posted tells whether the call itself was made.
void AUDIO_CallCue(const CuePayload& call, bool posted);
// The two once-running checks, 100 ticks after their events.
int AUDIO_BreakawayTask(int argument, int ticksLate);
int AUDIO_OddManRushTask(int argument, int ticksLate);
// The horn call, 10 ticks after the period horn.
int AUDIO_PeriodHornTask(int argument, int ticksLate);

// The story-3 state code of a goalie (19..24), 0 for any other state.
int32_t AUDIO_StoryStateCode(int32_t state);

// The cues' record of what reached the engine besides posts: 'F' a fresh
// start (the queue emptied), 'S' a service, 'P' the last event played at once.
using CueEngineTrace = void (*)(char what);
void AUDIO_SetCueEngineTrace(CueEngineTrace trace);
void CUE_Service();
void CUE_PlayNow();
