// The library's own generator: six 32-bit words added into each other with
// carries, the lowest word counting up; the draw is the top word.
#include <cstdint>

#include "sound/voices/voices.h"

namespace {

constexpr uint32_t kSeeds[6] = {0xF22D0E56, 0x883126E9, 0xC624DD2F, 0x0702C49C, 0x9E353F7D, 0x6FDF3B64};

uint32_t words[6];

}  // namespace

void SND_seedrandom(int32_t addend) {
  for (int i = 0; i < 6; ++i) words[i] = kSeeds[i] + static_cast<uint32_t>(addend);
}

uint32_t SND_random() {
  const uint32_t n4 = words[4] + words[5];
  uint32_t carry = n4 < words[5] || n4 < words[4] ? 1 : 0;
  words[4] = n4;
  for (int i = 3; i >= 0; --i) {
    const uint32_t old = words[i];
    words[i] = old + words[i + 1] + carry;
    carry = words[i] < old ? 1 : 0;
  }
  for (int i = 5; i >= 0; --i)
    if (++words[i] != 0) break;
  return words[0];
}
