// A skeleton over any module bytes: the module loads (or is refused), its
// "Skeleton" record is checked before it is bound and evaluated into the
// shared buffer, and every "Bone" symbol and a few names are looked up,
// without touching a byte outside the image or the buffer.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>

#include "anim/skeleton/anim_buffer.h"
#include "anim/skeleton/skeleton.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "qxgl/loader/dynamic_loader.h"
#include "quiet_prints.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const bool ready = [] {
    fuzzing::QuietPrints();
    NSMEM_ensureinit();
    return MEM_aliasheap(MEMCAT_ANIMATION, MEMCAT_SYSTEM);
  }();
  (void)ready;
  if (size == 0 || size > (1u << 20)) return 0;
  void* image = MEM_alloc("fuzz skeleton", static_cast<int32_t>(size), 0);
  if (!image) return 0;
  std::memcpy(image, data, size);
  {
    CSkeleton skeleton;
    skeleton.Load(image, -1);
    if (DynamicLoader* module = skeleton.Module()) {
      int32_t cursor = 0;
      DynamicLoader::Symbol symbol;
      while (module->FindSymbol("Bone", &cursor, &symbol)) {
        const char* dot = std::strchr(symbol.name, '.');
        if (dot) skeleton.FindBone(dot + 1);
      }
    }
    for (const char* name : {"hips", "stickHeel", "", "a.b"}) skeleton.FindBone(name);
    skeleton.GetBoneMatrices(0, CSkeleton::kSkinMatrices, 0);
  }
  QXGLAnimationBuffer_Shutdown(0);
  MEM_free(image);
  return 0;
}
