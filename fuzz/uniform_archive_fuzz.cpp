// Uniforms' archives from any bytes, on a device without block-compressed
// textures: every nested uniform archive is unpacked on its own, then the
// whole archive is the match's "gamedata/jerseys.viv" and both teams'
// uniforms, logos, helmets, masks and name textures are built from it.
#include <cstddef>
#include <cstdint>

#include "cmn/render_qxgl/player_uniform.h"
#include "platform/memory/heap.h"
#include "player_game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzing::PlayerGameFolder() || size > fuzzing::kLargestArchive) return 0;
  fuzzing::ForEachArchiveMember(data, size, [](const uint8_t* member, uint32_t memberSize) {
    void *jersey = nullptr, *gloves = nullptr, *letters = nullptr;
    if (!member || !CPlayerUniform::UnpackUniformArchive(member, memberSize, &jersey, &gloves, &letters, 0)) return;
    for (void* block : {jersey, gloves, letters}) MEM_free(block);
  });
  fuzzing::WriteGameFile(UNIFORM_ARCHIVE, data, size);
  fuzzing::WriteGameFile(UNIFORM_MASK_ARCHIVE, data, size);
  PlayerUniformManager manager;
  manager.Build();
  manager.ReleaseTextures();
  return 0;
}
