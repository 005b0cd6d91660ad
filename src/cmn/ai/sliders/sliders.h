#pragma once
// Gameplay sliders and the tuning record: the 31 four-bit sliders of the match
// set-up, the difficulty level and the teams' bias settings turned, once at
// match start, into the 405 numeric constants that the match AI, the player
// actions and the puck physics read by slot number.
//
// Slider words (the set-up's four 32-bit words), four bits a slider:
//   word 0: GameSpeed, PuckControl, Fatigue, InjuriesLevel, FightDifficulty,
//           BurstPercent, FatigueRecovery, Acceleration
//   word 1: HitPower, HitDifficulty, HitstickEffect, Aggression, PokeEffect,
//           ShotAccuracy, ShotPower, PassAssist
//   word 2: PassSpeed, SaucerPassSpeed, PassInterceptions, PassFrequency,
//           DumpSpeed, DumpHeight, SoftDumpSpeed, SoftDumpHeight
//   word 3: DumpFrequency, PuckFriction, GlassBreak, PuckElasticity,
//           PuckGravity, ShotBlocking, HookEffect
// A slider's lookup tables have eight entries; values 8 to 15 read entry 7.

#include <cstdint>

constexpr int SLIDERS_SLOTS = 405;
constexpr int SLIDERS_PLAYER_BIAS_SLOT = 280;  // 280 team 0, 281 team 1
constexpr int SLIDERS_GOALIE_BIAS_SLOT = 282;  // 282 team 0, 283 team 1
// The slots the energy code reads: the drain and recovery chances in percent.
constexpr int SLIDERS_DRAIN_CHANCE_SLOT = 177;
constexpr int SLIDERS_RECOVERY_CHANCE_SLOT = 178;

// The sliders by number: word = number / 8, shift = 4 x (number % 8).
enum SliderId {
  SLIDER_GameSpeed = 0, SLIDER_PuckControl, SLIDER_Fatigue, SLIDER_InjuriesLevel, SLIDER_FightDifficulty,
  SLIDER_BurstPercent, SLIDER_FatigueRecovery, SLIDER_Acceleration,
  SLIDER_HitPower, SLIDER_HitDifficulty, SLIDER_HitstickEffect, SLIDER_Aggression, SLIDER_PokeEffect,
  SLIDER_ShotAccuracy, SLIDER_ShotPower, SLIDER_PassAssist,
  SLIDER_PassSpeed, SLIDER_SaucerPassSpeed, SLIDER_PassInterceptions, SLIDER_PassFrequency, SLIDER_DumpSpeed,
  SLIDER_DumpHeight, SLIDER_SoftDumpSpeed, SLIDER_SoftDumpHeight,
  SLIDER_DumpFrequency, SLIDER_PuckFriction, SLIDER_GlassBreak, SLIDER_PuckElasticity, SLIDER_PuckGravity,
  SLIDER_ShotBlocking, SLIDER_HookEffect,
};

// One slot: an integer or a float, as the slot's readers expect.
struct TuningSlot {
  bool isFloat;
  union {
    int32_t i;
    float f;
  };
};

// The slider's raw four-bit value (0 to 15) in the slider words.
int SLIDERS_Value(const uint32_t words[4], SliderId slider);

// Fills the whole record from the slider words, the difficulty level, the
// clock speed, the game mode and the team words of the match set-up.
void SLIDERS_Apply(const uint32_t words[4]);
// Refreshes slots 280 to 283 from the team words and slot 2 from GameSpeed
// (bias or speed settings changed during a match).
void SLIDERS_ApplyTeamTuning();
// The difficulty Level (bits 0-1 of the set-up's rules word).
int SLIDERS_Level();
// Zeroes slots 268 to 271.
void SLIDERS_ClearCurves();

const TuningSlot& SLIDERS_Slot(int slot);
// The slot as a float (an integer slot converted); 0 outside the record.
float SLIDERS_GetTuning(int slot);
// The slot as an integer (a float slot made an integer by FloatToInt); 0 outside.
int32_t SLIDERS_GetInt(int slot);

// Float slot 238 + n for n 0 to 3 (1, 0.99, 0.97, 0.95); 0 outside.
float SLIDERS_GetStep(int n);
// 25, 10, 0, 0 by Level.
float SLIDERS_GetMomentumBonus();

// Per-team values that depend on whether each side has a user controller: a
// user team against a computer team reads the first slot of a pair, any other
// pairing the second (the burst factor: both-same pairings read the first).
int32_t SLIDERS_GetPairValue1(int team);
float SLIDERS_GetGoalieFactor(int team);
float SLIDERS_GetInterceptFactor(int team);
float SLIDERS_GetPairValue2(int team);
float SLIDERS_GetPairValue3(int team);
float SLIDERS_GetPairValue4(int team);
float SLIDERS_GetTeamFactor(int team);
float SLIDERS_GetTeamFactorB(int team);
float SLIDERS_GetPairValue7(int team);
float SLIDERS_GetPairValue8(int team);
float SLIDERS_GetBurstFactor(int team);
int32_t SLIDERS_GetAggressionValue(int team);
