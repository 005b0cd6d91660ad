#pragma once
// The franchise tuning tables the league logic reads: the upgrade effects,
// the player morale model and the trading values. They live for the whole run and start at their
// built-in defaults (all zero); the tuning readers overwrite what their files
// name, and tests set them directly.

#include <cstdint>

constexpr int32_t LEAGUE_UPGRADE_AREAS = 10;
constexpr int32_t LEAGUE_UPGRADE_LEVELS = 10;

// The upgrade areas in the general-manager record's order.
enum LeagueUpgradeArea : int32_t {
  UPGRADE_SCOUTING, UPGRADE_MEDICAL, UPGRADE_COACHING, UPGRADE_MARKETING, UPGRADE_LEGAL,
  UPGRADE_EQUIPMENT, UPGRADE_TRAVEL, UPGRADE_WORKOUT, UPGRADE_PRACTICE, UPGRADE_LOCKER_ROOM,
};

struct LeagueUpgradeEffects {
  int32_t effect[LEAGUE_UPGRADE_AREAS][LEAGUE_UPGRADE_LEVELS];
};

struct LeagueMoraleModel {
  int32_t teamPointsThresholds[5];
  int32_t teamPointsModifiers[5];
  int32_t iceTimeOverallThresholds[4];
  int32_t iceTimeOverallTargets[4];
  int32_t iceTimeThresholds[5];
  int32_t iceTimeModifiers[5];
  int32_t lockerModifiers[10];
  int32_t moralThresholds[6];
  int32_t moralModifiers[6];
  float varrowModifier[2];
};

LeagueUpgradeEffects& LeagueTuning_UpgradeEffects();
LeagueMoraleModel& LeagueTuning_MoraleModel();
// Puts both tables back to their built-in defaults.
void LeagueTuning_ResetRatingTables();

constexpr int32_t LEAGUE_PICK_ROUNDS = 5;
constexpr int32_t LEAGUE_PICK_POSITIONS = 30;

// The trade logic's values ("tuneTrading.txt").
struct LeagueTradingTuning {
  int32_t draftPickChances;  // percent, 1..100
  int32_t offerInfluence;
  int32_t minimumGames;
  int32_t bestValue;
  // Deduction from the best value by round and pick position.
  int32_t roundTable[LEAGUE_PICK_ROUNDS][LEAGUE_PICK_POSITIONS];
};

// The built-in trading values.
LeagueTradingTuning LeagueTuning_DefaultTrading();
LeagueTradingTuning& LeagueTuning_Trading();
// Puts the trading values back to their built-in defaults.
void LeagueTuning_ResetTrading();

// The day effects ("tuneDayEffect.txt"): rows game, short, medium and long
// practice, day off; three values each.
constexpr int32_t LEAGUE_DAY_KINDS = 5;
struct LeagueDayEffects {
  int32_t rows[LEAGUE_DAY_KINDS][3];
};

// The attendance modifiers ("tuneAttendance.txt").
struct LeagueAttendanceTuning {
  int32_t lastSeason[6];
  int32_t prestige[7];
  int32_t marketingLevel[10];
  int32_t homeWin[8];
  int32_t visitWin[8];
  int32_t nightOfWeek[2];
  int32_t playoff[5];
  int32_t franchiseYear;
};

// The TV contracts ("tuneTVContract.txt").
struct LeagueTVContractTuning {
  int32_t contractDollars[6];
  int32_t prestige[6];
  int32_t franchiseYear;
};

// A bracket of accomplishment points: lower and upper bound and the points.
struct LeagueAccomplishmentBracket {
  int32_t lower, upper, points;
};

// The general managers' accomplishment points ("tuneGMAccomplishments.txt").
struct LeagueAccomplishments {
  int32_t tradePoints, tradeCap;
  int32_t awardPoints, awardCap;
  int32_t sellOutPoints, sellOutSecond;
  LeagueAccomplishmentBracket draftPosition[3];
  LeagueAccomplishmentBracket attendance[5];
  LeagueAccomplishmentBracket profit[5];
  LeagueAccomplishmentBracket playoffs[5];  // lower: the round reached; upper unused
  LeagueAccomplishmentBracket gmRankings[6];
};

constexpr int32_t LEAGUE_GM_CATEGORIES = 3;
constexpr int32_t LEAGUE_FREE_AGENT_KINDS = 5;
constexpr int32_t LEAGUE_FREE_AGENT_SITUATIONS = 4;

// One general-manager category of "gm_contract_logic.txt".
struct LeagueGMCategory {
  int16_t prestigePositionsWanted[3];  // forwards, defence, goalies
  float prestigePositionFillingInterest;
  float draftPickPositionFillingInterest;
  float highPricedWhenSalaryLow;
  float highPricedWhenSalaryHigh;
  float signingDraftPicksWhenSalaryHigh;
  float moreExperiencedFreeAgents;
  float renewingNumberOnePlayer;
  float expensesTooMuch;   // fraction
  float revenuesTooLow;    // fraction
  float lastTenLostWorry;  // fraction
  int16_t evaluateEveryXOf100;
  // Kinds high-priced older, high prestige, younger better, cheap, young; the
  // situations team sucks, revenues low, costs high, needs to be tougher.
  float freeAgentInterest[LEAGUE_FREE_AGENT_KINDS][LEAGUE_FREE_AGENT_SITUATIONS];
};

struct LeagueGMContractLogic {
  LeagueGMCategory categories[LEAGUE_GM_CATEGORIES];  // lots of money, average, cheap
};

constexpr int32_t LEAGUE_ARCHETYPES = 14;
constexpr int32_t LEAGUE_SKATER_ARCHETYPES = 9;
constexpr int32_t LEAGUE_ARCHETYPE_ENTRIES = 22;  // goalie rows use the first 20

// Rookie generation ("tuneRookies.txt").
struct LeagueRookieTuning {
  uint8_t potentialHighMin, potentialHighRange;
  uint8_t potentialMediumMin, potentialMediumRange;
  uint8_t potentialLowMin, potentialLowRange;
  int32_t potentialHighPercentage, potentialMediumPercentage, potentialLowPercentage;
  int16_t archetypes[LEAGUE_ARCHETYPES][LEAGUE_ARCHETYPE_ENTRIES];
};

// The built-in tables.
LeagueAccomplishments LeagueTuning_DefaultAccomplishments();
LeagueGMContractLogic LeagueTuning_DefaultGMContractLogic();
LeagueRookieTuning LeagueTuning_DefaultRookies();

LeagueDayEffects& LeagueTuning_DayEffects();
LeagueAttendanceTuning& LeagueTuning_Attendance();
LeagueTVContractTuning& LeagueTuning_TVContract();
LeagueAccomplishments& LeagueTuning_Accomplishments();
LeagueGMContractLogic& LeagueTuning_GMContractLogic();
LeagueRookieTuning& LeagueTuning_Rookies();
// Puts the franchise tables of the general managers, days, attendance, TV
// contracts and rookies back to their built-in defaults.
void LeagueTuning_ResetFranchiseTables();
