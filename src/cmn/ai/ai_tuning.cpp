/*
 * Builds the record of gameplay numbers that the match AI reads, by walking one table whose rows
 * pair a record member with the source of its value. A row's source is turned into a float, then
 * stored through the member pointer as a float or a whole number. The shot weights and outcome
 * bias come from two small arrays instead and are added after the walk. Program start runs this
 * with the constants alone; the match's fill runs it again in place and needs the slider record
 * and difficulty level to be set by then.
 */
#include "cmn/ai/ai_tuning.h"

#include <iterator>
#include <variant>

#include "cmn/ai/game_setup.h"
#include "cmn/ai/sliders/sliders.h"

namespace {

// One value of the record: its member, and a constant, a slider-record slot
// or a value for each difficulty level 0-3.
struct Slot {
  int number;
};
struct ByLevel {
  // Indexed directly by the difficulty level, which must lie in 0-3: {15, 11, 8, 7} gives 15 at
  // level 0 and 7 at level 3.
  float values[4];
};
struct TuningRow {
  const char* name;
  const char* reader;
  // Chosen independently of the source below, so a slot can feed a whole-number member, as it does
  // for leaveRinkLevel.
  std::variant<float MatchTuning::*, int32_t MatchTuning::*> member;
  // The initializer's type picks the alternative: 3.0f is a float constant, int32_t{60} a whole
  // one. A new kind of source needs its own test in Fill, or its rows would store 0.
  std::variant<float, int32_t, Slot, ByLevel> source;
};

// Row order carries no meaning, since a row writes just its own member; were a member listed
// twice, the later row would win. A member with no row stays 0 in the constants and keeps its old
// content in a refill, so a new field needs a row here or an assignment in FillShotReading.
// Products such as 14.0f * 48.0f are stored multiplied out, here 672.
const TuningRow kTable[] = {
    {"stoppagePause", "game flow", &MatchTuning::stoppagePause, int32_t{60}},
    {"goalPause", "game flow", &MatchTuning::goalPause, int32_t{160}},
    {"animationMargin", "match world", &MatchTuning::animationMargin, 3.0f},
    {"baseSpeed", "tactician", &MatchTuning::baseSpeed, 20.0f},
    {"speedRatingFactor", "tactician", &MatchTuning::speedRatingFactor, 40.0f},
    {"speedScale", "tactician", &MatchTuning::speedScale, Slot{2}},
    {"minEnergyFactor", "tactician", &MatchTuning::minEnergyFactor, 0.66f},
    {"baseAcceleration", "tactician", &MatchTuning::baseAcceleration, Slot{6}},
    {"accelerationRatingFactor", "tactician", &MatchTuning::accelerationRatingFactor, 1.8f},
    {"sprintAccelerationFactor", "tactician", &MatchTuning::sprintAccelerationFactor, 1.015f},
    {"turnRate", "tactician", &MatchTuning::turnRate, 4.5f},
    {"releaseLead", "locomotion", &MatchTuning::releaseLead, 3.0f},
    {"settleAllowance", "match world", &MatchTuning::settleAllowance, 20.0f},
    {"hardestPickupSpeed", "match world", &MatchTuning::hardestPickupSpeed, 160.0f},
    {"stickHeight", "match world", &MatchTuning::stickHeight, 24.0f},
    {"postReleaseDelay", "match world", &MatchTuning::postReleaseDelay, int32_t{2}},
    {"reachFactor", "match world", &MatchTuning::reachFactor, 22.0f},
    {"goalieReach", "goalie", &MatchTuning::goalieReach, 300.0f},
    {"gravity", "match world", &MatchTuning::gravity, 2.5f},
    {"backwardSkatingAngle", "match world", &MatchTuning::backwardSkatingAngle, 67.0f},
    {"puckFrictionScale", "match world", &MatchTuning::puckFrictionScale, Slot{225}},
    {"puckRestitution", "match world", &MatchTuning::puckRestitution, Slot{226}},
    {"goalieNearFeet", "skater upkeep", &MatchTuning::goalieNearFeet, Slot{400}},
    {"goalieFarFeet", "skater upkeep", &MatchTuning::goalieFarFeet, Slot{401}},
    {"skaterNearFeet", "skater upkeep", &MatchTuning::skaterNearFeet, Slot{402}},
    {"skaterFarFeet", "skater upkeep", &MatchTuning::skaterFarFeet, Slot{403}},
    {"idleSpeedMargin", "off-play idles", &MatchTuning::idleSpeedMargin, 3.0f},
    {"idleSpeedFactor", "off-play idles", &MatchTuning::idleSpeedFactor, 0.99f},
    {"oneTimerWindow", "team object", &MatchTuning::oneTimerWindow, int32_t{10}},
    {"boardElasticity", "puck predictor", &MatchTuning::boardElasticity, Slot{227}},
    {"boardFriction", "puck predictor", &MatchTuning::boardFriction, Slot{229}},
    {"flatPuckSpeed", "puck trajectory", &MatchTuning::flatPuckSpeed, 55.0f},
    {"contactResponse", "puck physics", &MatchTuning::contactResponse, 0.24f},
    {"maxGroundSpeed", "puck physics", &MatchTuning::maxGroundSpeed, 60.0f},
    {"maxRisingSpeed", "puck physics", &MatchTuning::maxRisingSpeed, 25.0f},
    {"leaveRinkSpeed", "puck physics", &MatchTuning::leaveRinkSpeed, 200.0f},
    {"leaveRinkLevel", "puck physics", &MatchTuning::leaveRinkLevel, Slot{223}},
    {"lobLift", "puck physics", &MatchTuning::lobLift, 75.0f},
    {"stickReachFactor", "puck physics", &MatchTuning::stickReachFactor, 89.5f},
    {"handReachFactor", "puck physics", &MatchTuning::handReachFactor, 75.0f},
    {"freePickupSpeed", "puck physics", &MatchTuning::freePickupSpeed, 105.0f},
    {"pickupWindow", "puck physics", &MatchTuning::pickupWindow, 3.0f},
    {"sameTeamWeight", "puck physics", &MatchTuning::sameTeamWeight, 0.9f},
    {"ratingWeightBase", "puck physics", &MatchTuning::ratingWeightBase, 0.9f},
    {"deflectionGain", "puck physics", &MatchTuning::deflectionGain, 1.0f},
    {"deflectionSpeedUp", "puck physics", &MatchTuning::deflectionSpeedUp, 1.35f},
    {"goalieSweepReach", "puck physics", &MatchTuning::goalieSweepReach, 60.0f},
    {"solverLookAhead", "animation solver", &MatchTuning::solverLookAhead, 3.0f},
    {"solverReachScale", "animation solver", &MatchTuning::solverReachScale, 0.75f},
    {"solverMovingSpeedSq", "animation solver", &MatchTuning::solverMovingSpeedSq, 200.0f},
    {"solverConditionDistanceSq", "animation solver", &MatchTuning::solverConditionDistanceSq, 230400.0f},
    {"solverInterceptionBlend", "animation solver", &MatchTuning::solverInterceptionBlend, 3.0f},
    {"solverUserSwitch", "animation solver", &MatchTuning::solverUserSwitch, int32_t{1}},
    {"twoPlayerLookAhead", "two-player animations", &MatchTuning::twoPlayerLookAhead, 2.0f},
    {"twoPlayerBoardMargin", "two-player animations", &MatchTuning::twoPlayerBoardMargin, 10.0f},
    {"passRange", "decision scoring", &MatchTuning::passRange, 14.0f * 48.0f},
    {"passWaitFrames", "decision scoring", &MatchTuning::passWaitFrames, ByLevel{{15, 11, 8, 7}}},
    {"actWaitFrames", "decision scoring", &MatchTuning::actWaitFrames, ByLevel{{15, 11, 8, 7}}},
    {"passDelay", "decision scoring", &MatchTuning::passDelay, 3.0f},
    {"dekePercent", "decision scoring", &MatchTuning::dekePercent, int32_t{10}},
    {"dekeLimitA", "decision scoring", &MatchTuning::dekeLimitA, ByLevel{{90, 90, 86, 83}}},
    {"dekeLimitB", "decision scoring", &MatchTuning::dekeLimitB, ByLevel{{89, 86, 83, 80}}},
    {"goalieRecoveryReach", "goalie", &MatchTuning::goalieRecoveryReach, 306.0f},
    {"goalieIdleTurnLimit", "goalie", &MatchTuning::goalieIdleTurnLimit, 4.79f},
    {"goalieValue2", "goalie", &MatchTuning::goalieValue2, 70.0f},
    {"goalieMoveLateral", "goalie", &MatchTuning::goalieMoveLateral, -1.0f},
    {"goalieValue4", "goalie", &MatchTuning::goalieValue4, 1.0f},
    {"goalieSlideThreshold", "goalie", &MatchTuning::goalieSlideThreshold, 22.0f},
    {"goaliePuckReach", "goalie", &MatchTuning::goaliePuckReach, 128.0f},
    {"goalieValue7", "goalie", &MatchTuning::goalieValue7, 60.0f},
    {"goalieValue8", "goalie", &MatchTuning::goalieValue8, 25.0f},
    {"goalieValue9", "goalie", &MatchTuning::goalieValue9, 1.0f},
    {"goalieValue10", "goalie", &MatchTuning::goalieValue10, 1.35f},
    {"goalieValue11", "goalie", &MatchTuning::goalieValue11, int32_t{6}},
    {"goalieTargetOffset", "goalie", &MatchTuning::goalieTargetOffset, 100.0f},
    {"goaliePost8X", "goalie", &MatchTuning::goaliePost8X, 11.36669f},
    {"goaliePost8Z", "goalie", &MatchTuning::goaliePost8Z, 3.7f},
    {"goaliePost7X", "goalie", &MatchTuning::goaliePost7X, 9.3f},
    {"goaliePost7Z", "goalie", &MatchTuning::goaliePost7Z, 3.7f},
    {"goalieValue17", "goalie", &MatchTuning::goalieValue17, 15.0f},
    {"goalieDropPrediction", "goalie", &MatchTuning::goalieDropPrediction, 5.0f},
    {"goalieLateralTolerance", "goalie", &MatchTuning::goalieLateralTolerance, 40.0f},
    {"goalieHoldLimit", "goalie", &MatchTuning::goalieHoldLimit, int32_t{80}},
    {"goalieValue21", "goalie", &MatchTuning::goalieValue21, int32_t{20}},
    {"goalieValue22", "goalie", &MatchTuning::goalieValue22, 2000.0f},
    {"shotOutcomeRange", "goalie shot reading", &MatchTuning::shotOutcomeRange, int32_t{100}},
    {"shotOffZonePercent", "goalie shot reading", &MatchTuning::shotOffZonePercent, int32_t{55}},
    {"shotPostPercent", "goalie shot reading", &MatchTuning::shotPostPercent, int32_t{95}},
    {"shotNoiseDivisor1", "goalie shot reading", &MatchTuning::shotNoiseDivisor1, int32_t{1}},
    {"shotNoiseDivisor2", "goalie shot reading", &MatchTuning::shotNoiseDivisor2, int32_t{4}},
    {"coverCloseFeet", "defensive coverage", &MatchTuning::coverCloseFeet, 8.0f},
    {"coverCloseCarrierFeet", "defensive coverage", &MatchTuning::coverCloseCarrierFeet, 4.0f},
    {"netGuardFeet", "defensive coverage", &MatchTuning::netGuardFeet, 13.0f},
    {"threatOffsetFeet", "defensive coverage", &MatchTuning::threatOffsetFeet, 10.0f},
    {"tightCoverFeet", "defensive coverage", &MatchTuning::tightCoverFeet, 10.0f},
    {"carrierThreatWeight", "defensive coverage", &MatchTuning::carrierThreatWeight, 3.0f},
    {"zoneEntryFrames", "offensive coach", &MatchTuning::zoneEntryFrames, int32_t{100}},
    {"routeArrival", "zone strategies", &MatchTuning::routeArrival, 120000.0f},
    {"foulThresholdBase", "fouls", &MatchTuning::foulThresholdBase, 0.711f},
    {"foulThresholdStep", "fouls", &MatchTuning::foulThresholdStep, 0.006f},
    {"receiveBase", "puck control", &MatchTuning::receiveBase, 0.3f},
    {"controlMaximum", "puck control", &MatchTuning::controlMaximum, 1.0f},
    {"controlRecovery", "puck control", &MatchTuning::controlRecovery, 0.023f},
    {"pressureRange", "puck control", &MatchTuning::pressureRange, 17.0f * 48.0f},
    {"pressureFloor", "puck control", &MatchTuning::pressureFloor, 1.0f * 48.0f},
    {"pressureFactor", "puck control", &MatchTuning::pressureFactor, 0.03f},
    {"controlLossCountdown", "puck control", &MatchTuning::controlLossCountdown, int32_t{7}},
    {"goalieFightChance", "fights", &MatchTuning::goalieFightChance, int32_t{6}},
    {"instigatorChance", "fights", &MatchTuning::instigatorChance, int32_t{40}},
    {"instigatorPuckFrames", "fights", &MatchTuning::instigatorPuckFrames, int32_t{30}},
    {"fightActionCooldown", "fights", &MatchTuning::fightActionCooldown, int32_t{8}},
    {"helmetRestitution", "loose helmets", &MatchTuning::helmetRestitution, 0.3f},
    {"helmetIceFriction", "loose helmets", &MatchTuning::helmetIceFriction, 0.8f},
};

// Indexed by difficulty level. MATCHTUNING_GetPickupChance takes its upper bound from the size of
// this array, so a further level can be added here alone.
constexpr float kPickupChance[] = {1.0f, 0.99f, 0.97f, 0.95f};

// The shot reading's score weights by difficulty level (speed, distance,
// shooter, angle, condition) and its outcome bias by slider position.
constexpr float kShotWeights[4][5] = {{0.23f, 0.3f, 0.2f, 0.2f, 0.07f},
                                      {0.24f, 0.34f, 0.1f, 0.24f, 0.08f},
                                      {0.25f, 0.34f, 0.05f, 0.27f, 0.09f},
                                      {0.26f, 0.34f, 0.05f, 0.25f, 0.1f}};
// The limit of 7 in FillShotReading is tied to these eight entries; position 4 is the neutral one.
constexpr int32_t kShotOutcomeBias[8] = {10, 7, 4, 2, 0, -2, -6, -10};

// The values chosen by the difficulty level and the outcome-bias slider
// (level 0 and position 0 for the constants).
void FillShotReading(MatchTuning* record, bool withSlots) {
  // The constants are built during static initialization, so with withSlots false neither the
  // sliders nor the game setup is consulted.
  const int level = withSlots ? SLIDERS_Level() : 0;
  // Levels outside the four rows use the nearest one: -1 reads row 0 and 5 reads row 3. The
  // assignments below must follow the column order of the table. A row has to add up to 1, as 0.23
  // + 0.3 + 0.2 + 0.2 + 0.07 does.
  const float* w = kShotWeights[level < 0 ? 0 : level > 3 ? 3 : level];
  record->shotSpeedWeight = w[0];
  record->shotDistanceWeight = w[1];
  record->shotShooterWeight = w[2];
  record->shotAngleWeight = w[3];
  record->shotConditionWeight = w[4];
  // Shifting by 20 and masking keeps one four-bit field of the second slider word. With 5 in that
  // field the position is 5 and the bias stored below is -2.
  const uint32_t position = withSlots ? (g_GameSetup.data.sliders[1] >> 20) & 0xF : 0;
  // Four bits can hold up to 15 while the table ends at 7, so 8-15 share the last entry, -10. The
  // constants use position 0 and so carry a bias of 10.
  record->shotOutcomeBias = kShotOutcomeBias[position > 7 ? 7 : position];
}

// The constants alone read level 0; the match's fill reads its difficulty level.
void Fill(MatchTuning* record, bool withSlots) {
  const int level = withSlots ? SLIDERS_Level() : 0;
  for (const TuningRow& row : kTable) {
    // The source holds one alternative at a time, so one of the four tests below replaces this 0.
    // The table's whole constants are small enough to pass through a float unchanged.
    float value = 0.0f;
    if (const float* constant = std::get_if<float>(&row.source)) value = *constant;
    if (const int32_t* constant = std::get_if<int32_t>(&row.source)) value = static_cast<float>(*constant);
    if (const Slot* slot = std::get_if<Slot>(&row.source)) value = withSlots ? SLIDERS_GetTuning(slot->number) : 0.0f;
    if (const ByLevel* byLevel = std::get_if<ByLevel>(&row.source)) value = byLevel->values[level];
    // The operator here is ->* applied to *member: get_if returns a pointer to the stored member
    // pointer, which has to be read first. For a member of the other type get_if gives null and
    // the line is skipped.
    if (auto member = std::get_if<float MatchTuning::*>(&row.member)) record->**member = value;
    // The cast drops the fraction toward zero, which matters for slot values: 2.9 from a slot
    // would be stored as 2.
    if (auto member = std::get_if<int32_t MatchTuning::*>(&row.member)) record->**member = static_cast<int32_t>(value);
  }
  // The six fields set here have no rows, so without this call they would stay at 0 or at the
  // values of the previous fill.
  FillShotReading(record, withSlots);
}

}  // namespace

MatchTuning MATCHTUNING_Constants() {
  MatchTuning record{};
  Fill(&record, false);
  return record;
}

// Writes over the record without clearing it; record must not be null. Slot values are read during
// the call, so a later slider change has no effect until the next fill.
void MATCHTUNING_Fill(MatchTuning* record) { Fill(record, true); }

// Takes any level by using the nearest end of the array: -1 gives 1.0 and 7 gives 0.95.
float MATCHTUNING_GetPickupChance(int level) {
  constexpr int kLevels = static_cast<int>(std::size(kPickupChance));
  return kPickupChance[level < 0 ? 0 : level < kLevels ? level : kLevels - 1];
}

float MATCHTUNING_GetPickupPenalty(int) { return 0.0f; }

// Gives readers the constants before the first match fill, but slot members such as speedScale and
// puckRestitution are 0 until then. The initializer relies on kTable, which is defined earlier in
// the same source.
MatchTuning g_MatchTuning = MATCHTUNING_Constants();
// A second name for the same object, not a copy, so a fill through either name shows in both.
MatchTuning& AI_Tuning = g_MatchTuning;
