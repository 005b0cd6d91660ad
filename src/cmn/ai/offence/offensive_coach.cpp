/*
 * Steers the attacking team's play and adjusts a computer team's tactics. An update first settles
 * which side attacks, then counts the rush, and only then dispatches, because the zone-entry test
 * reads the fresh counts. Dispatch works out the zone and hands control to the zone-exit, rush or
 * settled-zone strategy. The strategy code and key player are single values shared by both teams,
 * while the zone and entry timer live in the coach object. The position builders rank the skaters
 * and write them into the coverage table. The tactic levels and goalie decisions at the end work
 * from score, clock and manpower, apart from that path.
 */
#include "cmn/ai/offence/offensive_coach.h"

#include <algorithm>
#include <cmath>

#include "cmn/ai/ai_random.h"
#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/game_clock.h"
#include "cmn/ai/flow/rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/lines/line_change.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/offence/decision_scoring.h"
#include "cmn/ai/prediction/puck_predictor.h"
#include "cmn/ai/roles/roles.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/shots/shot_records.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/sliders/sliders.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/strategy/rush_strategies.h"
#include "cmn/ai/strategy/zone_strategies.h"
#include "cmn/ai/strategy_word.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/attack_frame.h"
#include "cmn/ai/world/object_geometry.h"
#include "cmn/ai/world/play_queries.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kBlueLine = 1316.0f;
constexpr float kZoneMargin = 96.0f;
constexpr float kRushReach = 576.0f;
constexpr float kRearGap = 168.0f;
// Used in place of kRearGap when no attacker is counted, and measured from the puck instead of
// from a player.
constexpr float kNoRearGap = 384.0f;
constexpr uint32_t kAttackRegions = 0x800 | 0x1000 | 0x2000;
constexpr int kStickCheckKind = 6;
constexpr int kPositions = 6;
constexpr float kForwardLead = 1440.0f;
constexpr int kThirdPeriod = 2;
constexpr int kLastSeconds = 180;
constexpr int kLateSeconds = 600;
constexpr int kPullSeconds = 45;
constexpr int kPullSpread = 30;
constexpr float kPullCarrierAlong = 1316.0f + 480.0f;
constexpr float kPullLooseAlong = 1316.0f + 720.0f;
constexpr int kOffenceShift = 27;
constexpr int kDefenceShift = 24;
constexpr uint32_t kLevelMask = 0x7u;
constexpr int kFramesPerSecond = 40;

// Rows of the coverage table by the number of players placed (3 to 6).
constexpr int kPositionRows[4][kPositions] = {
    {1, 4, 5, -1, -1, -1},
    {1, 2, 4, 5, -1, -1},
    {1, 2, 3, 4, 5, -1},
    {1, 2, 3, 4, 5, 6},
};

int32_t strategyCode = 1;
// Kept as a handle rather than a pointer; -1 means there is no key player.
int32_t keyPlayer = -1;

bool validTeam(int team) { return team == 0 || team == 1; }

Skater* ownerOfPuck() {
  const tPuck* puck = AI_GetPuck();
  return puck ? SKATER_Get(puck->puck.owner) : nullptr;
}

bool isGoalie(const Skater* s) { return s && SKATER_IsGoalie(s->handle); }

Skater* next(const Skater* s, int list) { return SKATER_Get(s->sortLinks[list].next); }
Skater* previous(const Skater* s, int list) { return SKATER_Get(s->sortLinks[list].previous); }

// List 0 runs from the rearmost player at the head to the most advanced at the tail, so next()
// moves up the ice and previous() moves back.
Skater* rearmost(const TeamOnIce& onIce) { return SKATER_Get(onIce.lists[0].head); }
Skater* foremost(const TeamOnIce& onIce) { return SKATER_Get(onIce.lists[0].tail); }

int lineSlot(const Skater* s) { return s->role ? s->role->role : ROLE_NONE; }
// A skater without a role reads as 0, which the distance tests below take as a real coordinate.
float ownAlong(const Skater* s) { return s->role ? s->role->ownZ : 0.0f; }
float ownAcross(const Skater* s) { return s->role ? s->role->ownX : 0.0f; }

