/*
 * Decides when play must stop for a two-line pass, offside, icing, a goalie holding the puck, a
 * dead shootout puck or a whistle already pending. Touches and releases of the puck arm small
 * states in the shared rules block, and RULES_Update advances them against the positions held in
 * the rules world, so that world has to be current before each call. A touch must be reported
 * before the release that follows it, since the release reads the team the touch stored.
 * RULES_ResetForFaceoff drops whatever is still armed.
 */
#include "cmn/ai/flow/rules.h"

#include <cmath>
#include <cstddef>

#include "cmn/ai/events/game_events.h"
#include "cmn/ai/flow/flow_services.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/flow/stoppage.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/whistle/whistle.h"
#include "cmn/ai/world/ai_arena.h"
#include "cmn/ai/world/attack_frame.h"

namespace {

// Distances along the rink are in the team's own frame, where z grows towards the net it attacks;
// negative values are its own half.
constexpr float kReleaseBehindCentre = -160.0f;
constexpr float kLineBand = 144.0f;
constexpr float kEnteringMargin = 56.0f;
constexpr float kLeavingMargin = 21.0f;
constexpr float kRaisedSkate = 56.0f;
constexpr float kTwoLinePuckMargin = 56.0f;
constexpr float kIcingPastGoalLine = 40.0f;
constexpr float kWaveOffNetDistanceSq = 147456.0f;
constexpr float kWaveOffGoalLineBand = 48.0f;
constexpr float kWaveOffSlowPuck = 24.0f;
constexpr float kWaveOffLowPuck = 32.0f;
constexpr float kWaveOffPuckSpeed = 70.0f;
constexpr float kWaveOffDefenderDistance = 336.0f;
constexpr int kShootoutLooseFrames = 45;
constexpr uint8_t kIcingShown = 1;
constexpr uint8_t kOffsideShown = 2;
constexpr uint32_t kPointA = offsetof(PLAY_GLOB, attack.pointA);
constexpr uint32_t kPointB = offsetof(PLAY_GLOB, attack.pointB);

RulesWorld world;

RulesBlock& rules() { return g_PlayGlob.rules; }

// Turns rink coordinates so that either team attacks towards positive z, which lets each rule be
// written once for both teams.
AttackPoint inTeamFrame(int team, float x, float z) {
  return ATTACK_UsesFrameA(team) ? ATTACK_FrameA(x, z) : ATTACK_FrameB(x, z);
}

float puckZIn(int team) { return inTeamFrame(team, world.puck.position.x, world.puck.position.z).z; }

bool validPlayer(int player) { return player >= 0 && player < RULES_PLAYERS; }

bool isGoalie(int player) { return validPlayer(player) && world.players[player].goalie != 0; }

void stopFor(int player, int cause, int extra, int againstTeam) {
  ZYVBC_BroadcastEvent(48, player, cause, extra, -1);
  GAME_BlowWhistle(againstTeam, cause, 0);
}

// The two-line receiver check on a touch by the passing team: true when it blew.
bool twoLineReceiverCheck(int player) {
  bool blown = false;
  // Only a receiver marked as the puck crossed centre is guilty, and the passer is named in the
  // event. The marks are cleared whatever the answer, so the first touch settles the pass.
  if (validPlayer(player) && (rules().twoLineReceivers & (1u << world.players[player].roleSlot)) != 0) {
    stopFor(world.previousCarrier, STOP_TWO_LINE_PASS, -1, rules().lastTouchTeam);
    blown = true;
  }
  rules().twoLineReceivers = 0;
  rules().twoLineState = 0;
  return blown;
}

// State 1 waits for the puck to cross centre and then marks the skaters already beyond it; state 2
// unmarks those who come back before the touch. With no one marked the pass is legal and the state
// returns to 0.
void updateTwoLinePass() {
  if (!RULESWORD_TwoLinePass()) return;
  int team = rules().lastTouchTeam;
  if (rules().twoLineState == 1) {
    if (puckZIn(team) <= kTwoLinePuckMargin) return;
    for (int p = team * 20; p < team * 20 + 20; ++p) {
      if (world.players[p].onIce && !world.players[p].goalie && RULES_IsPlayerPastLine(p, 0.0f, true)) {
        // One bit for each role slot: slot 3 sets 8. The mask is a byte, so slots must stay within
        // 0 to 7.
        rules().twoLineReceivers |= static_cast<uint8_t>(1u << world.players[p].roleSlot);
      }
    }
    rules().twoLineState = rules().twoLineReceivers != 0 ? 2 : 0;
  } else if (rules().twoLineState == 2) {
    for (int p = team * 20; p < team * 20 + 20; ++p) {
      uint8_t bit = static_cast<uint8_t>(1u << world.players[p].roleSlot);
      if (world.players[p].onIce && (rules().twoLineReceivers & bit) && !RULES_IsPlayerPastLine(p, 0.0f, false)) {
        rules().twoLineReceivers &= static_cast<uint8_t>(~bit);
      }
    }
    if (rules().twoLineReceivers == 0) rules().twoLineState = 0;
  }
}

// True when the goalie's hold was whistled.
bool checkGoalieHold() {
  int carrier = world.carrier;
  // The deadline frame itself is still allowed; the whistle comes on the first frame after it.
  if (!isGoalie(carrier) || g_AD.aiFrame <= world.holdDeadline) return false;
  stopFor(carrier, STOP_GOALIE_HOLD, -1, RULES_TeamOf(carrier));
  return true;
}

bool puckInAttackingZone(int team) {
  // Only the sign matters: it tells which end of the rink the team attacks.
  float attackedNetZ = inTeamFrame(team, 0.0f, 1.0f).z > 0 ? 1.0f : -1.0f;
  float z = world.puck.position.z;
  return (z > 0) == (attackedNetZ > 0) && RULES_IsPuckInEndZone();
}

// While the puck is outside the attacking zone, each pass looks afresh for a teammate already over
// the blue line. If one was found and the puck then enters, play stops; if none was, players may
// follow the puck in freely.
void updateOffside() {
  if (!RULESWORD_Offsides() || world.modifierNoOffside) return;
  int team = rules().lastTouchTeam;
  if (puckInAttackingZone(team)) {
    if (rules().offsideCandidate) {
      int who = world.carrier != RULES_NO_PLAYER ? world.carrier : GAME_GetLastPuckToucher();
      stopFor(who, STOP_OFFSIDE, rules().offsidePlayer, team);
    } else {
      RULES_SignalOffside(false);
      rules().offsidePlayer = RULES_NO_PLAYER;
    }
    return;
  }
  rules().offsideCandidate = 0;
  for (int p = team * 20; p < team * 20 + 20; ++p) {
    // The carrier may cross the line ahead of the puck, so he is never the candidate.
    if (!world.players[p].onIce || p == world.carrier) continue;
    if (RULES_IsPlayerPastLine(p, g_RinkExtents.blueLine, true)) {
      rules().offsidePlayer = p;
      rules().offsideCandidate = 1;
      break;
    }
  }
  RULES_SignalOffside(rules().offsideCandidate != 0);
}

// The wave-off checks of a potential icing; true when one cancels it.
bool icingWavedOff() {
  const CFVector3& puck = world.puck.position;
  float absZ = std::fabs(puck.z);
  float netZ = puck.z >= 0 ? g_RinkExtents.goalLine : -g_RinkExtents.goalLine;
  float dz = puck.z - netZ;
  float goalLine = g_RinkExtents.goalLine;
  // 147456 is 384 squared, which spares a square root. The puck must also be less than 48 beyond
  // the goal line.
  if (puck.x * puck.x + dz * dz < kWaveOffNetDistanceSq && absZ < goalLine + kWaveOffGoalLineBand) return true;
  if (std::fabs(absZ - goalLine) <= kWaveOffGoalLineBand && world.puck.speed < kWaveOffSlowPuck) return true;
  int previous = world.previousCarrier;
  if (!validPlayer(previous) || RULES_TeamOf(previous) < 0) return false;
  int team = RULES_TeamOf(previous);
  const CFVector3& body = world.players[previous].body;
  // A previous carrier who is ahead of the puck keeps the icing alive; the remaining checks apply
  // only when he is behind or level.
  if (inTeamFrame(team, body.x, body.z).z > puckZIn(team)) return false;
  if (puck.y >= kWaveOffLowPuck || world.puck.speed >= kWaveOffPuckSpeed) return false;
  int opponent = 1 - team;
  for (int p = opponent * 20; p < opponent * 20 + 20; ++p) {
    if (!world.players[p].onIce || world.players[p].goalie) continue;
    float ox = world.players[p].body.x - puck.x;
    float oz = world.players[p].body.z - puck.z;
    return std::sqrt(ox * ox + oz * oz) < kWaveOffDefenderDistance;
  }
  return false;
}

bool wideRink() { return g_RinkExtents.bigRink != 0; }

// State 1 is a possible icing, dropped by possession or a wave-off; state 2 means the puck went
// more than 40 past the goal line. RefType 1, or 2 on a big rink, then stops play at once.
// Otherwise the signal goes up and RULES_OnPuckTouched decides on the next touch.
void updateIcing() {
  if (!RULESWORD_Icing()) return;
  if (world.carrier != RULES_NO_PLAYER) rules().icingState = 0;
  int team = rules().lastTouchTeam;
  if (rules().icingState == 1) {
    if (icingWavedOff()) rules().icingState = 0;
    if (rules().icingState == 1 && puckZIn(team) > g_RinkExtents.goalLine + kIcingPastGoalLine) {
      rules().icingState = 2;
    }
  }
  if (rules().icingState == 2) {
    int refType = RULESWORD_RefType();
    if (refType == 1 || (refType == 2 && wideRink())) {
      ZYVBC_BroadcastEvent(35, -1, -1, -1, -1);
      stopFor(MATCH_GetCoach(team).lastPuckToucher, STOP_ICING, -1, team);
    } else {
      RULES_SignalIcing(true);
    }
  } else {
    RULES_SignalIcing(false);
  }
}

// Counts only after the shooter has touched the puck and while nobody carries it, so the attempt
// ends on the 46th loose update. Carrying pauses the count; a release or the faceoff reset clears
// it.
void countShootoutLoose() {
  if (rules().shootoutTouches == 0 || world.carrier != RULES_NO_PLAYER) return;
  if (++rules().shootoutLooseFrames > kShootoutLooseFrames) {
    GAMEFLOW_RequestWhistle(static_cast<int>(GAME_GetShooter()), STOP_SHOOTOUT_OVER, 0);
  }
}

void blowPendingWhistle() {
  uint8_t pending = rules().pendingWhistle;
  // 1 blows at once. From 2 up it waits until the team numbered pending - 2 carries the puck: 3
  // waits for team 1.
  bool now = pending == 1 ||
             (pending >= 2 && world.carrier != RULES_NO_PLAYER && pending - 2 == rules().lastTouchTeam);
  if (!now) return;
  GAME_BlowWhistle(rules().pendingTeam, rules().pendingCause, 0);
  FLOW_Services().RestartPrepare(rules().pendingCause);
}

// Shows (event onKind) or hides (onKind + 1) a signal only when that changes it.
void showSignal(uint8_t bit, bool on, int onKind) {
  bool shown = (rules().signals & bit) != 0;
  if (on == shown) return;
  // The bit is known to differ from the wanted state here, so flipping it sets or clears it
  // correctly.
  rules().signals ^= bit;
  ZYVBC_BroadcastEvent(on ? onKind : onKind + 1, -1, -1, -1, -1);
}

}  // namespace

