#include "cmn/ai/ai_tuning.h"

#include <iterator>
#include <variant>

#include "cmn/ai/sliders/sliders.h"

namespace {

// One value of the record: its member, and a constant or a slider-record slot.
struct Slot {
  int number;
};
struct TuningRow {
  const char* name;
  const char* reader;
  std::variant<float MatchTuning::*, int32_t MatchTuning::*> member;
  std::variant<float, int32_t, Slot> source;
};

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
    {"coverCloseFeet", "defensive coverage", &MatchTuning::coverCloseFeet, 8.0f},
    {"coverCloseCarrierFeet", "defensive coverage", &MatchTuning::coverCloseCarrierFeet, 4.0f},
    {"netGuardFeet", "defensive coverage", &MatchTuning::netGuardFeet, 13.0f},
    {"threatOffsetFeet", "defensive coverage", &MatchTuning::threatOffsetFeet, 10.0f},
    {"tightCoverFeet", "defensive coverage", &MatchTuning::tightCoverFeet, 10.0f},
    {"carrierThreatWeight", "defensive coverage", &MatchTuning::carrierThreatWeight, 3.0f},
};

constexpr float kPickupChance[] = {1.0f, 0.99f, 0.97f, 0.95f};

void Fill(MatchTuning* record, bool withSlots) {
  for (const TuningRow& row : kTable) {
    float value = 0.0f;
    if (const float* constant = std::get_if<float>(&row.source)) value = *constant;
    if (const int32_t* constant = std::get_if<int32_t>(&row.source)) value = static_cast<float>(*constant);
    if (const Slot* slot = std::get_if<Slot>(&row.source)) value = withSlots ? SLIDERS_GetTuning(slot->number) : 0.0f;
    if (auto member = std::get_if<float MatchTuning::*>(&row.member)) record->**member = value;
    if (auto member = std::get_if<int32_t MatchTuning::*>(&row.member)) record->**member = static_cast<int32_t>(value);
  }
}

}  // namespace

MatchTuning MATCHTUNING_Constants() {
  MatchTuning record{};
  Fill(&record, false);
  return record;
}

void MATCHTUNING_Fill(MatchTuning* record) { Fill(record, true); }

float MATCHTUNING_GetPickupChance(int level) {
  constexpr int kLevels = static_cast<int>(std::size(kPickupChance));
  return kPickupChance[level < 0 ? 0 : level < kLevels ? level : kLevels - 1];
}

float MATCHTUNING_GetPickupPenalty(int) { return 0.0f; }

MatchTuning g_MatchTuning = MATCHTUNING_Constants();
MatchTuning& AI_Tuning = g_MatchTuning;
