#pragma once
// The camera path of a camera slot: a trajectory whose keys place a scripted
// camera, with five lens channels (zoom, focus distance, far and near blur
// distances, blur strength), each a value and a rate, evaluated at a step's
// progress into a field of view and depth-of-field outputs. Beside it, three
// small helpers other subsystems call: the quaternion conjugate, the
// animation control's at-target test and the release of the loading
// screen's animation parts.

#include <cstddef>
#include <cstdint>

#include "anim/trajectory/trajectory.h"

class CAnimPartList;

// A lens channel: value + rate x progress.
struct LensChannel {
  float value, rate;
};

enum LensChannelIndex { LENS_ZOOM, LENS_FOCUS, LENS_FAR, LENS_NEAR, LENS_STRENGTH, LENS_CHANNELS };

class CCamTrajectory : public CTrajectory {
 public:
  static constexpr uint32_t kHeapFlags = 1037;
  // Zoom 0 and 1's fields of view, in radians.
  static constexpr float kWidestFov = 0.8345f;
  static constexpr float kNarrowestFov = 0.013025f;

  CCamTrajectory();
  ~CCamTrajectory() override = default;

  // From the game heap, tagged "CCamTrajectory"; null when there is no room
  // (size below the object's own is raised to it).
  static CCamTrajectory* Create(size_t size);
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // The keys only: the lens channels stay as they are.
  void CopyFrom(const CTrajectory& other) override;
  // Every lens pair and its previous copy zeroed, then the keys reset.
  void Reset() override;
  void StorePrevious() override;
  // The outputs at progress t: the zoom clamped into 0..1, the other channels not.
  void EvaluateLens(float t);

  LensChannel lens[LENS_CHANNELS];
  LensChannel previousLens[LENS_CHANNELS];
  float fov = kWidestFov;
  float focusDistance = 0.0f;
  float farBlurDistance = 0.0f;
  float nearBlurDistance = 0.0f;
  float blurStrength = 0.0f;
  uint8_t nearBlurOn = 0;
  uint8_t farBlurOn = 0;
};

// out = (-x, -y, -z, w) of q (out may be q); returns out.
Vector4* QUAT_Conjugate(const Vector4* q, Vector4* out);

// The part of the animation control's state record that its at-target test
// reads first: the control's current value and the value it heads for.
struct AnimControlState {
  float current;
  float goal;
};
// True when both are exactly equal; NaN on either side counts as unequal.
bool ANIMSTATE_AtTarget(const AnimControlState* record);

// The loading screen's animation: its 65 trajectory entries and its part
// list, made by the loading-screen animation set-up.
constexpr int LOADANIM_TRAJECTORIES = 65;
struct LoadScreenAnimParts {
  CTrajectory* trajectories[LOADANIM_TRAJECTORIES];
  CAnimPartList* parts;
};
LoadScreenAnimParts& LOADANIM_Get();
// Destroys every trajectory entry that is set and the part list, clearing each.
void LOADANIM_ReleaseParts();
