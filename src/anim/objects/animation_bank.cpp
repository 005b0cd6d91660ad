#include "anim/objects/animation_bank.h"

#include <new>

#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/loader/dynamic_loader.h"

namespace QXGLAnim {
namespace {

Pool* pool = nullptr;
void* reservedByte = nullptr;

class LoaderBounds : public DataBounds {
 public:
  explicit LoaderBounds(const DynamicLoader* loader) : loader(loader) {}
  uint32_t BytesAt(const void* address) const override { return loader->BytesAt(address); }

 private:
  const DynamicLoader* loader;
};

void ReleaseBank(void*) {}

}  // namespace

Pool* ThePool() { return pool; }

}  // namespace QXGLAnim

bool AnimationBank_RegisterType(int32_t poolSize) {
  using namespace QXGLAnim;
  if (pool) return true;
  void* room = QXGL::Alloc(sizeof(Pool), nullptr);
  if (!room) return false;
  pool = new (room) Pool();
  reservedByte = QXGL::Alloc(1, nullptr);
  if (!pool->Create(poolSize) || !reservedByte ||
      !QXGL::RegisterRuntimeType(QXGL::ModuleObjectTypeTable(), "AnimationBank", AnimationBank_Construct, ReleaseBank)) {
    QXGL::Print(0, "AnimationBank_RegisterType - the library could not start\n");
    AnimationBank_UnregisterType();
    return false;
  }
  return true;
}

void AnimationBank_UnregisterType() {
  using namespace QXGLAnim;
  QXGL::UnregisterRuntimeType(QXGL::ModuleObjectTypeTable(), "AnimationBank");
  QXGL::Free(reservedByte, 1);
  reservedByte = nullptr;
  if (!pool) return;
  pool->~Pool();
  QXGL::Free(pool, sizeof(Pool));
  pool = nullptr;
}

void AnimationBank_Construct(void* bank, DynamicLoader* loader, const char* symbolName) {
  using namespace QXGLAnim;
  if (!pool || !loader) return;
  const LoaderBounds bounds(loader);
  const uint8_t* record = static_cast<const uint8_t*>(bank);
  if (bounds.BytesAt(record) < 16) {
    QXGL::Print(0, "AnimationBank_Construct - bank %s does not fit in its section\n", symbolName ? symbolName : "");
    return;
  }
  const uint32_t count = Read32(record + 4);
  const uint8_t* blocks = ReadPointer(record + 12);
  if (count && bounds.BytesAt(blocks) / 4 < count) {
    QXGL::Print(0, "AnimationBank_Construct - the %u blocks of bank %s lie outside the module\n", count,
                symbolName ? symbolName : "");
    return;
  }
  for (uint32_t i = count; i-- > 0;) {
    void* block = const_cast<uint8_t*>(ReadPointer(blocks + 4 * i));
    if (!pool->FixUpData(block, bounds))
      QXGL::Print(0, "AnimationBank_Construct - block %u of bank %s refused\n", i, symbolName ? symbolName : "");
  }
}
