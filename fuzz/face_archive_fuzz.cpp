// Face archives from any bytes: every nested face archive is unpacked on its
// own, then the whole archive is the match's "gamedata/faceKolt.viv" and the
// 45 faces are chosen, loaded, copied and built from it.
#include <cstddef>
#include <cstdint>

#include "cmn/render_qxgl/face_manager.h"
#include "platform/files/bigfile.h"
#include "player_game_folder.h"

namespace {

// Larger archives only cost time: the readers are the same.
constexpr size_t kLargestArchive = 1 << 20;

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (!fuzzing::PlayerGameFolder() || size > kLargestArchive) return 0;
  const int64_t members = BIGF_entries(data, size);
  for (int64_t i = 0; i < members; ++i) {
    uint32_t memberSize = 0;
    const uint8_t* member = BIGF_databyindex(data, size, static_cast<int>(i), &memberSize);
    FaceBlocks blocks;
    if (member && FaceManager::UnpackFaceArchive(member, memberSize, &blocks, 0)) blocks.Free();
  }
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
