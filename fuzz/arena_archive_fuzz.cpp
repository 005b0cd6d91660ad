// Arena archives from any bytes: the input is the match's
// "gamedata/arena.viv", and the nine arena components load from it through
// the arena file loader, once for the league arena of team value 0 and once
// for the international arena of team value 7; every nested archive, member
// lookup, shape file and model the load meets comes from the bytes.
#include <cstddef>
#include <cstdint>

#include "cmn/render_qxgl/arena_components.h"
#include "cmn/render_qxgl/arena_file_loader.h"
#include "platform/memory/memory.h"
#include "player_game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzing::PlayerGameFolder() || size > fuzzing::kLargestArchive) return 0;
  // The components and what they load live in the rendering category, taken
  // with the match's first memory phase: without it every load stops at the
  // components' container.
  static const bool rendering = [] {
    CNSMem::Get(0);
    return CNSMem::IsCategoryActive(MEMCAT_RENDERING);
  }();
  if (!rendering) return 0;
  fuzzing::WriteGameFile(ARENA_ARCHIVE, data, size);
  for (const int team : {0, 7}) {
    ArenaComponents* arena = ArenaComponents::Create(kArenaAllComponents);
    if (!arena) return 0;
    ArenaFileLoader loader;
    for (int i = 0; i < ARENA_COMPONENTS; ++i) loader.AddComponent(arena->InLoadOrder(i));
    ArenaInfo info;
    for (int index : {0, 2, 6, 7, 16}) info.values[index] = static_cast<int16_t>(team);
    info.values[ArenaInfo::kRinkKind] = static_cast<int16_t>(team != 0);
    loader.Load(info, nullptr);
    ArenaComponents::Destroy();
  }
  return 0;
}
