#pragma once
// The puck's AI trajectory: everything an AI trajectory does, plus the free
// flight of a puck (gravity, bounces on the ice, sliding with an ice friction
// that grows during a period) and its attitude: a disc that tumbles and
// wobbles in the air and settles flat on the ice. The display simulates a
// copy ahead when the frame runs more than a step ahead of the simulation.

#include <cstdint>

#include "cmn/ai/trajectory/ai_trajectory.h"
#include "cmn/ai/trajectory/curves.h"
#include "platform/math/vecmath.h"

// The attitude of the puck, copied whole when the display simulates ahead.
struct PuckSpinState {
  Vector4 orientation;  // quaternion x, y, z, w: the attitude shown
  Vector4 previousOrientation;
  Vector4 spin;  // the attitude without wobble
  CFVector3 angularVelocity;  // radians a step about each world axis
  CAngle wobblePhase;
  CAngle wobbleRate;  // added to the phase each step
  CAngle wobbleTilt;
  CFVector3 extents;  // half extents of the box around the puck; y is its rest height
  CFVector3 previousExtents;
  uint8_t onIce;
  uint8_t bounced;  // the last simulated interval reached the ice
  uint8_t reserved[2];
};
static_assert(sizeof(PuckSpinState) == 100);

// The streamed fields the puck adds to an AI trajectory.
struct PuckTrajectoryFields {
  float gravity;  // per step squared, negative
  float frictionScale;
  float iceFriction;
  float restitution;  // fraction of the vertical speed kept in a bounce
  int32_t savedRenderMode;  // the scene's puck-held flag while another controller holds the path
  float radius;
  float halfThickness;
  PuckSpinState state;
  uint8_t curvesBuilt;
  uint8_t reserved[3];
  CFVector3 contactVector;  // the last collision's, written by the puck physics
  float contactValue;       // -1: no contact in this step
};

class CPuckTrajectory : public CAITrajectory {
 public:
  static constexpr float kRadius = 12.0f;
  static constexpr float kHalfThickness = 4.0f;
  static constexpr float kStartFriction = -0.3f;
  static constexpr float kFrictionGain = -0.1f;
  static constexpr float kMaxDisplaySteps = 4.0f;

  CPuckTrajectory(int objectIndex, CClock* clock);
  ~CPuckTrajectory() override;

  void Attach(CTrajectory* path) override;
  void Detach() override;
  void BeginStep() override;
  // The path keeps the puck's own keys and attitude: nothing to export.
  void ExportState() override {}
  void EvaluateDisplay(int32_t frameTime) override;
  void ExportRotation() override;
  // Everything as after SetUp, at rest at the origin, no physics values.
  void ResetState() override;
  void UpdateMatrix() override;
  bool DumpState(CDesyncChecker* stream) override;

  // Flat, still, identity attitude, on the ice.
  void SetUp();
  // One simulation step of a free puck.
  void StepPhysics();
  // After a launch or contact: tumble end over end or settle flat.
  void SetSpin(bool tumbleAlways);
  // Settles flat over one step (the puck was taken or stopped).
  void Settle();
  void SetWobble(bool on, PuckSpinState* spinState) const;
  // -0.3 at the start of a period, down to -0.4 at its end.
  void SetIceFriction(float secondsLeft, float periodSeconds);
  static float IceFrictionAt(float secondsLeft, float periodSeconds);
  CFVector3 GetExtents(const PuckSpinState& spinState) const;

  // Advances a puck over units clock units (one step length is 1.0 step);
  // slideSpeed is its horizontal speed, changed in place.
  void Simulate(int32_t units, CFVector3* position, CFVector3* velocity, float* slideSpeed,
                PuckSpinState* spinState) const;
  void SettleFlat(float t, PuckSpinState* spinState) const;

  // The placement the display evaluation last wrote.
  const CFVector3& DisplayPosition() const { return displayPosition_; }
  const Vector4& DisplayAttitude() const { return displayAttitude_; }

  PuckTrajectoryFields puck{};

 private:
  void BuildCurves();
  void Slide(float t, CFVector3* position, CFVector3* velocity, float* slideSpeed, const PuckSpinState& spinState,
             CAngle heading) const;
  void Tumble(float t, PuckSpinState* spinState) const;
  void SetWobble(bool on, PuckSpinState* spinState, float speed) const;

  CCurve wobbleTiltCurve_{2};
  CCurve wobbleRateCurve_{2};
  CCurve tumbleRateCurve_{2};
  CFVector3 displayPosition_{};
  Vector4 displayAttitude_{0, 0, 0, 1};
  CStateBlock puckBlock_;
};

// The match puck's trajectory (null without a world).
CPuckTrajectory* PUCKTRJ_Get();
// The puck's reset of its physics values from the tuning record: gravity
// (negated), friction scale and restitution.
void PUCKTRJ_ApplyTuning();