// Hands out the one shared instance by reference, so a change made through it is seen by all the
// rules.
RulesWorld& RULES_World() { return world; }

void RULES_ResetWorld() { world = RulesWorld{}; }

// Handles 0 to 19 are team 0 and 20 to 39 team 1. Others give -1, which must be tested before use
// as an index.
int RULES_TeamOf(int player) { return player >= 0 && player < 40 ? player / 20 : -1; }

bool RULES_IsPuckInEndZone() {
  float z = world.puck.position.z;
  float blueLine = g_RinkExtents.blueLine;
  return z > 0 ? z > blueLine - 6.0f : -z > blueLine - 21.0f;
}

bool RULES_IsPlayerPastLine(int player, float line, bool entering) {
  if (!validPlayer(player)) return false;
  const RulesPlayer& p = world.players[player];
  if (std::fabs(p.body.x) > g_RinkExtents.halfWidth) return false;
  int team = RULES_TeamOf(player);
  float bodyZ = inTeamFrame(team, p.body.x, p.body.z).z;
  if (bodyZ < line - kLineBand) return false;
  if (bodyZ > line + kLineBand) return true;
  float threshold = entering ? line + kEnteringMargin : line - kLeavingMargin;
  for (const CFVector3& skate : p.skate) {
    // A skate lifted above 56 cannot hold the player onside, so it counts as past.
    bool past = inTeamFrame(team, skate.x, skate.z).z > threshold || skate.y > kRaisedSkate;
    if (!past) return false;
  }
  return true;
}

