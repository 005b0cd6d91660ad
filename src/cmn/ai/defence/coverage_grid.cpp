// The grid of the coverage: the matching rows by manpower code, the swaps
// that improve it, the resolution of each defender's row into targets and
// the penalty-kill box targets.
#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/coach.h"
#include "cmn/ai/defence/coverage.h"
#include "cmn/ai/defence/coverage_geometry.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/strategy_word.h"
#include "cmn/ai/tactician/action_state.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_object.h"
#include "platform/runtime/print.h"

using namespace defence;

namespace {

// Distances are in rink units of 48 to the foot (kFoot), so 936 is 19.5 feet, 336 is 7 feet and
// 720 is 15 feet.
constexpr float kNetGuardBack = 936.0f;
constexpr float kSwapOffset = 336.0f;
constexpr float kSwapThreshold = 1.2f;
constexpr float kBoxDepth = 720.0f;
constexpr float kBoxDepthMode1 = 1080.0f;

using Row = int32_t[3];

// One manpower code's rows for defending roles 1 to 6 (-1 none).
struct GridRows {
  int32_t code;
  int32_t rows[6][3];
};
constexpr int N = -1;
// Code 55, for example, gives defending role 1 attackers 1 and 2, role 2 attackers 4 and 6, and
// role 3 attackers 3 and 2, so attacker 2 is shared. The first column is what the swap test
// compares. Filled entries must stand before the -1 entries, because help counts them to find its
// first free place.
constexpr GridRows kGrids[] = {
    {22, {{1, N, N}, {2, N, N}, {3, N, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
    {33, {{1, 2, N}, {4, N, N}, {3, 2, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
    {55, {{1, 2, N}, {4, 6, N}, {3, 2, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
    {77, {{1, 2, N}, {4, 6, 5}, {3, 2, N}, {N, N, N}, {N, N, N}, {N, N, N}}},
    {26, {{1, N, N}, {2, N, N}, {3, N, N}, {2, N, N}, {N, N, N}, {N, N, N}}},
    {39, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {N, N, N}, {N, N, N}}},
    {65, {{1, N, N}, {2, N, N}, {3, N, N}, {4, 6, N}, {N, N, N}, {N, N, N}}},
    {91, {{1, N, N}, {2, N, N}, {3, N, N}, {4, 6, 5}, {N, N, N}, {N, N, N}}},
    {34, {{1, N, N}, {2, N, N}, {3, N, N}, {1, 2, N}, {N, N, N}, {3, 2, N}}},
    {51, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {N, N, N}, {4, N, N}}},
    {85, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {N, N, N}, {6, N, N}}},
    {119, {{1, N, N}, {2, N, N}, {3, N, N}, {4, 5, N}, {N, N, N}, {6, 5, N}}},
    {38, {{1, N, N}, {2, N, N}, {3, N, N}, {1, N, N}, {2, N, N}, {3, N, N}}},
    {57, {{1, N, N}, {2, N, N}, {3, N, N}, {1, 2, N}, {4, N, N}, {3, 2, N}}},
    {95, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {4, 6, N}, {6, N, N}}},
    {133, {{1, N, N}, {2, N, N}, {3, N, N}, {4, N, N}, {5, N, N}, {6, N, N}}},
};

// The working copy's row of a defending role (rows in the order 1, 3, 2, 4, 6, 5).
constexpr int kWorkRow[7] = {-1, 0, 2, 1, 3, 5, 4};

DefenseCoverage& cov() { return g_DefenseCoverage; }
Skater* defender(int role) { return DEFENSE_DefendingRole(role); }
Skater* attacker(int role) { return DEFENSE_AttackingRole(role); }
Skater* carrier() { return SKATER_GetCarrier(); }

int attackingChaserHandle() {
  const int team = SKATER_GetAttackingTeam();
  return team < 0 ? -1 : MATCH_GetOnIce(team).puckChaser;
}
bool isAttackersChaser(const Skater* player) { return player && player->handle == attackingChaserHandle(); }

// Role 0 is searched too, so a goalie holding the puck gives 0, which putFree accepts as a valid
// role.
int roleOfAttacker(const Skater* player) {
  if (!player) return -1;
  for (int role = 0; role < DEFENSE_ROLES; ++role)
    if (cov().attacking[role] == player) return role;
  return -1;
}

float coverRadius() { return (carrier() ? AI_Tuning.coverCloseCarrierFeet : AI_Tuning.coverCloseFeet) * kFoot; }
float tightCover() { return AI_Tuning.tightCoverFeet * kFoot; }
float threatOffset() { return AI_Tuning.threatOffsetFeet * kFoot; }

bool isBack(const Skater* player) {
  const int slot = LineSlot(player);
  return slot == 1 || slot == 2;
}

bool inRow(const Row& row, int32_t role) { return role >= 0 && std::find(row, row + 3, role) != row + 3; }

int filledCount(const Row& row) { return static_cast<int>(std::count_if(row, row + 3, [](int32_t r) { return r >= 0; })); }

// Takes the first empty place. In a full row it goes from the last place back to the first entry
// with a threat below 100, so the leading entry is the last to be given up.
int freePlace(const Row& row) {
  for (int i = 0; i < 3; ++i)
    if (row[i] < 0) return i;
  for (int i = 2; i >= 0; --i)
    if (DEFENSE_Threat(row[i]) < 100.0f) return i;
  return 0;
}

// A negative role or one already in the row changes nothing, so callers can pass the carrier's
// role without first checking that there is a carrier.
void putFree(Row& row, int32_t role) {
  if (role >= 0 && !inRow(row, role)) row[freePlace(row)] = role;
}

void writeTargets(const Skater* player, const Row& row) {
  if (player && player->role) SKATER_SetTargetSlots(player->role, row[0], row[1], row[2]);
}

CFVector3 netOf(const Skater* player) {
  const CAIObject* net = OwnNet(player);
  return net ? net->Position() : CFVector3{};
}


// The attacker's x lies strictly between the other two's.
bool between(int32_t role, int32_t a, int32_t b) {
  // The comparison is strict: with the others at x 100 and 500, 300 is between but 100 is not. An
  // empty role on any of the three places gives false.
  const Skater *s = attacker(role), *p = attacker(a), *q = attacker(b);
  if (!s || !p || !q) return false;
  const float x = PositionOf(s).x, lo = std::min(PositionOf(p).x, PositionOf(q).x), hi = std::max(PositionOf(p).x, PositionOf(q).x);
  return x > lo && x < hi;
}

float distanceTo(const Skater* from, int32_t role) {
  const Skater* target = attacker(role);
  // The huge distance makes a missing player or attacker lose a nearest comparison against a real
  // one.
  return from && target ? Distance(PositionOf(from), PositionOf(target)) : 1e30f;
}

// The tight-cover rule; true when it decided (and wrote) the defender's targets.
bool tightCover(int role, const Row& row) {
  // The caller must have checked that the defender exists. Returning true keeps help from adding
  // attackers to his row.
  const Skater* d = defender(role);
  const Skater* reference = carrier();
  // Without a carrier the attackers' puck chaser stands in, and after him the first of the
  // defender's own team in list 1.
  if (!reference) reference = SKATER_Get(attackingChaserHandle());
  if (!reference) reference = FirstOfList(d->team, 1);
  if (!SKATER_IsTarget(d->role, reference)) return false;
  for (int i = 0; i < 3; ++i) {
    const Skater* a = attacker(row[i]);
    if (!a) continue;
    // Entries who neither carry nor chase the puck are passed over unless their list 1 distance is
    // greater than the tight-cover distance.
    if (!IsCarrier(a) && !isAttackersChaser(a) && a->sortLinks[1].distance <= tightCover()) continue;
    if (!DEFENSE_CanCover(role, row[i])) {
      writeTargets(d, row);
      return true;
    }
    if (DistanceSq(PositionOf(d), PositionOf(a)) <= tightCover() * tightCover()) {
      const Row only = {row[i], -1, -1};
      writeTargets(d, only);
      return true;
    }
  }
  return false;
}

// Fills the free places of the row from the partners' rows (help).
void help(int role, int partnerY, int partnerZ, Row& r, Row& q, Row& s, int carrierRole, bool crowded) {
  const Skater* d = defender(role);
  const Skater* y = defender(partnerY);
  const Skater* z = defender(partnerZ);
  // Filling starts behind the entries already held: {1, -1, -1} has one, so places 1 and 2 are
  // tried. Each place scans the partners' columns afresh from the first.
  for (int place = filledCount(r); place < 3; ++place) {
    int32_t taken = -1;
    for (int j = 0; j < 3 && taken < 0;) {
      const int32_t qj = q[j], sj = s[j];
      // A partner keeps an entry he can cover. While the defenders are crowded in their own end he
      // also keeps one he cannot cover, unless it is the carrier. An empty entry counts as
      // coverable for an available partner.
      const bool yKeeps = DEFENSE_CanCover(partnerY, qj) || (qj != carrierRole && crowded);
      const bool zKeeps = DEFENSE_CanCover(partnerZ, sj) || (sj != carrierRole && crowded);
      // Takes an attacker from a partner's row; one already held is dropped there and the scan restarts.
      auto take = [&](Row& from, int32_t entry) {
        if (entry < 0) {
          ++j;
          return;
        }
        // The entry leaves the partner's row before the check for a duplicate. Each restart
        // therefore removes one entry, which is what makes the scan end.
        std::replace(from, from + 3, entry, -1);
        if (inRow(r, entry)) j = 0;
        else taken = entry;
      };
      if (yKeeps && zKeeps) {
        ++j;
      } else if (yKeeps) {
        // Only the second partner has lost his man here. That man is taken if he is between the
        // other two attackers or if this defender is at least as near to him as the first partner.
        // Otherwise the first partner is the better one to pick him up, so this defender relieves
        // him of his own entry instead.
        if (between(sj, qj, r[j])) take(s, sj);
        else if (distanceTo(y, sj) < distanceTo(d, sj)) take(q, qj);
        else take(s, sj);
      } else if (!zKeeps) {
        // Both partners have lost their men. Empty entries and those already in this row do not
        // count; if two candidates remain, the one nearer the net he attacks is taken, and a tie
        // goes to the first partner's.
        const bool qHeld = qj < 0 || inRow(r, qj), sHeld = sj < 0 || inRow(r, sj);
        if (!qHeld && !sHeld) {
          const CAIObject* net = AttackedNet(attacker(qj));
          const CFVector3 at = net ? net->Position() : CFVector3{};
          const bool sNearer = DistanceSq(PositionOf(attacker(sj)), at) < DistanceSq(PositionOf(attacker(qj)), at);
          sNearer ? take(s, sj) : take(q, qj);
        } else if (!qHeld) {
          take(q, qj);
        } else if (!sHeld) {
          take(s, sj);
        } else {
          ++j;
        }
      } else if (between(qj, sj, r[j])) {
        take(q, qj);
      } else if (distanceTo(z, qj) < distanceTo(d, qj)) {
        take(s, sj);
      } else {
        take(q, qj);
      }
    }
    // Nothing was left to take in any column, so later places would find nothing either.
    if (taken < 0) return;
    r[place] = taken;
  }
}

// Works on the work rows, which Apply must have refreshed from the grid, and needs a valid
// attacking team to index the census. Help may strip the partners' work rows along the way.
void resolveTrio(int role, int partnerY, int partnerZ) {
  Skater* d = defender(role);
  if (!d) return;
  CoverageGrid& g = *cov().grid;
  Row& r = g.work[kWorkRow[role]];
  Row& q = g.work[kWorkRow[partnerY]];
  Row& s = g.work[kWorkRow[partnerZ]];
  const int attackingTeam = SKATER_GetAttackingTeam();
  const int b = AggressionLevel(d);
  const Skater* holder = carrier();
  const int carrierRole = roleOfAttacker(holder);
  const ZoneCensus& defenders = cov().census[d->team];
  const ZoneCensus& attackers = cov().census[attackingTeam];
  // True with at least four defenders in their own end and the puck in their half, since PuckAlong
  // is measured in the attackers' direction.
  const bool crowded = defenders.zone1 > 3 && PuckAlong() >= 0.0f;
  // The puck is still in the attackers' own half and the tactic level is at least 3 (b is the
  // level plus 1), so a defender outside line slots 1 and 2 adds the carrier to his row.
  if (PuckAlong() < 0.0f && b > 3 && !isBack(d)) {
    putFree(r, carrierRole);
    writeTargets(d, r);
    return;
  }
  // The carrier becomes the only target if he leads the row of a defender near his net and the
  // defence has a man to spare. Four defenders behind centre against three attackers beyond it
  // pass, as 4 - 1 >= 3; three against three do not.
  if (holder && Distance(PositionOf(d), netOf(d)) <= kGoalLine && !DEFENSE_IsFirstDefender(d) && carrierRole == r[0] &&
      defenders.half5 - 1 >= attackers.half4) {
    const Row only = {carrierRole, -1, -1};
    writeTargets(d, only);
    return;
  }
  if (!tightCover(role, r)) {
    help(role, partnerY, partnerZ, r, q, s, carrierRole, crowded);
    bool anyThreat = false;
    // Threats are negative for empty or unavailable entries and for attackers behind centre
    // without the puck. A row holding only such entries leaves the defender free to help against
    // the carrier when the puck is in his half.
    for (int32_t entry : r) anyThreat = anyThreat || (entry >= 0 && DEFENSE_Threat(entry) >= 0.0f);
    if (DEFENSE_IsFirstDefender(d) || (!anyThreat && PuckAlong() >= 0.0f)) putFree(r, carrierRole);
  }
  writeTargets(d, r);
}

void resolvePair(int role, int partner) {
  Skater* d = defender(role);
  if (!d) return;
  Row& r = cov().grid->work[kWorkRow[role]];
  // A row whose attackers are all absent clears the targets, so none from an earlier step stay in
  // the record.
  if (std::none_of(r, r + 3, [](int32_t entry) { return IsAvailable(attacker(entry)); })) {
    const Row none = {-1, -1, -1};
    writeTargets(d, none);
    return;
  }
  const Skater* reference = carrier();
  if (!reference) reference = SKATER_Get(attackingChaserHandle());
  if (!reference) reference = FirstOfList(d->team, 1);
  const int referenceRole = roleOfAttacker(reference);
  // The list 1 fallback can be a teammate, who has no attacking role; the row is then used as it
  // stands.
  if (referenceRole < 0) {
    writeTargets(d, r);
    return;
  }
  const Skater* other = defender(partner);
  const CFVector3 at = PositionOf(reference);
  // The puck is deep in the attackers' own end, so the nearer of the pair goes for the reference
  // player alone. A missing partner leaves the job to this defender, and at equal distance both
  // pass the test.
  if (PuckAlong() < -kBlueLine &&
      (!other || DistanceSq(PositionOf(d), at) <= DistanceSq(PositionOf(other), at))) {
    const Row only = {referenceRole, -1, -1};
    writeTargets(d, only);
    return;
  }
  writeTargets(d, r);
  const Skater* holder = carrier();
  // The row is written first because this test needs the new targets. If the first skater of list
  // 1 has just lost the carrier, he gets him back: with the carrier in role 6, {4, -1, -1} becomes
  // {4, 6, -1}.
  if (holder && FirstOfList(d->team, 1) == d && SKATER_WasTarget(d->role, holder) && !SKATER_IsTarget(d->role, holder)) {
    putFree(r, roleOfAttacker(holder));
    writeTargets(d, r);
  }
}

// Whole rows change hands, so the second and third attackers go along with the first and the
// filled entries stay in front.
void swapRows(int roleI, int roleJ) {
  Row* grid = cov().grid->grid;
  std::swap_ranges(grid[roleI - 1], grid[roleI - 1] + 3, grid[roleJ - 1]);
}

// Only the leading attackers are weighed. A missing defender or an empty leading entry makes the
// test fail and leaves both rows alone.
bool trySwap(int roleI, int roleJ) {
  const Row* grid = cov().grid->grid;
  if (!DEFENSE_SwapGain(roleI, roleJ, grid[roleI - 1][0], grid[roleJ - 1][0])) return false;
  swapRows(roleI, roleJ);
  return true;
}

// The order matters, as each test sees the rows left by the swaps before it. Role 5 is compared
// only when role 6 is filled as well.
void improveGrid() {
  trySwap(2, 1);
  trySwap(2, 3);
  trySwap(1, 3);
  if (defender(6)) {
    trySwap(4, 6);
    if (defender(5)) {
      trySwap(5, 4);
      trySwap(5, 6);
    }
  }
  if (PuckAlong() <= kBlueLine) return;
  const Skater *d1 = defender(1), *d2 = defender(2), *d3 = defender(3);
  if (!d1 || !d2 || !d3) return;
  const float a1 = Along(d1), a2 = Along(d2), a3 = Along(d3);
  // From here the puck and all three nearest defenders are in the defending end. Along is negative
  // there, so the highest value belongs to the one farthest out: -1400, -2000 and -2500 choose
  // role 1.
  if (a1 >= -kBlueLine || a2 >= -kBlueLine || a3 >= -kBlueLine) return;
  int highest = 0;
  if (a1 > a2 && a1 > a3) highest = 1;
  else if (a3 > a1 && a3 > a2) highest = 3;
  else if (a2 > a1 && a2 > a3) highest = 2;
  // A tie for the highest chooses nobody, and players in line slots 1 and 2 are not exchanged
  // outward. The first swap that succeeds ends the search.
  if (highest == 0 || isBack(defender(highest))) return;
  for (int other : {4, 6, 5})
    if (trySwap(highest, other)) return;
}

// Box targets by rink zones in the attackers' direction.
struct TargetList {
  int32_t roles[3] = {-1, -1, -1};
  int count = 0;
  // The list holds three, as a target record does. A fourth attacker is refused and the caller
  // learns it from the result.
  bool Add(int32_t role) {
    if (count >= 3) return false;
    roles[count++] = role;
    return true;
  }
};

bool inDepth(float along, float from, float to) { return along >= from && along <= to; }

// Gives each attacker to at most one box place, by depth and by side relative to the puck.
void boxTargetsA(int mode) {
  const float h = mode == 1 ? kBoxDepthMode1 : kBoxDepth;
  const bool positive = PuckPosition().x >= 0.0f;
  const int attackingTeam = SKATER_GetAttackingTeam();
  Skater* const* box = cov().box;
  TargetList lists[4];
  TargetList highFar;
  for (int role = 1; role < DEFENSE_ROLES; ++role) {
    const Skater* a = attacker(role);
    if (!a) continue;
    const CFVector3 at = PositionOf(a);
    const float along = AlongOfPoint(attackingTeam, at.z);
    // Both side tests are strict, so an attacker at exactly x 0 belongs to neither side and enters
    // no list.
    const bool puckSide = positive ? at.x > 0.0f : at.x < 0.0f;
    const bool farSide = positive ? at.x < 0.0f : at.x > 0.0f;
    // The low zone starts at 4176 - 720 = 3456, or at 3096 in mode 1, and ends at the boards. The
    // high zone runs from the blue line up to that start, so the two do not overlap.
    const bool deep = inDepth(along, kGoalLine - h, kEndBoards);
    const bool high = along >= kBlueLine && along < kGoalLine - h;
    if (deep && puckSide && lists[BOX_LOW_PUCK_SIDE].Add(role)) continue;
    if (deep && farSide && lists[BOX_LOW_FAR_SIDE].Add(role)) continue;
    if (high && puckSide && lists[BOX_HIGH_PUCK_SIDE].Add(role)) continue;
    // With the fourth box place empty, high attackers on the far side are set aside for the high
    // puck-side player.
    if (high && farSide) (box[BOX_HIGH_FAR_SIDE] ? lists[BOX_HIGH_FAR_SIDE] : highFar).Add(role);
  }
  // They are added after the loop so that his own side's attackers come first; whatever exceeds
  // three is dropped.
  for (int i = 0; i < highFar.count; ++i) lists[BOX_HIGH_PUCK_SIDE].Add(highFar.roles[i]);
  // A place with nobody in its zone still gets a target, so no box player is left without an
  // assignment.
  const int32_t defaults[4] = {1, 3, 4, attacker(6) ? 6 : 4};
  for (int place = 0; place < DEFENSE_BOX_PLACES; ++place) {
    if (!box[place]) continue;
    if (lists[place].count == 0) lists[place].Add(defaults[place]);
    writeTargets(box[place], lists[place].roles);
  }
}

// Assigns by defending role rather than by box place, and lets one attacker appear in several
// lists because the zones overlap.
void boxTargetsB() {
  const bool positive = PuckPosition().x >= 0.0f;
  const int attackingTeam = SKATER_GetAttackingTeam();
  // Defending roles 2, 1, 4, 3 and their zones: depth range and side (0 whole width, 1 puck side, 2 far side).
  struct Zone {
    int role;
    float from, to;
    int side;
    int32_t defaults[3];
  };
  // The zones run from 3096 to 4800, 1316 to 3456, 1316 to 2736 and 1316 to 3456. An attacker at
  // 2000 on the puck's side is therefore listed for roles 1 and 4, and one at 3200 there for roles
  // 2 and 1.
  const Zone zones[4] = {{2, kGoalLine - kBoxDepthMode1, kEndBoards, 0, {1, 3, 2}},
                         {1, kBlueLine, kGoalLine - kBoxDepth, 1, {4, -1, -1}},
                         {4, kBlueLine, kGoalLine - 2.0f * kBoxDepth, 0, {4, 6, -1}},
                         {3, kBlueLine, kGoalLine - kBoxDepth, 2, {6, -1, -1}}};
  for (const Zone& zone : zones) {
    TargetList list;
    for (int role = 1; role < DEFENSE_ROLES; ++role) {
      const Skater* a = attacker(role);
      if (!a) continue;
      const CFVector3 at = PositionOf(a);
      const bool sideFits = zone.side == 0 || ((zone.side == 1) == positive ? at.x > 0.0f : at.x < 0.0f);
      if (sideFits && inDepth(AlongOfPoint(attackingTeam, at.z), zone.from, zone.to)) list.Add(role);
    }
    writeTargets(defender(zone.role), list.count ? list.roles : zone.defaults);
  }
}

// The defending team's coverage as last printed: each defender's handle and targets.
int32_t printedCoverage[DEFENSE_ROLES][4];

// Compares the handles and targets with the last printed set, so an unchanged coverage does not
// fill the log at every step. It needs a valid attacking team to find the defending one.
void printCoverageWhenChanged() {
  int32_t now[DEFENSE_ROLES][4];
  for (int role = 0; role < DEFENSE_ROLES; ++role) {
    const Skater* d = defender(role);
    now[role][0] = d ? d->handle : -1;
    for (int i = 0; i < 3; ++i) {
      const Skater* target = d && d->role && role > 0 ? d->role->targetRecords[i] : nullptr;
      now[role][i + 1] = target ? target->handle : -1;
    }
  }
  if (std::memcmp(now, printedCoverage, sizeof now) == 0) return;
  std::memcpy(printedCoverage, now, sizeof now);
  char text[512];
  int used = 0;
  // snprintf returns the length it wanted, so used can pass the end of the buffer after a cut.
  // Both loops test it before the remaining size is computed, which would otherwise wrap round.
  for (int role = 1; role < DEFENSE_ROLES && used < static_cast<int>(sizeof text); ++role) {
    if (now[role][0] < 0) continue;
    used += std::snprintf(text + used, sizeof text - used, " %d:%d>", role, now[role][0]);
    for (int i = 1; i < 4 && used < static_cast<int>(sizeof text); ++i)
      used += std::snprintf(text + used, sizeof text - used, "%s%d", i > 1 ? "," : "", now[role][i]);
  }
  PRINT_print(PRINT_GENERAL, "CoverageGrid::Apply - team %d defends: code %d box %d mode %d coverage%s\n",
              MATCH_GetCoach(SKATER_GetAttackingTeam()).opponent, cov().manpowerCode,
              DEFENSE_BoxFormed() ? 1 : 0, cov().grid->penaltyKillMode, text);
}

}  // namespace

// Bytes of 0xFF make each stored number -1, so any coverage with a defender on the ice differs
// from it.
void DEFENSE_ResetPrintedCoverage() { std::memset(printedCoverage, 0xFF, sizeof printedCoverage); }

bool DEFENSE_IsFirstDefender(const Skater* player) {
  const int attackingTeam = SKATER_GetAttackingTeam();
  return player && attackingTeam >= 0 && FirstOfList(player->team, 0) == player &&
         cov().census[attackingTeam].zone3 < 4;
}

float DEFENSE_Threat(int attackingRole) {
  const Skater* a = attacker(attackingRole);
  if (!IsAvailable(a)) return -1.0f;
  // The sign carries meaning: an attacker behind centre stays negative unless he carries or chases
  // the puck.
  float w = -1.0f;
  if (IsCarrier(a) || IsChaser(a)) w = AI_Tuning.carrierThreatWeight;
  else if (Along(a) >= 0.0f) w = 1.0f;
  const CAIObject* net = AttackedNet(a);
  const CFVector3 at = PositionOf(a);
  // The threat falls with distance from the net and from the middle. With weight 1, an offset of
  // 100, a distance of 900 and x 0 it is 1 / 1000 / 100 = 0.00001. The offset also keeps the
  // divisors from reaching zero at the net.
  return w / (Distance(at, net ? net->Position() : CFVector3{}) + threatOffset()) / (threatOffset() + std::fabs(at.x));
}

// Tests run from the cheapest ground for an answer to the positional ones. An unavailable defender
// fails even for an empty attacking role, while an available one passes it.
bool DEFENSE_CanCover(int defendingRole, int attackingRole) {
  const Skater* d = defender(defendingRole);
  if (!d || !d->role || d->role->unavailable) return false;
  const CAIObject* dObject = ObjectOf(d);
  if (dObject && dObject->Action() && (dObject->Action()->flags & ACTION_FLAG_2)) return false;
  const Skater* a = attacker(attackingRole);
  if (!a) return true;
  const float r = coverRadius();
  const CFVector3 dAt = PositionOf(d), aAt = PositionOf(a), net = netOf(d);
  if (DistanceSq(dAt, aAt) < r * r) return true;
  const float guard = isBack(d) ? kNetGuardBack : AI_Tuning.netGuardFeet * kFoot;
  const float dNet = DistanceSq(dAt, net), aNet = DistanceSq(aAt, net);
  if (dNet <= guard * guard) return true;
  // Behind the goal line the defender need not stand between attacker and net. It is enough to be
  // nearer the net, or to be deep on the attacker's net side, within 100 degrees of the net as the
  // attacker sees it.
  if (AlongOfPoint(a->team, aAt.z) > kGoalLine) {
    if (dNet < aNet + r * r) return true;
    if (Turn(HeadingFrom(aAt, dAt), HeadingFrom(aAt, net)) < Degrees(100.0f) && std::fabs(dAt.z) > kGoalLine - 960.0f)
      return true;
  }
  // Seen from the defender, net and attacker must lie more than 100 degrees apart, so he stands
  // between them. The slack is added to squares and so shrinks with distance: with r 200 and the
  // attacker 1000 from the net, the defender may be about 1020 away, not 1200.
  return Turn(HeadingFrom(dAt, net), HeadingFrom(dAt, aAt)) > Degrees(100.0f) && dNet < aNet + r * r;
}

namespace {

// One side of the swap test: the defender's cost ratio with the adjustments
// for an attacker he has kept.
float swapRatio(const Skater* d, const Skater* mine, const Skater* theirs) {
  const CFVector3 at = PositionOf(d), net = netOf(d);
  // Above 1 the other attacker is nearer: 1008 to his own and 336 to the other give 1344 / 672 =
  // 2. The offset damps the ratio at close range and prevents a division by zero.
  float r = (Distance(at, PositionOf(mine)) + kSwapOffset) / (Distance(at, PositionOf(theirs)) + kSwapOffset);
  const CAngle toNet = HeadingFrom(at, net);
  if (SKATER_IsTarget(d->role, mine) && SKATER_WasTarget(d->role, mine)) {
    // Lowers the ratio for an attacker kept since before, so that assignments do not flicker. The
    // factor is 1 while he is within a quarter turn of the net's direction and falls to 0.5 as he
    // moves to the opposite side; carrying the puck halves it again.
    r *= std::clamp(std::cos(Turn(HeadingFrom(at, PositionOf(mine)), toNet)) + 1.0f, 0.5f, 1.0f);
    if (IsCarrier(mine)) r *= 0.5f;
  } else if (SKATER_IsTarget(d->role, theirs) && SKATER_WasTarget(d->role, theirs)) {
    // The reverse case pulls the defender back to a man he already had: the factor rises to 2 when
    // that man is opposite the net, and doubles again for the carrier.
    r *= std::max(1.0f, 1.0f - std::cos(Turn(HeadingFrom(at, PositionOf(theirs)), toNet)));
    if (IsCarrier(theirs)) r *= 2.0f;
  }
  return r;
}

}  // namespace

bool DEFENSE_SwapGain(int roleI, int roleJ, int attackerI, int attackerJ) {
  const Skater *di = defender(roleI), *dj = defender(roleJ), *ai = attacker(attackerI), *aj = attacker(attackerJ);
  if (!di || !dj || !ai || !aj || !di->role || !dj->role) return false;
  const float ri = swapRatio(di, ai, aj);
  const float rj = swapRatio(dj, aj, ai);
  float w = 0.0f;
  // The bonus applies when exactly one defender is from line slots 1 and 2, neither attacker has
  // the puck, and the swap gives that defender the attacker nearer his net.
  if (!IsCarrier(ai) && !IsCarrier(aj) && isBack(di) != isBack(dj)) {
    const Skater* back = isBack(di) ? di : dj;
    const Skater* has = back == di ? ai : aj;
    const Skater* gets = back == di ? aj : ai;
    const CFVector3 net = netOf(back);
    if (DistanceSq(PositionOf(gets), net) < DistanceSq(PositionOf(has), net)) {
      if (Distance(PositionOf(back), net) <= 960.0f) w = 2.0f;
      else w = PuckAlong() < 0.0f ? 2.0f : 0.6f;
    }
  }
  // Both ratios must gain together: 2 times 0.5 is 1 and changes nothing, 1.5 times 1 swaps. A
  // bonus of 2 forces the swap by itself, while 0.6 lowers the needed product to just above 0.6.
  return w + ri * rj > kSwapThreshold;
}

void CoverageGrid::Fill(int32_t code) {
  // Clearing first is what leaves an unknown code with an empty grid instead of the previous
  // step's rows.
  for (Row& row : grid) std::fill(row, row + 3, -1);
  for (const GridRows& entry : kGrids)
    if (entry.code == code) std::memcpy(grid, entry.rows, sizeof grid);
}

// Relies on the roles, box, census and manpower code already being set for this step; without an
// attacking team the old targets stay.
void CoverageGrid::Apply() {
  const int attackingTeam = SKATER_GetAttackingTeam();
  if (attackingTeam < 0) return;
  const Coach& defending = MATCH_GetCoach(attackingTeam).Opponent();
  const uint32_t word = GAMESETUP_StrategyWord(defending.teamIndex);
  penaltyKillMode = static_cast<int32_t>(word >> 18 & 7);
  // Modes other than 0 need the fourth box player. Mode 2 also gives way to mode 1 once the puck
  // is more than 2996 up the ice in the attackers' direction.
  if (!cov().box[BOX_HIGH_FAR_SIDE]) penaltyKillMode = 0;
  if (penaltyKillMode == 2 && PuckAlong() > kBlueLine + 1680.0f) penaltyKillMode = 1;
  if (DEFENSE_BoxFormed()) {
    // Box targets go straight to the role records, so the grid is emptied rather than left with
    // rows that no longer apply.
    for (Row& row : grid) std::fill(row, row + 3, -1);
    if (penaltyKillMode == 2) boxTargetsB();
    else boxTargetsA(penaltyKillMode);
    printCoverageWhenChanged();
    return;
  }
  Fill(cov().manpowerCode);
  improveGrid();
  // Rebuilds the work rows before each role. What help takes from a partner counts only for the
  // defender being resolved, and the partner later starts again from his full row, so two
  // defenders can end up with the same attacker.
  auto refresh = [this] {
    for (int role = 1; role < DEFENSE_ROLES; ++role) std::copy(grid[role - 1], grid[role - 1] + 3, work[kWorkRow[role]]);
  };
  const int trios[3][3] = {{1, 3, 2}, {3, 1, 2}, {2, 1, 3}};
  for (const auto& trio : trios) {
    refresh();
    resolveTrio(trio[0], trio[1], trio[2]);
  }
  refresh();
  if (defender(4)) resolvePair(4, 6);
  refresh();
  if (defender(6)) resolvePair(6, 4);
  refresh();
  // Role 5 takes his row unchanged, without help or any pull toward the puck.
  if (Skater* d5 = defender(5)) writeTargets(d5, work[kWorkRow[5]]);
  printCoverageWhenChanged();
}
