#pragma once
// Franchise money and standing: the TV contract a team's prestige earns, the
// home crowd of a game, and the general managers' accomplishment points.

#include <cstdint>

#include "cmn/league/records/league_gm_info_reader.h"
#include "cmn/leaguelogic/gm_brain.h"

// The playoff-run base of a team's prestige (PRUN 0, 1-2, 3-4, 5 and up).
int32_t GMFinances_PrestigeBase(int32_t playoffRun);

class TVContract {
 public:
  // Reads the team's prestige and, with readFile, "tuneTVContract.txt";
  // every contract value grows by the franchise-year modifier.
  explicit TVContract(int32_t team, bool readFile = true);
  // The contract value of the first bracket the prestige reaches (the lowest
  // bracket when it reaches none), in millions.
  int32_t Negotiate() const;

 private:
  int32_t prestige = 0;
  int32_t dollars[6] = {};
  int32_t thresholds[6] = {};
};

// The inputs of a home crowd, kept for tests.
struct AttendanceInputs {
  int32_t prestige = 0;        // without its playoff-run base
  int32_t marketing = 0;
  int32_t lastSeason = 5;      // 0 champion .. 4 out in round 1, 5 no playoffs
  int32_t ticketPrice = 0;
  int32_t homePercent = 50;
  int32_t visitorPercent = 50;
  int32_t playoffRound = 0;
  int32_t weekend = 0;
  int32_t seasonYear = 2003;
};

class Attendance {
 public:
  // Gathers the inputs of both teams at the league's current date.
  Attendance(int32_t home, int32_t visitors);
  explicit Attendance(const AttendanceInputs& inputs) : in(inputs) {}
  // The crowd in percent of the arena, 0..100.
  int32_t Percent() const;
  const AttendanceInputs& Inputs() const { return in; }

 private:
  AttendanceInputs in;
};

// A team's points percentage for the attendance: 50 before its fifth game.
int32_t Attendance_TeamPercent(int32_t team, int32_t seasonYear, bool playoffs);

class GMAccomplishments {
 public:
  // Loads the team's points and sets the multiplier (100 - 0.003 x EPTS).
  explicit GMAccomplishments(int32_t team);
  // Adds the points of every item of the group (0..3) and writes the record
  // when anything was earned; the points gained.
  int32_t Score(int32_t group, const GMAccomplishmentFacts& facts);
  double Multiplier() const { return multiplier; }

 private:
  LeagueGMRecord gm{};
  int32_t startPoints = 0;
  double multiplier = 100.0;
};
