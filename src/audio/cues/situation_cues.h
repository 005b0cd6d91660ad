#pragma once
// The commentary's situation cues: goals, stoppages and faceoffs, and the
// cues that story actions, stoppage presentations, overlays and menus call.
// Each reads its event's payload and the match (AUDIO_CueMatch), encodes what
// it finds as small bit masks and posts one commentary sound event with them
// and the speech ids of the teams and players involved. The masks are the
// conditions the commentary bank's definitions test (docs/formats/cue_masks.md).

#include <cstdint>
#include <initializer_list>

#include "audio/cues/cue_match.h"
#include "cmn/ai/events/event_broadcaster.h"

// Commentary sound-event numbers (within the active commentary bank).
enum CueEvent : int32_t {
  CUE_GOAL_CALL = 5,
  CUE_POWER_PLAY_GOAL = 7,
  CUE_PENALTY_LIST = 8,
  CUE_FACEOFF_CALL = 22,
  CUE_STRENGTH = 25,
  CUE_OTHER_GOAL_CALL = 35,
  CUE_GOALIE_GOAL_CALL = 36,
  CUE_PENALTY_SHOT_GOAL = 37,
  CUE_PERIOD_START = 68,
  CUE_GOAL_STORY = 77,
  CUE_STOPPAGE_TYPE = 158,
  CUE_PENALTY_SUMMARY = 160,
  CUE_SCORE_SITUATION = 162,
  CUE_POWER_PLAY_COLOUR = 163,
  CUE_SAVE_REPLAY = 167,
  CUE_STOPPAGE_SUMMARY = 200,
  CUE_PERIOD_SCORE = 201,
  CUE_HIT_REPLAY = 202,
  CUE_GOALS = 205,
  CUE_PENDING_STAT = 207,
  CUE_PENALTY_CALL = 208,
  CUE_PENALTY_PAIR_CALL = 210,
  CUE_PENALTY_PAIR = 211,
  CUE_PENALTY_TEAM = 212,
  CUE_SKATER_STATS = 237,
  CUE_GOALIE_STATS = 239,
  CUE_STREAK = 240,
  CUE_STANDINGS = 242,
  CUE_GOALS_RANK = 243,
  CUE_PLAYOFF = 244,
  CUE_TEAM_STATS = 245,
};

// The goal summary the goal call is made of.
struct GoalCue {
  int32_t scorer = -1;  // handle
  int32_t team = 0;
  int32_t goalie = -1;  // handle
  int32_t scorerId = -1, goalieId = -1, teamId = -1;
  int32_t zone = 0;
  int32_t companion = 4;
  int32_t flags = 1;
  int32_t margin = 2;
};

// --- Game-event listeners (the audio group's dispatcher calls them) -------
// Game event 22: the goal call, played at once, then the goal story cue.
void AUDIO_OnGoalScored(const GameEvent& event);
// Game event 0: the faceoff call or the next summary of the match.
void AUDIO_OnFaceoff(const GameEvent& event);
// The byte length of a game event's payload as the cues read it (kind 22: 100).
int32_t AUDIO_CuePayloadLength(int32_t kind, const void* payload);

// --- The goal cue's parts --------------------------------------------------
GoalCue AUDIO_BuildGoalCue(const CueMatchView& match, const CuePayload& goal);
// Fills the 19 values of sound event 77 from the goal and the pending story values.
void AUDIO_GoalStoryValues(const CueMatchView& match, const CuePayload& goal, int32_t (&values)[19]);
void AUDIO_GoalStoryCue(const CueMatchView& match, const CuePayload& goal);
// 1 or 2 for the last goal (0 before any): the stoppage presentations' goal kind.
int32_t AUDIO_GetGoalKind();
// The delayed goal song after a goal of team 0: every 360 ticks until the
// whistle has blown, then stream cue 19 starts and the task removes itself.
int AUDIO_GoalSongTask(int argument, int ticksLate);
bool AUDIO_GoalSongPending();

// --- Stoppage, faceoff and their summaries ---------------------------------
void AUDIO_OnStoppage();
void AUDIO_ScoreSituation();
int32_t AUDIO_StarPlayer(int32_t team);
void AUDIO_SkaterStatsCue(int32_t team);
void AUDIO_StandingsCue(int32_t team);
void AUDIO_GoalieStatsCue(int32_t team);
void AUDIO_TeamStatsCue(int32_t team);
void AUDIO_StreakCue(int32_t team);
void AUDIO_PlayoffCue(int32_t team);

// --- The cue table ----------------------------------------------------------
void AUDIO_PostStatsEvent(int32_t a, int32_t b, int32_t c, int32_t team0, int32_t team1, int32_t sixth);
// number 57345 or 57368.
void AUDIO_PostTeamEvent(int32_t number, int32_t a, int32_t b, int32_t songWord, int32_t word,
                         const int32_t (&more)[6]);
// The save replay's values: the payload's save side and kind and rebound
// flag, the stoppage record's three flags (bit 0 first) and kind, the goalie.
struct SaveReplayValues {
  int32_t saveSide;
  int32_t saveKind;
  bool rebound;
  int32_t recordFlags;
  int32_t recordKind;
  int32_t goalie;  // handle
};
void AUDIO_SaveReplayCommentary(const SaveReplayValues& values);
void AUDIO_PeriodStartLineup();
void AUDIO_PeriodScoreCue(int32_t side);
void AUDIO_StoppageTypeCue(int32_t type);
void AUDIO_OnPowerPlayScored(const uint8_t* payload, int32_t length);
void AUDIO_HitReplayCommentary(const uint8_t* payload, int32_t length);
void AUDIO_PendingStatCue();
void AUDIO_PenaltyCallCommentary(int32_t minutes, int32_t player);
void AUDIO_StrengthSummary();
void AUDIO_GoalsCue(int team, int player, int value);

// The penalty summary and the calls it chooses between.
struct PenaltySummaryEntry5 {
  int32_t handle, kind, team, flagCode;
};
struct PenaltySummary {
  int32_t count = 0;
  int32_t sideCounts[2] = {};  // distinct players of each side
  int32_t sideEntries[2] = {};
  int32_t entries = 0;
  PenaltySummaryEntry5 entry[5] = {};
};
PenaltySummary AUDIO_BuildPenaltySummary(const CueMatchView& match);
void AUDIO_PenaltySummary();
void AUDIO_PenaltyListCue(const PenaltySummary& summary);
void AUDIO_PenaltyPairCall(const PenaltySummary& summary);
void AUDIO_PenaltyPairCue(const PenaltySummary& summary);
void AUDIO_PenaltyTeamCue(const PenaltySummary& summary);
void AUDIO_PenaltySummaryCall(const PenaltySummary& summary);

// Shared by the cue files: posts number with values when the commentary runs.
void CUE_Post(int32_t number, std::initializer_list<int32_t> values);
// Empties the engine's queue so that the next call is the next thing said.
void CUE_Fresh();
