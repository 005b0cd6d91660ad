// The front-end player's animation list over any "playeranims.txt" text:
// the list is read against the four known animations and then driven for
// 1,000 updates over a model that finishes at random, with frames and
// lengths taken from the text's own bytes. Every pick must be a known
// animation other than the first, and nothing may touch a byte outside the
// table.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "cmn/fesystem/fe_anim_list.h"
#include "platform/math/runtime_rand.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"
#include "quiet_prints.h"

namespace {

void QuietError(const char*, ...) {}

class Model final : public FEAnimModel {
 public:
  void PlayAnimation(int index, float) override {
    if (index <= 0 && starts > 0) std::abort();
    ++starts;
  }
  bool IsPlaying() const override { return playing; }
  int starts = 0;
  bool playing = true;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzing::QuietPrints();
    PRINT_seterroroutput(QuietError);
    return NSMEM_ensureinit();
  }();
  if (!ready || size > (1u << 16)) return 0;
  const uint32_t known[4] = {0, NameHash("PSKP04_F2180RFP2"), NameHash("PSKP04_TRANSP_T3"),
                             NameHash("PSKP04_TRANSP_T4")};
  FEAnimList list;
  list.LoadText("playeranims.txt", std::string_view(reinterpret_cast<const char*>(data), size), known, 4);
  Model model;
  RuntimeRandom random;
  random.Seed(static_cast<uint32_t>(size));
  list.SetModel(&model, true);
  list.SetRandom(&random);
  for (int i = 0; i < 1000; ++i) {
    const uint8_t byte = size ? data[static_cast<size_t>(i) % size] : 0;
    model.playing = (byte & 1) != 0;
    list.Update(static_cast<float>(byte), static_cast<float>(byte ^ 0x5A) - 10.0f);
    if (list.Current() < 0 || list.Current() >= 4) std::abort();
  }
  return 0;
}