int stateKind(const Skater* s) {
  const CAIObject* o = AI_GetObject(s->handle);
  const ActionState* action = o ? o->Action() : nullptr;
  return action ? action->stateKind : 0;
}

bool hasPuck(const Skater* s) {
  const CAIObject* o = AI_GetObject(s->handle);
  return o && o->HasPuck();
}

// The puck's along-coordinate in the attacking frame of the player's team.
float puckAlongFor(const Skater* s) {
  const CAIObject* o = AI_GetObject(s->handle);
  const tPuck* puck = AI_GetPuck();
  if (!o || !puck) return 0.0f;
  const CAIObject* net = AI_GetAttackedNet(o);
  // The sign turns the coordinate so that it grows towards the attacked net: with that net at
  // negative z, a puck at z -1400 gives 1400.
  const float sign = net && net->Position().z < 0.0f ? -1.0f : 1.0f;
  return sign * puck->Position().z;
}

int offenceLevel(const Coach& coach) { return coach.ActiveTactics().offenceLevel; }

// The loose puck that will pass behind the attackers' last man hands the attack over.
void swapOnLoosePuck(Coach* attacking) {
  if (!CLOCK_IsStopped() && !SKATER_GetCarrier() && !(attacking->OnIce().flags & ONICE_SETTING_UP) && !GAME_IsShootout()) {
    const TeamOnIce& onIce = attacking->OnIce();
    Skater* p = rearmost(onIce);
    // A goalie at the head of the list is skipped, so that the test concerns the last skater in
    // front of him.
    if (p && isGoalie(p)) p = next(p, 0);
    const CPuckPredictor* predictor = PUCKPRED_Get();
    CAIObject* player = p ? AI_GetObject(p->handle) : nullptr;
    // The attack is kept when the last man is himself the chaser of the puck.
    if (!player || !predictor || onIce.puckChaser == p->handle) return;
    // A higher offence level asks the predictor for a nearer point: level 1 passes 9, level 3
    // passes 7.
    const CFVector3 q = predictor->GetPosition(10 - offenceLevel(*attacking), true);
    const CAIObject* net = AI_GetDefendedNet(player);
    if (!net) return;
    // Both distances run from the net the attackers defend, and comparing squares gives the same
    // order as comparing lengths. The attack changes hands when the predicted puck is closer to
    // that net than the last man.
    if (AI_DistSq(*net, *player) > AI_DistSqToPoint(*net, q)) {
      GAME_SetAttackingTeam(&attacking->Opponent());
      PRINT_print(PRINT_GENERAL, "OFFCOACH_Update - loose puck passes team %d's last man, team %d attacks\n",
                  attacking->teamIndex, attacking->opponent);
    }
  }
}

}  // namespace

int32_t OFFCOACH_StrategyCode() { return strategyCode; }
void OFFCOACH_SetStrategyCode(int32_t code) { strategyCode = code; }
Skater* OFFCOACH_KeyPlayer() { return SKATER_Get(keyPlayer); }
void OFFCOACH_SetKeyPlayer(Skater* player) { keyPlayer = player ? player->handle : -1; }

void OFFCOACH_Reset() {
  strategyCode = 1;
  keyPlayer = -1;
}

void OFFCOACH_Update() {
  int team = CLOCK_IsStopped() ? GAME_GetShooterSide() : SKATER_GetAttackingTeam();
  if (!validTeam(team)) return;
  swapOnLoosePuck(&MATCH_GetCoach(team));
  // Read again because the loose-puck test may just have given the attack to the other side; the
  // old value would run the wrong coach.
  team = CLOCK_IsStopped() ? GAME_GetShooterSide() : SKATER_GetAttackingTeam();
  if (!validTeam(team) || !AI_IsPlayLive()) return;
  OFFCOACH_CountRush();
  Coach& coach = MATCH_GetCoach(team);
  OFFCOACH_Dispatch(&coach);
  if (g_AD.aiFrame % kFramesPerSecond == 0) {
    const Skater* carrier = SKATER_GetCarrier();
    const int carrierHandle = carrier ? carrier->handle : -1;
    // The carrier's decision, once he has made one with the puck he carries.
    const PcaiDecision& decision = PCAI_LastDecision();
    // The last decision outlives its maker, so it is reported only when it belongs to the present
    // carrier.
    const bool decided = carrierHandle >= 0 && decision.carrier == carrierHandle;
    PRINT_print(PRINT_GENERAL,
                "OFFCOACH_Update - attacking team %d up %d back %d zone %d entry frames %d strategy %d key %d carrier %d"
                " decision %s receiver %d\n",
                team, coach.rushAttackers, coach.rushDefenders, coach.attackZone, coach.zoneEntryFrames, strategyCode,
                keyPlayer, carrierHandle, PCAI_OptionName(decided ? decision.option : -1),
                decided ? decision.receiver : -1);
  }
}

