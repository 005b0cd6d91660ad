// Coverage roles by depth and side, the zone census, the manpower code and
// the penalty-kill box; the per-step update that runs them in order.
#include "cmn/ai/defence/coverage.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include "cmn/ai/coach.h"
#include "cmn/ai/defence/coverage_geometry.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/match_teams.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/teams/team_on_ice.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/state/match_state.h"
#include "cmn/ai/world/play_queries.h"

using namespace defence;

// Shared state for all the functions here: role tables, zone census, manpower code, box and
// refresh counter. The role getters, the box and the census read what DEFENSE_AssignCoverage last
// wrote.
DefenseCoverage g_DefenseCoverage{};

namespace {

// Static storage that g_DefenseCoverage.grid points to, so freeing the grid means dropping the
// pointer, with nothing to deallocate.
CoverageGrid gridRecord;

// Scales a player's depth value down so that he ranks deeper: 0.39 becomes 0.30 and passes a
// teammate at 0.35.
constexpr float kCarrierDepthFactor = 0.7692308f;
// Indexed by the number of filled roles from 1 up. Both tables hold distinct primes, so each
// product identifies one pairing of counts; fewer than three on either side gives 0.
constexpr int kAttackerFactor[7] = {0, 0, 0, 2, 3, 5, 7};
constexpr int kDefenderFactor[7] = {0, 0, 0, 11, 13, 17, 19};

struct Entry {
  Skater* player;
  float value;
};

// Selection passes over entries: each pass starts with the first entry when
// its value beats the floor (that entry is then emptied) or with an empty
// entry at the floor, and every later entry strictly greater exchanges with
// the running one. The outputs come largest first; ties go to the entry met
// first.
int selectDescending(Entry* entries, int count, float floor, Entry* out) {
  int produced = 0;
  for (int pass = 0; pass < count; ++pass) {
    Entry running{nullptr, floor};
    if (entries[0].player && entries[0].value > floor) {
      running = entries[0];
      entries[0] = Entry{nullptr, floor};
    }
    for (int i = 1; i < count; ++i)
      if (entries[i].player && entries[i].value > running.value) std::swap(entries[i], running);
    if (running.player) out[produced++] = running;
  }
  return produced;
}

Skater** rolesOf(int attacking) { return attacking ? g_DefenseCoverage.attacking : g_DefenseCoverage.defending; }

bool inRoles(Skater* const* roles, const Skater* player) {
  return std::find(roles, roles + DEFENSE_ROLES, player) != roles + DEFENSE_ROLES;
}

// Sorts the group by x, largest first, ties keeping the earlier player.
int orderByX(Skater* const* group, int count, Skater** out) {
  Entry entries[3];
  for (int i = 0; i < count; ++i) entries[i] = {group[i], PositionOf(group[i]).x};
  Entry sorted[3];
  // The floor is minus infinity because x can be negative; a floor of zero would lose everyone on
  // that side.
  const int n = selectDescending(entries, count, -std::numeric_limits<float>::infinity(), sorted);
  for (int i = 0; i < n; ++i) out[i] = sorted[i].player;
  return n;
}

bool puckOnPositiveSide() { return PuckPosition().x >= 0.0f; }

}  // namespace

void DEFENSE_CreateGrid() {
  for (auto& row : gridRecord.grid) std::fill(std::begin(row), std::end(row), -1);
  for (auto& row : gridRecord.work) std::fill(std::begin(row), std::end(row), -1);
  gridRecord.penaltyKillMode = 0;
  g_DefenseCoverage = DefenseCoverage{};
  // Must follow the wipe above, which would otherwise discard the pointer.
  g_DefenseCoverage.grid = &gridRecord;
  DEFENSE_ResetPrintedCoverage();
}

void DEFENSE_FreeGrid() { g_DefenseCoverage = DefenseCoverage{}; }

void DEFENSE_Reset() {
  // The pointer is carried across the wipe, and the grid's own contents stay as they are.
  CoverageGrid* grid = g_DefenseCoverage.grid;
  g_DefenseCoverage = DefenseCoverage{};
  g_DefenseCoverage.grid = grid;
  DEFENSE_ResetPrintedCoverage();
}

