// Least random generator: seeding keeps the state the generator starts from;
// the generator step itself comes with the math library.
#include "platform/rand.h"

namespace {

struct RandState {
  uint32_t s[6];
  uint32_t seed;
};

RandState state;

}  // namespace

void RAND_seed(uint32_t seed) {
  state.seed = seed;
  state.s[0] = seed - 231928234u;
  state.s[1] = seed - 2010044695u;
  state.s[2] = seed - 970662609u;
  state.s[3] = seed + 117621916u;
  state.s[4] = seed - 1640677507u;
  state.s[5] = seed + 1876900708u;
}

uint32_t RAND_getseed() { return state.seed; }
