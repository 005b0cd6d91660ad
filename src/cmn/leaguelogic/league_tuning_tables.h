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