void OFFCOACH_CountRush() {
  // Both counts stay 0, and are still written to the coaches, when there is no valid attacking
  // team.
  int up = 0, back = 0;
  const int team = SKATER_GetAttackingTeam();
  if (validTeam(team)) {
    const float a = ATTACK_AttackingPuckAlong();
    const Skater* last = nullptr;
    for (const Skater* s = foremost(MATCH_GetOnIce(team)); s; s = previous(s, 0)) {
      // Skips the goalie, the carrier, anyone in the stick-check state and anyone more than 576
      // behind the puck; players ahead of it have no limit here.
      if (lineSlot(s) == ONICE_GOALIE_SLOT || stateKind(s) == kStickCheckKind || hasPuck(s) || ownAlong(s) < a - kRushReach)
        continue;
      ++up;
      if (s->role && (s->role->zoneFlags & kAttackRegions)) ++back;
      // The walk goes from front to back, so this ends as the rearmost attacker counted.
      last = s;
    }
    // Defenders count from 168 behind the last counted attacker. With the puck at 1000 and
    // attackers at 900 and 600, both pass the 424 limit and the line is 600 - 168 = 432; with no
    // attacker counted it is 1000 - 384 = 616.
    const float t = last ? ownAlong(last) - kRearGap : a - kNoRearGap;
    for (const Skater* s = rearmost(MATCH_GetOnIce(1 - team)); s; s = next(s, 0))
      if (lineSlot(s) != ONICE_GOALIE_SLOT && stateKind(s) != kStickCheckKind && s->role && s->role->opponentZ >= t)
        ++back;
  }
  // One pair of counts for the whole match, read through either team object.
  for (int t : {0, 1}) {
    MATCH_GetCoach(t).rushAttackers = up;
    MATCH_GetCoach(t).rushDefenders = back;
  }
}

// With an owner the zone follows his position alone; with a loose puck it follows the midpoint
// between the puck and the first player of list 1. If that list is empty too, the previous zone
// stands.
void OFFCOACH_UpdateAttackZone(Coach* coach) {
  if (const Skater* owner = ownerOfPuck()) {
    const float a = ownAlong(owner);
    // The margin widens the defensive side and the offensive side alike: the owner is in the
    // defensive zone below -1412, and in the offensive zone from 1220 up. A delayed offside holds
    // the zone at neutral however far up he is.
    if (a < -(kBlueLine + kZoneMargin))
      coach->attackZone = OFFCOACH_ZONE_DEFENSIVE;
    else if (a < kBlueLine - kZoneMargin || RULES_IsOffsideDelayed())
      coach->attackZone = OFFCOACH_ZONE_NEUTRAL;
    else
      coach->attackZone = OFFCOACH_ZONE_OFFENSIVE;
    return;
  }
  const Skater* p = SKATER_Get(coach->OnIce().lists[1].head);
  if (!p) return;
  // A puck at 1500 and a player at 1000 average 1250, short of 1316, so the zone is still neutral.
  // No margin applies here.
  const float m = (puckAlongFor(p) + ownAlong(p)) * 0.5f;
  coach->attackZone = m < -kBlueLine ? OFFCOACH_ZONE_DEFENSIVE : m < kBlueLine ? OFFCOACH_ZONE_NEUTRAL : OFFCOACH_ZONE_OFFENSIVE;
}

