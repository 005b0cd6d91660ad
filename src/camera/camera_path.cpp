/*
 * Keeps the lens side of a camera path in step with the trajectory keys of its base class:
 * resetting or storing a step handles both, while copying takes the base part alone. EvaluateLens
 * then reads the current channels and overwrites all the lens outputs. A static record holds the
 * loading screen's animation parts until LOADANIM_ReleaseParts deletes them.
 */
#include "camera/camera_path.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <new>

#include "anim/parts/anim_part_list.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"

namespace {

LoadScreenAnimParts loadScreenAnim = {};

float At(const LensChannel& channel, float t) { return channel.value + channel.rate * t; }

}  // namespace

CCamTrajectory::CCamTrajectory() {
  std::fill(std::begin(lens), std::end(lens), LensChannel{0, 0});
  std::fill(std::begin(previousLens), std::end(previousLens), LensChannel{0, 0});
}

CCamTrajectory* CCamTrajectory::Create(size_t size) {
  void* block = NSMEM_alloc("CCamTrajectory", static_cast<int32_t>(std::max(size, sizeof(CCamTrajectory))),
                            kHeapFlags);
  return block ? ::new (block) CCamTrajectory() : nullptr;
}

void* CCamTrajectory::operator new(size_t size) noexcept {
  return NSMEM_alloc("CCamTrajectory", static_cast<int32_t>(size), kHeapFlags);
}

void CCamTrajectory::operator delete(void* block) { MEM_free(block); }

void CCamTrajectory::CopyFrom(const CTrajectory& other) { CTrajectory::CopyFrom(other); }

void CCamTrajectory::Reset() {
  std::fill(std::begin(lens), std::end(lens), LensChannel{0, 0});
  std::fill(std::begin(previousLens), std::end(previousLens), LensChannel{0, 0});
  CTrajectory::Reset();
}

void CCamTrajectory::StorePrevious() {
  std::copy(std::begin(lens), std::end(lens), std::begin(previousLens));
  CTrajectory::StorePrevious();
}

void CCamTrajectory::EvaluateLens(float t) {
  const float zoom = std::clamp(At(lens[LENS_ZOOM], t), 0.0f, 1.0f);
  focusDistance = farBlurDistance = nearBlurDistance = 0.0f;
  nearBlurOn = farBlurOn = 0;
  // Linear in the reciprocal: zoom 0 gives u = 1 and the widest view, zoom 1 gives 0 and the
  // narrowest, and zoom 0.5 gives (1/65 - 0.01) x 42.857143 = 0.231, about 0.203 radians.
  const float u = (1.0f / (70.0f * zoom + 30.0f) - 0.01f) * 42.857143f;
  fov = kNarrowestFov + u * (kWidestFov - kNarrowestFov);
  const float focus = At(lens[LENS_FOCUS], t);
  if (focus > 0.0f) {
    focusDistance = focus;
    const float far = At(lens[LENS_FAR], t);
    // Far blur must lie at or beyond the focus and near blur at or before it; otherwise that side
    // keeps the zeroes set above.
    if (far >= focus && far > 0.0f) {
      farBlurDistance = far;
      farBlurOn = 1;
    }
    const float near = At(lens[LENS_NEAR], t);
    if (near <= focus && near > 0.0f) {
      nearBlurDistance = near;
      nearBlurOn = 1;
    }
  }
  blurStrength = At(lens[LENS_STRENGTH], t);
}

Vector4* QUAT_Conjugate(const Vector4* q, Vector4* out) {
  *out = Vector4{-q->x, -q->y, -q->z, q->w};
  return out;
}

bool ANIMSTATE_AtTarget(const AnimControlState* record) { return record->current == record->goal; }

LoadScreenAnimParts& LOADANIM_Get() { return loadScreenAnim; }

void LOADANIM_ReleaseParts() {
  // Clearing each pointer makes a second release harmless, since deleting null does nothing.
  for (CTrajectory*& trajectory : loadScreenAnim.trajectories) {
    delete trajectory;
    trajectory = nullptr;
  }
  delete loadScreenAnim.parts;
  loadScreenAnim.parts = nullptr;
}
