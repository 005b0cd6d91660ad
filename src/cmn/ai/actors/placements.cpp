// Where the figures stand at the match start and in the shootout, and the
// officials' rest between plays.
#include "cmn/ai/actors/actor.h"
#include "cmn/ai/bench/bench.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/lines/line_settings.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/milestone/milestone.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/world/ai_arena.h"
#include "platform/runtime/print.h"

namespace {
// Positions 1 to 5 stand this far apart across the ice: (position - 3) * 600 gives x = -1200,
// -600, 0, 600 and 1200.
constexpr float kSkaterSpacing = 600.0f;
constexpr float kCoachHeight = 65.237f;
constexpr int kRestMode = 2;
constexpr int kStartingGoalieByte = 52;
constexpr int kFirstGoalieEntry = 18;
constexpr int kShootoutShootersByte = 54;
constexpr int kShootoutShooters = 5;
constexpr int kRestingFigures[] = {44, 45, 46, ACTOR_SPARE_FIGURE};

// The figure and, once the match world has made it, the object's
// trajectory: at the place, heading the start angle, standing still.
void put(int actor, float x, float y, float z) {
  // The figure is written before the trajectory is looked up, so a placement made before the
  // trajectories exist still reaches the figure.
  ActorFigure& figure = g_ActorFigures[actor];
  figure.position[0] = x;
  figure.position[1] = y;
  figure.position[2] = z;
  figure.angle = ACTOR_START_ANGLE;
  CAITrajectory* trajectory = AITRAJ_Get(actor);
  if (!trajectory) return;
  trajectory->ResetPosition(x, z);
  trajectory->SetHeight(y);
  trajectory->SetHeading(CAngle(ACTOR_START_ANGLE));
  trajectory->SetSpeed(0.0f);
}

// Turns a roster index stored in the team's line block into a match-wide handle: index 3 of team 1
// becomes SKATER_TEAM_PLAYERS + 3. An index outside the roster gives -1, which callers take as
// nobody.
int teamHandle(int team, int lineByte) {
  const int index = g_GameSetup.data.teams[team].lines[lineByte];
  return index < SKATER_TEAM_PLAYERS ? team * SKATER_TEAM_PLAYERS + index : -1;
}

float refereeX() { return g_RinkExtents.halfWidth - ACTOR_REFEREE_INSET; }

// The opening line-up: the 13 on-ice slots by player name.
void printLineUp() {
  for (int slot = 0; slot < ACTOR_SLOTS; ++slot) {
    int role = 0;
    const int handle = ACTOR_GetSlot(slot, &role);
    const char* name = handle >= 0 && handle < ACTOR_PLAYERS ? g_ActorFigures[handle].setup.name : "-";
    PRINT_print(PRINT_GENERAL, "ACTOR_PlaceForMatchStart - slot %2d role %3d: %s\n", slot, role, name);
  }
}
}  // namespace

void ACTOR_PlaceForMatchStart() {
  // The lines are set before ACTOR_StartPlay, because that call copies the desired slots into the
  // current ones and the placing below reads who is on the ice.
  for (int team = 0; team < 2; ++team) LINECHG_SetLine(team, LINES_StartingLine(team), 1);
  ACTOR_StartPlay();
  for (int team = 0; team < 2; ++team) {
    const Coach& coach = MATCH_GetCoach(team);
    // Team 0 lines up on the negative z side and team 1 on the positive side.
    const float side = team == 0 ? -1.0f : 1.0f;
    if (coach.OnIce().slots[ROLE_GOALIE] >= 0) put(coach.OnIce().slots[ROLE_GOALIE], 0.0f, 0.0f, side * ACTOR_GOALIE_Z);
    // An empty position holds a negative handle and must be skipped, since put() indexes the
    // figure table with it unchecked.
    for (int position = 1; position <= 5; ++position)
      if (coach.OnIce().slots[position] >= 0)
        put(coach.OnIce().slots[position], float(position - 3) * kSkaterSpacing, 0.0f, side * ACTOR_BLUE_LINE_Z);
  }
  put(ACTOR_REFEREE, refereeX(), 0.0f, 0.0f);
  const float benchX = BENCH_GetLineDistance();
  put(ACTOR_COACHES + 1, benchX, kCoachHeight, ACTOR_COACH_Z);
  put(ACTOR_COACHES, benchX, kCoachHeight, -ACTOR_COACH_Z);
  printLineUp();
}

