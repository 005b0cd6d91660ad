/*
 * Simulates a whole game between two sides from their line ratings and writes the result as
 * player, goalie and team statistics plus an event log. Game::Play runs the steps in a fixed order
 * over shared Side totals and an event list: the score comes first, then penalties, shots and the
 * goals that fit that score, then goalies, faceoffs, injuries and ice time. All chance comes from
 * one seeded random sequence, so adding, removing or moving a draw changes the draws after it. A
 * shootout is played last, once the rest of the game has been recorded.
 */
#include "cmn/leaguelogic/quick_sim.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "cmn/ai/flow/game_flow.h"
#include "cmn/ai/game_setup.h"
#include "cmn/gameinterface/game_executor.h"
#include "cmn/gameinterface/game_stats.h"
#include "platform/math/runtime_rand.h"

namespace {

constexpr int SIDES = 2;
constexpr int SEASON_GAMES = 82;
constexpr int PERIOD_TICKS = 1200;
constexpr int REGULATION_TICKS = 3600;
constexpr int SHORT_OVERTIME_TICKS = 300;
// Limits the summed line weights of a skater used on several lines: lines one and two give 1.0 +
// 0.85 = 1.85, which is cut to 1.75.
constexpr double USAGE_CAP = 1.75;
constexpr int MAX_EVENTS = GAMESETUP_EVENT_LOG_ENTRIES;
constexpr int SHOOTOUT_ROUNDS = 5;
constexpr int SUDDEN_DEATH_GOAL_CAP = 20;

// Rules of the settings object.
constexpr int RULE_SKILL = 0, RULE_CLOCK = 1, RULE_PENALTIES = 2, RULE_OFFSIDES = 4, RULE_TWO_LINE = 6,
              RULE_INJURIES = 7, RULE_TIE_BREAK = QUICKSIM_RULE_TIE_BREAK;

// Player ratings of the teams object, by attribute number.
constexpr int A6 = 6, A7 = 7, A8 = 8, A11 = 11, A13 = 13, A14 = 14, A15 = 15, A16 = 16, A17 = 17, A18 = 18,
              A20 = 20, A25 = 25, A26 = 26;
// Goalie ratings of the goalie value: bits 18-23 and 0-5 of the word at 52,
// bits 0-5 and 6-11 of the word at 56.
constexpr int GOALIE_A = 7, GOALIE_D = 4, GOALIE_B = 10, GOALIE_C = 11;
// Bits 12-17 of the word at 56: faceoffs; low bits of the words at 60 and 64:
// discipline and injury proneness.
constexpr int FACEOFF_RATING = 12, DISCIPLINE_RATING = 16, INJURY_RATING = 22;

// Statistics kinds written (see the header).
enum TeamKind {
  T_GOALS = GAMESTATS_TEAM_GOALS, T_POWER_PLAYS = GAMESTATS_TEAM_POWER_PLAYS, T_PP_GOALS = GAMESTATS_TEAM_PP_GOALS,
  T_SH_GOALS = GAMESTATS_TEAM_SH_GOALS, T_SHOTS = GAMESTATS_TEAM_SHOTS, T_PERIOD_SHOTS = GAMESTATS_TEAM_PERIOD_SHOTS,
  T_PIM = GAMESTATS_TEAM_PENALTY_MINUTES, T_PENALTIES = GAMESTATS_TEAM_PENALTIES,
  T_FACEOFFS_WON = GAMESTATS_TEAM_FACEOFFS_WON, T_GOALIE_CHANGED = GAMESTATS_TEAM_GOALIE_CHANGED };
enum SkaterKind { S_TIME = 0, S_GOALS = 1, S_ASSISTS = 2, S_PIM = 3, S_BOX_B3 = 4, S_PLUS_MINUS = 5, S_SHOTS = 6,
                  S_PPG = 7, S_SHG = 8, S_WINNER = 9, S_TYING = 10, S_FACEOFFS = 11, S_FACEOFFS_WON = 12,
                  S_BOX_B2 = 13, S_BOX_B1 = 14, S_INJURY = 15, S_INJURY_LENGTH = 16, S_MISCONDUCT = 17,
                  S_FIGHTING = 18 };
enum GoalieKind { G_SECONDS = 0, G_ASSISTS = 2, G_PIM = 3, G_AGAINST = 4, G_SHOTS_AGAINST = 5, G_DECISION = 6 };
constexpr int SMALL_OVERTIME = 3, SMALL_SHOOTOUT = 4;

// Scale tables, by skill level + 4 x (clock value / 5).
constexpr double TABLE_A[16] = {1.3, 1.1, 1.0, 0.9, 2.6, 2.2, 2.0, 1.8, 3.9, 3.3, 3.0, 2.7, 5.2, 4.4, 4.0, 3.6};
// Scales goals, assists and the goalie value, while TABLE_A scales shots alone.
constexpr double TABLE_B[16] = {2.0, 1.5, 1.0, 1.0, 2.5, 2.2, 2.0, 1.4, 3.2, 3.1, 3.0, 2.1, 3.5, 3.5, 3.5, 2.8};
constexpr double LINE_WEIGHTS[4] = {1.0, 0.85, 0.7, 0.5};
constexpr double PAIR_WEIGHTS[3] = {1.0, 1.0, 0.5};
// Shares of faceoffs and of the game length by forward line, in percent.
constexpr int LINE_SHARES[4] = {35, 30, 20, 15};

constexpr int FORWARD_LINES = 4, LINE_SIZE = 3, PAIRS = 3, PAIR_SIZE = 2, PP_UNIT_SIZE = 5, PK_UNIT_SIZE = 4;
constexpr int UNITS = 2;

// Clamping keeps the index in 0..15 for any rule values. Skill 2 with clock 10 gives 2 + 4 x 2 =
// 10.
int scaleIndex(int skill, int clock) { return std::clamp(skill, 0, 3) + 4 * std::clamp(clock / 5, 0, 3); }

// For a goal, kind is the regulation period 0..2 or the overtime or shootout constant, and special
// is 1 for a power-play and 2 for a shorthanded goal. The flags tell goals from the markers that
// open overtime and a shootout.
struct Event {
  uint8_t kind, special, flags, side, scorer, assist1, assist2;
};

struct Goalie {
  int entry = QUICKSIM_NO_PLAYER;
  int seconds = 0, against = 0, shotsAgainst = 0;
};

// Running totals of one side. The period shots must add up to shots, so code that adds a shot
// changes both; penalty is the budget of minutes that penalties() spends on majors and minors.
struct Side {
  LineRatingProfile skaters[QUICKSIM_SKATERS];
  int attack, penaltyPerGame, goalieValue;
  int goals, majors, minors, penaltyMinutes, penalties, powerPlays;
  int penalty;  // the p of the penalty step
  int shots, periodShots[4];
  int ppGoals, shGoals;
  int shootoutGoals;
  Goalie starter, relief;
  // Goals and shots of periods before this one count against the starter, the rest against the
  // relief goalie.
  int reliefPeriod;  // the period the relief goalie entered, -1 none
  int skaterShots[QUICKSIM_SKATERS];
  int skaterGoals[QUICKSIM_SKATERS];
  int time[QUICKSIM_SKATERS];
  int pim[QUICKSIM_SKATERS];
  bool injured[QUICKSIM_SKATERS];
  bool misconduct[QUICKSIM_SKATERS];
};

class Game {
 public:
  Game(IGameExecutor* match, QuickSimDrawLog* log)
      : match(match), teams(match->GetTeams()), stats(match->GetStats()), rules(match->GetSettings()), log(log) {}

