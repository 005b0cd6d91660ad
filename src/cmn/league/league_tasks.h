#pragma once
// The units of league work a day queues: each is stepped until its progress
// reaches 1, then deleted by its task list.

#include <cstdint>

#include "cmn/ai/task_scheduler.h"
#include "cmn/league/records/league_game_reader.h"
#include "cmn/league/records/league_period_reader.h"

class League;

class LeagueTask : public CWorkItem {
 public:
  // Does the next piece of work.
  virtual int Step() = 0;
  // The completion fraction in [0, 1].
  virtual float Progress() = 0;

  void Step(float) override { Step(); }
  int Done() override { return Progress() >= 1.0f ? 1 : 0; }
};

// Simulates the date's unplayed games one per step, with both teams' rosters
// loaded; a game that already has a statistics row is passed over.
class LeagueSimGamesTask : public LeagueTask {
 public:
  LeagueSimGamesTask(League* league, uint16_t date);
  using LeagueTask::Step;
  int Step() override;
  float Progress() override;

 private:
  League* league;
  LeagueGameReader games;
  int32_t done = 0;
};

// Calls the league's calendar handler once for every calendar period type
// active on the date, in ascending type order, in one step.
class LeaguePeriodEventTask : public LeagueTask {
 public:
  LeaguePeriodEventTask(League* league, uint16_t date);
  using LeagueTask::Step;
  int Step() override;
  float Progress() override { return done ? 1.0f : 0.0f; }

 private:
  League* league;
  LeaguePeriodReader periods;
  bool done = false;
};

// Generates the season's class of 150 rookies once, then builds the draft
// tables (every team's five picks, none used yet).
class LeagueRookieGenerationTask : public LeagueTask {
 public:
  explicit LeagueRookieGenerationTask(int32_t argument) : argument(argument) {}
  using LeagueTask::Step;
  // The draft builder's result once, then 0.
  int Step() override;
  float Progress() override { return done ? 1.0f : 0.0f; }

 private:
  bool done = false;
  int32_t argument;
};

// Rookies in a franchise's class.
constexpr int32_t LEAGUE_ROOKIE_CLASS = 150;
