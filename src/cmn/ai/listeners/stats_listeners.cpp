/*
 * Turns game events into the counts of the team records, the player records and the users' profile
 * slots. STATS_OnGameEvent is installed as the statistics group's handler and picks a listener by
 * event kind; the listener resolves a handle to a team and a side code, then writes through the
 * STATS_ and PROFILE_ calls. STATS_OnGoal depends on its order: team totals first, then the goal
 * log, then the marks derived from both. For a shootout goal it broadcasts a second event, which
 * the switch routes to STATS_OnShootoutGoal. STATS_CountFaceoffDecided and STATS_CountTeamGoal are
 * outside the switch and need a direct call.
 */
#include "cmn/ai/listeners/stats_listeners.h"

#include <algorithm>
#include <cstddef>
#include <cstring>

#include "audio/cues/cue_state.h"
#include "cmn/ai/checks/checks.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/listeners/profile_stats.h"
#include "cmn/ai/listeners/stats_records.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/shootout_board.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/game_timer.h"
#include "platform/runtime/print.h"

namespace {

// Compared with a role's ownZ, which is measured in the player's own attacking direction, so one
// positive limit serves both teams.
constexpr float kAttackingBlueLine = 1316.0f;
constexpr int kShootoutGoalEvent = 84;
constexpr int kMarkedPenaltyKind = 39;
// A counted hit is a check of class above 1: the second byte of the
// announcement's flags (the flags' byte 5 is written by no check).
constexpr int kCountedHitByte = offsetof(CheckAnnouncement, flags) + 1;
constexpr int kPenaltyPairs = 4;
// Slots 1 to 5 of the on-ice table are read for plus-minus; slot 0 is passed over.
constexpr int kOnIceSkaterSlots = 5;
// Stands in the goal log for a handle that names no player, because a log entry is a single
// unsigned byte and cannot hold -1.
constexpr uint8_t kNoHandleByte = 255;

bool validPlayer(int handle) { return handle >= 0 && handle < STATS_PLAYERS; }

// Callers treat a negative result as "no team" and must test it before writing: STATS_TeamRecord
// maps every number but 1 to team 0, so an unchecked -1 would be counted for team 0.
int teamOf(int handle) { return SKATER_TeamOf(handle); }

int sideCodeOf(int handle) { return PLAYER_GetSideCode(SKATER_Get(handle)); }

// The first of the four values of a ZYVBC_BroadcastEvent payload; -1 without one.
int32_t firstValue(const GameEvent& event) {
  if (!event.payload) return -1;
  int32_t value = 0;
  // Copying the bytes avoids assuming anything about the payload's alignment or type; the payload
  // must be at least four bytes long.
  std::memcpy(&value, event.payload, sizeof value);
  return value;
}

// Copies two values at once, so the payload must hold at least eight bytes.
int32_t secondValue(const GameEvent& event) {
  if (!event.payload) return -1;
  int32_t values[2] = {};
  std::memcpy(values, event.payload, sizeof values);
  return values[1];
}

// The player's along-rink coordinate in his team's attacking frame.
bool beyondAttackingBlueLine(int handle) {
  // A player without a role record counts as not beyond the line.
  const RoleRecord* role = SKATER_GetRole(handle);
  return role && role->ownZ > kAttackingBlueLine;
}

// The game state's period-over flag (set when a practice penalty shot ends the period).
bool periodOver() { return GAME_IsPeriodOver(); }

void orWord(int handle, int offset, uint32_t bits) {
  // A handle outside the player range has no record, and the write is dropped silently.
  if (uint8_t* record = STATS_PlayerRecord(handle))
    STATS_Write32(record, offset, STATS_Read32(record, offset) | bits);
}

void clearWordBits(int handle, int offset, uint32_t bits) {
  if (uint8_t* record = STATS_PlayerRecord(handle))
    STATS_Write32(record, offset, STATS_Read32(record, offset) & ~bits);
}

// The sum is cut to eight bits, so a byte counter wraps from 255 to 0 and a negative amount works
// too: -1 added to 0 stores 255, which printSkater reads back as -1.
void addByte(int handle, int offset, int amount) {
  if (uint8_t* record = STATS_PlayerRecord(handle)) record[offset] = static_cast<uint8_t>(record[offset] + amount);
}

void setDecision(int handle, uint8_t mark) {
  // The record is used without a null test, so this relies on SKATER_IsGoalie being true only for
  // handles inside the player range.
  if (SKATER_IsGoalie(handle)) STATS_PlayerRecord(handle)[GOALIESTAT_DECISION] = mark;
}

// A skater's 8-bit counters inside word 12: shots (bits 0-7), hits (8-15).
void addWord12Byte(int handle, int byte) {
  // Goalies are turned away because the same bytes of their record belong to another layout. The
  // byte add cannot carry, so a shot count passing 255 wraps to 0 and leaves the hits beside it
  // alone.
  if (SKATER_IsGoalie(handle)) return;
  addByte(handle, SKATERSTAT_WORD12 + byte, 1);
}

// One more in a 7-bit count of a skater's marks word; the count wraps within its bits.
void addToMarksCount(int handle, int shift) {
  // No null test here: the caller must pass a valid skater's handle, as STATS_CountFaceoffDecided
  // does.
  uint8_t* record = STATS_PlayerRecord(handle);
  const uint32_t marks = STATS_Read32(record, SKATERSTAT_MARKS);
  // Masking after the increment keeps an overflow out of the neighbouring bits: a count of 127
  // becomes 128, which masks to 0. The old field is then blanked and the new count put in its
  // place.
  const uint32_t count = ((marks >> shift) + 1) & SKATERSTAT_FACEOFF_COUNT_MASK;
  STATS_Write32(record, SKATERSTAT_MARKS, (marks & ~(SKATERSTAT_FACEOFF_COUNT_MASK << shift)) | count << shift);
}

uint8_t handleByte(int handle) { return validPlayer(handle) ? static_cast<uint8_t>(handle) : kNoHandleByte; }

// The goalie the coach has named, who may differ from goalieInNet; an empty-net goal is charged to
// him although the goal record names no goalie.
int goalieToPlay(int team) { return MATCH_GetCoach(team).goalieToPlay; }

template <typename Record>
const Record* payloadOf(const GameEvent& event) {
  // The alert does not stop anything: a null pointer still goes back and each caller must test it.
  // The cast is unchecked, so Record has to match what the event kind carries.
  if (!event.payload) PRINT_alert("STATS_OnGameEvent - game event %d came without its record\n", event.kind);
  return static_cast<const Record*>(event.payload);
}

// Step 5 of a goal: the marks describe the score as it stands, so all go.
void clearGoalMarks() {
  for (int team = 0; team < 2; ++team) {
    for (int index = 0; index < STATS_FIRST_GOALIE_INDEX; ++index) {
      const int handle = team * SKATER_TEAM_PLAYERS + index;
      // Clearing single bits rather than the whole word preserves the shot and hit counters that
      // share word 12, and the faceoff counts in the marks word.
      clearWordBits(handle, SKATERSTAT_WORD12, SKATERSTAT_WINNING_GOAL | SKATERSTAT_TYING_GOAL);
      clearWordBits(handle, SKATERSTAT_MARKS, SKATERSTAT_FIRST_GOAL | SKATERSTAT_INSURANCE_GOAL);
    }
    for (int index = STATS_FIRST_GOALIE_INDEX; index < SKATER_TEAM_PLAYERS; ++index)
      setDecision(team * SKATER_TEAM_PLAYERS + index, 0);
  }
}

// Step 8: the tying goal, or the leader's winning goal and the one after it.
void markDecidingGoals(int scorer, int scoringTeam) {
  // Needs the new goal already in the team totals and the log, and the old marks cleared. The
  // marks are worked out afresh because a goal by the trailing team moves them: at 4-1 the
  // leader's second goal is the winner, at 4-2 it is the third.
  const int goals = STATS_TeamWord(scoringTeam, TEAMSTAT_GOALS);
  const int against = STATS_TeamWord(scoringTeam, TEAMSTAT_GOALS_AGAINST);
  if (goals == against) {
    if (validPlayer(scorer) && !SKATER_IsGoalie(scorer)) orWord(scorer, SKATERSTAT_WORD12, SKATERSTAT_TYING_GOAL);
    // On a tie both coaches' present goalies get the same mark, without consulting the log.
    setDecision(goalieToPlay(0), 1);
    setDecision(goalieToPlay(1), 1);
    return;
  }
  const int leader = goals > against ? scoringTeam : 1 - scoringTeam;
  const int leaderGoals = std::max(goals, against);
  // The winning goal is the leader's goal numbered one above the loser's total: at 4-2, k is 2 + 1
  // = 3. The cap keeps k + 1 at or below the last log index, TEAMSTAT_LOG_ENTRIES - 1, since the
  // entry after k is read as well.
  const int k = std::min<int>(std::min(goals, against), TEAMSTAT_LOG_ENTRIES - 3) + 1;
  const uint8_t* log = STATS_TeamRecord(leader);
  // The log names the goalies at the time of goal k, so a later change of goalie does not move the
  // decision.
  setDecision(log[TEAMSTAT_LOG_OWN_GOALIE + k], 1);
  setDecision(log[TEAMSTAT_LOG_OTHER_GOALIE + k], 1);
  const uint8_t winner = log[TEAMSTAT_LOG_SCORER + k];
  if (winner != TEAMSTAT_LOG_GOALIE_SCORER) orWord(winner, SKATERSTAT_WORD12, SKATERSTAT_WINNING_GOAL);
  const uint8_t next = log[TEAMSTAT_LOG_SCORER + k + 1];
  // The goal after the winner exists only with a lead of two or more. At 3-2, k + 1 is 4 and the
  // leader has 3, so that entry is not used.
  if (leaderGoals >= k + 1 && next != TEAMSTAT_LOG_GOALIE_SCORER)
    orWord(next, SKATERSTAT_MARKS, SKATERSTAT_INSURANCE_GOAL);
}

void creditAssist(int assistant, int scoringTeam) {
  if (!validPlayer(assistant)) return;
  // The profile count goes to the scoring side as a whole; only the player record tells who
  // assisted.
  PROFILE_CountAssist(scoringTeam);
  addByte(assistant, SKATER_IsGoalie(assistant) ? GOALIESTAT_ASSISTS : SKATERSTAT_ASSISTS, 1);
}

// Step 11: the scorer's, the goalie's and the assistants' records.
void creditPlayers(const GoalRecord& goal, int scoringTeam, int strength) {
  const int scorer = goal.scorer;
  const int other = 1 - scoringTeam;
  // A goalie's goal raises his goal byte alone: power-play and short-handed goals are kept per
  // player only for skaters.
  if (SKATER_IsGoalie(scorer)) {
    addByte(scorer, GOALIESTAT_GOALS, 1);
  } else if (validPlayer(scorer)) {
    addByte(scorer, SKATERSTAT_GOALS, 1);
    if (strength > 0) addByte(scorer, SKATERSTAT_POWER_PLAY_GOALS, 1);
    if (strength < 0) addByte(scorer, SKATERSTAT_SHORT_HANDED_GOALS, 1);
  }
  if (validPlayer(goal.goalie)) {
    if (SKATER_IsGoalie(goal.goalie)) {
      addByte(goal.goalie, GOALIESTAT_GOALS_AGAINST, 1);
      // Starts a new run of shots; STATS_OnShotOnGoal raises this count again with the next shot
      // he faces.
      STATS_Write16(STATS_PlayerRecord(goal.goalie), GOALIESTAT_SHOTS_SINCE_GOAL, 0);
    }
  } else if (!g_AD.shootoutBegun) {
    // Reached when the goal record names no valid goalie, which outside a shootout is taken as an
    // empty net. The goal goes to a separate byte and not to goals against, so it does not lower
    // the saves in the box score.
    if (SKATER_IsGoalie(goalieToPlay(other))) addByte(goalieToPlay(other), GOALIESTAT_EMPTY_NET_AGAINST, 1);
    STATS_AddTeamWord(scoringTeam, TEAMSTAT_EMPTY_NET_GOALS, 1);
    STATS_AddTeamWord(other, TEAMSTAT_EMPTY_NET_GOALS_AGAINST, 1);
  }
  creditAssist(goal.assist1, scoringTeam);
  creditAssist(goal.assist2, scoringTeam);
}

// Step 13: plus-minus of the skaters in slots 1-5 of both teams.
void creditPlusMinus(int scoringTeam) {
  for (int slot = 1; slot <= kOnIceSkaterSlots; ++slot) {
    for (int team : {scoringTeam, 1 - scoringTeam}) {
      const int handle = MATCH_GetOnIce(team).slots[slot];
      // Empty slots are skipped, and so is a goalie standing in a skater's slot, whose record has
      // no plus-minus byte.
      if (!validPlayer(handle) || SKATER_IsGoalie(handle)) continue;
      const int amount = team == scoringTeam ? 1 : -1;
      addByte(handle, SKATERSTAT_PLUS_MINUS, amount);
      PROFILE_AddPlusMinus(sideCodeOf(handle), amount);
    }
  }
}

// Step 12, for every goal that counts.
void countGoalCircumstances(const GoalRecord& goal, int scoringTeam) {
  const bool over = periodOver();
  // A shootout goal scored with the period over raises neither this word nor the next one, since
  // the second test needs the period still running.
  if (over && !goal.shootout) STATS_AddTeamWord(scoringTeam, TEAMSTAT_GOALS_PERIOD_OVER, 1);
  if (!over && PUCK_GetControlState() == 1) STATS_AddTeamWord(scoringTeam, TEAMSTAT_GOALS_PUCK_STATE_1, 1);
  if (goal.shotFlagBit2) STATS_AddTeamWord(scoringTeam, TEAMSTAT_ONE_TIMER_GOALS, 1);
}

// The goal's strength: above 0 on the power play, below 0 short-handed.
int strengthOf(const GoalRecord& goal) { return goal.powerPlay ? 1 : goal.shortHanded ? -1 : 0; }

}  // namespace

