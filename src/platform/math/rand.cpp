#include "platform/math/rand.h"

namespace {

PlatformRandom platformGenerator;
PlatformRandom* current = &platformGenerator;

// word += addend (+ carry in); the carry out is 1 when the word came out below
// its old value.
uint32_t addWithCarry(uint32_t& word, uint32_t addend) {
  const uint32_t old = word;
  word += addend;
  return word < old ? 1u : 0u;
}

}  // namespace

void PlatformRandom::Seed(uint32_t seed) {
  seed_ = seed;
  s_[0] = seed - 231928234u;
  s_[1] = seed - 2010044695u;
  s_[2] = seed - 970662609u;
  s_[3] = seed + 117621916u;
  s_[4] = seed - 1640677507u;
  s_[5] = seed + 1876900708u;
}

void PlatformRandom::SetWords(const uint32_t (&words)[kWords]) {
  for (int i = 0; i < kWords; ++i) s_[i] = words[i];
}

// Each word adds the one just updated below it, so one call mixes the whole
// chain from the counter up to s0.
uint32_t PlatformRandom::Next() {
  uint32_t carry = addWithCarry(s_[4], s_[5]);
  carry = addWithCarry(s_[3], s_[4] + carry);
  carry = addWithCarry(s_[2], s_[3] + carry);
  carry = addWithCarry(s_[1], s_[2] + carry);
  s_[0] += s_[1] + carry;
  if (++s_[5] == 0) {
    for (int i = 4; i >= 0; --i)
      if (++s_[i] != 0) break;
  }
  return s_[0];
}

void RAND_seed(uint32_t seed) { current->Seed(seed); }

uint32_t RAND_getseed() { return current->LastSeed(); }

uint32_t RAND_next() { return current->Next(); }

PlatformRandom& RAND_generator() { return *current; }

void RAND_setgenerator(PlatformRandom* generator) { current = generator ? generator : &platformGenerator; }
