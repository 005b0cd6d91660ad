#pragma once
// The two value objects in which the settings objects and the league code move
// levels: the 13 rule levels and the 31 AI-option (tweak) levels of one
// difficulty level. The database's rule and tweak readers fill them and its
// writers store them.

#include <cstdint>

template <int N>
class LevelSet {
 public:
  static constexpr int kCount = N;

  virtual ~LevelSet() = default;

  // 0 for an index outside 0 .. N-1.
  int32_t Get(int index) const { return index >= 0 && index < N ? levels[index] : 0; }
  // An index outside 0 .. N-1 is ignored.
  void Set(int index, int32_t value) {
    if (index >= 0 && index < N) levels[index] = value;
  }

 private:
  int32_t levels[N] = {};
};

// 0 difficulty level, 1 clock speed minus 5, 2 penalties, 3 fighting,
// 4 offsides, 5 icing, 6 two-line pass, 7 injuries, 8 referee type, 9 rink
// type, 10 tie break, 11 minor penalty, 12 hero player.
class RuleLevelSet final : public LevelSet<13> {};

// 0 GameSpeed, 1 PuckControl, 2 Fatigue, 3 InjuriesLevel, 4 FightDifficulty,
// 5 BurstPercent, 6 FatigueRecovery, 7 Acceleration, 8 HitPower,
// 9 HitDifficulty, 10 HitstickEffect, 11 Aggression, 12 PokeEffect,
// 13 ShotAccuracy, 14 ShotPower, 15 PassAssist, 16 PassSpeed,
// 17 SaucerPassSpeed, 18 PassInterceptions, 19 PassFrequency, 20 DumpSpeed,
// 21 SoftDumpHeight, 22 SoftDumpSpeed, 23 DumpHeight, 24 DumpFrequency,
// 25 PuckFriction, 26 GlassBreak, 27 PuckElasticity, 28 PuckGravity,
// 29 ShotBlocking, 30 HookEffect.
class TweakLevelSet final : public LevelSet<31> {};
