#pragma once
// The line-up table: 271 AI object handles, one per role a staged scene
// names (the focus team's skaters on the ice, the benches, the goalies and
// coaches, the fighters, the last shooter, the penalised players, random
// players for crowd shots, ...). A scene reads roles by index. The build
// reads the match through a LineupSituation snapshot, so that the rules
// below work on plain values.

#include <cstdint>

class RuntimeRandom;

constexpr int LINEUP_ENTRIES = 271;
constexpr int LINEUP_TEAM_PLAYERS = 20;
constexpr int LINEUP_BENCH_SEATS = 20;
constexpr int LINEUP_BENCH_LIST = 9;
constexpr int LINEUP_PENALTY_ENTRIES = 10;
constexpr int LINEUP_LINES = 5;
constexpr int LINEUP_LINE_SLOTS = 7;

// One pending penalty as the line-ups count it.
struct LineupPenalty {
  int32_t kind = 0;  // 0: an empty entry
  int32_t team = -1;
  int32_t severity = 0;
  int32_t player = -1;
};

struct LineupTeam {
  int32_t slots[7] = {-1, -1, -1, -1, -1, -1, -1};  // 0 goalie, 1-5 skaters, 6 extra attacker
  int32_t occupants[7] = {-1, -1, -1, -1, -1, -1, -1};  // the on-ice occupant list, -1 ends it
  int32_t benchSeats[LINEUP_BENCH_SEATS];  // occupant handles in seat order, -1 empty
  int32_t faceoffPlayers[3] = {-1, -1, -1};
  int32_t goalieToPlay = -1;
  int32_t goaliePartner = -1;  // the actor table's partner of the goalie to play
  int32_t lines[LINEUP_LINES][LINEUP_LINE_SLOTS];
  int32_t currentLine = 0;  // bits 17-19 of the settings word
  // Per player index 0-19.
  int32_t offIce[LINEUP_TEAM_PLAYERS] = {};     // off-ice movement state
  int32_t placement[LINEUP_TEAM_PLAYERS] = {};  // placement status
  int32_t rating14[LINEUP_TEAM_PLAYERS] = {};
  uint32_t rosterWord[LINEUP_TEAM_PLAYERS] = {};  // first word of the roster entry
  bool tyingGoal[LINEUP_TEAM_PLAYERS] = {};
  int32_t actorKeyHolders[5] = {-1, -1, -1, -1, -1};  // players holding actor keys 4, 3, 5, 1, 2
  uint8_t shootoutShooters[5] = {};                    // the set-up block's five shootout shooters
  LineupTeam();
};

struct LineupSituation {
  LineupTeam teams[2];
  int32_t results[3] = {-1, -1, -1};  // the running statistics' result values
  bool fight = false;
  int32_t fighterA = -1, fighterB = -1;
  bool fightExchange = false, fightSecondFlag = false;
  int32_t sideByte = 0;
  bool shootout = false;
  int32_t shootoutAttempt = 0;
  int32_t penaltyShotPlayer = -1;
  int32_t lastPuckToucher = -1;
  int32_t puckOwner = -1;
  int32_t whistlePlayer = -1;  // the pending whistle record's player word
  int32_t storyTeamPlayer[2] = {-1, -1};
  LineupPenalty penalties[LINEUP_PENALTY_ENTRIES];
};

// Reads the match into the snapshot (teams, seats, fights, penalties, ...).
void LINEUP_Gather(LineupSituation* situation);

// Fills the table for the focus team (below 0 counts as 0), the given player
// and the scene kind, from the match.
void LINEUP_Build(int focusTeam, int player, int sceneKind);
// The same over a snapshot and a generator.
void LINEUP_BuildFrom(const LineupSituation& situation, int focusTeam, int player, int sceneKind,
                      RuntimeRandom& random);
// Entry 0..270; -1 outside.
int32_t LINEUP_GetEntry(int index);
// The table's latch (the story engine's): the next build moves the story
// player into the penalised entries.
void LINEUP_SetLatch();
// The presentation requests' name: the next line-up features the story player.
inline void LINEUP_SetFeatureFlag() { LINEUP_SetLatch(); }
// Entry 56 and the recent-actor pair's second word take the handle.
void LINEUP_SetSecondPlayer(int32_t handle);
// The presentation requests' name for the hit player: the same two words.
inline void LINEUP_SetHitPlayer(int32_t handle) { LINEUP_SetSecondPlayer(handle); }
// Every entry -1 and the latch clear (match start).
void LINEUP_Reset();

// Up to nine bench players of the team: seats in order, leaving out the
// slot-0 goalie, the players in slots 1-6 and the exclusions; a goalie moved
// to position 0.
void LINEUP_BenchList(const LineupTeam& team, int teamIndex, const int32_t* exclusions, int exclusionCount,
                      int32_t out[LINEUP_BENCH_LIST]);
// Eight distinct players of the team not sent away, drawn 20t + rand() % 18;
// the draws are bounded and the group padded with -1 when too few remain.
void LINEUP_RandomPlayers(const LineupTeam& team, int teamIndex, RuntimeRandom& random, int32_t out[8]);
// The n-th penalised player of the team (pending penalties, then the players
// in the box); -1 when there are fewer.
int32_t LINEUP_PenalisedPlayer(const LineupSituation& situation, int teamIndex, int n);
// The best (or second best) rated player outside the team's current line.
int32_t LINEUP_BestOffLine(const LineupTeam& team, int teamIndex, bool second);
// The first player of the team's first four lines not in the table; -1 when all are.
int32_t LINEUP_FirstUnusedLinePlayer(const LineupTeam& team, const int32_t table[LINEUP_ENTRIES]);