Skater* DEFENSE_AttackingRole(int role) {
  return role >= 0 && role < DEFENSE_ROLES ? g_DefenseCoverage.attacking[role] : nullptr;
}

Skater* DEFENSE_DefendingRole(int role) {
  return role >= 0 && role < DEFENSE_ROLES ? g_DefenseCoverage.defending[role] : nullptr;
}

// Searches from role 1, so the goalie in role 0 gives -1, as does a player without a role.
int DEFENSE_RoleOf(const Skater* player) {
  if (!player) return -1;
  for (Skater* const* roles : {g_DefenseCoverage.attacking, g_DefenseCoverage.defending})
    for (int role = 1; role < DEFENSE_ROLES; ++role)
      if (roles[role] == player) return role;
  return -1;
}

// Looks from the ice to the table: one player on the ice without a role makes the table stale. A
// role still held by someone who has left does not, and waits for the periodic refresh.
bool DEFENSE_RolesStale(const Coach* team, int attacking) {
  if (!team) return false;
  Skater* const* roles = rolesOf(attacking);
  const TeamOnIce& onIce = team->OnIce();
  for (int slot = 0; slot < ONICE_SLOTS; ++slot) {
    const Skater* player = onIce.SlotPlayer(slot);
    if (player && !inRoles(roles, player)) return true;
  }
  return false;
}

void DEFENSE_AssignCoverage(Coach* team, int attacking) {
  if (!team) return;
  DefenseCoverage& cov = g_DefenseCoverage;
  Skater** roles = rolesOf(attacking);
  // Role 1 is the first one filled, so an empty role 1 on either team means coverage has not been
  // built yet and forces an assignment.
  const bool complete = cov.attacking[1] && cov.defending[1];
  if (complete && !DEFENSE_RolesStale(team, attacking) && cov.refreshCounter != 0) return;

  const TeamOnIce& onIce = team->OnIce();
  const CAIObject* net = nullptr;
  // The first player found supplies the net for the whole team: the attacked net for attackers,
  // their own for defenders.
  for (int slot = 0; slot < ONICE_SLOTS && !net; ++slot)
    if (const Skater* player = onIce.SlotPlayer(slot)) net = attacking ? AttackedNet(player) : OwnNet(player);
  const CFVector3 netAt = net ? net->Position() : CFVector3{};
  std::fill(roles, roles + DEFENSE_ROLES, nullptr);
  roles[0] = onIce.SlotPlayer(ONICE_GOALIE_SLOT);

  Entry entries[6];
  const bool puckDeep = PuckAlong() > kBlueLine;
  for (int slot = 1; slot < ONICE_SLOTS; ++slot) {
    Skater* player = onIce.SlotPlayer(slot);
    Entry& entry = entries[slot - 1];
    entry = Entry{player, 0.0f};
    if (!player) continue;
    const CFVector3 at = PositionOf(player);
    float v = Distance(at, netAt);
    // Inside this range, distance is divided by |z|, so of two players 20 away, one with a divisor
    // of 80 scores 0.25 and one with 60 scores 0.33; the larger |z| ranks deeper. kFoot keeps the
    // divisor off zero at z = 0.
    if (v < kGoalLine) v = v / (std::fabs(at.z) + kFoot);
    if (attacking && puckDeep && (IsCarrier(player) || IsChaser(player))) v *= kCarrierDepthFactor;
    entry.value = v;
  }
  Entry descending[6];
  const int count = selectDescending(entries, 6, 0.0f, descending);
  Skater* deepestFirst[6];
  // Small values mean deep, so the descending list is reversed.
  for (int i = 0; i < count; ++i) deepestFirst[i] = descending[count - 1 - i].player;

  Skater* low[3] = {};
  Skater* high[3] = {};
  // The three deepest form the low group and the rest the high group. Five skaters fill roles 1,
  // 2, 3, 4 and 6, leaving 5 empty.
  const int lowCount = orderByX(deepestFirst, std::min(count, 3), low);
  const int highCount = count > 3 ? orderByX(deepestFirst + 3, count - 3, high) : 0;
  const bool positive = puckOnPositiveSide();
  // Largest x first: the puck's side is the front on the positive side, the back otherwise.
  auto sideOf = [positive](Skater* const* group, int n, bool puckSide) -> Skater* {
    if (n == 0) return nullptr;
    return puckSide == positive ? group[0] : group[n - 1];
  };
  if (lowCount > 0) {
    // With low players at x 12, 3 and -8 and the puck at positive x, roles 1, 2 and 3 get 12, 3
    // and -8; with the puck at negative x, roles 1 and 3 trade places.
    roles[1] = sideOf(low, lowCount, true);
    roles[3] = lowCount > 1 ? sideOf(low, lowCount, false) : nullptr;
    roles[2] = lowCount == 3 ? low[1] : nullptr;
  }
  if (highCount > 0) {
    roles[4] = sideOf(high, highCount, true);
    roles[6] = highCount > 1 ? sideOf(high, highCount, false) : nullptr;
    roles[5] = highCount == 3 ? high[1] : nullptr;
  }
}