// Zones are numbered across the ice in the attacker's frame: 1 to 4 deep, 5 to 7 nearer the blue
// line, 8 short of it. A negative defendingTeam uses the play's current attacking team, and -1
// means no zone.
int RULES_GetZone(int player, int defendingTeam) {
  if (!validPlayer(player)) return -1;
  int attacking = defendingTeam < 0 ? g_PlayGlob.attack.attackingTeam : 1 - defendingTeam;
  if (attacking != 0 && attacking != 1) return -1;
  const CFVector3& body = world.players[player].body;
  AttackPoint p = inTeamFrame(attacking, body.x, body.z);
  float blueLine = g_RinkExtents.blueLine;
  // The deep row starts 96 before the middle of the zone: with 800 from blue line to boards, at
  // 400 - 96 = 304 past the blue line.
  float deep = blueLine + ((g_RinkExtents.halfLength - blueLine) * 0.5f - 96.0f);
  float side = g_RinkExtents.width * 0.25f - 96.0f;
  if (p.z < blueLine) return 8;
  if (p.z >= deep) {
    if (p.x < -side) return 1;
    if (p.x < 0 && p.x > -side) return 2;
    if (p.x >= 0 && p.x < side) return 3;
    if (p.x > side) return 4;
    return -1;
  }
  if (p.x >= -side && p.x < side) return 6;
  if (p.z > blueLine && p.x < -side) return 5;
  if (p.z > blueLine && p.x > side) return 7;
  return -1;
}