void OFFCOACH_Dispatch(Coach* coach) {
  const int old = coach->attackZone;
  OFFCOACH_UpdateAttackZone(coach);
  // The key player was chosen for the play in the old zone, so a change of zone discards him.
  if (coach->attackZone != old) keyPlayer = -1;
  if (coach->attackZone == OFFCOACH_ZONE_OFFENSIVE) {
    // The entry play starts only on the frame the zone turns offensive, and only with an owned
    // puck, a shot with a target player, or a back count of zero. Otherwise the timer is still 0
    // from the earlier zones and the settled zone play begins at once.
    if (old != OFFCOACH_ZONE_OFFENSIVE && (ownerOfPuck() || SHOT_HasTargetPlayer() || coach->rushDefenders == 0) &&
        AI_Tuning.zoneEntryFrames >= 0) {
      coach->zoneEntryFrames = AI_Tuning.zoneEntryFrames;
      const Skater* owner = ownerOfPuck();
      PRINT_print(PRINT_GENERAL, "OFFCOACH_Dispatch - team %d enters the zone, carrier %d, up %d back %d\n",
                  coach->teamIndex, owner ? owner->handle : -1, coach->rushAttackers, coach->rushDefenders);
    }
    OFFCOACH_RunStrategy(coach);
    return;
  }
  // Clearing the timer outside the zone keeps a broken-off entry from carrying over into the next
  // one.
  coach->zoneEntryFrames = 0;
  STRAT_ZoneExitUpdate(coach);
}

// The strategy code is chosen afresh on each call: 1 with the clock stopped, the power-play
// strategy with more skaters than the opponent, otherwise the current line's. A short-handed team
// therefore also uses its line's strategy, and a line number past the table is cut to the last
// line.
void OFFCOACH_RunStrategy(Coach* coach) {
  const Coach& other = coach->Opponent();
  if (CLOCK_IsStopped())
    strategyCode = 1;
  else if (coach->skatersOnIce > other.skatersOnIce)
    strategyCode = coach->ActiveTactics().powerPlayStrategy;
  else
    strategyCode = coach->ActiveTactics().lineStrategy[std::min<int>(coach->currentLine, COACH_LINES - 1)];
  if (coach->zoneEntryFrames != 0) {
    // The count drops before the rush play runs, so a timer of 3 gives three rush frames and the
    // zone play follows on the fourth.
    coach->zoneEntryFrames = std::max(0, coach->zoneEntryFrames - 1);
    // A shot in flight ends the entry early: control falls through, the rest of the timer is
    // thrown away and the zone play takes over.
    if (!SHOT_IsInFlight()) {
      STRAT_RushUpdate(coach);
      return;
    }
  }
  coach->zoneEntryFrames = 0;
  STRAT_ZoneUpdate(coach);
}

// The table gives the player of a position and coveragePlace gives the position of a player, so an
// exchange has to update both. If the player holds 4 and wants 2, the holder of 2 is moved to 4.
void OFFENCE_PutAtPosition(Coach* coach, Skater* player, int position) {
  if (!player || !player->role || position < 0 || position >= ONICE_SLOTS) return;
  TeamOnIce& onIce = coach->OnIce();
  Skater* holder = onIce.CoveragePlayer(position);
  if (holder == player) return;
  const uint8_t former = player->role->coveragePlace;
  if (holder) {
    // coveragePlace can be stale, since clearing the table leaves it untouched; it is trusted only
    // if the table still names this player there. Without that check the displaced holder would be
    // sent to a place the player no longer has.
    const bool formerValid = former < ONICE_SLOTS && onIce.coverage[former] == player->handle;
    if (formerValid) onIce.coverage[former] = holder->handle;
    if (holder->role) holder->role->coveragePlace = formerValid ? former : ROLE_NONE;
  }
  onIce.coverage[position] = player->handle;
  player->role->coveragePlace = static_cast<uint8_t>(position);
}

