// Any bytes as either prospect name file (the first byte picks which, the
// other file empty or the same bytes), then 1,000 draws: every name handed
// out is terminated within its field, a draw fails only when no region has
// both lists, and the draws end.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string_view>

#include "cmn/leaguelogic/name_generator.h"
#include "platform/math/runtime_rand.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size == 0) return 0;
  const std::string_view text(reinterpret_cast<const char*>(data + 1), size - 1);
  NameGenerator names;
  switch (data[0] % 3) {
    case 0: names.LoadTexts(text, ""); break;
    case 1: names.LoadTexts("", text); break;
    default: names.LoadTexts(text, text); break;
  }
  size_t lastNames = 0;
  for (int32_t r = 0; r < PROSPECT_REGIONS; ++r)
    if (!names.FirstNames(r).empty()) lastNames += names.LastNames(r).size();
  RUNTIME_srand(data[0]);
  for (int i = 0; i < 1000; ++i) {
    char first[24], last[24];
    int32_t number = 0;
    std::memset(first, 'x', sizeof first);
    std::memset(last, 'x', sizeof last);
    const bool picked = names.PickName(first, sizeof first, last, sizeof last, &number);
    if (std::memchr(first, 0, sizeof first) == nullptr || std::memchr(last, 0, sizeof last) == nullptr) std::abort();
    if (picked != (lastNames != 0)) std::abort();
  }
  return 0;
}