// Gives one team its five shooters and its goalie, and the other team its goalie alone. The
// shooters take slot offsets 0 to 4 with roles 1 to 5, so here the slot offset is not the role.
// All desired slots are emptied first, so nobody from an earlier line-up stays in.
void ACTOR_SetupStartingUnit(int team) {
  if (team != 0 && team != 1) return;
  ACTOR_ClearDesiredSlots();
  const int first = team * ACTOR_TEAM_SLOTS;
  for (int i = 0; i < kShootoutShooters; ++i)
    ACTOR_SetDesiredSlot(first + i, teamHandle(team, kShootoutShootersByte + i), i + 1);
  ACTOR_SetDesiredSlot(first + kShootoutShooters, teamHandle(team, kStartingGoalieByte), ROLE_GOALIE);
  const int other = 1 - team;
  ACTOR_SetDesiredSlot(other * ACTOR_TEAM_SLOTS, teamHandle(other, kStartingGoalieByte), ROLE_GOALIE);
  ACTOR_StartPlay();
  // Must follow ACTOR_StartPlay, which has just put the slotted players under AI control; this
  // returns them to mode 0.
  for (int actor = 0; actor < 46; ++actor) ACTOR_SetControlMode(actor, 0);
}

// Only the referee and the coaches are positioned here; the players get their slots but no place
// on the ice.
void ACTOR_PlaceForShootout() {
  ACTOR_SetupStartingUnit(0);
  put(ACTOR_REFEREE, refereeX(), 0.0f, 0.0f);
  const float coachX = ACTOR_CoachX();
  put(ACTOR_COACHES, coachX, 0.0f, ACTOR_COACH_Z);
  put(ACTOR_COACHES + 1, coachX, 0.0f, -ACTOR_COACH_Z);
}

void ACTOR_RestOfficials() {
  ACTOR_SetControlMode(ACTOR_REFEREE, kRestMode);
  ACTOR_SetControlMode(ACTOR_COACHES, kRestMode);
  ACTOR_SetControlMode(ACTOR_COACHES + 1, kRestMode);
  for (int actor : kRestingFigures) ACTOR_SetControlMode(actor, 0);
}

void ACTOR_RestSpareFigure() { ACTOR_SetControlMode(ACTOR_SPARE_FIGURE, 0); }

void ACTOR_ResetAllAnimation() {
  for (int actor = 0; actor < 46; ++actor) ACTOR_SetControlMode(actor, 0);
}

void ACTOR_ResetOnIceAnimation() {
  for (int team = 0; team < 2; ++team) {
    int handle = SKATER_FirstInPosition(team);
    // The guard ends the walk after ACTOR_PLAYERS steps, so a list whose links form a loop cannot
    // hang the game.
    for (int guard = 0; handle >= 0 && handle < ACTOR_PLAYERS && guard < ACTOR_PLAYERS; ++guard) {
      ACTOR_SetControlMode(handle, 0);
      handle = SKATER_Get(handle)->next;
    }
  }
  ACTOR_SetControlMode(ACTOR_REFEREE, 0);
}

void ACTOR_SetGoaliesInNet() {
  for (int team = 0; team < 2; ++team) {
    const int starting = teamHandle(team, kStartingGoalieByte);
    LINECHG_SetGoalieInNet(team, starting);
    // Without a valid starting goalie there is no backup to work out, so the team's lines stay as
    // they are.
    if (!SKATER_IsGoalie(starting)) continue;
    const int first = team * SKATER_TEAM_PLAYERS + kFirstGoalieEntry;
    // The two goalies are entries 18 and 19 of the roster; the backup is whichever is not
    // starting, so a starter at 19 makes 18 the backup.
    const int backup = starting == first ? first + 1 : first;
    if (!ACTOR_IsInOnIceSlot(backup)) continue;
    Milestone_RefreshTeam(team);
    const int line = LINECHG_CurrentLine(team);
    LINECHG_SetLine(team, line < 0 ? 0 : line, 0);
  }
}
