/*
 * Answers the overlays' questions by reading the running match: set-up data, clock, game flow,
 * penalties, lines and statistics. Overlay code goes through OVERLAY_Services, which picks the
 * installed set or the defaults, and the virtual methods then forward to the match modules.
 * Lookups in the set-up data check their indexes first and answer with an empty string, 0 or -1
 * when these are out of range. Several other methods pass their arguments on unchecked, so their
 * callers must supply valid ones.
 */
#include "cmn/feng_support/overlay_services.h"

#include "cmn/ai/director/director_services.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/fights/fight.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/penalties/penalty_box.h"
#include "cmn/ai/penalties/penalty_pending.h"
#include "cmn/ai/penalties/penalty_slots.h"
#include "cmn/ai/shootout_board.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/gameinterface/game_stats.h"
#include "platform/runtime/timer.h"
#include "platform/settings/settings.h"
#include "platform/text/wordapi.h"

namespace {

// The shootout is recognised by this period value alone, so it must match what the clock module
// reports.
constexpr int kShootoutPeriod = 255;
constexpr int kFirstGoalie = 18;

OverlayServices defaults;
// Borrowed, not owned: nothing here deletes the installed set, so whoever installs it must keep it
// alive until another set or null replaces it.
OverlayServices* installed = nullptr;

// Both indexes are checked before the arrays are touched. Null means no such player, and each
// caller turns that into its own neutral answer.
const GameSetupPlayer* entry(int team, int player) {
  if (team < 0 || team > 1 || player < 0 || player >= GAMESETUP_TEAM_PLAYERS) return nullptr;
  return &g_GameSetup.data.teams[team].players[player];
}

}  // namespace

// The choice is made on each call, so a newly installed set takes effect at the next call, while a
// reference kept from earlier still points to the old set.
OverlayServices& OVERLAY_Services() { return installed ? *installed : defaults; }
void OVERLAY_SetServices(OverlayServices* services) { installed = services; }

bool OVERLAY_IsGoalie(int player) { return player >= kFirstGoalie; }

uint32_t OverlayServices::Ticks() { return TIMER_getticks(); }
bool OverlayServices::ClockDisplay() { return g_Settings.details.clock != 0; }
bool OverlayServices::OutsidePlay() { return GAMEFLOW_IsOutsidePlay(); }
// Not the exact opposite of LivePlay: if an automatic replay shows while play counts as live, both
// answer false.
bool OverlayServices::Stoppage() { return !GAMEFLOW_IsPlayLive(); }
bool OverlayServices::LivePlay() { return GAMEFLOW_IsPlayLive() && !GAMEFLOW_IsAutoReplayShowing(); }
bool OverlayServices::InShootout() { return CLOCK_GetPeriod() == kShootoutPeriod; }
bool OverlayServices::FightActive() { return FIGHT_IsActive(); }
bool OverlayServices::AutoReplayPlaying() { return GAMEFLOW_IsAutoReplayShowing(); }

int OverlayServices::SecondsLeft() { return CLOCK_GetSeconds(); }
int OverlayServices::TickCountdown() { return CLOCK_GetTicks(); }
int OverlayServices::TicksPerSecond() { return CLOCK_GetTicksPerSecond(); }
int OverlayServices::Period() { return CLOCK_GetPeriod(); }
int OverlayServices::PeriodLength() { return CLOCK_GetPeriodLength(); }
bool OverlayServices::CountingUp() { return CLOCK_IsCountingUp(); }

const char* OverlayServices::TeamAbbreviation(int team) {
  return team == 0 || team == 1 ? g_GameSetup.data.teams[team].abbreviation : "";
}
const char* OverlayServices::TeamName(int team) {
  return team == 0 || team == 1 ? g_GameSetup.data.teams[team].fullName : "";
}
// The set-up's team id doubles as the logo number; -1 stands for no team.
int OverlayServices::TeamLogo(int team) { return team == 0 || team == 1 ? g_GameSetup.data.teams[team].teamId : -1; }
// A missing scoreboard and a bad team both give 0, which a caller cannot tell from a side that has
// not scored.
int OverlayServices::Score(int team) {
  const DirectorScoreboard* board = DIR_GetScoreboardInfo();
  return board && (team == 0 || team == 1) ? board->goals[team] : 0;
}
int OverlayServices::SkatersOnIce(int team) { return TEAM_GetSkaters(team); }