// Reads the role table, so it has to run after the assignment for the same side. The goalie's role
// is counted too.
void DEFENSE_CountZones(const Coach* team, int attacking) {
  if (!team) return;
  ZoneCensus& census = g_DefenseCoverage.census[team->teamIndex & 1];
  census = ZoneCensus{};
  Skater* const* roles = rolesOf(attacking);
  for (int role = 0; role < DEFENSE_ROLES; ++role) {
    const Skater* player = roles[role];
    const CAIObject* object = ObjectOf(player);
    if (!object || object->fields.offIce) {
      // A present player adds one zone and one half count, so an absent one adds two and each
      // team's total stays at twice the number of roles.
      census.missing += 2;
      continue;
    }
    const float along = Along(player);
    if (along < -kBlueLine) ++census.zone1;
    else if (along > kBlueLine) ++census.zone3;
    else ++census.zone2;
    if (along >= 0.0f) ++census.half4;
    else ++census.half5;
  }
}

int32_t DEFENSE_ManpowerCode() {
  int attackers = 0, defenders = 0;
  for (int role = 1; role < DEFENSE_ROLES; ++role) {
    attackers += g_DefenseCoverage.attacking[role] != nullptr;
    defenders += g_DefenseCoverage.defending[role] != nullptr;
  }
  // Five attackers against four defenders give 13 * 5 = 65.
  return kDefenderFactor[defenders] * kAttackerFactor[attackers];
}

void DEFENSE_AssignBox(const Coach* defending) {
  DefenseCoverage& cov = g_DefenseCoverage;
  if (!defending) return;
  // Between refreshes the previous box stands; the tests below are made only when it is rebuilt.
  if (!DEFENSE_RolesStale(defending, 0) && cov.refreshCounter != 0) return;
  std::fill(std::begin(cov.box), std::end(cov.box), nullptr);
  const Coach& attackingTeam = defending->Opponent();
  // The box was cleared above, so these exits leave none formed. The manpower code must already be
  // current for this step.
  if (defending->skatersOnIce >= attackingTeam.skatersOnIce || PuckAlong() < kBlueLine ||
      cov.manpowerCode == DEFENSE_CODE_FIVE_ON_SIX)
    return;
  Entry entries[4];
  for (int role = 1; role <= 4; ++role) {
    Skater* player = cov.defending[role];
    // The reciprocal makes a large |z| a small value: divisors 80 and 50 give 12.5 and 20, and the
    // reversal below puts 12.5 first as the deeper player.
    entries[role - 1] = Entry{player, player ? 1000.0f / (std::fabs(PositionOf(player).z) + kFoot) : 0.0f};
  }
  Entry descending[4];
  const int count = selectDescending(entries, 4, 0.0f, descending);
  Skater* deepestFirst[4] = {};
  for (int i = 0; i < count; ++i) deepestFirst[i] = descending[count - 1 - i].player;
  const bool positive = puckOnPositiveSide();
  // Of a pair (deeper first), the one on the puck's side; on equal x the deeper.
  auto split = [positive](Skater* deeper, Skater* other, Skater** puckSide, Skater** farSide) {
    // A lone player takes the puck side, which keeps the low puck-side slot filled whenever a box
    // exists.
    if (!other) {
      *puckSide = deeper;
      *farSide = nullptr;
      return;
    }
    const float a = PositionOf(deeper).x, b = PositionOf(other).x;
    const bool deeperOnPuckSide = a == b || (positive ? a > b : a < b);
    *puckSide = deeperOnPuckSide ? deeper : other;
    *farSide = deeperOnPuckSide ? other : deeper;
  };
  if (count >= 1) split(deepestFirst[0], deepestFirst[1], &cov.box[BOX_LOW_PUCK_SIDE], &cov.box[BOX_LOW_FAR_SIDE]);
  // With three players the third takes the high puck side and the high far side stays empty.
  if (count >= 3) split(deepestFirst[2], deepestFirst[3], &cov.box[BOX_HIGH_PUCK_SIDE], &cov.box[BOX_HIGH_FAR_SIDE]);
}

