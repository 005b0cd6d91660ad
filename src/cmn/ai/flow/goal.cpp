// A puck in the net becomes a goal: the scorer is found, the goal record is
// filled and announced, the penalties hear of it and the whistle is requested.
#include <cmath>
#include <cstring>

#include "cmn/ai/actors/actor.h"
#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/goal_record.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_commands.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/puck/puck_possession.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "platform/app/game_main.h"
#include "platform/runtime/game_timer.h"

namespace {

constexpr float kSlowLowHeight = 40.0f;
constexpr float kSlowLowSpeed = 8.0f;
constexpr float kHighPuck = 144.0f;
constexpr float kGoalieFarFromNet = 288.0f;
constexpr int kHeldShotFrames = 45;
// Byte fields of the record cannot hold -1, so 255 marks a missing goalie or zone there.
constexpr uint8_t kNone = 255;

// Builds a signed 16-bit counter low byte first, so the offset needs no alignment: bytes 5 and 1
// give 5 + 256 = 261.
int16_t teamWord(int team, int offset) {
  const uint8_t* entry = g_GameSetup.stats.teamStats[team] + offset;
  return static_cast<int16_t>(entry[0] | entry[1] << 8);
}

int attackedNet(int team) { return ATTACK_UsesFrameA(team) ? 0 : 1; }

uint8_t zoneByte(int zone) { return zone < 0 ? kNone : static_cast<uint8_t>(zone); }

}  // namespace

// Takes the difference with the new goal already counted: 2-2 becoming 3-2 passes 1 and gives 1,
// or 5 into an empty net. Extending a lead gives 1 as well.
int GOAL_BannerFlag(int differenceAfter, bool emptyNet) {
  int flag = differenceAfter > 0 ? 1 : differenceAfter < 0 ? 2 : 0;
  return flag + (emptyNet ? 4 : 0);
}

