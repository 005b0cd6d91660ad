#pragma once
// The league's quick simulation of one game nobody watches: a statistical
// model over the dressed players' ratings and the game rules that writes a
// whole box score (score, overtime and shootout, goals with assists and
// special-team flags, penalties, shots, faceoffs, plus/minus, time on ice,
// goalie credit, injuries, three stars) into the match's statistics.
//
// Where the result lands (the executor's statistics object, by kind):
// - team: 0 goals, 5 power plays, 6 power-play goals, 7 short-handed goals,
//   9 shots, 14-16 shots in periods 1-3, 17 shots in overtime, 19 penalty
//   minutes, 20 penalties, 21 faceoffs won, 24 goalie changed;
// - skater: 0 seconds on ice, 1 goals, 2 assists, 3 penalty minutes, 4, 13
//   and 14 the three further box values, 5 plus/minus, 6 shots, 7
//   power-play and 8 short-handed goals, 9 game-winning and 10 game-tying
//   mark, 11 faceoffs taken, 12 faceoffs won, 15 injury type, 16 injury
//   length class, 17 misconduct and 18 fighting mark;
// - goalie: 0 seconds, 2 assists, 3 penalty minutes, 4 goals and 5 shots
//   against, 6 decision;
// - small results 3 overtime and 4 shootout; the three stars.
// The match's event list gets the goals sorted by period, the overtime and
// shootout markers and the shootout goals (see QuickSimEvent).

#include <cstdint>

class IGameExecutor;

constexpr int QUICKSIM_SKATERS = 18;
// A side's player entries 0..17 are skaters; 255 in a slot means nobody.
constexpr int QUICKSIM_NO_PLAYER = 255;
// An assist slot without an assistant.
constexpr uint8_t QUICKSIM_NO_ASSIST = 20;

// One skater's season profile (totals over 82 games).
struct LineRatingProfile {
  int32_t sh, gl, as, ppg, shg, pim, b1, b2, b3;
};

// Both variants of one skater's profile and his name.
struct LineRatingVariants {
  char name[51];
  LineRatingProfile forward;
  LineRatingProfile defence;
};

// Event entries the simulation writes (8 bytes each): kind (period 0-2, 3
// overtime, 255 shootout), special (1 power play, 2 short-handed), 0, flags
// (bit 5 goal, bit 6 marker), side, scorer, first and second assistant.
constexpr uint8_t QUICKSIM_EVENT_OVERTIME = 3;
constexpr uint8_t QUICKSIM_EVENT_SHOOTOUT = 255;
constexpr uint8_t QUICKSIM_EVENT_GOAL = 0x20;
constexpr uint8_t QUICKSIM_EVENT_MARKER = 0x40;

// The raw profile of one skater (player entry 0..17) of a side.
void LineRatings_Profile(IGameExecutor* match, int team, int player, LineRatingVariants* out);
// The scaled profiles of a side's 18 skaters: the variant of his larger
// usage, scaled by the skill level and clock value and by his usage (at most
// 1.75); a skater in no line slot gets zeros.
void LineRatings_Build(IGameExecutor* match, int team, LineRatingProfile out[QUICKSIM_SKATERS]);

// Where the simulation draws; a test log records (site, modulus) per draw.
enum QuickSimDrawSite : uint8_t {
  QS_GOALIE_CHOICE, QS_GOALS, QS_TIE_GOAL, QS_TIE_SIDE, QS_PENALTY_BASE, QS_FIGHT_SKIP, QS_FIGHT_SIDES,
  QS_EXTRA_MAJOR, QS_EXTRA_MAJOR_SIDE, QS_PENALISED, QS_FIGHTING_MAJOR, QS_MISCONDUCT, QS_BOX_VALUE,
  QS_SHOT_ZERO, QS_OVERTIME_SHOTS, QS_SHOT_PERIOD, QS_SCORER, QS_GOAL_PERIOD, QS_SPECIAL, QS_ASSIST_CHANCE,
  QS_ASSIST, QS_LINE, QS_PAIR, QS_OVERTIME_LENGTH, QS_EMPTY_NET, QS_GOALIE_ASSIST, QS_GOALIE_PENALTY,
  QS_FACEOFFS, QS_FACEOFF_SHARE, QS_INJURY, QS_LINE_TIME, QS_TIME_LOSS, QS_SHOOTOUT,
};
struct QuickSimDraw {
  uint8_t site;
  int32_t modulus;  // 0 for a draw used whole (a parity bit)
};
struct QuickSimDrawLog {
  QuickSimDraw* entries;
  int capacity;
  int count;  // draws made, also past capacity
};

// The rules' tie-break (settings rule 10): modes 0 (overtime until a goal),
// 1 and 2 (a shootout) always end a game with a winner; under the others a
// game may end tied.
constexpr int QUICKSIM_RULE_TIE_BREAK = 10;
constexpr int32_t QUICKSIM_SUDDEN_DEATH = 0;
inline bool QuickSim_TieBreakDecides(int32_t tieBreak) { return tieBreak >= 0 && tieBreak <= 2; }

// Plays the game set up in match (its teams, rules and seeds in the set-up
// block) and writes its statistics; allocates nothing.
void QuickSim_PlayGame(IGameExecutor* match, QuickSimDrawLog* log = nullptr);