void STATS_OnFaceoffWon(const GameEvent& event) {
  // Nothing is counted or reset once the period is over.
  if (periodOver()) return;
  const int winner = firstValue(event);
  const int team = teamOf(winner);
  if (team < 0) return;
  STATS_AddTeamWord(team, TEAMSTAT_FACEOFFS_WON, 1);
  PROFILE_CountFaceoffWon(sideCodeOf(winner));
  if (beyondAttackingBlueLine(winner)) STATS_AddTeamWord(team, TEAMSTAT_FACEOFFS_WON_ATTACKING, 1);
  // A won faceoff opens a new count for both teams, not just the winner's: the goalies' shots
  // since the faceoff go to 0 and all skaters lose their faceoff bits in word 16.
  for (int t = 0; t < 2; ++t) {
    // Takes the goalie actually in the net; with the net empty, no goalie's count is reset for
    // that team.
    const int goalie = MATCH_GetCoach(t).goalieInNet;
    if (SKATER_IsGoalie(goalie)) STATS_Write16(STATS_PlayerRecord(goalie), GOALIESTAT_SHOTS_SINCE_FACEOFF, 0);
    for (int index = 0; index < STATS_FIRST_GOALIE_INDEX; ++index)
      clearWordBits(t * SKATER_TEAM_PLAYERS + index, SKATERSTAT_WORD16, SKATERSTAT_FACEOFF_BITS);
  }
}

