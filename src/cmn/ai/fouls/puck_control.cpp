/*
 * Keeps the puck holder's control value, the puckControl field of his record. A receive sets it,
 * the frame's recovery raises it towards the maximum and then takes off the pressure of near
 * opponents, and hits subtract a loss that depends on the hit type, slider P and his rating. Both
 * drains end in the same place: once the value falls below zero, loseThePuck clears it and
 * releases the puck. The hit count and last hit type are file-wide, not kept per player.
 */
#include "cmn/ai/fouls/puck_control.h"

#include <algorithm>

#include "cmn/ai/ai_tuning.h"
#include "cmn/ai/faceoff/faceoff.h"
#include "cmn/ai/flow/match_rules.h"
#include "cmn/ai/game_setup.h"
#include "cmn/ai/locomotion/locomotion.h"
#include "cmn/ai/puck/puck.h"
#include "cmn/ai/shots/shot_machine.h"
#include "cmn/ai/skaters/skaters.h"
#include "cmn/ai/world/ai_object.h"
#include "cmn/ai/world/ai_world.h"
#include "cmn/ai/world/object_queries.h"
#include "platform/runtime/print.h"

namespace {
constexpr int kHandlingRating = 8;
constexpr int kBalanceRating = 7;
constexpr int kPressureRating = 11;
constexpr int kFaceoffDraw = 6;
// The role record flag that doubles the handling bonus of a receive.
constexpr uint32_t kStrongReceive = 0x1000;
constexpr int kBodyCheckHit = 4;
constexpr float kSensitivity[8] = {0.28f, 0.23f, 0.2f, 0.18f, 0.12f, 0.05f, 0.0f, 0.0f};
constexpr float kMultiplier[8] = {1.22f, 1.16f, 1.08f, 1.0f, 0.95f, 0.9f, 0.8f, 0.6f};
// Losses by level 0-3 for the level-scaled hit types 0, 1 and 11.
constexpr float kDekeLoss[4] = {0.04f, 0.09f, 0.11f, 0.13f};
constexpr float kStanceLoss[4] = {0.25f, 0.33f, 0.48f, 0.65f};
constexpr float kChoiceLoss[4] = {0.12f, 0.16f, 0.24f, 0.32f};
// Entries 0 and 1 are fillers, since those types take their loss from the level tables; type 11
// lies past the end and has its own case.
constexpr float kFixedLoss[] = {0, 0, 0.48f, 0.8f, 1.1f, 0.3f, 0.92f, 0.15f, 0.95f, 0.15f, 0.1f};

int32_t hits = 0;
int32_t lastHitType = -1;

uint32_t sliderP() { return (g_GameSetup.data.sliders[0] >> 4) & 0xF; }

int skillLevel() { return static_cast<int>(RULESWORD_Field(0, 3)); }

bool isGoalie(const Skater* record) { return SKATER_IsGoalie(record->handle); }

// The control is cleared before the object lookup, so it reads zero even when no object exists.
// The puck is released only if he still has it.
void loseThePuck(Skater* holder) {
  holder->puckControl = 0.0f;
  CAIObject* object = AI_GetObject(holder->handle);
  if (!object) return;
  object->fields.frameCountdown = AI_Tuning.controlLossCountdown;
  if (object->HasPuck()) object->ReleasePuck(AI_GetPuck(), 0);
  PRINT_print(PRINT_GENERAL, "CPuckReceive::Lose - %d loses the puck\n", holder->handle);
}
}  // namespace

float PUCKCTL_Pressure(float distance) {
  if (distance >= AI_Tuning.pressureRange) return 0.0f;
  // The floor distance or less gives 100, halfway between floor and range gives 50, and the range
  // itself gives 0.
  return (AI_Tuning.pressureRange - std::max(distance, AI_Tuning.pressureFloor)) * 100.0f /
         (AI_Tuning.pressureRange - AI_Tuning.pressureFloor);
}

// The slider holds 0 to 15 but the table has eight entries, so 8 to 15 read the last one.
float PUCKCTL_HitSensitivity() { return kSensitivity[std::min<uint32_t>(sliderP(), 7)]; }