// Credits the goal to the team attacking this net, whoever put the puck in. A puck that goes in
// after the whistle is ignored, so nothing is booked or announced for it.
void RULES_OnGoal(int net) {
  if (GAME_IsWhistleBlown()) return;
  MATCHCMD_OnGoal();
  RulesWorld& world = RULES_World();
  // Net 0 lies at the positive end: frame-A teams attack it.
  int team = attackedNet(0) == net ? 0 : 1;
  int opponent = 1 - team;
  int carrier = world.carrier;
  int scorer = carrier;
  // A carrier of the defending team cannot be the scorer, so an own goal goes to the scoring
  // team's last toucher, then to its entry in positionFour.
  if (scorer == RULES_NO_PLAYER || RULES_TeamOf(scorer) != team) scorer = MATCH_GetCoach(team).lastPuckToucher;
  if (scorer == RULES_NO_PLAYER) scorer = world.positionFour[team];
  bool stopped = GAME_IsShootout() || CLOCK_IsStopped();
  // With no scorer to credit in a shootout or with the clock stopped, the attempt just ends: no
  // goal is booked and no event 22 is sent.
  if (stopped && scorer == RULES_NO_PLAYER) {
    GAMEFLOW_RequestWhistle(world.goalieInNet[team], STOP_SHOOTOUT_OVER, 1);
    return;
  }
  ACTOR_GrowHead(scorer);  // only while game modifier 6 is on
  GAME_SetGoalPlayer(static_cast<uint32_t>(scorer));
  int goalie = world.goalieInNet[opponent];
  // A handle that is out of range or belongs to a non-goalie also counts as an empty net. The
  // handle is then normalised to RULES_NO_PLAYER, the one value the tests below look for.
  bool emptyNet = goalie < 0 || goalie >= RULES_PLAYERS || !world.players[goalie].goalie;
  if (emptyNet) goalie = RULES_NO_PLAYER;
  SHOT_BookGoal(1, AI_GetPuck(), -1);

  int lastHandler = carrier != RULES_NO_PLAYER ? carrier : world.previousCarrier;
  // Bit 0 is an empty net, bit 1 an own goal, judged by the carrier or, for a loose puck, the
  // previous one. An own goal into an empty net gives 3.
  int goalType = (emptyNet ? 1 : 0) | (RULES_TeamOf(lastHandler) == opponent && lastHandler >= 0 ? 2 : 0);
  bool scorerValid = scorer >= 0 && scorer < RULES_PLAYERS;
  const CFVector3& puck = world.puck.position;
  const Coach& us = MATCH_GetCoach(team);
  const Coach& them = MATCH_GetCoach(opponent);
  bool shootout = GAME_IsShootout();
  // The score read here lacks this goal, hence the + 1: 1-3 before gives -1.
  int differenceAfter = us.score + 1 - them.score;

  GoalRecord record;
  // Clears the filler bytes and the fields set only under a condition, which must read 0
  // otherwise.
  std::memset(&record, 0, sizeof record);
  record.shootout = shootout ? 1 : 0;
  record.ownGoal = (goalType & 2) ? 1 : 0;
  int lastToucher = GAME_GetLastPuckToucher();
  uint32_t control = PUCK_GetControlState();
  record.goalieTouchedLast =
      lastToucher >= 0 && lastToucher < RULES_PLAYERS && world.players[lastToucher].goalie &&
              (control == 0 || control == 1 || control == 5)
          ? 1
          : 0;
  record.powerPlay = us.skatersOnIce > them.skatersOnIce ? 1 : 0;
  record.shortHanded = us.skatersOnIce < them.skatersOnIce ? 1 : 0;
  record.byGoalie = scorerValid && world.players[scorer].goalie ? 1 : 0;
  const ShotRecord& shot = SHOT_Record();
  record.shotFlagBit2 = (shot.flags & SHOT_FLAG_ONE_TIMER) ? 1 : 0;
  // Needs both the puck's breakaway mark and no opposing skater nearer the net than the scorer.
  record.breakaway = world.puck.breakaway && RULES_CountOpponentsAhead(scorer, team) == 0 ? 1 : 0;
  bool inFlight = (shot.flags & SHOT_FLAG_IN_FLIGHT) != 0;
  record.shotValue = inFlight ? static_cast<uint8_t>(shot.speed) : 0;
  record.clockStopped = g_AD.clockStopped;
  // Control state 3 counts only when it directly followed state 6; either way the hold may have
  // lasted at most 45 on the counter.
  bool held = control == 6 || (control == 3 && g_PlayGlob.previousControlState == 6);
  record.heldShot = held && world.puck.holdCounter <= kHeldShotFrames ? 1 : 0;
  record.goalieOutOfPlace = 0;
  if (goalie != RULES_NO_PLAYER) {
    int state = world.players[goalie].goalieState;
    record.goalieOutOfPlace = state != 0 && state != 7 && state != 8 ? 1 : 0;
    const CFVector3& body = world.players[goalie].body;
    // Measures from the centre of the net the beaten goalie defends: 180 to the side and 240 out
    // gives 300, which is over 288 and sets the flag.
    float dz = body.z - world.netZ[attackedNet(team)];
    record.goalieFarFromNet = std::sqrt(body.x * body.x + dz * dz) > kGoalieFarFromNet ? 1 : 0;
  }
  record.slowLowPuck = puck.y < kSlowLowHeight && world.puck.speed < kSlowLowSpeed ? 1 : 0;
  record.clockStopped2 = g_AD.clockStopped;
  record.highPuck = puck.y > kHighPuck ? 1 : 0;
  record.emptyNet = emptyNet ? 1 : 0;
  record.scoringTeam = static_cast<uint8_t>(team);
  // 0 while the scoring team has a goalie in net, 1 when only its own net is empty, 2 when both
  // are.
  if (world.goalieInNet[team] == RULES_NO_PLAYER) {
    record.scorerNetEmpty = static_cast<uint8_t>(1 + (world.goalieInNet[opponent] == RULES_NO_PLAYER ? 1 : 0));
  }
  uint8_t scorerGoals = scorerValid && scorer < 40 ? g_GameSetup.stats.playerStats[scorer][2] : 0;
  record.scorerGoals = static_cast<uint8_t>(scorerGoals + 1);
  record.period = static_cast<uint8_t>(g_AD.period);
  record.announce = 1;
  // Naming the opponent as defender makes both zones relative to the scoring team's attack.
  record.scorerZone = zoneByte(RULES_GetZone(scorer, opponent));
  record.goalieZone = zoneByte(RULES_GetZone(goalie, opponent));
  record.scorerTeam = static_cast<uint8_t>(RULES_TeamOf(scorer) < 0 ? team : RULES_TeamOf(scorer));
  record.shotKind = shot.flagByte;
  record.scorerIndex = static_cast<uint8_t>(scorer);
  record.goalieHandle = goalie == RULES_NO_PLAYER ? kNone : static_cast<uint8_t>(goalie);
  record.scoreDifference = static_cast<int8_t>(shootout ? 0 : differenceAfter);
  record.secondsLeft = g_AD.secondsLeft;
  record.shootoutAttempt = g_AD.shootoutAttempt;
  record.teamCounter1 = teamWord(team, 0);
  record.teamCounter2 = teamWord(team, 2);
  record.scorerGoals16 = record.scorerGoals;
  // Multiplies before dividing because the integer ratio alone would be 0: a speed of 70 gives
  // 7560000 / 253440, cut to 29.
  record.puckSpeedMph = FloatToInt(world.puck.speed) * 108000 / 253440;
  record.time = g_ZYVTimer.simClock.Now();
  record.counterSum = record.teamCounter1 + record.teamCounter2;
  record.shooterShotValue = inFlight ? shot.strength : 0;
  record.puck = puck;
  record.scorer = scorer;
  // A shootout goal, or one scored with the clock stopped, carries no assists even if the world
  // still lists some.
  bool noAssists = stopped;
  record.assist1 = noAssists ? RULES_NO_PLAYER : world.assists[team][0];
  record.assist2 = noAssists ? RULES_NO_PLAYER : world.assists[team][1];
  record.goalie = goalie;

  if (!shootout) {
    // The banner takes the place within the team, not the handle: 27 becomes 7, and no player
    // stays -1.
    auto slot = [](int player) { return player < 0 ? -1 : player % 20; };
    FLOW_Services().OverlayShowGoalBanner(team, slot(scorer), slot(record.assist1), slot(record.assist2),
                                          GOAL_BannerFlag(differenceAfter, emptyNet), g_AD.secondsLeft);
    FLOW_Services().OverlayAddEvent(31);
  }
  // The record must be complete by now; the whistle is requested last, after the event and the
  // penalties.
  EVENTS_Send(22, &record);
  FLOW_Services().PenaltyOnGoal(team);
  GAMEFLOW_RequestWhistle(scorer, STOP_GOAL, 0);
}
