/*
 * Seeding and drawing both go through current, so swapping the generator redirects the two
 * together.
 */
#include "platform/math/runtime_rand.h"

namespace {

constexpr uint32_t kMultiplier = 214013u;
constexpr uint32_t kIncrement = 2531011u;
constexpr int kValueShift = 16;

RuntimeRandom runtimeGenerator;
RuntimeRandom* current = &runtimeGenerator;

}  // namespace

int RuntimeRandom::Next() {
  // Unsigned arithmetic wraps modulo 2^32; from the initial state 1 this gives 2745024, whose
  // value is 41.
  state_ = state_ * kMultiplier + kIncrement;
  return static_cast<int>((state_ >> kValueShift) & kMax);
}

void RUNTIME_srand(uint32_t seed) { current->Seed(seed); }

int RUNTIME_rand() { return current->Next(); }

RuntimeRandom& RUNTIME_randgenerator() { return *current; }

void RUNTIME_setrandgenerator(RuntimeRandom* generator) { current = generator ? generator : &runtimeGenerator; }