bool DEFENSE_BoxFormed() { return g_DefenseCoverage.box[BOX_LOW_PUCK_SIDE] != nullptr; }

// Rearranges defending roles 1 to 3, not the box itself, so that role 2 ends with the smallest
// Along value. Values 60, 70, 50 become 70, 60, 50 and then 70, 50, 60. A pair with an empty role
// is left alone.
void DEFENSE_OrderBox() {
  if (!DEFENSE_BoxFormed()) return;
  Skater** roles = g_DefenseCoverage.defending;
  auto shallower = [](const Skater* a, const Skater* b) { return a && b && Along(a) < Along(b); };
  bool first = false, second = false;
  if (shallower(roles[1], roles[2])) {
    std::swap(roles[1], roles[2]);
    first = true;
  }
  if (shallower(roles[3], roles[2])) {
    std::swap(roles[3], roles[2]);
    second = true;
  }
  // After both swaps roles 1 and 3 may have lost their sides, so they are compared by x again to
  // keep role 1 on the puck's side.
  if (first && second && roles[1] && roles[3]) {
    const float x1 = PositionOf(roles[1]).x, x3 = PositionOf(roles[3]).x;
    const bool onPuckSide = puckOnPositiveSide() ? x1 >= x3 : x1 <= x3;
    if (!onPuckSide) std::swap(roles[1], roles[3]);
  }
}

void DEFENSE_Update() {
  DefenseCoverage& cov = g_DefenseCoverage;
  const int attackingTeam = SKATER_GetAttackingTeam();
  // Returning here leaves the last coverage and the counter untouched until play resumes.
  if (attackingTeam < 0 || g_AD.clockStopped || AI_IsPlayStopped()) return;
  Coach& attacking = MATCH_GetCoach(attackingTeam);
  Coach& defending = attacking.Opponent();
  // Wrapping to zero forces a full reassignment once every DEFENSE_REFRESH_STEPS updates.
  if (cov.refreshCounter > DEFENSE_REFRESH_STEPS - 1) cov.refreshCounter = 0;
  DEFENSE_AssignCoverage(&attacking, 1);
  DEFENSE_AssignCoverage(&defending, 0);
  DEFENSE_CountZones(&attacking, 1);
  DEFENSE_CountZones(&defending, 0);
  // Counts the roles just assigned, and must come before DEFENSE_AssignBox, which tests the code.
  cov.manpowerCode = DEFENSE_ManpowerCode();
  DEFENSE_AssignBox(&defending);
  if (DEFENSE_BoxFormed()) DEFENSE_OrderBox();
  if (cov.grid) cov.grid->Apply();
  // Advanced last so that both assignments and the box see the same counter value within a step.
  ++cov.refreshCounter;
}