void OFFENCE_ClearPositions(Coach* coach) {
  TeamOnIce& onIce = coach->OnIce();
  for (int position = 1; position <= 5; ++position) onIce.coverage[position] = -1;
  // A goalie recorded at the sixth position survives the clearing; anyone else there is removed.
  const Skater* sixth = onIce.CoveragePlayer(ONICE_EXTRA_ATTACKER_SLOT);
  if (!sixth || lineSlot(sixth) != ONICE_GOALIE_SLOT) onIce.coverage[ONICE_EXTRA_ATTACKER_SLOT] = -1;
}

void OFFENCE_SetPositionNode(Coach* coach, int position, int32_t node) {
  Skater* holder = coach->OnIce().CoveragePlayer(position);
  if (holder && holder->role) holder->role->roleNodeId = node;
}

namespace {

// The key player and the others from the most advanced back, at most six.
int gatherPlayers(Coach* coach, Skater* a[kPositions]) {
  const TeamOnIce& onIce = coach->OnIce();
  // The puck owner is the key player unless he is a goalie; then, or with a loose puck, the first
  // non-goalie of list 1 is taken. The choice also overwrites the shared key player.
  Skater* k = ownerOfPuck();
  if (!k || isGoalie(k)) {
    k = SKATER_Get(onIce.lists[1].head);
    while (k && isGoalie(k)) k = next(k, 1);
  }
  keyPlayer = k ? k->handle : -1;
  if (!k) return 0;
  int n = 0;
  a[n++] = k;
  int walked = 0;
  // The walk stops after six list entries even if some were skipped, which bounds both the loop
  // and the array.
  for (Skater* s = foremost(onIce); s && walked < kPositions && n < kPositions; s = previous(s, 0), ++walked)
    if (!isGoalie(s) && s != k) a[n++] = s;
  return n;
}

void applyRow(Coach* coach, Skater* a[kPositions], int n, bool thirdForFifth) {
  if (n < 3) {
    // Only the shootout's lone skater comes here, and only with the clock stopped.
    PRINT_print(PRINT_GENERAL, "OFFENCE_BuildPositions - team %d places %d players\n", coach->teamIndex, n);
    return;
  }
  // The count runs from 3 to 6 here, so the row index is 0 to 3. Four players take positions 1, 2,
  // 4 and 5 in gathered order.
  const int* row = kPositionRows[n - 3];
  for (int i = 0; i < n; ++i) {
    if (row[i] < 0) continue;
    OFFENCE_PutAtPosition(coach, a[i], thirdForFifth && row[i] == 5 ? 3 : row[i]);
  }
}

void exchangePositions(Coach* coach, Skater* x, Skater* y) {
  if (!x->role || !y->role) return;
  const uint8_t py = y->role->coveragePlace;
  // Placing x at y's position is enough, because the placement itself moves y to the position x
  // had.
  if (py < ONICE_SLOTS) OFFENCE_PutAtPosition(coach, x, py);
}

// Counts the players behind k, a goalie included. A player not in the list gets the list's length,
// which reads as far forward.
int rankInRearList(const Coach& coach, const Skater* k) {
  int rank = 0;
  for (const Skater* s = rearmost(coach.OnIce()); s; s = next(s, 0), ++rank)
    if (s == k) return rank;
  return rank;
}

float acrossGap(const Skater* a, const Skater* b) { return std::fabs(ownAcross(a) - ownAcross(b)); }

}  // namespace

void OFFENCE_BuildRushPositions(Coach* coach) {
  Skater* a[kPositions] = {};
  const int n = gatherPlayers(coach, a);
  OFFENCE_ClearPositions(coach);
  if (n == 0) return;
  if (CLOCK_IsStopped()) {
    OFFENCE_PutAtPosition(coach, a[0], 1);
    return;
  }
  applyRow(coach, a, n, false);
  const CAIObject* first = n > 2 ? AI_GetObject(a[1]->handle) : nullptr;
  const CAIObject* second = n > 2 ? AI_GetObject(a[2]->handle) : nullptr;
  // The nearer to the puck of the two most advanced others takes the earlier position: with five
  // players the two share 2 and 3, with three players 4 and 5.
  if (first && second && GetPuckDistance(*second) < GetPuckDistance(*first)) exchangePositions(coach, a[1], a[2]);
}

