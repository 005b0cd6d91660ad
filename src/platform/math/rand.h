#pragma once
// The platform's random generator: six 32-bit words chained by carries, the
// last one a step counter. Game audio, the match's presentation, cameras and
// the front end draw from it; gameplay decisions use their own generator.

#include <cstdint>

class PlatformRandom {
 public:
  static constexpr int kWords = 6;

  void Seed(uint32_t seed);
  uint32_t LastSeed() const { return seed_; }
  // One step; returns the new s0. Callers reduce it themselves.
  uint32_t Next();
  uint32_t Word(int index) const { return s_[index]; }
  void SetWords(const uint32_t (&words)[kWords]);

 private:
  uint32_t s_[kWords] = {};
  uint32_t seed_ = 0;
};

void RAND_seed(uint32_t seed);
uint32_t RAND_getseed();
uint32_t RAND_next();

// The generator behind the RAND_ functions.
PlatformRandom& RAND_generator();
// Makes the RAND_ functions use generator (tests inject their own); null puts
// the platform's own back.
void RAND_setgenerator(PlatformRandom* generator);
