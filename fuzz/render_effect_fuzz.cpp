// The effect description reader on any bytes (as 32-bit words): whatever it
// accepts builds, selects, applies its selected techniques to a state block
// and frees without reading a word past the description; whatever it refuses
// leaves an object with no slots and no techniques.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "quiet_prints.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/effects/effect.h"
#include "qxgl/state/geo_prim_state.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzing::QuietPrints();
    QXGL::SetPrintLevel(0);
    return true;
  }();
  (void)ready;
  if (size > (1u << 20)) return 0;
  // Exactly the words given, so that a read past them reaches the sanitizer.
  std::vector<uint32_t> words(size / 4);
  if (!words.empty()) std::memcpy(words.data(), data, words.size() * 4);
  QXGL::ETTObject effect(words.data(), words.size());
  if (!effect.IsBuilt() && (effect.GetSlotCount() != 0 || effect.GetTechniqueCount() != 0)) std::abort();
  for (int32_t slot = 0; slot < effect.GetSlotCount(); ++slot) {
    QXGL::GeoPrimState state;
    effect.SetSlotInUse(slot);
    uint32_t passes = 0;
    if (!effect.Begin(passes, &state)) continue;
    for (uint32_t pass = 0; pass < passes; ++pass) effect.Pass(pass, &state);
  }
  effect.SelectTechniques(1);
  return 0;
}