void OFFENCE_BuildPositions(Coach* coach) {
  Skater* a[kPositions] = {};
  const int n = gatherPlayers(coach, a);
  if (n >= 3) {
    Skater* k = a[0];
    // Rank 0 or 1 puts the key player at the back. With five players the rear pair is then turned
    // round, so that the rearmost of the others takes 4 and the one ahead of him 5.
    if (rankInRearList(*coach, k) <= 1) {
      if (n > 4) {
        if (acrossGap(a[2], k) < acrossGap(a[1], k)) std::swap(a[1], a[2]);
        std::swap(a[3], a[4]);
      }
    } else {
      // With the key player further up, each pair is ordered by sideways distance from him. If he
      // is at 300 across, a player at 100 (gap 200) goes before one at -200 (gap 500) and, with
      // five players, takes position 2.
      if (acrossGap(a[2], k) < acrossGap(a[1], k)) std::swap(a[1], a[2]);
      if (n > 4 && acrossGap(a[4], k) < acrossGap(a[3], k)) std::swap(a[3], a[4]);
    }
  }
  OFFENCE_ClearPositions(coach);
  if (n == 0) return;
  if (CLOCK_IsStopped()) {
    OFFENCE_PutAtPosition(coach, a[0], 1);
    return;
  }
  const TeamOnIce& onIce = coach->OnIce();
  // A side below five skaters that is not outnumbered, such as four against four, fills position 3
  // instead of 5; four against five keeps 5.
  const bool thirdForFifth = onIce.skaterCount < 5 && onIce.skaterCount >= coach->Opponent().OnIce().skaterCount;
  applyRow(coach, a, n, thirdForFifth);
  Skater* third = onIce.CoveragePlayer(3);
  Skater* fifth = onIce.CoveragePlayer(5);
  if (third && fifth) {
    const int defence = lineSlot(third);
    const int forward = lineSlot(fifth);
    // A player from line slots 1 or 2 at position 3 trades with one from slots 3 to 6 at position
    // 5, unless the latter is 1440 or more behind him. With the first at 1500, one at 100 trades
    // and one at 0 does not.
    if ((defence == 1 || defence == 2) && forward >= 3 && forward <= 6 && ownAlong(fifth) + kForwardLead > ownAlong(third))
      exchangePositions(coach, third, fifth);
  }
}

// g is own goals minus the opponent's. The result may leave the valid range, as level 0 with a
// lead of three gives -1, so the caller has to clamp it.
int COACH_OffenceForScore(int level, int g) {
  if (g >= 4) return 0;
  if (g == 3) return level - 1;
  if (g >= -1) return level;
  if (g == -2) return level + 1;
  return COACH_MAX_LEVEL;
}

// Defence eases sooner than offence as a lead grows: from level 2, a lead of two gives 1 and a
// lead of three gives 0. When trailing, both follow the same steps.
int COACH_DefenceForScore(int level, int g) {
  if (g >= 4) return 0;
  if (g == 3) return level - 2;
  if (g == 2) return level - 1;
  if (g >= -1) return level;
  if (g == -2) return level + 1;
  return COACH_MAX_LEVEL;
}