// Counts opposing skaters nearer the attacked net than the player. The answer is also 0 for a
// player without a team and, with a negative team, for one whose side is not attacking.
int RULES_CountOpponentsAhead(int player, int team) {
  int own = RULES_TeamOf(player);
  if (own < 0) return 0;
  if (team < 0 && own != g_PlayGlob.attack.attackingTeam) return 0;
  const CFVector3& body = world.players[player].body;
  float ownZ = inTeamFrame(own, body.x, body.z).z;
  int opponent = 1 - own;
  int ahead = 0;
  for (int p = opponent * 20; p < opponent * 20 + 20; ++p) {
    const RulesPlayer& other = world.players[p];
    if (!other.onIce || other.goalie) continue;
    if (inTeamFrame(own, other.body.x, other.body.z).z > ownZ) ++ahead;
  }
  return ahead;
}

bool RULES_IsOffsideDelayed() { return rules().offsideCandidate != 0; }

void RULES_SignalOffside(bool on) { showSignal(kOffsideShown, on, 62); }

void RULES_SignalIcing(bool on) { showSignal(kIcingShown, on, 64); }

// Compares the toucher with the last touching team, so lastTouchTeam is overwritten only at the
// very end. The word copy is stored first because a release needs it even when a shootout or a
// blown whistle returns early.
void RULES_OnPuckTouched(int player) {
  int team = RULES_TeamOf(player);
  if (team < 0) return;
  RulesBlock& r = rules();
  r.zoneMark[team] = 0;
  r.releasePoint = ATTACK_UsesFrameA(team) ? kPointA : kPointB;
  r.lastTouchTeamWord = team;
  if (CLOCK_IsStopped() || GAME_IsShootout()) {
    bool shooter = world.previousCarrier == RULES_NO_PLAYER || world.previousCarrier == player;
    if (shooter && !isGoalie(player)) ++r.shootoutTouches;
    return;
  }
  if (GAME_IsWhistleBlown()) return;
  if (team == r.lastTouchTeam) {
    if (!twoLineReceiverCheck(player) && r.icingState == 2) ZYVBC_BroadcastEvent(35, player, -1, -1, -1);
    r.icingState = 0;
  } else {
    // A touch by the other side ends the offside and the two-line pass, which belonged to the team
    // that lost the puck.
    r.offsideCandidate = 0;
    r.twoLineState = 0;
    r.twoLineReceivers = 0;
    r.offsidePlayer = RULES_NO_PLAYER;
    if (r.icingState == 2) {
      // A confirmed icing is whistled against the team that shot the puck, unless the toucher has
      // role 0, which cancels it.
      if (world.players[player].role != 0) {
        ZYVBC_BroadcastEvent(35, player, -1, -1, -1);
        stopFor(world.previousCarrier, STOP_ICING, -1, r.lastTouchTeam);
      } else {
        r.icingState = 0;
      }
    }
  }
  r.lastTouchTeam = static_cast<uint8_t>(team);
}