  void Play();

 private:
  IGameExecutor* match;
  IGameTeams* teams;
  IGameStats* stats;
  IGameSettings* rules;
  QuickSimDrawLog* log;
  Side side[SIDES] = {};
  Event events[MAX_EVENTS] = {};
  int eventCount = 0;
  bool overtime = false, shootout = false;
  bool fightsDrawn = false, fightingMajorDone = false;
  int level = 0, tieBreak = 0, gameLength = REGULATION_TICKS;

  // A modulus of 0 or less returns 0 without taking a random number, yet the draw is still logged.
  int draw(QuickSimDrawSite site, int modulus) {
    note(site, modulus);
    return modulus > 0 ? RUNTIME_rand() % modulus : 0;
  }
  // Logged with modulus 0, although it does take a random number.
  int drawBit(QuickSimDrawSite site) {
    note(site, 0);
    return RUNTIME_rand() & 1;
  }
  // The count keeps rising past the capacity, so a caller can tell from it that entries were left
  // out.
  void note(QuickSimDrawSite site, int modulus) {
    if (!log) return;
    if (log->count < log->capacity) log->entries[log->count] = QuickSimDraw{uint8_t(site), modulus};
    ++log->count;
  }

  // Keeps the low byte of the entry; any value at or above QUICKSIM_SKATERS means that nobody
  // holds the slot.
  int slot(int list, int team, int group, int position) const {
    const int entry = teams->GetLineSlot(list, team, group, position) & 0xFF;
    return entry < QUICKSIM_SKATERS ? entry : QUICKSIM_NO_PLAYER;
  }
  int goalieSlot(int team, int which) const {
    const int entry = teams->GetLineSlot(LINESLOT_GOALIES, team, 0, which) & 0xFF;
    return entry < GAMESETUP_TEAM_PLAYERS ? entry : QUICKSIM_NO_PLAYER;
  }
  // LineRatings_Build raises both values to at least 1 for a skater who holds a forward or defence
  // slot and leaves the others at their defaults, so a positive value marks someone who plays.
  bool inSlot(int s, int skater) const { return side[s].skaters[skater].sh > 0 || side[s].skaters[skater].gl > 0; }
  int anyDressedSkater(int s, QuickSimDrawSite site);
  int weighted(int s, QuickSimDrawSite site, const int* candidates, int count, int32_t LineRatingProfile::* weight);
  // Turns a season total into a random figure for one game. A total of 164 gives x = 200, three
  // rolls of 1..410 and a sum of about 616 on average, which makes 2, as 164 / 82 does. The 64-bit
  // product avoids overflow.
  int boxValue(int seasonTotal) {
    const int x = int(int64_t(seasonTotal) * 100 / SEASON_GAMES);
    int sum = 0;
    for (int k = 0; k < 3; ++k) sum += draw(QS_BOX_VALUE, 2 * x + 10) + 1;
    return sum / 300;
  }
  // Adds to what the statistics object already holds, so a result depends on the value found there
  // before the game.
  void addSkater(int s, int skater, int kind, int value) {
    stats->SetSkaterStat(s, skater, kind, stats->GetSkaterStat(s, skater, kind) + value);
  }
  // Events past the array's capacity are dropped without notice; the statistics still count those
  // goals.
  void addEvent(const Event& event) {
    if (eventCount < MAX_EVENTS) events[eventCount++] = event;
  }

