/*
 * Turns a data module image into a usable skeleton: Load constructs the loader object, binds the
 * module's first skeleton record once it passes its check, and reserves room in the shared bone
 * buffer before evaluating the default pose there. Bone lookups go to the module by name, while
 * matrix and flag requests go to the installed callbacks. Release undoes all of this, callbacks
 * included, so they must be installed again after another Load.
 */
#include "anim/skeleton/skeleton.h"

#include <cstring>
#include <new>

#include "anim/objects/animation_bank.h"
#include "anim/pose/skeleton.h"
#include "anim/skeleton/anim_buffer.h"
#include "platform/memory/heap.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/loader/dynamic_loader.h"

namespace {

// The loader is built by placement new in memory from QXGL::Alloc, so its destructor is called by
// hand and the block goes back with the size it was allocated with.
void DestroyModule(DynamicLoader* module) {
  module->~DynamicLoader();
  QXGL::Free(module, sizeof(DynamicLoader));
}

}  // namespace

CSkeleton::~CSkeleton() { Release(); }

int CSkeleton::Load(void* image, int32_t size) {
  const int32_t bytes = size == -1 ? MEM_size(image) : size;
  void* room = QXGL::Alloc(sizeof(DynamicLoader), "CSkeleton module");
  if (!room || !image || bytes <= 0) {
    QXGL::Print(0, "CSkeleton::Load - no module (image %p, %d bytes)\n", image, bytes);
    QXGL::Free(room, sizeof(DynamicLoader));
    return 1;
  }
  DynamicLoader* loaded = new (room) DynamicLoader(image, static_cast<uint32_t>(bytes), ResolveSymbol);
  if (loaded->GetStatus() == DynamicLoader::Status::kRefused) {
    QXGL::Print(0, "CSkeleton::Load - the skeleton module was refused\n");
    DestroyModule(loaded);
    return 1;
  }
  // Set before binding, which reads it. A module without a usable record is still kept and owned,
  // and Release closes it.
  module = loaded;
  ownsModule = 1;
  BindSkeletonSymbol();
  return 1;
}

void* CSkeleton::ResolveSymbol(const char* name, bool& found) {
  found = false;
  return QXGL::FindGlobalSymbol(name, found);
}

void CSkeleton::BindSkeletonSymbol() {
  if (!module) return;
  int32_t cursor = 0;
  DynamicLoader::Symbol symbol;
  if (!module->FindSymbol("Skeleton", &cursor, &symbol)) {
    record = nullptr;
    bound = 0;
    return;
  }
  skeletonName = symbol.name;
  if (!QXGLAnim::Skeleton::Check(symbol.address, QXGLAnim::ModuleBounds(module))) {
    // The name stays set here, so bones can still be looked up, but without a record BoneCount is
    // 0.
    QXGL::Print(0, "CSkeleton::BindSkeletonSymbol - skeleton %s is not sound; left unbound\n", symbol.name);
    record = nullptr;
    bound = 0;
    return;
  }
  const auto* found = static_cast<const QXGLAnim::Skeleton*>(symbol.address);
  // Room is reserved first because SetPoseSource evaluates only into a buffer that already holds
  // enough bones.
  QXGLAnimationBuffer_Reserve(found->boneCount);
  holdsReference = 1;
  SetPoseSource(found);
}

int CSkeleton::SetPoseSource(const QXGLAnim::Skeleton* source) {
  record = source;
  if (!record) {
    bound = 0;
    return 0;
  }
  const QXGLAnimationBufferState& shared = QXGLAnimationBuffer_State();
  if (shared.skinBuffer && QXGLAnimationBuffer_Capacity() >= record->boneCount) {
    record->DefaultPose(shared.defaultSQT, nullptr);
    record->PoseToSkin(shared.defaultSQT, shared.skinBuffer, nullptr);
  }
  bound = 1;
  return 1;
}

void CSkeleton::SetCallbacks(void* owner, PoseCallback pose, FlagQueryCallback flagQuery, FlagSetCallback flagSet) {
  user = owner;
  poseCallback = pose;
  flagQueryCallback = flagQuery;
  flagSetCallback = flagSet;
}

float* CSkeleton::GetBoneMatrices(int part, int kind, int argument) {
  if (poseCallback) return poseCallback(user, part, kind, argument);
  const QXGLAnimationBufferState& shared = QXGLAnimationBuffer_State();
  // Other skeletons evaluate into the same buffer, so the matrices are rebuilt at each call. When
  // the capacity is below the record's bone count, the buffer is returned without evaluating.
  if (shared.defaultSQT && record && QXGLAnimationBuffer_Capacity() >= record->boneCount)
    record->PoseToSkin(shared.defaultSQT, shared.skinBuffer, nullptr);
  return shared.skinBuffer;
}

int CSkeleton::QueryFlag(int part, int flag) const {
  return flagQueryCallback ? flagQueryCallback(user, part, flag) : 0;
}

void CSkeleton::SetFlag(int part, int flag, int value) const {
  if (flagSetCallback) flagSetCallback(user, part, flag, value);
}

int CSkeleton::FindBone(const char* boneName) const {
  if (!module) return kNoModule;
  if (!skeletonName) return kNoBone;
  char key[kBoneKeyChars + 1];
  const size_t nameLength = std::strlen(skeletonName);
  const size_t boneLength = boneName ? std::strlen(boneName) : 0;
  // The dot counts but the terminator does not: key has 64 characters, so a skeleton name of 4
  // leaves at most 58 for the bone.
  if (nameLength + 1 + boneLength > kBoneKeyChars) {
    QXGL::Print(0, "CSkeleton::FindBone - key %s.%s is longer than %d characters\n", skeletonName,
                boneName ? boneName : "", kBoneKeyChars);
    return kNoBone;
  }
  std::memcpy(key, skeletonName, nameLength);
  key[nameLength] = '.';
  std::memcpy(key + nameLength + 1, boneName ? boneName : "", boneLength);
  key[nameLength + 1 + boneLength] = '\0';
  void* address = nullptr;
  // The index is read only where the module's data holds all four bytes.
  if (!module->GetAddr("Bone", key, &address) || module->BytesAt(address) < sizeof(int32_t)) return kNoBone;
  int32_t index;
  // Copying the bytes puts no alignment requirement on the symbol's address.
  std::memcpy(&index, address, sizeof index);
  return index;
}

// What is undone is also cleared, so a second call, such as the destructor's after an explicit
// Release, drops no second reference and closes nothing twice.
void CSkeleton::Release() {
  if (holdsReference) {
    QXGLAnimationBuffer_Unreference();
    holdsReference = 0;
  }
  if (ownsModule && module) {
    dlclose(module);
    DestroyModule(module);
  }
  ownsModule = 0;
  module = nullptr;
  record = nullptr;
  bound = 0;
  skeletonName = nullptr;
  SetCallbacks(nullptr, nullptr, nullptr, nullptr);
}

int CSkeleton::BoneCount() const { return record ? record->boneCount : 0; }

int CSkeleton::InitMaxBones(int count) { return QXGLAnimationBuffer_InitMaxBones(count); }

int CSkeleton::MaxBones() { return QXGLAnimationBuffer_State().maxBoneCount; }
