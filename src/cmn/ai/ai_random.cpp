/*
 * Steps the saved state linearly and scales its bits 8 to 23 to the range.
 */
#include "cmn/ai/ai_random.h"

#include "cmn/ai/state/match_state.h"

uint32_t& g_AIRandomState = g_AD.randomState;

int32_t AI_Random(int32_t n, const char*, int) {
  g_AIRandomState = g_AIRandomState * 0xBB40E62Du + 1u;
  uint32_t r = (g_AIRandomState >> 8) & 0xFFFF;
  // With r = 32768 and n = 10 the product 327680 gives 5.
  int32_t product = static_cast<int32_t>(r) * static_cast<int16_t>(n);
  return static_cast<int16_t>(static_cast<uint32_t>(product) >> 16);
}
