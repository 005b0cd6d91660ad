/*
 * Carries out a whistle and decides whether the match plays on, goes to a shootout or ends.
 * GAMEFLOW_Stoppage drives the work: it announces the stop, settles the clock, puck and faceoff,
 * then picks the next flow state. It relies on GAMEFLOW_GetPeriodEndOutcome, which weighs period,
 * clock, scores and tie-break mode and passes the shootout period to shootoutOutcome. That query
 * is not read-only, because a settled shootout adds the winning goal to the score. Flags in
 * g_GameFlow carry over from one stoppage to the next.
 */
#include "cmn/ai/flow/stoppage.h"

#include <cstring>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/referee/referee.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/shootout_board.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/gameinterface/executor_manager.h"
#include "cmn/gameinterface/game_executor.h"

namespace {

// Both sides' attempts together, so five each before extra rounds start.
constexpr int kRegulationAttempts = 10;
constexpr int kTeamGoalsOffset = 2;
constexpr int kTeamGoalsAgainstOffset = 4;
constexpr uint8_t kNoSide = 255;

FlowServices& services() { return FLOW_Services(); }

int score(int team) { return MATCH_GetCoach(team).score; }

IGameExecutor* executor() {
  CGameExecutorManager* manager = CGameExecutorManager::Get();
  return manager ? manager->GetExecutor() : nullptr;
}

// The counter is 16 bits stored low byte first, so it is joined, raised and split again: bytes
// 255, 0 become 0, 1. At 65535 it wraps to 0.
void addToTeamStat(int team, int offset) {
  uint8_t* entry = g_GameSetup.stats.teamStats[team] + offset;
  uint16_t value = static_cast<uint16_t>(entry[0] | entry[1] << 8);
  ++value;
  entry[0] = static_cast<uint8_t>(value);
  entry[1] = static_cast<uint8_t>(value >> 8);
}

// The side of the last goal in the match's event log, 255 when none.
uint8_t lastGoalSide() {
  const GameDynamicStats& stats = g_GameSetup.stats;
  // Capping the count keeps the scan inside the array; walking backwards makes the first match the
  // newest goal logged.
  int count = stats.eventLogCount < GAMESETUP_EVENT_LOG_ENTRIES ? stats.eventLogCount : GAMESETUP_EVENT_LOG_ENTRIES;
  for (int i = count - 1; i >= 0; --i) {
    if (stats.eventLog[i][3] & 0x20) return stats.eventLog[i][4];
  }
  return kNoSide;
}

void broadcastPeriodEnd() {
  PeriodEndRecord record{};
  int home = score(0);
  int away = score(1);
  record.winner = home > away ? 0 : away > home ? 1 : kNoSide;
  record.lastGoalSide = lastGoalSide();
  record.period = g_AD.period;
  record.homeScore = static_cast<int16_t>(home);
  record.awayScore = static_cast<int16_t>(away);
  record.tieBreak = RULESWORD_TieBreak();
  record.resultKind11[0] = GAMEFLOW_TeamResultKind11(0);
  record.resultKind11[1] = GAMEFLOW_TeamResultKind11(1);
  EVENTS_Send(104, &record);
}

void broadcastStoppage(int cause) {
  const RulesWorld& world = RULES_World();
  StoppageRecord record{};
  record.cause = cause;
  record.puck = world.puck.position;
  for (int team = 0; team < 2; ++team) {
    int goalie = world.goalieInNet[team];
    // A team without a goalie in net has handle -1, so its slot keeps the initial value.
    if (goalie >= 0 && goalie < RULES_PLAYERS) record.goalie[team] = world.players[goalie].body;
  }
  record.lastToucher = GAME_GetLastPuckToucher();
  EVENTS_Send(25, &record);
}

void enterShootout() {
  services().ActorPlaceForShootout();
  g_AD.shootoutBegun = 1;
  CLOCK_SetStopped(true);
  // Starting from -1 makes a query with extra 1 count 0 attempts taken. Side 0 shoots first, which
  // the arithmetic in shootoutOutcome depends on.
  GAME_SetShootoutAttempt(-1);
  GAME_SetPeriod(GAME_SHOOTOUT_PERIOD);
  GAME_SetShooterSide(0);
  ZYVBC_BroadcastEvent(103, services().StoryKey(0), 98, -1, -1);
}

// A team whose result kind 11 is 6 is behind on goals.
bool resultSixTrails() {
  for (int team = 0; team < 2; ++team) {
    if (GAMEFLOW_TeamResultKind11(team) == 6 && score(team) < score(1 - team)) return true;
  }
  return false;
}

// Works out whether the shootout is settled after n attempts, and awards the win if it is. While
// the shootout is still being staged there is nothing to judge, so play goes on.
int shootoutOutcome(int extra) {
  if (GAMEFLOW_IsShootoutStaged()) return GAMEFLOW_PLAY_ON;
  int n = GAME_GetShootoutAttempt() + extra;
  int goals0 = MATCH_GetCoach(0).shootoutGoals;
  int goals1 = MATCH_GetCoach(1).shootoutGoals;
  // Past ten attempts a lead counts once both sides have shot, hence the even n: a goal at n = 11
  // waits for the reply at n = 12.
  if (n > kRegulationAttempts && n % 2 == 0 && goals0 != goals1) {
    GAMEFLOW_AwardShootoutWin(goals0 > goals1 ? 0 : 1);
    return GAMEFLOW_MATCH_OVER;
  }
  int remaining0, remaining1;
  if (n <= kRegulationAttempts) {
    // Side 0 shoots first, so side 1 has the spare attempt when n is odd: at n = 7, side 0 has (10
    // - 7) / 2 = 1 left and side 1 has (11 - 7) / 2 = 2.
    remaining0 = (kRegulationAttempts - n) / 2;
    remaining1 = (kRegulationAttempts + 1 - n) / 2;
  } else if (n % 2 != 0) {
    remaining0 = 0;
    remaining1 = 1;
  } else {
    // Reached with the goals level, since an even n with a lead has returned above; a fresh pair
    // of attempts begins.
    remaining0 = remaining1 = 1;
    SHOOTOUT_ResetExtraRound();
  }
  // A team out of reach has lost; the winner's live score takes the shootout goal.
  if (goals0 + remaining0 < goals1) {
    GAMEFLOW_AwardShootoutWin(1);
    return GAMEFLOW_MATCH_OVER;
  }
  if (goals1 + remaining1 < goals0) {
    GAMEFLOW_AwardShootoutWin(0);
    return GAMEFLOW_MATCH_OVER;
  }
  return GAMEFLOW_SHOOTOUT;
}

}  // namespace