void COACH_SetComputerTacticLevels(Coach* coach) {
  const Coach& other = coach->Opponent();
  // Starting from the set tactics, not the active ones, keeps the adjustments from piling up over
  // repeated calls.
  int o = coach->Tactics().offenceLevel;
  int d = coach->Tactics().defenceLevel;
  const int g = coach->score - other.score;
  const int seconds = CLOCK_GetSeconds();
  if (g_AD.period == kThirdPeriod && g < 0 && seconds <= kLateSeconds) {
    if (seconds <= kLastSeconds || g < -2) {
      o = d = COACH_MAX_LEVEL;
    } else {
      // g is negative here, so subtracting raises the level: one goal down adds 1, two goals down
      // adds 2.
      o -= g;
      d -= g;
    }
  } else {
    o = COACH_OffenceForScore(o, g);
    d = COACH_DefenceForScore(d, g);
  }
  const int n = coach->skatersOnIce, m = other.skatersOnIce;
  int manpower = 0;
  // The steps add up: one extra skater gives +2 and two or more give +3, with the same amounts
  // taken off when outnumbered.
  if (n > m + 1) manpower += 1;
  if (n > m) manpower += 2;
  if (m > n + 1) manpower -= 1;
  if (m > n) manpower -= 2;
  o = std::clamp(o + manpower, 0, COACH_MAX_LEVEL);
  d = std::clamp(d + manpower, 0, COACH_MAX_LEVEL);
  // An empty net overrides the sums above, yet the slider cap that follows still holds both levels
  // to 1 at the lowest settings.
  if (coach->goalieInNet < 0) o = d = COACH_MAX_LEVEL;
  if (SLIDERS_Level() <= 1) {
    o = std::min(o, 1);
    d = std::min(d, 1);
  }
  const int team = coach->teamIndex;
  uint32_t& word = GAMESETUP_StrategyWord(team);
  const uint32_t was = word;
  // Offence occupies bits 27 to 29 and defence bits 24 to 26; the other bits of the word are
  // preserved. The active record gets the same two levels, so both places must be changed
  // together.
  word = (word & ~((kLevelMask << kOffenceShift) | (kLevelMask << kDefenceShift))) |
         (static_cast<uint32_t>(o) << kOffenceShift) | (static_cast<uint32_t>(d) << kDefenceShift);
  TacticsRecord active = coach->ActiveTactics();
  active.offenceLevel = static_cast<uint8_t>(o);
  active.defenceLevel = static_cast<uint8_t>(d);
  coach->activeTactics = active;
  if (word != was)
    PRINT_print(PRINT_GENERAL, "COACH_SetComputerTacticLevels - team %d offence %d defence %d\n", team, o, d);
}

bool OFFCOACH_WantsGoaliePulled(Coach* coach) {
  if (coach->score - coach->Opponent().score != -1) return false;
  // The draw moves the time limit between 45 and 74 seconds. It is made anew on each call one goal
  // down, so the answer can differ between calls in the same second.
  const int r = AI_Random(kPullSpread);
  if (g_AD.period != kThirdPeriod || CLOCK_GetSeconds() > kPullSeconds + r) return false;
  if (SKATER_GetAttackingTeam() == coach->teamIndex) {
    const float along = ATTACK_AttackingPuckAlong();
    // While attacking, the team must have the puck deep enough: 1796 along with a carrier, 2036
    // when it is loose. There is no such test while the opponent attacks.
    if (along < (SKATER_GetCarrier() ? kPullCarrierAlong : kPullLooseAlong)) return false;
  }
  return g_PlayGlob.rules.pendingWhistle != coach->teamIndex + 2;
}

void OFFCOACH_UpdateGoalie(Coach* coach) {
  const int team = coach->teamIndex;
  uint32_t& settings = g_GameSetup.data.teamSettings[team];
  if (coach->UserControlled()) {
    if (coach->pullRequested && coach->goalieInNet < 0) LINECHG_ChangeLines(team, 0);
    if (coach->pullDeferred) coach->pullDeferred = coach->pullRequested = 0;
    return;
  }
  const float z = FACEOFF_GetSpotZ();
  // A spot at exactly z 0 lies in neither half, so a restart on the centre line does not allow a
  // pull and brings back a goalie who is out.
  const bool inAttackedHalf = coach->IsOnFlaggedEnd() ? z > 0.0f : z < 0.0f;
  const bool wanted = OFFCOACH_WantsGoaliePulled(coach) && inAttackedHalf;
  // Lines change only where the wish and the net disagree, and the pulled flag in the team
  // settings follows the same decision.
  if (wanted && coach->goalieInNet >= 0) {
    LINECHG_ChangeLines(team, 0);
    settings |= COACH_GOALIE_PULLED;
    PRINT_print(PRINT_GENERAL, "OFFCOACH_UpdateGoalie - team %d pulls its goalie\n", team);
  } else if (!wanted && coach->goalieInNet < 0) {
    LINECHG_ChangeLines(team, 0);
    settings &= ~COACH_GOALIE_PULLED;
    PRINT_print(PRINT_GENERAL, "OFFCOACH_UpdateGoalie - team %d puts its goalie back\n", team);
  }
}