void STATS_OnShotOnGoal(const GameEvent& event) {
  const ShotOnGoalRecord* shot = payloadOf<ShotOnGoalRecord>(event);
  if (!shot || shot->shootout) return;
  const int shooter = shot->shooter;
  const int team = teamOf(shooter);
  if (team < 0) return;
  // The by-period table has TEAMSTAT_PERIODS bytes. A shot in a later period is left out of it but
  // still enters the total below.
  if (shot->period < TEAMSTAT_PERIODS) STATS_AddTeamByte(team, TEAMSTAT_SHOTS_BY_PERIOD + shot->period, 1);
  STATS_AddTeamWord(team, TEAMSTAT_SHOTS_ON_GOAL, 1);
  PROFILE_CountShot(sideCodeOf(shooter));
  addWord12Byte(shooter, 0);
  // The goalie is read as a signed byte, so a stored 255 becomes -1, no goalie. The team's and
  // shooter's counts above stand even then.
  const int goalie = static_cast<int8_t>(shot->goalie);
  if (!SKATER_IsGoalie(goalie)) return;
  uint8_t* record = STATS_PlayerRecord(goalie);
  STATS_Add16(record, GOALIESTAT_SHOTS_FACED, 1);
  STATS_Add16(record, GOALIESTAT_SHOTS_SINCE_GOAL, 1);
  STATS_Add16(record, GOALIESTAT_SHOTS_SINCE_FACEOFF, 1);
  PROFILE_CountShotFaced(sideCodeOf(goalie));
  // An unforced shot raises both profile counters; a forced one only the general count of shots
  // faced.
  if (!shot->forced) PROFILE_CountUnforcedShotFaced(sideCodeOf(goalie));
}

