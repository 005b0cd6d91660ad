#pragma once
// The draft class generator: rolls rookies by archetype ("tuneRookies.txt"),
// with names from the prospect name files, a class quality that falls along
// a curve as the class fills, and writes each through the rookie writer.

#include <cstdint>

#include "cmn/league/records/league_player_record.h"
#include "cmn/leaguelogic/league_tuning_tables.h"
#include "cmn/leaguelogic/name_generator.h"

constexpr int32_t ROOKIE_ART_ID = 6000;
constexpr int32_t ROOKIE_GOALIE_LIMIT = 40;
constexpr int32_t ROOKIE_FIRST_GOALIE_ARCHETYPE = LEAGUE_SKATER_ARCHETYPES;

class RookieGenerator {
 public:
  // Loads both name files and "tuneRookies.txt" and draws the quality.
  RookieGenerator();
  // Generates and writes n rookies; n.
  int32_t GenerateClass(int32_t n);

  // The steps of a rookie, for tests.
  int32_t ChooseArchetype();
  // A potential from the tiers (at most 99).
  static int32_t DrawPotential();
  // The quality curve at x percent of the class.
  double Curve(double x) const { return a * x * x + b * x + c; }
  // A rookie of the archetype as the writer takes him.
  LeaguePlayerRecord MakeRookie(int32_t archetype, int32_t seasonYear);

  NameGenerator& Names() { return names; }
  int32_t Quality() const { return quality; }
  void SetQuality(int32_t q) { quality = int8_t(q); }
  float Threshold() const { return threshold; }
  int32_t Counter(int32_t archetype) const { return counters[archetype]; }

 private:
  void FitCurve();

  NameGenerator names;
  int32_t counters[LEAGUE_ARCHETYPES] = {};
  int32_t classSize = 0;
  int32_t generated = 0;
  int32_t spread = 4;
  int8_t quality = 0;
  float threshold = 100.0f;
  double a = 0, b = 0, c = 0;
};

// The shared generator: made on first use, freed by Rookie_FreeTemplate.
RookieGenerator* Rookie_GetTemplate();
RookieGenerator* Rookie_CreateTemplate();
void Rookie_FreeTemplate();
