#pragma once
// Defensive coverage: every step of live play the defending team decides
// which attackers each of its skaters covers. Both teams' skaters get
// coverage roles by depth and side (1 to 3 the three nearest the contested
// net, 4 to 6 the others; 1 and 4 on the puck's side, 3 and 6 on the far
// side); the manpower code picks a grid of attacking roles per defending
// role; pairwise swaps improve the grid; each defender then resolves his row
// into up to three targets, written into his role record. A short-handed team
// with the puck in its zone forms a box instead. The heavy role sorting runs
// at most every eleventh step unless the players on the ice change.

#include <cstdint>

class Coach;
struct Skater;

constexpr int DEFENSE_ROLES = 7;  // 0 the goalie, 1 to 6 the coverage roles
constexpr int DEFENSE_BOX_PLACES = 4;
constexpr int DEFENSE_REFRESH_STEPS = 11;
// Manpower codes: D[defenders] x A[attackers]; 119 is five against six.
constexpr int DEFENSE_CODE_FIVE_ON_SIX = 119;

// Box places in their order.
enum DefenseBoxPlace { BOX_LOW_PUCK_SIDE = 0, BOX_LOW_FAR_SIDE = 1, BOX_HIGH_PUCK_SIDE = 2, BOX_HIGH_FAR_SIDE = 3 };

// The grid: six rows of three attacking roles (row r for defending role
// r + 1; -1 none), a working copy in the order of defending roles 1, 3, 2,
// 4, 6, 5, and the penalty-kill mode.
struct CoverageGrid {
  int32_t grid[6][3];
  int32_t work[6][3];
  int32_t penaltyKillMode;

  // Fills the grid by the manpower code and improves it, then writes every
  // defender's targets; with the box formed, the box targets instead.
  void Apply();
  // The grid of the manpower code's matching rows (empty for any other code).
  void Fill(int32_t code);
};
static_assert(sizeof(CoverageGrid) == 37 * 4);

// A team's zone census: missing roles (each counted twice), players below
// -1316, between -1316 and 1316 and above 1316 in their own attack
// direction, players at or beyond centre and behind it.
struct ZoneCensus {
  int32_t missing;
  int32_t zone1;
  int32_t zone2;
  int32_t zone3;
  int32_t half4;
  int32_t half5;
};

struct DefenseCoverage {
  CoverageGrid* grid;
  int32_t refreshCounter;
  Skater* attacking[DEFENSE_ROLES];
  Skater* defending[DEFENSE_ROLES];
  Skater* box[DEFENSE_BOX_PLACES];
  int32_t manpowerCode;
  ZoneCensus census[2];  // by team index
};

// The match's coverage block.
extern DefenseCoverage g_DefenseCoverage;

// AI world set-up: the grid record, all -1, and a cleared block; shut-down
// frees the record and clears its reference.
void DEFENSE_CreateGrid();
void DEFENSE_FreeGrid();
// Clears roles, box, census and counter (the grid reference is kept).
void DEFENSE_Reset();
// The next coverage of the defending team is printed whatever the last was.
void DEFENSE_ResetPrintedCoverage();

// Once per AI frame of live play, from the team step.
void DEFENSE_Update();
void DEFENSE_AssignCoverage(Coach* team, int attacking);
bool DEFENSE_RolesStale(const Coach* team, int attacking);
void DEFENSE_CountZones(const Coach* team, int attacking);
int32_t DEFENSE_ManpowerCode();
void DEFENSE_AssignBox(const Coach* defending);
void DEFENSE_OrderBox();
bool DEFENSE_BoxFormed();

// The coverage tests over defending and attacking roles 0 to 6 (-1 none).
bool DEFENSE_CanCover(int defendingRole, int attackingRole);
bool DEFENSE_SwapGain(int roleI, int roleJ, int attackerI, int attackerJ);
// The threat of an attacking role: -1 when empty, off the ice or unavailable.
float DEFENSE_Threat(int attackingRole);

// The first player of his team's first sorted list while fewer than four
// attackers are above 1316.
bool DEFENSE_IsFirstDefender(const Skater* player);

// The player holding attacking (or defending) role 0 to 6; null none.
Skater* DEFENSE_AttackingRole(int role);
Skater* DEFENSE_DefendingRole(int role);
// The coverage role 1 to 6 the player holds on his side; -1 none.
int DEFENSE_RoleOf(const Skater* player);