void STATS_OnGoal(const GameEvent& event) {
  const GoalRecord* goal = payloadOf<GoalRecord>(event);
  // A goal not marked for announcement leaves every count untouched; STATS_CountTeamGoal makes the
  // same test, which keeps the score in step with the statistics.
  if (!goal || !goal->announce) return;
  const int scorer = goal->scorer;
  // The scorer's team; a goal without a scorer belongs to the scoring team.
  const int team = validPlayer(scorer) ? teamOf(scorer) : goal->scoringTeam & 1;
  const int other = 1 - team;
  const int scorerCode = sideCodeOf(scorer);
  // Placed before the shootout branch so that both kinds of goal pass through it.
  if (goal->emptyNet) AUDIO_CountFlaggedGoal(team);
  if (goal->shootout) {
    // The attempt number leads a block as long as four event values, so a
    // listener that reads an event's four values stays inside it.
    int16_t attempt[8] = {g_AD.shootoutAttempt};
    GameEvent marked = {kShootoutGoalEvent, 0, g_ZYVTimer.simClock.Now(), attempt};
    // The payload is a local array, so the listeners must finish with it before Broadcast returns.
    // A shootout goal then skips the team goals, the log, the marks and the players' records.
    if (EventBroadcaster* broadcaster = EVENTS_Broadcaster()) broadcaster->Broadcast(marked);
    PROFILE_CountGoal(scorerCode);
    countGoalCircumstances(*goal, team);
    return;
  }
  if (g_AD.period >= 0 && g_AD.period < TEAMSTAT_PERIODS) STATS_AddTeamByte(team, TEAMSTAT_GOALS_BY_PERIOD + g_AD.period, 1);
  STATS_AddTeamWord(team, TEAMSTAT_GOALS, 1);
  STATS_AddTeamWord(other, TEAMSTAT_GOALS_AGAINST, 1);
  clearGoalMarks();

  const int goals = STATS_TeamWord(team, TEAMSTAT_GOALS);
  // The goal number is the log index, so entry 0 stays unused. Once the log is full, further goals
  // overwrite the last entry.
  const int entry = std::clamp(goals, 1, TEAMSTAT_LOG_ENTRIES - 1);
  uint8_t* log = STATS_TeamRecord(team);
  log[TEAMSTAT_LOG_OWN_GOALIE + entry] = handleByte(goalieToPlay(team));
  log[TEAMSTAT_LOG_OTHER_GOALIE + entry] = handleByte(goalieToPlay(other));
  log[TEAMSTAT_LOG_SCORER + entry] = SKATER_IsGoalie(scorer) ? TEAMSTAT_LOG_GOALIE_SCORER : handleByte(scorer);

  const bool skaterScorer = validPlayer(scorer) && !SKATER_IsGoalie(scorer);
  if (goals + STATS_TeamWord(team, TEAMSTAT_GOALS_AGAINST) == 1 && skaterScorer)
    orWord(scorer, SKATERSTAT_MARKS, SKATERSTAT_FIRST_GOAL);
  // Must follow both the log writes and clearGoalMarks: it reads the entry just stored and sets
  // only the bits that now apply.
  markDecidingGoals(scorer, team);
  PROFILE_CountGoal(scorerCode);

  const int strength = strengthOf(*goal);
  if (strength > 0) {
    PROFILE_CountPowerPlayGoal(scorerCode);
    PROFILE_CountPowerPlayGoalAgainst(team ^ 1);
    STATS_AddTeamWord(team, TEAMSTAT_POWER_PLAY_GOALS, 1);
    STATS_AddTeamWord(other, TEAMSTAT_POWER_PLAY_GOALS_AGAINST, 1);
  } else if (strength < 0) {
    PROFILE_CountShortHandedGoal(scorerCode);
    PROFILE_CountShortHandedGoalAgainst(team ^ 1);
    STATS_AddTeamWord(team, TEAMSTAT_SHORT_HANDED_GOALS, 1);
    STATS_AddTeamWord(other, TEAMSTAT_SHORT_HANDED_GOALS_AGAINST, 1);
  }
  if (goal->shotFlagBit2) PROFILE_CountOneTimerGoal(scorerCode);
  creditPlayers(*goal, team, strength);
  countGoalCircumstances(*goal, team);
  // A power-play goal gives no plus-minus to anyone; even-strength and short-handed goals do.
  if (strength < 1) creditPlusMinus(team);
}