int GAMEFLOW_TeamResultKind11(int team) {
  IGameExecutor* game = executor();
  return game ? game->GetResults()->GetTeamResult(team, 11) : 0;
}

// The extra argument matters in the shootout period alone: GAMEFLOW_Stoppage passes 1 to count the
// attempt just ended, the line-change request passes 0. Periods count from 0, so 2 is the last of
// regulation and 3 is overtime.
int GAMEFLOW_GetPeriodEndOutcome(int extra) {
  if (CMatchCommands::EndAtNextGoalReached()) return GAMEFLOW_MATCH_OVER;
  bool scoresDiffer = score(0) != score(1);
  int mode = RULESWORD_TieBreak();
  switch (g_AD.period) {
    case 0:
    case 1: return GAMEFLOW_PLAY_ON;
    case 2:
      if (!CLOCK_IsZero()) return GAMEFLOW_PLAY_ON;
      // A tie here ends the match in mode 5 and goes straight to the shootout in mode 1; the other
      // modes play on into overtime.
      if (scoresDiffer || mode == 5) return GAMEFLOW_MATCH_OVER;
      return mode == 1 ? GAMEFLOW_SHOOTOUT : GAMEFLOW_PLAY_ON;
    case 3:
      // Tested before the clock, so an overtime goal ends the match with time still left.
      if (scoresDiffer) return GAMEFLOW_MATCH_OVER;
      if (!CLOCK_IsZero()) return GAMEFLOW_PLAY_ON;
      if (mode == 3 || mode == 4) return GAMEFLOW_MATCH_OVER;
      return mode == 2 ? GAMEFLOW_SHOOTOUT : GAMEFLOW_PLAY_ON;
    case GAME_SHOOTOUT_PERIOD: return shootoutOutcome(extra);
    default: return GAMEFLOW_PLAY_ON;
  }
}

