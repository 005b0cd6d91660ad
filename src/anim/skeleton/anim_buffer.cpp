/*
 * Owns the one file-local state behind the shared bone buffer. A reserve counts its caller first,
 * then reuses the blocks when they are large enough, or frees both and allocates anew, so pointers
 * taken from the state are stale after a reserve that grows it. Unreference, release and shutdown
 * end in the same freeing step, which withdraws the published symbol along with the blocks.
 */
#include "anim/skeleton/anim_buffer.h"

#include "anim/objects/animation_bank.h"
#include "platform/memory/heap.h"
#include "qxgl/core/symbol_pool.h"

namespace {

constexpr int32_t kMatrixBytes = 64;
constexpr int32_t kPoseRecordBytes = 48;

QXGLAnimationBufferState buffer;

// Frees both blocks and withdraws the symbol; the reference count stays. A
// maximum no longer describes a block once it is gone: the next reserve sizes
// the buffer anew.
void FreeBlocks() {
  MEM_free(buffer.skinBuffer);
  MEM_free(buffer.defaultSQT);
  buffer.skinBuffer = nullptr;
  buffer.defaultSQT = nullptr;
  QXGL::RemoveGlobalSymbol(kAnimationBufferSymbol);
  buffer.maxBoneCount = 0;
}

}  // namespace

const QXGLAnimationBufferState& QXGLAnimationBuffer_State() { return buffer; }

int32_t QXGLAnimationBuffer_Capacity() {
  if (!buffer.skinBuffer) return 0;
  return buffer.maxBoneCount > 0 ? buffer.maxBoneCount : buffer.boneCount;
}

int QXGLAnimationBuffer_Reserve(int32_t n) {
  // Counted before anything can fail: a reserve that returns 0 has still raised the count.
  ++buffer.referenceCount;
  if (buffer.skinBuffer) {
    if (QXGLAnimationBuffer_Capacity() >= n) {
      if (n > buffer.boneCount) buffer.boneCount = n;
      return 1;
    }
    FreeBlocks();
  }
  buffer.boneCount = n;
  // One bound covers both products: INT32_MAX / 64 is 33554431 bones, and the 48-byte records need
  // less.
  if (n <= 0 || n > INT32_MAX / kMatrixBytes) return 0;
  buffer.skinBuffer = static_cast<float*>(MEM_alloc("SkinBuffer", n * kMatrixBytes, kAnimationBufferHeapFlags));
  buffer.defaultSQT = static_cast<float*>(MEM_alloc("DefaultSQT", n * kPoseRecordBytes, kAnimationBufferHeapFlags));
  if (!buffer.skinBuffer || !buffer.defaultSQT) {
    // The two blocks exist together or not at all.
    MEM_free(buffer.skinBuffer);
    MEM_free(buffer.defaultSQT);
    buffer.skinBuffer = nullptr;
    buffer.defaultSQT = nullptr;
    return 0;
  }
  QXGL::AddGlobalSymbol(kAnimationBufferSymbol, buffer.skinBuffer);
  return 1;
}

void QXGLAnimationBuffer_Unreference() {
  if (!buffer.skinBuffer) return;
  if (--buffer.referenceCount <= 0) FreeBlocks();
}

void QXGLAnimationBuffer_Release() {
  if (buffer.maxBoneCount > 0) QXGLAnimationBuffer_Unreference();
}

void QXGLAnimationBuffer_Shutdown(int onlyIfUnreferenced) {
  if (!buffer.skinBuffer) return;
  if (onlyIfUnreferenced && --buffer.referenceCount > 0) return;
  FreeBlocks();
  buffer.boneCount = 0;
}

// Example: 50 asked with a bone count of 0 allocates 3200 and 2400 bytes. The count then goes back
// to 0 while the capacity is 50, so a later reserve of 30 keeps the blocks and only raises the
// count to 30.
int QXGLAnimationBuffer_InitMaxBones(int32_t n) {
  const int32_t before = buffer.boneCount;
  const int32_t bones = n > before ? n : before;
  const int result = QXGLAnimationBuffer_Reserve(bones);
  buffer.maxBoneCount = bones;
  buffer.boneCount = before;
  return result;
}

bool ANIM_HeapInit() { return AnimationBank_RegisterType(kAnimHeapBytes); }

void ANIM_HeapShutdown() { AnimationBank_UnregisterType(); }