void STATS_OnShot(const GameEvent& event) {
  const int team = teamOf(firstValue(event));
  if (team >= 0) STATS_AddTeamWord(team, TEAMSTAT_SHOTS_RELEASED, 1);
}

void STATS_OnPassCompleted(const GameEvent& event) {
  const CompletedPassEvent* pass = payloadOf<CompletedPassEvent>(event);
  const int team = pass ? teamOf(pass->passer) : -1;
  if (team >= 0) STATS_AddTeamWord(team, TEAMSTAT_PASSES_COMPLETED, 1);
}

void STATS_OnPass(const GameEvent& event) {
  const PassEvent* pass = payloadOf<PassEvent>(event);
  const int team = pass ? teamOf(pass->passer) : -1;
  if (team >= 0) STATS_AddTeamWord(team, TEAMSTAT_PASSES, 1);
}

void STATS_OnOneTimerOnGoal(const GameEvent& event) {
  const int team = teamOf(firstValue(event));
  if (team < 0) return;
  // Holds the one-timers on goal at or below the shots released. With 5 of each, another one-timer
  // is ignored until event 28 has raised the releases to 6.
  if (STATS_TeamWord(team, TEAMSTAT_ONE_TIMER_SHOTS_ON_GOAL) < STATS_TeamWord(team, TEAMSTAT_SHOTS_RELEASED))
    STATS_AddTeamWord(team, TEAMSTAT_ONE_TIMER_SHOTS_ON_GOAL, 1);
}