  void setUp();
  void score();
  void penalties();
  void assignPenalty(int s, bool major);
  void shots();
  void goals();
  void goal(int s, bool* overtimeGoalDone);
  void marks();
  void timesAndGoalies();
  void relief();
  void goalieExtras();
  void credit();
  void faceoffs();
  void injuries();
  void timeOnIce();
  void shootoutRounds();
  void writeEvents(int from);
  bool shoot(int s, int shooter);
};

int Game::anyDressedSkater(int s, QuickSimDrawSite site) {
  int dressed[QUICKSIM_SKATERS];
  int count = 0;
  for (int i = 0; i < QUICKSIM_SKATERS; ++i)
    if (inSlot(s, i)) dressed[count++] = i;
  // With nobody in the line slots no random number is taken.
  return count ? dressed[draw(site, count)] : QUICKSIM_NO_PLAYER;
}

// A draw over candidates weighted by one profile value; nobody when every
// weight is 0.
int Game::weighted(int s, QuickSimDrawSite site, const int* candidates, int count,
                   int32_t LineRatingProfile::* weight) {
  int sum = 0;
  for (int i = 0; i < count; ++i) sum += std::max(0, side[s].skaters[candidates[i]].*weight);
  if (sum <= 0) return QUICKSIM_NO_PLAYER;
  // Walks the candidates and takes each weight off the roll. With weights 3, 0 and 5 a roll of 3
  // passes the first, cannot hit the second and lands on the third.
  int r = draw(site, sum);
  for (int i = 0; i < count; ++i) {
    const int w = std::max(0, side[s].skaters[candidates[i]].*weight);
    if (r < w) return candidates[i];
    r -= w;
  }
  return QUICKSIM_NO_PLAYER;
}

void Game::setUp() {
  // Seeds the shared generator, so the same options and ratings repeat the same game; random draws
  // made elsewhere afterwards continue from this sequence.
  RUNTIME_srand(uint32_t(match->GetModeOption(0)) + uint32_t(match->GetModeOption(1)));
  g_GameSetup.stats.eventLogCount = 0;
  level = rules->GetRuleOption(RULE_PENALTIES);
  tieBreak = rules->GetRuleOption(RULE_TIE_BREAK);
  const double tableB = TABLE_B[scaleIndex(rules->GetRuleOption(RULE_SKILL), rules->GetRuleOption(RULE_CLOCK))];
  for (int s = 0; s < SIDES; ++s) {
    Side& me = side[s];
    LineRatings_Build(match, s, me.skaters);
    me.reliefPeriod = -1;
    const int first = goalieSlot(s, 0), second = goalieSlot(s, 1);
    // The first goalie starts 90 times in 100. If the chosen slot is empty the next line falls
    // back to whichever slot is filled, and the entry stays QUICKSIM_NO_PLAYER when neither is.
    me.starter.entry = draw(QS_GOALIE_CHOICE, 100) < 90 ? first : second;
    if (me.starter.entry == QUICKSIM_NO_PLAYER) me.starter.entry = first != QUICKSIM_NO_PLAYER ? first : second;
    int gl = 0, pim = 0;
    for (const LineRatingProfile& p : me.skaters) {
      gl += p.gl;
      pim += p.pim;
    }
    // Season goals of the skaters scaled to thousandths of a goal for score(): a sum of 200 gives
    // 200 x 1200 / 82 = 2926.
    me.attack = std::max(0, gl * PERIOD_TICKS / SEASON_GAMES);
    // Truncated to whole minutes a game. A side below 82 season minutes gets 0, which
    // assignPenalty handles as a separate case.
    me.penaltyPerGame = pim / SEASON_GAMES;
    int r = 0;
    if (me.starter.entry != QUICKSIM_NO_PLAYER) {
      const auto rating = [&](int kind) { return teams->GetPlayerRating(s, kind, me.starter.entry) / 4; };
      r = 3 * rating(GOALIE_A) + rating(GOALIE_B) + rating(GOALIE_C) + rating(GOALIE_D);
    }
    // Four quartered ratings of 16 make r = 96 and, at scale 1.0, a value of 4 x 14 = 56. Without
    // a goalie r stays 0, which gives 440. The mask keeps the result in 0..2047.
    me.goalieValue = int(4 * (110 - r) * tableB) & 0x7FF;
  }
}

void Game::score() {
  // Each of these three rules adds 8 percent to the scoring when it is switched off.
  const int f1 = rules->GetRuleOption(RULE_INJURIES) ? 100 : 108;
  const int f2 = rules->GetRuleOption(RULE_TWO_LINE) ? 100 : 108;
  const int f3 = rules->GetRuleOption(RULE_OFFSIDES) ? 100 : 108;
  for (int s = 0; s < SIDES; ++s) {
    // Mean of the side's attack and ten times the opposing goalie's value, in thousandths of a
    // goal. Attack 2926 against value 56 gives (2926 + 560) / 2 = 1743 with all three rules on.
    const int e = ((side[s].attack + 10 * side[1 - s].goalieValue) / 2) * f1 / 100 * f2 / 100 * f3 / 100;
    int x = 0;
    // Averaging two draws makes totals near e likelier than extremes.
    if (e > 0) x = (draw(QS_GOALS, 2 * e) + draw(QS_GOALS, 2 * e)) / 2;
    // Rounds thousandths to whole goals: 2600 becomes 3 and 2400 becomes 2.
    side[s].goals = std::max(0, x / 1000 + (x % 1000 >= 500 ? 1 : 0));
  }
  const auto tied = [&] { return side[0].goals == side[1].goals; };
  // Overtime is decided here, while the score is still level, because the extra goal below may
  // break the tie.
  if (tied() && tieBreak != 1 && tieBreak != 5) overtime = true;
  bool added = false;
  // Tie-break 0 cannot end level, so its overtime always brings a goal. In the other modes a tie
  // is broken half the time, and side 0 gets the goal in three cases of five.
  if (overtime && tieBreak == 0) added = true;
  else if (tied()) added = draw(QS_TIE_GOAL, 4) < 2;
  if (added) ++side[draw(QS_TIE_SIDE, 5) < 2 ? 1 : 0].goals;
  if (tied() && (tieBreak == 1 || tieBreak == 2)) shootout = true;
  // Markers enter the list before any goal, so the stable sort in goals() keeps them ahead of
  // goals with the same kind.
  if (overtime) addEvent(Event{QUICKSIM_EVENT_OVERTIME, 0, QUICKSIM_EVENT_MARKER, 0, 0, 0, 0});
  if (shootout) addEvent(Event{QUICKSIM_EVENT_SHOOTOUT, 0, QUICKSIM_EVENT_MARKER, 0, 0, 0, 0});
}

void Game::penalties() {
  // The roll shifts the usual minutes by -9 to +10. With 12 minutes a game, a roll of 10 and level
  // 3 the budget is 13; level 0 leaves none.
  for (Side& me : side) me.penalty = std::max(0, me.penaltyPerGame + draw(QS_PENALTY_BASE, 20) - 9) * level / 3;
  if (std::min(side[0].penalty, side[1].penalty) >= 10 && draw(QS_FIGHT_SKIP, 4) != 0) {
    const int n = draw(QS_FIGHT_SIDES, 2) + 1;
    fightsDrawn = true;
    for (int s = 0; s < n; ++s) {
      // Two majors cost ten minutes, which the test above has made sure the budget holds.
      side[s].majors += 2;
      side[s].penalty -= 10;
    }
  }
  for (int k = 0; k < 2; ++k) {
    if (draw(QS_EXTRA_MAJOR, 3) != 0) continue;
    Side& me = side[drawBit(QS_EXTRA_MAJOR_SIDE)];
    if (me.penalty > 5) {
      ++me.majors;
      me.penalty -= 5;
    }
  }
  for (Side& me : side) {
    // Spends what remains on two-minute minors and drops an odd minute: 13 gives 6 minors and
    // leaves 1.
    while (me.penalty > 1) {
      ++me.minors;
      me.penalty -= 2;
    }
    me.penaltyMinutes = 5 * me.majors + 2 * me.minors;
    me.penalties = me.majors + me.minors;
  }
  // Counted from all penalties of the opponent, majors included, before assignPenalty adds
  // misconducts to the minutes.
  side[0].powerPlays += side[1].penalties;
  side[1].powerPlays += side[0].penalties;
  for (int s = 0; s < SIDES; ++s) {
    for (int k = 0; k < side[s].majors; ++k) assignPenalty(s, true);
    for (int k = 0; k < side[s].minors; ++k) assignPenalty(s, false);
  }
}

void Game::assignPenalty(int s, bool major) {
  Side& me = side[s];
  int who = QUICKSIM_NO_PLAYER;
  if (me.penaltyPerGame != 0) {
    // The roll goes up to the side's season minutes, rounded down to whole games, and is reduced
    // skater by skater. With 30 and 60 minutes, a roll of 50 passes the first and leaves 20, which
    // the second covers.
    int r = draw(QS_PENALISED, SEASON_GAMES * me.penaltyPerGame) + 1;
    for (int i = 0; i < QUICKSIM_SKATERS && who == QUICKSIM_NO_PLAYER; ++i) {
      if (me.skaters[i].pim >= r) who = i;
      else r -= me.skaters[i].pim;
    }
  } else {
    // Uniform among the skaters who play: nobody outside the line slots is penalised.
    who = anyDressedSkater(s, QS_PENALISED);
  }
  // The side's minutes are its players' minutes: a penalty nobody can serve
  // counts for none, a misconduct and a goalie's minor for the side too.
  if (who == QUICKSIM_NO_PLAYER) {
    me.penaltyMinutes -= major ? 5 : 2;
    return;
  }
  if (major) {
    me.pim[who] += 5;
    if (fightsDrawn && !fightingMajorDone) {
      // Set before the roll, so just the first major handed out in a game with fights can grow by
      // the extra 12 minutes.
      fightingMajorDone = true;
      if (draw(QS_FIGHTING_MAJOR, 100) < 15) {
        me.pim[who] += 12;
        me.penaltyMinutes += 12;
        stats->SetSkaterStat(s, who, S_FIGHTING, 1);
      }
    }
    return;
  }
  me.pim[who] += 2;
  const int r = teams->GetPlayerRating(s, DISCIPLINE_RATING, who) & 0x3F;
  // The chance grows with the rating and the penalty level: 40 at level 3 gives 600 in 10,000, or
  // 6 percent. A skater already at 17 minutes or more is left out.
  if (me.pim[who] < 17 && draw(QS_MISCONDUCT, 10000) < r * level * 5) {
    me.pim[who] += 10;
    me.penaltyMinutes += 10;
    me.misconduct[who] = true;
    stats->SetSkaterStat(s, who, S_MISCONDUCT, 1);
  }
}

void Game::shots() {
  for (int s = 0; s < SIDES; ++s) {
    Side& me = side[s];
    for (int i = 0; i < QUICKSIM_SKATERS; ++i) {
      // A skater outside the line slots does not play.
      if (!inSlot(s, i)) continue;
      int shots = boxValue(me.skaters[i].sh);
      // A skater who drew no shots still gets one half of the time.
      if (shots == 0) shots = drawBit(QS_SHOT_ZERO);
      me.skaterShots[i] = shots;
      me.shots += shots;
      stats->SetSkaterStat(s, i, S_BOX_B3, boxValue(me.skaters[i].b3));
      stats->SetSkaterStat(s, i, S_BOX_B2, boxValue(me.skaters[i].b2));
      stats->SetSkaterStat(s, i, S_BOX_B1, boxValue(me.skaters[i].b1));
    }
    int a = overtime ? draw(QS_OVERTIME_SHOTS, 3) : 0;
    // Overtime gets at most two shots and less than half of the side's total; with 3 shots the
    // limit is 3 / 2 - 1 = 0.
    a = std::max(0, std::min(a, me.shots / 2 - 1));
    me.periodShots[3] = a;
    // The shots left over are spread at random over the three regulation periods, so the four
    // counts add up to the side's total.
    for (int k = a; k < me.shots; ++k) ++me.periodShots[draw(QS_SHOT_PERIOD, 3)];
  }
  // The overtime winner needs a shot for the deciding goal, so the total and the overtime count
  // rise together.
  if (overtime && side[0].goals != side[1].goals) {
    Side& leader = side[side[0].goals > side[1].goals ? 0 : 1];
    ++leader.shots;
    ++leader.periodShots[3];
  }
}

void Game::goals() {
  for (int s = 0; s < SIDES; ++s) {
    bool overtimeGoalDone = false;
    for (int g = 0; g < side[s].goals; ++g) goal(s, &overtimeGoalDone);
  }
  // Puts goals in period order. Within a period side 0's goals stay ahead of side 1's, because
  // they were added first and the sort is stable.
  std::stable_sort(events, events + eventCount, [](const Event& a, const Event& b) { return a.kind < b.kind; });
}

// Builds one goal: picks the scorer, the period, the kind of goal and the assists, and updates the
// statistics on the way. The side's goal total is already fixed and is not touched here.
void Game::goal(int s, bool* overtimeGoalDone) {
  Side& me = side[s];
  int all[QUICKSIM_SKATERS];
  for (int i = 0; i < QUICKSIM_SKATERS; ++i) all[i] = i;
  int scorer = weighted(s, QS_SCORER, all, QUICKSIM_SKATERS, &LineRatingProfile::gl);
  if (scorer == QUICKSIM_NO_PLAYER) scorer = anyDressedSkater(s, QS_SCORER);
  Event event{uint8_t(draw(QS_GOAL_PERIOD, 3)), 0, QUICKSIM_EVENT_GOAL, uint8_t(s), 0, QUICKSIM_NO_ASSIST,
              QUICKSIM_NO_ASSIST};
  // Overtime starts level and adds one goal at most, so the leading side has exactly one goal to
  // place there. The flag makes its first goal that one.
  if (overtime && me.goals > side[1 - s].goals && !*overtimeGoalDone) {
    event.kind = QUICKSIM_EVENT_OVERTIME;
    *overtimeGoalDone = true;
  }
  if (scorer == QUICKSIM_NO_PLAYER) {
    // A side without a skater in its line slots: the goal stands, nobody is credited.
    event.scorer = QUICKSIM_NO_ASSIST;
    addEvent(event);
    return;
  }
  event.scorer = uint8_t(scorer);
  ++me.skaterGoals[scorer];
  // Every goal comes from a shot.
  if (me.skaterShots[scorer] < me.skaterGoals[scorer]) {
    ++me.skaterShots[scorer];
    ++me.shots;
    ++me.periodShots[event.kind];
  }

  const LineRatingProfile& p = me.skaters[scorer];
  // Holds the scorer's possible helpers. Five places are enough: a special unit has at most five
  // skaters, and an even-strength group is three forwards and two defencemen.
  int unit[PP_UNIT_SIZE];
  int unitSize = 0;
  const auto unitOf = [&](int list, int size) {
    for (int u = 0; u < UNITS; ++u)
      for (int k = 0; k < size; ++k)
        if (slot(list, s, u, k) == scorer) return u;
    return -1;
  };
  if (level != 0) {
    const int pp = unitOf(LINESLOT_UNITS_OF_5, PP_UNIT_SIZE), pk = unitOf(LINESLOT_UNITS_OF_4B, PK_UNIT_SIZE);
    // Share of the skater's goals scored in this situation, in thousandths. With 7 power-play
    // goals out of 20 at level 3 it is 7 x 1000 / 20 = 350.
    const auto chance = [&](int value) { return p.gl > 0 ? value * level / 3 * 1000 / p.gl : 0; };
    int list = -1, u = -1, size = 0;
    // The shorthanded roll is made only if the skater is on no power-play unit or that roll
    // failed, so a goal cannot be both.
    if (pp >= 0 && draw(QS_SPECIAL, 1000) < chance(p.ppg)) {
      event.special = 1;
      list = LINESLOT_UNITS_OF_5, u = pp, size = PP_UNIT_SIZE;
    } else if (pk >= 0 && draw(QS_SPECIAL, 1000) < chance(p.shg)) {
      event.special = 2;
      list = LINESLOT_UNITS_OF_4B, u = pk, size = PK_UNIT_SIZE;
    }
    for (int k = 0; k < size; ++k) {
      const int who = slot(list, s, u, k);
      if (who != QUICKSIM_NO_PLAYER && who != scorer) unit[unitSize++] = who;
    }
  }
  int secondChance = 92;
  if (event.special == 1) {
    ++me.ppGoals;
    addSkater(s, scorer, S_PPG, 1);
  } else if (event.special == 2) {
    ++me.shGoals;
    addSkater(s, scorer, S_SHG, 1);
  } else {
    // Plus-minus changes for even-strength goals alone, which also have a slightly lower chance of
    // a second assist.
    secondChance = 90;
    int line = -1, pair = -1;
    for (int l = 0; l < FORWARD_LINES && line < 0; ++l)
      for (int k = 0; k < LINE_SIZE; ++k)
        if (slot(LINESLOT_FORWARDS, s, l, k) == scorer) line = l;
    for (int d = 0; d < PAIRS && pair < 0; ++d)
      for (int k = 0; k < PAIR_SIZE; ++k)
        if (slot(LINESLOT_DEFENCE, s, d, k) == scorer) pair = d;
    // A scorer from defence is joined by one of the first two forward lines, a scoring forward by
    // any of the three pairs.
    if (line < 0) line = drawBit(QS_LINE);
    if (pair < 0) pair = draw(QS_PAIR, PAIRS);
    const int otherLine = draw(QS_LINE, FORWARD_LINES), otherPair = draw(QS_PAIR, PAIRS);
    const auto onIce = [&](int team, int l, int d, auto&& each) {
      for (int k = 0; k < LINE_SIZE; ++k) each(slot(LINESLOT_FORWARDS, team, l, k));
      for (int k = 0; k < PAIR_SIZE; ++k) each(slot(LINESLOT_DEFENCE, team, d, k));
    };
    onIce(s, line, pair, [&](int who) {
      if (who == QUICKSIM_NO_PLAYER) return;
      addSkater(s, who, S_PLUS_MINUS, 1);
      // The scorer gets his plus like the others but must stay out of the list of helpers.
      if (who != scorer) unit[unitSize++] = who;
    });
    onIce(1 - s, otherLine, otherPair, [&](int who) {
      if (who != QUICKSIM_NO_PLAYER) addSkater(1 - s, who, S_PLUS_MINUS, -1);
    });
  }
  if (draw(QS_ASSIST_CHANCE, 100) < 97) {
    const int first = weighted(s, QS_ASSIST, unit, unitSize, &LineRatingProfile::as);
    if (first != QUICKSIM_NO_PLAYER) {
      event.assist1 = uint8_t(first);
      addSkater(s, first, S_ASSISTS, 1);
      // Takes the first helper out of the list, so he cannot be drawn for the second assist too.
      unitSize = int(std::remove(unit, unit + unitSize, first) - unit);
      if (draw(QS_ASSIST_CHANCE, 100) < secondChance) {
        const int second = weighted(s, QS_ASSIST, unit, unitSize, &LineRatingProfile::as);
        if (second != QUICKSIM_NO_PLAYER) {
          event.assist2 = uint8_t(second);
          addSkater(s, second, S_ASSISTS, 1);
        }
      }
    }
  }
  addEvent(event);
}

// The game-tying and game-winning marks, then the score and flags.
void Game::marks() {
  const int g0 = side[0].goals, g1 = side[1].goals;
  if (g0 == g1 && g0 > 0) {
    // Searches backwards for the last goal with a known scorer; goals nobody is credited with are
    // passed over.
    for (int i = eventCount - 1; i >= 0; --i)
      if ((events[i].flags & QUICKSIM_EVENT_GOAL) && events[i].scorer < QUICKSIM_SKATERS) {
        stats->SetSkaterStat(events[i].side, events[i].scorer, S_TYING, 1);
        break;
      }
  } else if (g0 != g1) {
    const int winner = g0 > g1 ? 0 : 1;
    // The winning goal is the one that exceeds the loser's final total: at 4 to 2 it is the
    // winner's third. If it has no known scorer, nobody gets the mark.
    const int number = std::min(g0, g1) + 1;
    int counted = 0;
    for (int i = 0; i < eventCount; ++i) {
      if (!(events[i].flags & QUICKSIM_EVENT_GOAL) || events[i].side != winner) continue;
      if (++counted == number) {
        if (events[i].scorer < QUICKSIM_SKATERS) stats->SetSkaterStat(winner, events[i].scorer, S_WINNER, 1);
        break;
      }
    }
  }
  for (int s = 0; s < SIDES; ++s) stats->SetTeamStat(s, T_GOALS, side[s].goals);
  stats->SetSmallResult(SMALL_OVERTIME, overtime ? 1 : 0);
  stats->SetSmallResult(SMALL_SHOOTOUT, shootout ? 1 : 0);
}

void Game::timesAndGoalies() {
  int o = 0;
  // Only a game that went to overtime plays past regulation.
  if (overtime) {
    const bool tied = side[0].goals == side[1].goals;
    // Tie-break 0 plays full extra periods until a goal: none before it in 50 percent of games,
    // one in 35, two in 10 and three in 5, plus part of another. The other modes play up to 300
    // seconds, and the whole 300 when nobody scored.
    if (tieBreak == 0) {
      const int w = draw(QS_OVERTIME_LENGTH, 100);
      const int periods = w < 50 ? 0 : w < 85 ? 1 : w < 95 ? 2 : 3;
      o = periods * PERIOD_TICKS + draw(QS_OVERTIME_LENGTH, PERIOD_TICKS);
    } else if (tieBreak == 2) {
      o = shootout ? SHORT_OVERTIME_TICKS : draw(QS_OVERTIME_LENGTH, SHORT_OVERTIME_TICKS);
    } else if (tieBreak == 3 || tieBreak == 4) {
      o = tied ? SHORT_OVERTIME_TICKS : draw(QS_OVERTIME_LENGTH, SHORT_OVERTIME_TICKS);
    }
  }
  // Must be set before credit() and timeOnIce(), which split this length among goalies and
  // skaters.
  gameLength = REGULATION_TICKS + o;
  relief();
  for (int s = 0; s < SIDES; ++s) {
    // The result of the draw is unused, but it advances the random sequence on which later draws
    // depend.
    const int lostBy = side[1 - s].goals - side[s].goals;
    // The empty-net mark stays with the simulation: no statistics kind holds it.
    if (lostBy == 2) draw(QS_EMPTY_NET, 10);
  }
  goalieExtras();
  credit();
}

// Replaces at most one goalie in the game, after the first or second period. The goalie must have
// let in more than two goals in that period at under four shots a goal, 3 goals on 11 shots for
// instance, and his side must have lost the game up to this point in the simulation.
void Game::relief() {
  int goalsIn[SIDES][3] = {};
  for (int i = 0; i < eventCount; ++i)
    if ((events[i].flags & QUICKSIM_EVENT_GOAL) && events[i].kind < 3) ++goalsIn[events[i].side][events[i].kind];
  const auto shotsPerGoal = [&](int s, int period) {
    // A period without goals counts as 40 shots a goal, which avoids dividing by zero.
    return goalsIn[s][period] ? side[s].periodShots[period] / goalsIn[s][period] : 40;
  };
  for (int period = 0; period < 2; ++period) {
    for (int g = 1; g >= 0; --g) {  // the goalie of side g, beaten by side 1 - g
      const int shooter = 1 - g;
      Side& me = side[g];
      if (goalsIn[shooter][period] <= 2 || shotsPerGoal(shooter, period) >= 4) continue;
      if (shotsPerGoal(shooter, period) > shotsPerGoal(g, period) || me.goals >= side[shooter].goals) continue;
      const int first = goalieSlot(g, 0), second = goalieSlot(g, 1);
      const int other = me.starter.entry == first ? second : first;
      // The other goalie slot may be empty: nobody relieves him then.
      if (other == QUICKSIM_NO_PLAYER || other == me.starter.entry) continue;
      me.relief.entry = other;
      me.reliefPeriod = period + 1;
      return;
    }
  }
}

void Game::goalieExtras() {
  for (int s = 0; s < SIDES; ++s) {
    const int goalie = side[s].starter.entry;
    if (goalie == QUICKSIM_NO_PLAYER) continue;
    // In one game of fifty a goalie whose side scored three or more gets an assist, on the first
    // of its goals that has an assist place open.
    if (side[s].goals > 2 && draw(QS_GOALIE_ASSIST, 50) == 0) {
      for (int i = 0; i < eventCount; ++i) {
        Event& e = events[i];
        if (!(e.flags & QUICKSIM_EVENT_GOAL) || e.side != s || e.kind == QUICKSIM_EVENT_SHOOTOUT) continue;
        uint8_t* open = e.assist1 == QUICKSIM_NO_ASSIST ? &e.assist1 : e.assist2 == QUICKSIM_NO_ASSIST ? &e.assist2 : nullptr;
        if (!open) continue;
        *open = uint8_t(goalie);
        stats->SetGoalieStat(s, goalie, G_ASSISTS, stats->GetGoalieStat(s, goalie, G_ASSISTS) + 1);
        break;
      }
    }
    // Penalty levels 6 and 7 take level 5's chance.
    const int divisor = std::max(1, 6 - level);
    // At level 3 the chance is 1 in 30 times 1 in 3, so 1 in 90. The second number is drawn only
    // after the first succeeds.
    if (draw(QS_GOALIE_PENALTY, 30) == 0 && draw(QS_GOALIE_PENALTY, divisor) == 0) {
      stats->SetGoalieStat(s, goalie, G_PIM, stats->GetGoalieStat(s, goalie, G_PIM) + 2);
      side[s].penaltyMinutes += 2;
    }
  }
}

// Splits goals, shots and seconds against a side between its goalies and gives one of them the
// decision. It needs the sorted events, the game length and the choice made by relief().
void Game::credit() {
  for (int s = 0; s < SIDES; ++s) {
    Side& me = side[s];
    const int other = 1 - s;
    if (me.starter.entry == QUICKSIM_NO_PLAYER) continue;
    int decision = me.starter.entry;
    if (me.reliefPeriod < 0) {
      me.starter.seconds = gameLength;
      me.starter.against = side[other].goals;
      me.starter.shotsAgainst = side[other].shots;
    } else {
      int against = 0, shots = 0;
      int mine = 0, theirs = 0;
      bool levelAfterEntry = false;
      for (int period = 0; period < 4; ++period) {
        for (int i = 0; i < eventCount; ++i) {
          const Event& e = events[i];
          if (!(e.flags & QUICKSIM_EVENT_GOAL) || e.kind != period) continue;
          if (e.side == s) ++mine;
          else ++theirs;
          if (e.side == other && period < me.reliefPeriod) ++against;
        }
        if (period < me.reliefPeriod) shots += side[other].periodShots[period];
        // Looks at the score at the end of the relief goalie's periods. If his side was level or
        // ahead then, a later loss is his; otherwise the starter keeps it.
        if (period >= me.reliefPeriod && mine >= theirs) levelAfterEntry = true;
      }
      me.starter.seconds = me.reliefPeriod * PERIOD_TICKS;
      me.starter.against = against;
      me.starter.shotsAgainst = shots;
      // The relief goalie gets the remainder, so both goalies together match the game length and
      // the opponent's goals and shots.
      me.relief.seconds = gameLength - me.starter.seconds;
      me.relief.against = side[other].goals - against;
      me.relief.shotsAgainst = side[other].shots - shots;
      const bool lost = me.goals < side[other].goals;
      if (!lost || levelAfterEntry) decision = me.relief.entry;
      stats->SetTeamStat(s, T_GOALIE_CHANGED, 1);
    }
    for (const Goalie* g : {&me.starter, &me.relief}) {
      if (g->entry == QUICKSIM_NO_PLAYER) continue;
      stats->SetGoalieStat(s, g->entry, G_SECONDS, g->seconds);
      stats->SetGoalieStat(s, g->entry, G_AGAINST, g->against);
      stats->SetGoalieStat(s, g->entry, G_SHOTS_AGAINST, g->shotsAgainst);
    }
    stats->SetGoalieStat(s, decision, G_DECISION, 1);
  }
}

void Game::faceoffs() {
  // A clock value of 5 gives f = 48, and the mean of three rolls of 0..95 then lies near 48
  // faceoffs.
  const int f = 24 * (rules->GetRuleOption(RULE_CLOCK) + 5) / 5;
  int c = 0;
  if (f > 0) c = (draw(QS_FACEOFFS, 2 * f) + draw(QS_FACEOFFS, 2 * f) + draw(QS_FACEOFFS, 2 * f)) / 3;
  int won[SIDES] = {};
  for (int line = 0; line < FORWARD_LINES; ++line) {
    // Shares are truncated for each line: 50 faceoffs become 17, 15, 10 and 7, and the last one is
    // not played.
    const int d = c * LINE_SHARES[line] / 100;
    const int centre0 = slot(LINESLOT_FORWARDS, 0, line, 1), centre1 = slot(LINESLOT_FORWARDS, 1, line, 1);
    // A line needs a centre on both sides; otherwise its faceoffs are dropped, not given to
    // another line.
    if (centre0 == QUICKSIM_NO_PLAYER || centre1 == QUICKSIM_NO_PLAYER) continue;
    const int rating0 = teams->GetPlayerRating(0, FACEOFF_RATING, centre0) / 4;
    const int rating1 = teams->GetPlayerRating(1, FACEOFF_RATING, centre1) / 4;
    // Side 0's percentage of wins. Equal ratings give 40 to 60, and each point of difference moves
    // it by 3. Side 1 gets the rest, so no faceoff is won twice.
    const int w = std::clamp(draw(QS_FACEOFF_SHARE, 21) + 3 * (rating0 - rating1) + 40, 0, 100);
    const int won0 = d * w / 100;
    const int results[SIDES][2] = {{centre0, won0}, {centre1, d - won0}};
    for (int s = 0; s < SIDES; ++s) {
      addSkater(s, results[s][0], S_FACEOFFS, d);
      addSkater(s, results[s][0], S_FACEOFFS_WON, results[s][1]);
      won[s] += results[s][1];
    }
  }
  for (int s = 0; s < SIDES; ++s) stats->SetTeamStat(s, T_FACEOFFS_WON, won[s]);
}

void Game::injuries() {
  if (!rules->GetRuleOption(RULE_INJURIES)) return;
  for (int s = 0; s < SIDES; ++s)
    for (int i = 0; i < QUICKSIM_SKATERS; ++i) {
      if (!inSlot(s, i)) continue;
      const int r = teams->GetPlayerRating(s, INJURY_RATING, i) & 0x3F;
      // The chance in 1000 rises with the square of the rating: 20 gives 70 x 70 / 350 = 14, or
      // 1.4 percent.
      if (draw(QS_INJURY, 1000) >= (r + 50) * (r + 50) / 350) continue;
      side[s].injured[i] = true;
      stats->SetSkaterStat(s, i, S_INJURY, draw(QS_INJURY, 17) + 1);
      const int length = draw(QS_INJURY, 100);
      // Stores 2 and 3 in 40 percent of the injuries each, and 4 in the remaining 20.
      stats->SetSkaterStat(s, i, S_INJURY_LENGTH, length < 40 ? 2 : length >= 80 ? 4 : 3);
    }
}

// Shares the game length out by line, then takes off penalty time and moves part of an injured or
// ejected skater's time to others. It reads the flags that injuries() and assignPenalty() set, so
// it must run after both.
void Game::timeOnIce() {
  for (int s = 0; s < SIDES; ++s) {
    Side& me = side[s];
    int rest = gameLength;
    for (int line = 0; line < FORWARD_LINES; ++line) {
      // The last line takes what the first three leave, so the four shares add up to the game
      // length.
      int share = rest;
      if (line < FORWARD_LINES - 1) {
        share = gameLength * LINE_SHARES[line] / 100 + draw(QS_LINE_TIME, 240) - 120;
        rest -= share;
      }
      for (int k = 0; k < LINE_SIZE; ++k)
        if (const int who = slot(LINESLOT_FORWARDS, s, line, k); who != QUICKSIM_NO_PLAYER) me.time[who] += share;
      // There are four lines but three pairs, so the first pair also plays with the fourth line.
      for (int k = 0; k < PAIR_SIZE; ++k)
        if (const int who = slot(LINESLOT_DEFENCE, s, line % PAIRS, k); who != QUICKSIM_NO_PLAYER) me.time[who] += share;
    }
    for (int i = 0; i < QUICKSIM_SKATERS; ++i) {
      if (me.time[i] <= 0) continue;
      // Estimated from the skater's season minutes, not from the penalties given in this game. If
      // it exceeds his time he keeps one minute.
      const int lost = boxValue(me.skaters[i].pim) * 60;
      me.time[i] = lost > me.time[i] ? 60 : me.time[i] - lost;
    }
    // The team record's 18 skater slots: four lines of three, then three pairs.
    int slots[QUICKSIM_SKATERS];
    for (int l = 0; l < FORWARD_LINES; ++l)
      for (int k = 0; k < LINE_SIZE; ++k) slots[l * LINE_SIZE + k] = slot(LINESLOT_FORWARDS, s, l, k);
    for (int d = 0; d < PAIRS; ++d)
      for (int k = 0; k < PAIR_SIZE; ++k)
        slots[FORWARD_LINES * LINE_SIZE + d * PAIR_SIZE + k] = slot(LINESLOT_DEFENCE, s, d, k);
    for (int i = 0; i < QUICKSIM_SKATERS; ++i) {
      if (!me.injured[i] && !me.misconduct[i]) continue;
      int at = -1;
      for (int j = 0; j < QUICKSIM_SKATERS && at < 0; ++j)
        if (slots[j] == i) at = j;
      if (at < 0 || me.time[i] <= 0) continue;
      // The step to the same position on the next line or pair.
      const int stride = at < FORWARD_LINES * LINE_SIZE ? LINE_SIZE : PAIR_SIZE;
      // Loses a random part of his time in three equal portions: a roll of 1800 in a 3600-second
      // game with 900 seconds played gives 450 / 3 = 150, so 450 go and each of up to three others
      // gains 150.
      const int g = draw(QS_TIME_LOSS, gameLength) * me.time[i] / gameLength / 3;
      me.time[i] -= 3 * g;
      for (int k = 1; k <= 3; ++k) {
        // A slot past the team's last skater slot is skipped.
        const int j = at + k * stride;
        if (j < QUICKSIM_SKATERS && slots[j] != QUICKSIM_NO_PLAYER) me.time[slots[j]] += g;
      }
    }
    for (int i = 0; i < QUICKSIM_SKATERS; ++i) {
      stats->SetSkaterStat(s, i, S_TIME, me.time[i]);
      stats->SetSkaterStat(s, i, S_GOALS, me.skaterGoals[i]);
      stats->SetSkaterStat(s, i, S_SHOTS, me.skaterShots[i]);
      stats->SetSkaterStat(s, i, S_PIM, me.pim[i]);
    }
  }
}

bool Game::shoot(int s, int shooter) {
  const int gv = side[1 - s].goalieValue;
  // The chance to score is q in 200. A goalie value of 0 takes the fixed 10, which avoids dividing
  // by zero.
  int q = gv > 0 ? 10000 / gv : 10;
  if (q < 0) q = 10;
  const int who = slot(LINESLOT_LIST_OF_5, s, 0, shooter);
  // An empty shooter slot counts as a miss and takes no random number.
  if (who == QUICKSIM_NO_PLAYER) return false;
  if (draw(QS_SHOOTOUT, 200) >= q) return false;
  ++side[s].shootoutGoals;
  const Event event{QUICKSIM_EVENT_SHOOTOUT, 0, QUICKSIM_EVENT_GOAL, uint8_t(s), uint8_t(who), QUICKSIM_NO_ASSIST,
                    QUICKSIM_NO_ASSIST};
  addEvent(event);
  return true;
}

void Game::shootoutRounds() {
  if (!shootout) return;
  const auto difference = [&] { return std::abs(side[0].shootoutGoals - side[1].shootoutGoals); };
  bool decided = false;
  for (int j = 0; j < SHOOTOUT_ROUNDS && !decided; ++j) {
    const int left = SHOOTOUT_ROUNDS - j;
    for (int s = 0; s < SIDES && !decided; ++s) {
      // Tested before each shot, so the rounds can stop between the two sides: with two rounds
      // left, a lead of three ends them.
      if (difference() > left) decided = true;
      else shoot(s, j);
    }
  }
  // Sudden death reuses the five shooters in order and stops once a pair of shots leaves the sides
  // apart.
  for (int m = 0; side[0].shootoutGoals == side[1].shootoutGoals; m = (m + 1) % SHOOTOUT_ROUNDS) {
    shoot(0, m);
    // When side 0 reaches the cap, side 1 does not answer, which leaves side 0 one goal ahead.
    if (side[0].shootoutGoals < SUDDEN_DEATH_GOAL_CAP) shoot(1, m);
    else break;
  }
  // However many shootout goals fall, the winner's score rises by one. The team goals must be
  // stored again because marks() wrote them before the shootout.
  ++side[side[1].shootoutGoals > side[0].shootoutGoals ? 1 : 0].goals;
  for (int s = 0; s < SIDES; ++s) stats->SetTeamStat(s, T_GOALS, side[s].goals);
}

// Appends events from the given index on until the shared log is full. The third byte of an entry
// is written as 0.
void Game::writeEvents(int from) {
  GameDynamicStats& out = g_GameSetup.stats;
  for (int i = from; i < eventCount && out.eventLogCount < GAMESETUP_EVENT_LOG_ENTRIES; ++i) {
    const Event& e = events[i];
    uint8_t* entry = out.eventLog[out.eventLogCount++];
    const uint8_t bytes[8] = {e.kind, e.special, 0, e.flags, e.side, e.scorer, e.assist1, e.assist2};
    std::memcpy(entry, bytes, sizeof bytes);
  }
}

// The order matters: goals() corrects the counts made by shots(), and the team totals are stored
// after timesAndGoalies(), which can still add goalie penalty minutes.
void Game::Play() {
  setUp();
  score();
  penalties();
  shots();
  goals();
  marks();
  timesAndGoalies();
  faceoffs();
  injuries();
  timeOnIce();
  for (int s = 0; s < SIDES; ++s) {
    const Side& me = side[s];
    stats->SetTeamStat(s, T_POWER_PLAYS, me.powerPlays);
    stats->SetTeamStat(s, T_PP_GOALS, me.ppGoals);
    stats->SetTeamStat(s, T_SH_GOALS, me.shGoals);
    stats->SetTeamStat(s, T_SHOTS, me.shots);
    for (int period = 0; period < 4; ++period) stats->SetTeamStat(s, T_PERIOD_SHOTS + period, me.periodShots[period]);
    stats->SetTeamStat(s, T_PIM, me.penaltyMinutes);
    stats->SetTeamStat(s, T_PENALTIES, me.penalties);
  }
  writeEvents(0);
  // Runs once statistics and events are in place but before the shootout, so shootout goals cannot
  // affect the choice.
  GAMEFLOW_ChooseThreeStars();
  // Marks where the shootout's events begin, so the second write does not repeat those already
  // logged.
  const int before = eventCount;
  shootoutRounds();
  writeEvents(before);
}

int32_t attribute(IGameTeams* teams, int team, int player, int kind) {
  return teams->GetPlayerRating(team, kind, player);
}

}  // namespace