void GAMEFLOW_AwardShootoutWin(int team) {
  Coach& winner = MATCH_GetCoach(team);
  Coach& loser = MATCH_GetCoach(1 - team);
  // This also makes repeated outcome queries harmless: the first call turns 3-3 into 4-3, and a
  // second finds the scores unequal and adds nothing.
  if (winner.score != loser.score) return;
  ++winner.score;
  addToTeamStat(team, kTeamGoalsOffset);
  addToTeamStat(1 - team, kTeamGoalsAgainstOffset);
}

bool GAMEFLOW_IsModeDecided1() {
  int kind = GAMEFLOW_TeamResultKind11(0);
  return g_GameSetup.data.gameType == 2 && (kind == 5 || kind == 6);
}

bool GAMEFLOW_IsModeDecided2() { return g_GameSetup.data.gameType == 1 && resultSixTrails(); }

bool GAMEFLOW_IsModeDecided3() {
  uint8_t type = g_GameSetup.data.gameType;
  return type >= 3 && type <= 5 && resultSixTrails();
}

void GAMEFLOW_Stoppage(int cause) {
  g_GameFlow.cause = cause;
  g_GameFlow.flags &= ~(GAMEFLOW_FLAG_STARS_CHOSEN | GAMEFLOW_FLAG_REARM_SIDE_MENUS);
  services().SkaterUpdateHeroMode();
  // Sampled before enterShootout can run below, so it tells whether the stop itself happened in a
  // shootout. Later steps ask GAME_IsShootout again to see the new state.
  bool shootout = GAME_IsShootout();
  if (CLOCK_IsStopped() && !shootout) {
    services().LinechgSelectAndSetLine(0);
    services().LinechgSelectAndSetLine(1);
  }

  bool commentary;
  // The flag lives from the stop that grants a penalty shot to the next stop, which ends the
  // attempt and clears it. FOUL_IsBreakaway reads it meanwhile to refuse a second award.
  if (g_GameFlow.flags & GAMEFLOW_FLAG_PENALTY_SHOT) {
    g_GameFlow.flags &= ~GAMEFLOW_FLAG_PENALTY_SHOT;
    commentary = true;
  } else {
    commentary = shootout;
    if (!shootout && cause == STOP_PENALTY_SHOT) g_GameFlow.flags |= GAMEFLOW_FLAG_PENALTY_SHOT;
  }
  if (commentary) {
    ZYVBC_BroadcastEvent(103, services().StoryKey(0), 100, -1, -1);
    ZYVBC_BroadcastEvent(103, services().StoryKey(0), services().StoryKey(1), 44, -1);
  }

  // After regulation a goal is handled like a period end, because it can decide the match.
  if (cause == STOP_PERIOD_END || (g_AD.period > 2 && cause == STOP_GOAL)) {
    services().MenuShowSideScreen(1);
    services().MenuShowSideScreen(0);
    if (!shootout && GAMEFLOW_GetPeriodEndOutcome(1) == GAMEFLOW_SHOOTOUT) enterShootout();
    GAMEFLOW_ResetFaceoffCount();
    broadcastPeriodEnd();
  } else {
    broadcastStoppage(cause);
  }

  CLOCK_SetStopped(cause == STOP_PENALTY_SHOT || GAME_IsShootout());

  if (cause != STOP_PERIOD_END && cause != 4 && cause != STOP_GOAL && cause != STOP_PENALTY_SHOT) {
    services().PracticeOnStoppage();
  }
  AI_SetWhistle();
  services().RestartPrepare(0);
  FACEOFF_Prepare(1);
  PUCK_ReleaseAtStoppage();
  REF_OnStoppage(cause);
  services().SkaterClearAttackingTeam();
  // Must come before the match-over branch, which sets GAMEFLOW_FLAG_DECIDED again for this stop.
  g_GameFlow.flags &= ~(GAMEFLOW_FLAG_DECIDED | GAMEFLOW_FLAG_REPLAY_ARMED);
  g_GameFlow.sideMenuOpen[0] = g_GameFlow.sideMenuOpen[1] = 0;
  g_GameFlow.cause = cause;
  services().StoryOnWhistle();

  if (cause == STOP_FIGHT) {
    GAMEFLOW_SetState(GAMEFLOW_FIGHT_WHISTLE);
  } else {
    // In a shootout this query may award the winning goal, so the score comparison that picks
    // event 54 or 55 has to follow it.
    if (GAMEFLOW_GetPeriodEndOutcome(1) == GAMEFLOW_MATCH_OVER) {
      if (g_GameSetup.data.networkSessionKind != 0) {
        if (IGameExecutor* game = executor()) game->GetStats()->SetStatus(0);
        services().NetTellMatchLink(1);
      }
      if (GAME_IsShootout()) services().AudioOnStoppage();
      // This mode's result is stored in g_AD.decided, while the other two are tested afresh at
      // each match end.
      if (GAMEFLOW_IsModeDecided2()) g_AD.decided = 1;
      if (g_AD.decided != 0 || GAMEFLOW_IsModeDecided1() || GAMEFLOW_IsModeDecided3()) {
        services().ActorRestSpareFigure();
        g_GameFlow.flags |= GAMEFLOW_FLAG_DECIDED;
        ZYVBC_BroadcastEvent(89, -1, -1, -1, -1);
      }
      GAMEFLOW_ChooseThreeStars();
      ZYVBC_BroadcastEvent(score(0) == score(1) ? 54 : 55, -1, -1, -1, -1);
    }
    GAMEFLOW_SetState(GAMEFLOW_STOPPAGE);
  }
  services().PenaltyAssessStoppage();
}