void STATS_OnPenalties(const GameEvent& event) {
  const PenaltySummaryAnnouncement* penalties = payloadOf<PenaltySummaryAnnouncement>(event);
  if (!penalties) return;
  const int player = penalties->player;
  const int team = teamOf(player);
  if (team < 0) return;
  const bool goalie = SKATER_IsGoalie(player);
  int minutes = 0;
  for (int i = 0; i < kPenaltyPairs; ++i) {
    const int kind = penalties->kinds[i];
    // Kind 0 marks an unused pair; the loop goes on, since a used pair may follow.
    if (kind == 0) continue;
    const int severity = penalties->severities[i];
    // Severity is a code, not a number of minutes: 8 stands for 5 minutes and 16 for 10.
    switch (severity) {
      case 2: minutes = 2; break;
      case 4: minutes = 4; break;
      case 8: minutes = 5; break;
      case 16: minutes = 10; break;
      default: break;
    }
    STATS_AddTeamWord(team, TEAMSTAT_PENALTIES, 1);
    // The team word holds seconds while players and profiles hold minutes: severity 8 adds 300
    // here and 5 to the player's byte.
    STATS_AddTeamWord(team, TEAMSTAT_PENALTY_SECONDS, 60 * minutes);
    addByte(player, goalie ? GOALIESTAT_PENALTY_MINUTES : SKATERSTAT_PENALTY_MINUTES, minutes);
    PROFILE_AddPenaltyMinutes(team, minutes);
    // A goalie's word 12 holds his shot counters: the marks are a skater's only.
    if (goalie) continue;
    // Set for the ten-minute severity alone; the five-minute code 8 does not set it.
    if (severity == 16) orWord(player, SKATERSTAT_WORD12, SKATERSTAT_MAJOR_MARK);
    if (kind == kMarkedPenaltyKind) orWord(player, SKATERSTAT_WORD12, SKATERSTAT_KIND_39_MARK);
  }
}

