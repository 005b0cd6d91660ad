// Plays one animation script, as a separately stored member holds it, from
// start to end on entity players that take every entity.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "script_players.h"
#include "scripts/anim_script_player.h"

volatile uint32_t g_Sink = 0;

namespace {

constexpr int kMostUpdates = 4096;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // A member's record claims its own size: the loader refuses one past the member.
  if (size < sizeof(ANIMSCRIPT_HEADER)) return 0;
  std::vector<uint8_t> bytes(data, data + size);
  auto* script = reinterpret_cast<ANIMSCRIPT_HEADER*>(bytes.data());
  const uint32_t claimed = SCRIPT_Rec32(script, 4, 0);
  if (claimed < sizeof(ANIMSCRIPT_HEADER) || claimed > size) return 0;
  bytes.resize(claimed);
  script = reinterpret_cast<ANIMSCRIPT_HEADER*>(bytes.data());
  // The bank writes the run-time slots of every record it hands out.
  script->owner = 0;
  script->entry = 0;
  fuzz_scripts::AnimPlayer player;
  const int32_t last = static_cast<int32_t>(SCRIPT_Rec16(script, 4, 10));
  const int frames = player.Play(ANIMSCRIPT_REQUEST{script, nullptr, 0, 0, 0, last, -1});
  uint32_t sum = static_cast<uint32_t>(frames);
  for (int update = 0; update < kMostUpdates && player.Update() > 0; ++update)
    sum += static_cast<uint32_t>(player.GetEntityCount());
  player.Stop();
  for (const fuzz_scripts::EntityPlayer& entity : player.pool)
    sum += entity.sum + entity.segments[0].sum + entity.segments[1].sum;
  g_Sink = sum;
  return 0;
}