bool GAMEFLOW_RequestLineChangeStop() {
  int state = GAMEFLOW_GetState();
  if (state == GAMEFLOW_LIVE || state == GAMEFLOW_FACEOFF_SETUP || services().FightIsActive()) return false;
  if (GAMEFLOW_GetPeriodEndOutcome(0) == GAMEFLOW_MATCH_OVER) return false;
  // Refuses when no time has run in the period, or none is left.
  if (CLOCK_GetTicks() == 0 && (CLOCK_GetSeconds() == 0 || CLOCK_GetSeconds() == CLOCK_GetPeriodLength())) {
    return false;
  }
  g_GameFlow.flags |= GAMEFLOW_FLAG_DECIDED | GAMEFLOW_FLAG_LINE_STOP;
  // With a menu request pending, the line-stop flag stays set and the rest is skipped; otherwise
  // the flag is dropped and the side screens open at once.
  if (services().MenuRequestPending()) return true;
  g_GameFlow.flags &= ~GAMEFLOW_FLAG_LINE_STOP;
  services().MenuShowSideScreen(1);
  services().MenuShowSideScreen(0);
  g_GameFlow.sideMenuOpen[0] = g_GameFlow.sideMenuOpen[1] = 0;
  g_GameFlow.flags |= GAMEFLOW_FLAG_DECIDED;
  services().DirectorUpdateScript();
  if (state != GAMEFLOW_STOPPAGE) GAMEFLOW_SetState(GAMEFLOW_PRESENTATION);
  return true;
}