void STATS_OnShortHanded(const GameEvent& event) {
  // The payload carries a team number, not a handle. A missing payload gives -1 and is rejected
  // here.
  const int team = firstValue(event);
  if (team != 0 && team != 1) return;
  STATS_AddTeamWord(team, TEAMSTAT_TIMES_SHORT_HANDED, 1);
  STATS_AddTeamWord(1 - team, TEAMSTAT_POWER_PLAY_CHANCES, 1);
  PROFILE_CountShortHanded(team);
  PROFILE_CountPowerPlay(1 - team);
}

void STATS_OnClockSecond(const GameEvent&) {
  for (int team = 0; team < 2; ++team) {
    int handle = MATCH_GetOnIce(team).lists[0].head;
    // The list is bounded by the players there are, whatever its links say.
    for (int walked = 0; validPlayer(handle) && walked < STATS_PLAYERS; ++walked) {
      // The skater offset is used for whoever is in the list, so the seconds of a goalie's record
      // must lie at the same place.
      STATS_Add16(STATS_PlayerRecord(handle), SKATERSTAT_SECONDS, 1);
      const Skater* skater = SKATER_Get(handle);
      handle = skater ? skater->sortLinks[0].next : -1;
    }
  }
}

void STATS_OnPossessionSecond(const GameEvent&) {
  const Skater* carrier = SKATER_GetCarrier();
  // Counts only while somebody carries the puck past his attacking blue line; a loose puck adds to
  // neither team.
  if (!carrier || !validPlayer(carrier->handle) || !beyondAttackingBlueLine(carrier->handle)) return;
  STATS_AddTeamWord(teamOf(carrier->handle), TEAMSTAT_ATTACK_ZONE_SECONDS, 1);
}

