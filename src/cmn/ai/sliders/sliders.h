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
// A slider's value is 0 to 7, the table entry it picks: the words keep four bits, and a value of 8 to 15, which a
// command or a stored block may carry, is read as 7 and clamped to 7 where
// the words enter the set-up (SLIDERS_ClampWords).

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

constexpr int SLIDERS_COUNT = 31;
constexpr int SLIDERS_MAX_VALUE = 7;

// The slider's value in the slider words, 0 to 7 (a four-bit value above 7 reads 7).
int SLIDERS_Value(const uint32_t words[4], SliderId slider);
// Every slider of the words above 7 becomes 7; the unused four bits stay.
void SLIDERS_ClampWords(uint32_t words[4]);

// Fills the whole record from the slider words, the difficulty level, the
// clock speed, the game mode and the team words of the match set-up.
void SLIDERS_Apply(const uint32_t words[4]);
// The match start's fill: the record from the set-up's slider words, then
// the named tuning record (MatchTuning) from its table.
void SLIDERS_ApplyMatchTuning();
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

// The match world's names for three of the accessors above, by what they
// give: the faceoff range of the difficulty (slots 284/285), the check chance
// (the Aggression slider times slot 286/287) and the sprint factor of speed
// mode 3 (the burst factor).
inline int32_t SLIDERS_GetFaceoffRange(int team) { return SLIDERS_GetPairValue1(team); }
inline int32_t SLIDERS_GetCheckChance(int team) { return SLIDERS_GetAggressionValue(team); }
inline float SLIDERS_GetTeamFactorC(int team) { return SLIDERS_GetBurstFactor(team); }