void RULES_OnPuckReleased() {
  RulesBlock& r = rules();
  int team = r.lastTouchTeamWord == 1 ? 1 : 0;
  r.icingState = 0;
  r.twoLineState = 0;
  r.shootoutLooseFrames = 0;
  r.zoneMark[team] = 0;
  float z = puckZIn(team);
  // A puck released beyond 160 short of centre can lead to neither icing nor a two-line pass.
  if (z > kReleaseBehindCentre) return;
  r.zoneMark[team] = 1;
  // A team with fewer skaters may ice the puck: 5 against 5 arms the check, 4 against 5 does not.
  if (MATCH_GetCoach(team).skatersOnIce >= MATCH_GetCoach(1 - team).skatersOnIce) r.icingState = 1;
  // A two-line pass must start deeper still, at least 69 behind the team's own blue line.
  if (z > -(g_RinkExtents.blueLine + 48.0f) - kLeavingMargin) return;
  r.twoLineState = 1;
  r.zoneMark[team] = 2;
}

void RULES_OnPuckShotOrPassed(int player) {
  if (world.carrier != RULES_NO_PLAYER) return;
  RULES_OnPuckTouched(player);
  RULES_OnPuckReleased();
}

void RULES_ResetForFaceoff() {
  // Goes through the signal functions rather than clearing the bits, so that a signal still on
  // display gets its hide event.
  RULES_SignalOffside(false);
  RULES_SignalIcing(false);
  RulesBlock& r = rules();
  r.offsideCandidate = 0;
  r.offsidePlayer = RULES_NO_PLAYER;
  r.icingState = 0;
  r.twoLineState = 0;
  r.twoLineReceivers = 0;
  r.pendingWhistle = 0;
  r.pendingCause = 0;
  r.shootoutTouches = 0;
  r.shootoutLooseFrames = 0;
}

// True only while the icing is still possible; once it is confirmed as state 2 this is false.
bool RULES_IsIcingAgainst(int team) { return rules().icingState == 1 && team != rules().lastTouchTeam; }

bool RULES_IsWhistlePending() { return rules().pendingWhistle != 0; }

// At zero on the clock the line and goalie checks are skipped, but a pending whistle can still
// blow. The whistle is tested again after steps that may blow it, so one update does not stop play
// twice.
void RULES_Update() {
  if (GAME_IsWhistleBlown()) return;
  bool atZero = CLOCK_IsZero();
  bool live = GAMEFLOW_GetState() == GAMEFLOW_LIVE;
  if (CLOCK_IsStopped()) countShootoutLoose();
  if (!atZero) {
    updateTwoLinePass();
    if (checkGoalieHold()) return;
    // A pending whistle of 1 is about to blow in this same update, so offside and icing no longer
    // matter.
    if (rules().pendingWhistle != 1 && !CLOCK_IsStopped() && live) {
      updateOffside();
      if (!GAME_IsWhistleBlown()) updateIcing();
    }
  }
  if (GAME_IsWhistleBlown()) return;
  blowPendingWhistle();
  // The referee's signal covers the infractions still waiting for an outcome: a delayed offside, a
  // confirmed icing or a whistle waiting for possession.
  bool raise = rules().offsideCandidate != 0 || rules().icingState == 2 || rules().pendingWhistle >= 2;
  if (GAMEFLOW_GetState() == GAMEFLOW_LIVE && raise) world.refereeSignal = 1;
  else world.refereeSignal = 0;
}
