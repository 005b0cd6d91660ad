#pragma once
// The runtime's 15-bit random generator (values 0..32767): a linear
// congruential generator over a 32-bit state whose bits 16-30 are the value.
// Only the director scripts draw from it; gameplay uses AI_Random and the
// presentation RAND_next.

#include <cstdint>

class RuntimeRandom {
 public:
  static constexpr int kMax = 32767;

  void Seed(uint32_t seed) { state_ = seed; }
  uint32_t State() const { return state_; }
  int Next();

 private:
  uint32_t state_ = 1;
};

void RUNTIME_srand(uint32_t seed);
int RUNTIME_rand();
// The generator behind RUNTIME_rand (tests inject their own; null puts the
// runtime's own back).
RuntimeRandom& RUNTIME_randgenerator();
void RUNTIME_setrandgenerator(RuntimeRandom* generator);
