#pragma once
// The game rules (13 levels, one RULE/LRUL row) and the gameplay tweaks (31
// levels in each of four level sets, TWKS/LTWK rows by LEVE) moved between
// their encoded row texts and a settings value holder. Inside a league the
// league copies are read and written (created on first write); outside one
// the shipped rows are read and updated but never created.

#include <cstdint>

#include "cmn/league/records/league_reader_writer.h"

class RuleLevelSet;
class TweakLevelSet;

// Readers and writers take a manager reference of their own for their life.
class LeagueRulesTweaksBase : public LeagueReaderWriterMixin {
 public:
  LeagueRulesTweaksBase();
  ~LeagueRulesTweaksBase() override;
};

class LeagueRulesReader : public LeagueRulesTweaksBase {
 public:
  // A missing row decodes as an empty text; the set is written either way.
  void ReadLevels(RuleLevelSet* levels);
  void ReadDefaultLevels(RuleLevelSet* levels);
};

class LeagueRulesWriter : public LeagueRulesTweaksBase {
 public:
  bool WriteLevels(const RuleLevelSet* levels);
};

class LeagueTweaksReader : public LeagueRulesTweaksBase {
 public:
  // Level set 0 to 3.
  void ReadLevels(int levelSet, TweakLevelSet* levels);
  void ReadDefaultLevels(int levelSet, TweakLevelSet* levels);
};

class LeagueTweaksWriter : public LeagueRulesTweaksBase {
 public:
  bool WriteLevels(int levelSet, const TweakLevelSet* levels);
};