void STATS_OnManpowerSecond(const GameEvent&) {
  if (GAME_IsEvenStrength()) return;
  const bool teamZeroAhead = MATCH_GetCoach(0).skatersOnIce > MATCH_GetCoach(1).skatersOnIce;
  STATS_AddTeamWord(teamZeroAhead ? 0 : 1, TEAMSTAT_POWER_PLAY_SECONDS, 1);
}

void STATS_OnShootoutGoal(const GameEvent& event) {
  const int16_t* attempt = payloadOf<int16_t>(event);
  // The number comes from the shootout branch of STATS_OnGoal, which is why it is read as 16 bits
  // and not through firstValue.
  if (attempt) SHOOTOUT_MarkGoal(*attempt);
}

void STATS_OnHit(const GameEvent& event) {
  const auto* bytes = payloadOf<uint8_t>(event);
  if (!bytes || AI_IsPlayStopped()) return;
  // The handle is the first byte of the announcement, read unsigned.
  const int checker = bytes[0];
  const int team = teamOf(checker);
  if (team < 0 || bytes[kCountedHitByte] == 0) return;
  STATS_AddTeamWord(team, TEAMSTAT_HITS, 1);
  addWord12Byte(checker, 1);
  PROFILE_CountHit(sideCodeOf(checker));
}

void STATS_OnZoneEntry(const GameEvent& event) {
  const int team = firstValue(event);
  // The second value must be 0, so an entry made with the clock stopped is not counted.
  if ((team == 0 || team == 1) && secondValue(event) == 0) STATS_AddTeamWord(team, TEAMSTAT_ZONE_ENTRIES, 1);
}

void STATS_CountFaceoffDecided(int winner, int loser) {
  for (int centre : {winner, loser}) {
    if (!validPlayer(centre)) continue;
    PROFILE_CountFaceoff(sideCodeOf(centre));
    if (!SKATER_IsGoalie(centre)) addToMarksCount(centre, SKATERSTAT_FACEOFFS_TAKEN_SHIFT);
  }
  // The winner was already counted as a taker in the loop, so this adds only the win.
  if (validPlayer(winner) && !SKATER_IsGoalie(winner)) addToMarksCount(winner, SKATERSTAT_FACEOFFS_WON_SHIFT);
}

void STATS_CountTeamGoal(const GameEvent& event) {
  const GoalRecord* goal = payloadOf<GoalRecord>(event);
  if (!goal || !goal->announce) return;
  // Masking with 1 keeps the index at 0 or 1. The box score takes its goals from this score, not
  // from the team record's goal word.
  Coach& coach = MATCH_GetCoach(goal->scoringTeam & 1);
  if (goal->shootout)
    ++coach.shootoutGoals;
  else
    ++coach.score;
}

void STATS_OnGameEvent(const GameEvent& event) {
  switch (event.kind) {
    case 2: STATS_OnFaceoffWon(event); break;
    case 21: STATS_OnShotOnGoal(event); break;
    case 22:
      STATS_OnGoal(event);
      break;
    case 28: STATS_OnShot(event); break;
    case 29: STATS_OnPassCompleted(event); break;
    case 56: STATS_OnPass(event); break;
    case 58: STATS_OnOneTimerOnGoal(event); break;
    case 72: STATS_OnPenalties(event); break;
    case 77: STATS_OnShortHanded(event); break;
    case 78: STATS_OnClockSecond(event); break;
    case 79: STATS_OnPossessionSecond(event); break;
    case 80: STATS_OnManpowerSecond(event); break;
    case 84: STATS_OnShootoutGoal(event); break;
    case 90: STATS_OnHit(event); break;
    case 94: STATS_OnZoneEntry(event); break;
    default: break;
  }
}

// The group is given a single handler, so one function receives all its events and sorts them by
// kind.
void STATS_RegisterListeners() { EVENTS_SetGroupHandler(EVENT_GROUP_STATISTICS, STATS_OnGameEvent); }

void STATS_UnregisterListeners() { EVENTS_SetGroupHandler(EVENT_GROUP_STATISTICS, nullptr); }
