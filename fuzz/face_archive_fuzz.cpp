// Face archives from any bytes: every nested face archive is unpacked on its
// own, then the whole archive is the match's "gamedata/faceKolt.viv" and the
// 45 faces are chosen, loaded, copied and built from it.
#include <cstddef>
#include <cstdint>

#include "cmn/render_qxgl/face_manager.h"
#include "player_game_folder.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzing::PlayerGameFolder() || size > fuzzing::kLargestArchive) return 0;
  fuzzing::ForEachArchiveMember(data, size, [](const uint8_t* member, uint32_t memberSize) {
    FaceBlocks blocks;
    if (member && FaceManager::UnpackFaceArchive(member, memberSize, &blocks, 0)) blocks.Free();
  });
  fuzzing::WriteGameFile(FACE_ARCHIVE, data, size);
  FaceManager manager;
  manager.Build();
  for (int person = 0; person <= FACE_ENTRIES; ++person) {
    manager.GetResource(person);
    manager.CreateInstance(person);
  }
  manager.ReleaseModels();
  manager.ReleaseTextures();
  return 0;
}
