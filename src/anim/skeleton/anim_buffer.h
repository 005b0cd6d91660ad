#pragma once
// The one block of bone matrices that every skeleton evaluates into and the
// renderer reads straight after: SkinBuffer (one 4x4 float matrix per bone,
// 64 bytes, translation in the last row) and DefaultSQT (one 48-byte pose
// record per bone), allocated together from the game heap, reference-counted,
// growing to the largest bone count asked for unless a maximum is fixed.
// SkinBuffer is published in the graphics library's global symbol pool as
// "QXGLAnimationBuffer" so that data modules link to it by name. Growing does
// not keep the contents: every user evaluates its pose before reading.

#include <cstdint>

constexpr const char* kAnimationBufferSymbol = "QXGLAnimationBuffer";
constexpr uint32_t kAnimationBufferHeapFlags = 1025;

struct QXGLAnimationBufferState {
  float* skinBuffer = nullptr;  // capacity x 16 floats
  float* defaultSQT = nullptr;  // capacity x 12 floats
  int32_t boneCount = 0;        // the largest count asked for since the last allocation
  int32_t maxBoneCount = 0;     // the fixed capacity; 0 when none is fixed
  int32_t referenceCount = 0;
};

// The shared state (for the skeletons and the renderer; read only).
const QXGLAnimationBufferState& QXGLAnimationBuffer_State();
// The bones the buffer holds: the maximum when fixed, else the bone count; 0 without a buffer.
int32_t QXGLAnimationBuffer_Capacity();

// Takes one reference and makes room for n bones; 1 when a buffer exists afterwards.
int QXGLAnimationBuffer_Reserve(int32_t n);
// With a maximum fixed and a buffer: drops one reference, freeing the buffer at
// 0 or below. Freeing forgets the maximum.
void QXGLAnimationBuffer_Release();
// Drops one reference and frees the buffer at 0 or below, whatever the maximum
// (what a skeleton's release does).
void QXGLAnimationBuffer_Unreference();
// Frees the buffer (with onlyIfUnreferenced: after dropping one reference, and
// only when none is left); bone count and maximum go to 0, the reference count stays.
void QXGLAnimationBuffer_Shutdown(int onlyIfUnreferenced);
// Fixes the capacity at the larger of n and the current bone count, taking one
// reference; the bone count stays. The reserve's result.
int QXGLAnimationBuffer_InitMaxBones(int32_t n);

// Starts the animation library with its pool; stops it. The pool holds the
// peak of a full match (both player managers' items in four-item blends of
// 34-track rotation streams with their root and event tracks, the faces' and
// hands' items; 742,372 bytes with this library's objects) and a quarter more.
constexpr int32_t kAnimHeapBytes = 960000;
bool ANIM_HeapInit();
void ANIM_HeapShutdown();