const char* OverlayServices::FirstName(int team, int player) {
  const GameSetupPlayer* p = entry(team, player);
  return p ? p->firstName : "";
}
const char* OverlayServices::LastName(int team, int player) {
  const GameSetupPlayer* p = entry(team, player);
  return p ? p->lastName : "";
}
int OverlayServices::Number(int team, int player) {
  const GameSetupPlayer* p = entry(team, player);
  return p ? ROSTER_Jersey(*p) : 0;
}
int OverlayServices::Portrait(int team, int player) {
  const GameSetupPlayer* p = entry(team, player);
  return p ? p->playerId : -1;
}
// The player index picks the query, so the same kind number is read as a goalie statistic for
// player 18 and as a skater statistic for player 17. Neither index is range-checked here.
int OverlayServices::MatchStat(int team, int player, int kind) {
  IGameStats stats;
  return OVERLAY_IsGoalie(player) ? stats.GetGoalieStat(team, player, kind) : stats.GetSkaterStat(team, player, kind);
}
int OverlayServices::SeasonStat(int, int, int, int) { return 0; }
int OverlayServices::GameType() { return g_GameSetup.data.gameType; }

int OverlayServices::PowerPlaySeconds() { return PENALTY_GetPowerPlayTime(); }
int OverlayServices::PendingCalls(int team) { return PENALTY_PendingPlayers(team); }
int OverlayServices::PenaltyCount() { return PENALTY_CountAssessed(); }
// The index goes on unchecked, so callers should keep it from 0 to below PenaltyCount().
OverlayPenalty OverlayServices::Penalty(int index) {
  const AssessedPenalty& p = PENALTY_GetAssessed(index);
  // A player serving his own penalty and a negative server both become 255, the "none" value of
  // secondPlayer; a server of 7 is passed on as 7.
  const int second = p.server == PENALTY_SELF_SERVER || p.server < 0 ? 255 : p.server;
  return {p.team, p.player, p.kind, p.severity, second};
}

int OverlayServices::Language() { return WORDAPI_language(); }

int OverlayServices::PeriodEndOutcome() { return GAMEFLOW_GetPeriodEndOutcome(0); }
bool OverlayServices::DuelPending() { return (GAMEFLOW_GetFlags() & GAMEFLOW_FLAG_PENALTY_SHOT) != 0; }
int OverlayServices::Shooter() { return static_cast<int>(g_AD.shooter); }
int OverlayServices::Goalie(int team) { return GAMEFLOW_GetGoalieInNet(team); }
bool OverlayServices::ShootoutEntered() { return g_AD.shootoutBegun != 0; }
// The alternative panel and the line-up entries come with the statistics cards.
bool OverlayServices::AlternativePanel() { return false; }
int OverlayServices::LineupEntry(int) { return -1; }
// The event takes four values; the overlays supply two and the last two are filled with -1.
void OverlayServices::Broadcast(int kind, int a, int b) { ZYVBC_BroadcastEvent(kind, a, b, -1, -1); }

int OverlayServices::CurrentLine(int team) { return team == 0 || team == 1 ? LINECHG_CurrentLine(team) : -1; }
// Both indexes are checked before the line module is asked. A bad team or line gives 0, which
// reads the same as a line with no energy left.
int OverlayServices::LineEnergy(int team, int line) {
  return (team == 0 || team == 1) && line >= 0 && line < LINECHG_LINES ? LINECHG_LineEnergy(team, line) : 0;
}
// The season interface answers inside a league only; a match outside one has no season.
int OverlayServices::SeasonTeamStat(int, int) { return 0; }
int OverlayServices::SecondaryGameType() { return 0; }
OverlayPowerPlays OverlayServices::PowerPlays(int team) {
  IGameStats stats;
  // The short-handed figures are the opponent's power plays seen from the other side: if the
  // opponent had 4 chances and scored once, timesShort is 4 and goalsAgainstShort is 1.
  const int other = team == 1 ? 0 : 1;
  return {stats.GetTeamStat(team, GAMESTATS_TEAM_POWER_PLAYS), stats.GetTeamStat(team, GAMESTATS_TEAM_PP_GOALS),
          stats.GetTeamStat(other, GAMESTATS_TEAM_POWER_PLAYS), stats.GetTeamStat(other, GAMESTATS_TEAM_PP_GOALS)};
}
int OverlayServices::ShootoutShooter(int team, int index) {
  const int handle = LINECHG_ShootoutShooter(team, index);
  // A handle is team x 20 + player, so the remainder drops the team: 27 gives player 7 of team 1.
  // Negative handles are caught first, so every one of them becomes exactly -1.
  return handle < 0 ? -1 : handle % GAMESETUP_TEAM_PLAYERS;
}
int OverlayServices::ShootoutMark(int team, int round) { return SHOOTOUT_GetAttemptMark(team, round); }