// Estimates a player's season figures twice, as a forward and as a defenceman; LineRatings_Build
// then picks one by usage. With no match or an index outside the skaters the output holds
// defaults.
void LineRatings_Profile(IGameExecutor* match, int team, int player, LineRatingVariants* out) {
  if (!out) return;
  *out = LineRatingVariants{};
  if (!match || player < 0 || player >= QUICKSIM_SKATERS) return;
  IGameTeams* teams = match->GetTeams();
  const auto a = [&](int kind) { return attribute(teams, team, player, kind); };
  std::snprintf(out->name, sizeof out->name, "%s %s", teams->GetPlayerText(team, 0, player),
                teams->GetPlayerText(team, 1, player));
  const int a14 = a(A14), a15 = a(A15);
  // Ratings below 8 add to the shot and passing figures: 5 gives m = 2 for the first rating and k
  // = 14 for the second.
  const int m = a14 < 8 ? 7 - a14 : 0;
  const int k = a15 < 8 ? 19 - a15 : 11;
  const int w = a(A7) + 2 * a(A8);
  const int pim = 50 * a(A26) + 2 * a(A13) + 10;
  const int b1 = 3 * (a(A17) + a(A16) + a(A13));
  const int b2 = 2 * (100 - a(A20) - a(A11));
  const int b3 = a(A6) + a(A17) + 20;
  const int passing = a14 + a(A25) + k;

  LineRatingProfile& f = out->forward;
  f.sh = a(A7) + 29 * m + a(A18) + 50;
  // Goals build on the shots and assists on the goals, so the order of these lines matters. With w
  // = 150 and 150 shots a forward gets 25 goals after truncation.
  f.gl = int(w * f.sh * 0.0011333333);
  f.as = int(f.gl * passing * 0.05);
  LineRatingProfile& d = out->defence;
  d.sh = a(A7) + 20 * m + a(A18) + 20;
  d.gl = int(w * d.sh * 0.00066666666);
  d.as = int(d.gl * passing * 0.11111111);
  for (LineRatingProfile* p : {&f, &d}) {
    // Special-team goals are cut from the goals: 30 give 10 on the power play and 3 shorthanded.
    p->ppg = int(p->gl * 0.35);
    p->shg = int(p->gl * 0.1);
    p->pim = pim;
    p->b1 = b1;
    p->b2 = b2;
    p->b3 = b3;
  }
}