float PUCKCTL_HitMultiplier() { return kMultiplier[std::min<uint32_t>(sliderP(), 7)]; }

float PUCKCTL_HitLoss(int type, float rating7) {
  // A full rating gives a factor of 1. A rating of 0 at sensitivity 0.28 gives 1 + 0.5 x 0.28 =
  // 1.14, the largest increase.
  const float b = 1.0f + (1.0f - (rating7 * 0.5f + 0.5f)) * PUCKCTL_HitSensitivity();
  const int level = skillLevel();
  switch (type) {
    case 0: return kDekeLoss[level] * b;
    case 1: return kStanceLoss[level] * b;
    case 11: return kChoiceLoss[level] * b;
    default: return type >= 0 && type < int(std::size(kFixedLoss)) ? kFixedLoss[type] : 0.0f;
  }
}

void PUCKCTL_SetReceived(Skater* holder) {
  if (!holder) return;
  const float handling = PLAYER_GetRatingFraction(holder, kHandlingRating);
  float control = AI_Tuning.receiveBase + handling * AI_Tuning.receiveBase;
  if (holder->role && (holder->role->zoneFlags & kStrongReceive)) control += handling * AI_Tuning.receiveBase;
  // The draw overrides the rating result, so this test must come last.
  if (FACEOFF_GetState() == kFaceoffDraw) control = AI_Tuning.controlMaximum;
  holder->puckControl = control;
}

void PUCKCTL_Recover(Skater* holder) {
  if (isGoalie(holder)) {
    holder->puckControl = AI_Tuning.controlMaximum;
    return;
  }
  const CLocomotion* locomotion = LOCO_Get(holder->handle);
  // A turn to backward stops the recovery but not the pressure below.
  if (!locomotion || !locomotion->InState(LOCO_TURN_TO_BACKWARD)) {
    const float recovery = PLAYER_GetRatingFraction(holder, kHandlingRating) * AI_Tuning.controlRecovery;
    holder->puckControl = std::min(AI_Tuning.controlMaximum, holder->puckControl + recovery);
  }
  const int guardLimit = SKATER_PLAYERS;
  int guard = 0;
  for (int handle = SHOT_PlayerChainFirst(holder->otherTeam); handle >= 0 && guard < guardLimit;
       handle = SHOT_PlayerChainNext(handle), ++guard) {
    const CAIObject* opponent = AI_GetObject(handle);
    if (!opponent) continue;
    const float d = GetPuckDistance(*opponent);
    // Stopping at the first opponent out of range counts on a chain that runs nearest first.
    if (d >= AI_Tuning.pressureRange) break;
    const Skater* record = SKATER_Get(handle);
    const float factor = SKATER_IsGoalie(handle) ? AI_Tuning.pressureFactor
                                                 : PLAYER_GetRatingFraction(record, kPressureRating) * AI_Tuning.pressureFactor;
    holder->puckControl -= PUCKCTL_Pressure(d) * 0.01f * factor;
    if (holder->puckControl < 0.0f) {
      loseThePuck(holder);
      return;
    }
  }
}

void CPuckReceive::OnHit(int type) {
  Skater* holder = Holder();
  if (!holder || isGoalie(holder)) return;
  const CAIObject* object = AI_GetObject(holder->handle);
  if (type != kBodyCheckHit && object && SOLVER_MoveDueWithin(object, 1.0f)) return;
  ++hits;
  lastHitType = type;
  const float loss = PUCKCTL_HitLoss(type, PLAYER_GetRatingFraction(holder, kBalanceRating));
  // A body check takes its fixed 1.1 unscaled; type 2 at slider 0 takes 0.48 x 1.22 = 0.5856.
  Lose(type == kBodyCheckHit ? loss : loss * PUCKCTL_HitMultiplier());
}

void CPuckReceive::Lose(float amount) {
  Skater* holder = Holder();
  if (!holder) return;
  holder->puckControl -= amount;
  if (holder->puckControl < 0.0f) loseThePuck(holder);
}

float CPuckReceive::GetControl() {
  const Skater* holder = Holder();
  return holder ? holder->puckControl : 0.0f;
}

int32_t PUCK_GetHitCount() { return hits; }

int32_t PUCK_GetLastHitType() { return lastHitType; }