// Fills one profile per skater from the line slots he holds. Skaters without a forward or defence
// slot keep the default profile, which the simulation reads as not playing.
void LineRatings_Build(IGameExecutor* match, int team, LineRatingProfile out[QUICKSIM_SKATERS]) {
  if (!out) return;
  for (int i = 0; i < QUICKSIM_SKATERS; ++i) out[i] = LineRatingProfile{};
  if (!match) return;
  IGameTeams* teams = match->GetTeams();
  IGameSettings* settings = match->GetSettings();
  const int clock = settings->GetRuleOption(RULE_CLOCK);
  const int index = scaleIndex(settings->GetRuleOption(RULE_SKILL), clock);
  // Integer division makes this 1 at clock 5, 2 at clock 10 and 3 at clock 20.
  const int boxScale = (clock / 5 + 2) / 2;

  double forwardUse[QUICKSIM_SKATERS] = {}, defenceUse[QUICKSIM_SKATERS] = {};
  for (int l = 0; l < FORWARD_LINES; ++l)
    for (int k = 0; k < LINE_SIZE; ++k)
      if (const int who = teams->GetLineSlot(LINESLOT_FORWARDS, team, l, k) & 0xFF; who < QUICKSIM_SKATERS)
        forwardUse[who] += LINE_WEIGHTS[l];
  for (int d = 0; d < PAIRS; ++d)
    for (int k = 0; k < PAIR_SIZE; ++k)
      if (const int who = teams->GetLineSlot(LINESLOT_DEFENCE, team, d, k) & 0xFF; who < QUICKSIM_SKATERS)
        defenceUse[who] += PAIR_WEIGHTS[d];

  for (int i = 0; i < QUICKSIM_SKATERS; ++i) {
    // A skater listed in both roles gets the profile of the one with more weight; a tie goes to
    // forward.
    const bool forward = forwardUse[i] >= defenceUse[i];
    const double u = std::min(forward ? forwardUse[i] : defenceUse[i], USAGE_CAP);
    if (u <= 0) continue;
    LineRatingVariants variants;
    LineRatings_Profile(match, team, i, &variants);
    LineRatingProfile p = forward ? variants.forward : variants.defence;
    p.sh = int(p.sh * TABLE_A[index]);
    for (int32_t* v : {&p.gl, &p.as, &p.ppg, &p.shg}) *v = int(*v * TABLE_B[index]);
    for (int32_t* v : {&p.b1, &p.b2, &p.b3}) *v *= boxScale;
    // Usage scales these six values and keeps them at 1 or more, which inSlot() relies on. At the
    // cap of 1.75, 20 goals become 35. Power-play and shorthanded goals and penalty minutes are
    // not scaled by usage.
    for (int32_t* v : {&p.sh, &p.gl, &p.as, &p.b1, &p.b2, &p.b3}) *v = std::max(1, int(*v * u));
    out[i] = p;
  }
}

// Plays the game to its end before returning. The log may be null, and without a match nothing
// happens, not even the seeding.
void QuickSim_PlayGame(IGameExecutor* match, QuickSimDrawLog* log) {
  if (!match) return;
  Game(match, log).Play();
}
