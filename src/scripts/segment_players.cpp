/*
 * Drives trajectories from script segments: channel keys and deltas become a held state, which is
 * stepped once a frame and written out as a pose, velocities and class values. ReadTrailer opens a
 * segment and marks an attach as pending, BeforeFrame then binds the entity's trajectory, and
 * AfterFrame reads the channels, stores the previous state, evaluates and advances. The subclasses
 * hook in through ApplyOwnChannels and Evaluate, and share the flag changed_, which tells a jump
 * (take the value as it is) from a continuation (go on from the last rate). EvaluateTransform
 * clears that flag, so it has to come last in an Evaluate.
 */
#include "scripts/segment_players.h"

#include <cmath>
#include <cstring>

#include "camera/camera_manager.h"
#include "camera/camera_path.h"
#include "camera/scene_detail.h"
#include "camera/camera_hilights.h"
#include "cmn/render_qxgl/hockey_scene.h"
#include "cmn/render_qxgl/player_objects.h"
#include "cmn/render_qxgl/render_scene.h"
#include "cmn/render_qxgl/render_trajectory.h"
#include "lib/cmn/render_qxgl/render.h"
#include "platform/events/event_dispatcher.h"
#include "platform/math/math_constants.h"
#include "scripts/script_entity_players.h"

namespace {

// Degrees to radians: a key of 90 becomes about 1.5708.
constexpr float kSegDegrees = kPi / 180.0f;
constexpr float kSegPercent = 0.01f;
constexpr Vector4 kSegRestRate = {0, 0, 0, 1};
constexpr int kLookAtOrder = 12;
constexpr int kEulerOrder = 0;

// Copies the bits instead of casting a pointer, which the aliasing rules forbid. A short read is
// not reported here, so the caller has to test cursor.ok() before it uses the value.
float SegReadFloat(ByteCursor& cursor) {
  const uint32_t bits = cursor.le32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

// Leaves w alone: rates at rest carry w = 1, and adding that would spoil the w = 1 of a position.
void SegAdd3(Vector4& v, const Vector4& d) {
  v.x += d.x;
  v.y += d.y;
  v.z += d.z;
}

// The colour classes' step: unless the state jumped, the stored colour moves
// by its rate and the written colour gets the trajectory's previous rate.
Vector4 SegStepColour(ScriptColour& colour, const ColourChannel& channel, bool changed) {
  // The copy is taken before the stored colour moves, so the step is not counted twice. With 0.5
  // stored and both rates 0.1, the result is 0.6 and the stored colour is 0.6 too.
  Vector4 out = colour.value;
  if (changed) return out;
  CRender::AddVectors(colour.value, colour.value, colour.rate);
  CRender::AddVectors(out, out, channel.previousKeys[1]);
  return out;
}

// Only the three colour components are scaled; w keeps its value.
void SegScaleColour(Vector4& colour, float factor) {
  float rgb[3] = {colour.x, colour.y, colour.z};
  CRender::ScaleColour(rgb, factor);
  colour.x = rgb[0];
  colour.y = rgb[1];
  colour.z = rgb[2];
}

void SegWriteValue(ValueChannel& channel, float value, float rate) {
  channel.keys[0] = value;
  channel.keys[1] = rate;
}

}  // namespace

// The transform segment player.

CControlSegmentChannel* CControlSegmentTransformPlayer::GetChannel(int i) {
  // GetChannelCount is virtual and counts a subclass's own channels as well, so the extra test
  // against kBaseChannels is what keeps the index inside channels_.
  return i >= 0 && i < GetChannelCount() && i < kBaseChannels ? &channels_[i] : nullptr;
}

// Reads into a local array first, so a trailer that ends early leaves the old base values whole.
bool CControlSegmentTransformPlayer::ReadTrailer(ByteCursor& cursor) {
  float base[6];
  for (float& value : base) value = SegReadFloat(cursor);
  if (!cursor.ok()) return false;
  std::memcpy(base_, base, sizeof base_);
  return true;
}

// The shared controller.

CScriptSegmentController::CScriptSegmentController(CZYVAnimScriptEntityPlayer* owner, uint8_t mode,
                                                   int ownChannels, bool resetsTarget)
    : CControlSegmentTransformPlayer(owner),
      resetsTarget_(resetsTarget),
      ownChannels_(ownChannels < 0 ? 0 : ownChannels > kMostOwnChannels ? kMostOwnChannels : ownChannels),
      entity_(owner) {
  // The mode also fixes where the own channels start: at index 6 in mode 0 and at index 7 in mode
  // 1, where roll takes index 6. The clamp above keeps their number within own_.
  SetMode(mode);
}

CScriptSegmentController::~CScriptSegmentController() {
  // The derived part is already destroyed here, so virtual calls made back during the detach reach
  // this class's versions.
  if (trajectory) trajectory->DetachController();
}

int CScriptSegmentController::GetChannelCount() {
  return CControlSegmentTransformPlayer::GetChannelCount() + ownChannels_;
}

// Indices past the base channels map onto own_. For a firework (mode 0, five own channels) index 6
// is own_[0], index 10 is own_[4] and index 11 gives null.
CControlSegmentChannel* CScriptSegmentController::GetChannel(int i) {
  const int base = CControlSegmentTransformPlayer::GetChannelCount();
  if (i < base) return CControlSegmentTransformPlayer::GetChannel(i);
  return i - base < ownChannels_ ? &own_[i - base] : nullptr;
}

bool CScriptSegmentController::Mirrored() const { return entity_ && entity_->Mirrored(); }

void CScriptSegmentController::Reset() {
  CControlSegmentPlayer::Reset();
  CTrajectoryController::Start();
}

// Puts the trailer's base values into the held state. The pending reset makes the next frame count
// as a jump, so the object is placed there instead of drifting on from where it was.
void CScriptSegmentController::ApplyBasePlacement() {
  const float* base = Base();
  position_ = {base[0], base[1], base[2], 1};
  target_ = {base[3] * kSegDegrees, base[4] * kSegDegrees, base[5] * kSegDegrees, 0};
  resetPending_ = true;
}

bool CScriptSegmentController::ReadTrailer(ByteCursor& cursor) {
  if (!CControlSegmentTransformPlayer::ReadTrailer(cursor)) return false;
  // Lets the next BeforeFrame bind the trajectory.
  attachPending_ = true;
  // Cancels a stop still waiting from the segment before; otherwise the first Advance of this one
  // would detach the trajectory again.
  stoppedWithoutReset_ = false;
  positionRate_ = kSegRestRate;
  targetRate_ = {0, 0, 0, 0};
  roll_ = rollRate_ = 0;
  changed_ = false;
  ApplyBasePlacement();
  return true;
}

void CScriptSegmentController::BeforeFrame(bool) {
  EVSetContext(0, nullptr);
  // ApplyBaseChannels clears the pending flag whether or not an object was bound, so there is one
  // chance to attach for each trailer, and BeforeFrame has to run ahead of AfterFrame.
  if (!attachPending_ || !entity_) return;
  if (CTrajectory* bound = entity_->BoundObject()) Attach(bound);
}

void CScriptSegmentController::AfterFrame(bool skip) { ApplyBaseChannels(skip); }

// Without a key the value stays where Evaluate last stepped it, while the rate is replaced on
// every call, so a delta of 0 stops the motion. With a percent scale a key of 50 gives 0.5 and a
// delta of 2 gives 0.02 a step.
void CScriptSegmentController::ApplyOwn(int i, float scale, float* value, float* rate) {
  CControlSegmentValueTrack& channel = own_[i];
  if (channel.KeyHit()) {
    *value = channel.KeyValue() * scale;
    changed_ = true;
  }
  *rate = channel.Delta() * scale;
}

void CScriptSegmentController::ApplyBaseChannels(bool skip) {
  changed_ = attachPending_ && FirstSegment();
  attachPending_ = false;
  float* position[3] = {&position_.x, &position_.y, &position_.z};
  float* positionRate[3] = {&positionRate_.x, &positionRate_.y, &positionRate_.z};
  float* target[3] = {&target_.x, &target_.y, &target_.z};
  float* targetRate[3] = {&targetRate_.x, &targetRate_.y, &targetRate_.z};
  // Rates are rebuilt each frame: an axis whose delta is 0 keeps the rest rate set here and does
  // not carry on with an old one.
  positionRate_ = kSegRestRate;
  // In mode 1 channels 3-5 are a point in space, so only mode 0 converts them from degrees.
  const float angleScale = mode_ ? 1.0f : kSegDegrees;
  for (int i = 0; i < 3; ++i) {
    const CControlSegmentValueTrack& p = channels_[i];
    if (p.KeyHit()) {
      *position[i] = p.KeyValue();
      changed_ = true;
    }
    if (p.Delta() != 0) *positionRate[i] = p.Delta();
    const CControlSegmentValueTrack& t = channels_[3 + i];
    if (t.KeyHit()) {
      *target[i] = t.KeyValue() * angleScale;
      changed_ = true;
    }
    *targetRate[i] = t.Delta() != 0 ? t.Delta() * angleScale : 0.0f;
  }
  // In mode 0 channel index 6 already belongs to the own channels, so roll is read only in mode 1.
  if (mode_) {
    const CControlSegmentValueTrack& roll = channels_[6];
    if (roll.KeyHit()) {
      roll_ = roll.KeyValue() * kSegDegrees;
      changed_ = true;
    }
    rollRate_ = roll.Delta() * kSegDegrees;
  }
  // Has to come before Evaluate: a key on an own channel sets changed_ too, and the whole object
  // then jumps together.
  ApplyOwnChannels();
  if (resetPending_) {
    changed_ = true;
    resetPending_ = false;
  }
  // A skipped frame still takes in its keys and deltas, but writes nothing to the trajectory and
  // makes no step.
  if (skip) return;
  // Evaluate overwrites the trajectory's keys, so the previous state has to be stored first.
  // Advance goes last because it may detach the trajectory that Evaluate needs.
  CTrajectoryController::StorePrevious();
  Evaluate();
  Advance();
}

// Flag 1 stops all motion and detaches at once. With other flags only the own rates are cleared:
// position, target and roll keep their rates for one more step, and the next Advance detaches
// unless a new trailer arrives first.
void CScriptSegmentController::OnStop(int flag) {
  ClearOwnRates();
  if (flag != 1) {
    stoppedWithoutReset_ = true;
    return;
  }
  positionRate_ = kSegRestRate;
  targetRate_ = {0, 0, 0, 1};
  rollRate_ = 0;
  DetachNow();
}

// Disables the controller as well, which also covers the case where no trajectory is bound and
// OnDetach is not reached from here.
void CScriptSegmentController::DetachNow() {
  if (trajectory) trajectory->DetachController();
  CTrajectoryController::SetEnabled(false);
}

void CScriptSegmentController::OnEvent(int a, int b, int c) { EVSendWithContext(a, b, c); }

void CScriptSegmentController::Attach(CTrajectory* newTrajectory) {
  CTrajectoryController::Attach(newTrajectory);
  // ResetOwn may write into the bound target, so it runs only once the trajectory is set. It also
  // precedes the frame's ApplyOwnChannels, so keys of that frame land on top of the rest values.
  if (!trajectory) return;
  trajectory->orientationMode = kTrajectoryQuaternion;
  trajectory->dirty = 1;
  ResetOwn();
}

// Called from the trajectory's destructor too: the target resets through its
// own virtual operation, never through a cast to its class.
void CScriptSegmentController::OnDetach() {
  // The plain trajectory player and the match player pass false for resetsTarget_, so a detach
  // does not reset their trajectory here.
  if (resetsTarget_ && trajectory) trajectory->Reset();
  enabled = 0;
}

void CScriptSegmentController::Advance() {
  CTrajectoryController::Advance();
  // Finishes a stop that OnStop put off. This comes after Evaluate in the frame, so the last step
  // has already been written when the trajectory goes.
  if (!stoppedWithoutReset_) return;
  positionRate_ = kSegRestRate;
  targetRate_ = {0, 0, 0, 1};
  rollRate_ = 0;
  ClearOwnRates();
  DetachNow();
  stoppedWithoutReset_ = false;
}

void CScriptSegmentController::Evaluate() { EvaluateTransform(); }

// Builds the orientation for a given state, so EvaluateTransform can call it before and after the
// step and compare the two. The local rotation is applied first and the base rotation r after it.
Vector4 CScriptSegmentController::OrientationOf(const Vector4& p, const Vector4& t, float roll,
                                                const Matrix3& r) const {
  Matrix3 m;
  if (mode_) {
    float yaw, pitch;
    SCRIPT_LookAngles(p, t, &yaw, &pitch);
    Matrix3 look;
    EulerAngles{yaw, pitch, -roll, kLookAtOrder}.ToMatrix3(look);
    // The transpose of a rotation is its inverse, which turns the look rotation into the
    // orientation used for the object.
    look.Transpose(m);
  } else {
    EulerAngles{t.x, t.y, t.z, kEulerOrder}.ToMatrix3(m);
  }
  Matrix3 product;
  m.Multiply(product, r);
  Vector4 q;
  q.FromMatrix3(product);
  QUAT_Normalise(q);
  // Mirroring negates z. A negated axis is no rotation, so the object is instead turned about y
  // until its level facing has the opposite z.
  if (!Mirrored()) return q;
  Matrix3 rotation;
  q.ToMatrix3(rotation);
  Vector3 facing = {rotation(2, 0), 0.0f, rotation(2, 2)};
  facing.Normalise();
  // Rounding can push the cosine just past 1, where acos would return NaN.
  const float e = std::acos(std::fmax(-1.0f, std::fmin(1.0f, facing.z)));
  // A heading e has to become 180 - e degrees, a turn of 180 - 2e. Facing 45 degrees from +z gives
  // a turn of 90 and ends at 135: x is kept and z has changed sign. At 90 degrees, facing along x,
  // the turn is 0.
  float f = kPi - 2.0f * e;
  if (f < 0) f += 2.0f * kPi;
  const float angle = facing.x < 0 ? -f : f;
  const Vector4 turn = {0.0f, std::sin(angle * 0.5f), 0.0f, std::cos(angle * 0.5f)};
  Vector4 out;
  QUAT_Multiply(&turn.x, &q.x, &out.x);
  QUAT_Normalise(out);
  return out;
}

// Writes this frame's position and orientation, steps the held state, then derives both velocities
// from the stepped state. The order matters, since the old velocity in keys[1] is needed before it
// is replaced.
void CScriptSegmentController::EvaluateTransform() {
  if (!trajectory) return;
  CTrajectory& t = *trajectory;
  const bool mirrored = Mirrored();
  Matrix3 r;
  r.FromMatrix4(baseMatrix_);
  Vector4 position;
  // After a jump the position comes from the held state through the base matrix. Otherwise it goes
  // on from the trajectory's own last key, moved by the velocity stored with it.
  if (changed_) {
    Vector3 p = {position_.x, position_.y, position_.z}, placed;
    baseMatrix_.TransformPoint(placed, p);
    position = {placed.x, placed.y, mirrored ? -placed.z : placed.z, 1};
  } else {
    position = t.keys[0];
  }
  SegAdd3(position, t.keys[1]);
  t.keys[0] = position;
  // Taken before the state steps; the angular velocity below is the turn from this orientation to
  // the one after the step.
  const Vector4 current = OrientationOf(position_, target_, roll_, r);
  t.quaternion = current;
  SegAdd3(position_, positionRate_);
  SegAdd3(target_, targetRate_);
  if (mode_) roll_ += rollRate_;
  const Vector3 rate = {positionRate_.x, positionRate_.y, positionRate_.z};
  Vector3 velocity;
  // A velocity is a direction, so it is transformed by the rotation part alone and the base
  // translation stays out of it.
  velocity.SetTransformed3(rate, r);
  t.keys[1] = {velocity.x, velocity.y, mirrored ? -velocity.z : velocity.z, 0};
  Vector4 next = OrientationOf(position_, target_, roll_, r);
  // q and -q are the same rotation. Flipping the sign when the dot product is negative makes the
  // difference below the shorter way round.
  if (current.x * next.x + current.y * next.y + current.z * next.z + current.w * next.w < 0)
    next = {-next.x, -next.y, -next.z, -next.w};
  Vector4 inverse;
  // For a unit quaternion the conjugate is the inverse, and OrientationOf returns normalised ones.
  QUAT_Conjugate(&current, &inverse);
  Vector4 turn;
  QUAT_Multiply(&inverse.x, &next.x, &turn.x);
  QUAT_Normalise(turn);
  const float w = std::fmax(-1.0f, std::fmin(1.0f, turn.w));
  // The w of a quaternion is the cosine of half the angle: w = 0.9659 is the cosine of 15 degrees,
  // so the turn is 30 degrees, about 0.5236 radians.
  const float angle = 2.0f * std::acos(w);
  const float s = std::sin(angle * 0.5f);
  Vector3 axis = {turn.x, turn.y, turn.z};
  // Below this limit the turn is under about 0.001 radians, and dividing by so small a sine would
  // blow up rounding errors.
  if (std::fabs(s) >= 0.0005f) axis = axis * (1.0f / s);
  axis.Normalise();
  t.angularVelocity = axis * angle;
  // The trajectory is marked dirty only for a jump. Clearing changed_ afterwards ends the frame's
  // use of it, so subclasses read it before they call this method.
  t.dirty = changed_ ? 1 : 0;
  changed_ = false;
}

// Looking from the origin at (0, 3, -4) gives yaw 0 and pitch -0.6435: straight along -z and
// upward. Using atan2 means a target straight overhead needs no division by a zero distance.
void SCRIPT_LookAngles(const Vector4& from, const Vector4& at, float* yaw, float* pitch) {
  const float dx = at.x - from.x, dy = at.y - from.y, dz = at.z - from.z;
  *yaw = std::atan2(dx, -dz);
  *pitch = -std::atan2(dy, std::hypot(dx, -dz));
}

// Fireworks.

CControlSegmentFireworkPlayer::CControlSegmentFireworkPlayer(CZYVAnimScriptEntityPlayer* owner)
    : CScriptSegmentController(owner, 0, 5, true) {}

// The cast is not checked at run time: the entity has to be bound to a trajectory of this class.
// Null stays null, and the callers test for it.
CRenderTrajectoryColour1* CControlSegmentFireworkPlayer::Target() const {
  return static_cast<CRenderTrajectoryColour1*>(trajectory);
}

void CControlSegmentFireworkPlayer::ResetOwn() {
  colour = ScriptColour{};
  valueA = valueARate = valueB = valueBRate = 0;
}

void CControlSegmentFireworkPlayer::ClearOwnRates() {
  colour.rate = {0, 0, 0, 1};
  valueARate = valueBRate = 0;
}

// Value A is taken as it is, while the colour and value B are percentages: 80 becomes 0.8. No
// channel drives w, so it is set to 1 each time.
void CControlSegmentFireworkPlayer::ApplyOwnChannels() {
  ApplyOwn(0, kSegPercent, &colour.value.x, &colour.rate.x);
  ApplyOwn(1, kSegPercent, &colour.value.y, &colour.rate.y);
  ApplyOwn(2, kSegPercent, &colour.value.z, &colour.rate.z);
  ApplyOwn(3, 1.0f, &valueA, &valueARate);
  ApplyOwn(4, kSegPercent, &valueB, &valueBRate);
  colour.value.w = colour.rate.w = 1;
}


void CControlSegmentFireworkPlayer::Evaluate() {
  CRenderTrajectoryColour1* target = Target();
  if (!target) return;
  const Vector4 rate = colour.rate;
  // Copied before the step, so the trajectory gets this frame's values while the members move on
  // to the next. On a jump the members are not stepped and hold the key value.
  const float a = valueA, aRate = valueARate, b = valueB, bRate = valueBRate;
  const Vector4 written = SegStepColour(colour, target->colour, changed_);
  if (!changed_) {
    valueA += valueARate;
    valueB += valueBRate;
  }
  target->colour.keys[0] = written;
  target->colour.keys[1] = rate;
  SegWriteValue(target->valueA, a, aRate);
  SegWriteValue(target->valueB, b, bRate);
  EvaluateTransform();
}

void CControlSegmentFireworkPlayer::EvaluatePath() {
  CTrajectoryController::EvaluatePath();
  // Outputs are copied only after the base class has evaluated the path, and only while the
  // controller is active.
  if (CRenderTrajectoryColour1* target = Active() ? Target() : nullptr) target->CopyOutputs();
}

// Light effects.

CControlSegmentLightEffectPlayer::CControlSegmentLightEffectPlayer(CZYVAnimScriptEntityPlayer* owner)
    : CScriptSegmentController(owner, 1, 7, true) {}

CRenderTrajectoryColour3* CControlSegmentLightEffectPlayer::Target() const {
  return static_cast<CRenderTrajectoryColour3*>(trajectory);
}

void CControlSegmentLightEffectPlayer::ResetOwn() {
  colour = ScriptColour{};
  // Intensity multiplies the colour, so its rest value is 1; at 0 the light would stay black until
  // a key came.
  intensity = 1;
  intensityRate = valueA = valueARate = valueB = valueBRate = angle = angleRate = 0;
  // Chosen once per attach, from the entity's selector; without an owner it is 0.
  if (CRenderTrajectoryColour3* target = Target())
    target->omni = EntityOwner() && EntityOwner()->Selector() == 1 ? 1 : 0;
}

void CControlSegmentLightEffectPlayer::ClearOwnRates() {
  colour.rate = {0, 0, 0, 1};
  intensityRate = valueARate = valueBRate = angleRate = 0;
}

void CControlSegmentLightEffectPlayer::ApplyOwnChannels() {
  ApplyOwn(0, kSegPercent, &colour.value.x, &colour.rate.x);
  ApplyOwn(1, kSegPercent, &colour.value.y, &colour.rate.y);
  ApplyOwn(2, kSegPercent, &colour.value.z, &colour.rate.z);
  ApplyOwn(3, 1.0f, &intensity, &intensityRate);
  ApplyOwn(4, 1.0f, &valueA, &valueARate);
  ApplyOwn(5, 1.0f, &valueB, &valueBRate);
  ApplyOwn(6, kSegDegrees, &angle, &angleRate);
  colour.value.w = colour.rate.w = 1;
}


void CControlSegmentLightEffectPlayer::Evaluate() {
  CRenderTrajectoryColour3* target = Target();
  if (!target) return;
  Vector4 rate = colour.rate;
  const float a = valueA, aRate = valueARate, b = valueB, bRate = valueBRate, c = angle, cRate = angleRate;
  Vector4 written = SegStepColour(colour, target->colour, changed_);
  if (!changed_) {
    valueA += valueARate;
    valueB += valueBRate;
    angle += angleRate;
    intensity += intensityRate;
  }
  // Only the local copies are scaled. Scaling the stored colour would apply the intensity again on
  // each frame. The rate gets the same factor so that it still matches the colour it belongs to.
  SegScaleColour(written, intensity);
  SegScaleColour(rate, intensity);
  target->colour.keys[0] = written;
  target->colour.keys[1] = rate;
  SegWriteValue(target->valueA, a, aRate);
  SegWriteValue(target->valueB, b, bRate);
  SegWriteValue(target->angle, c, cRate);
  EvaluateTransform();
}

void CControlSegmentLightEffectPlayer::EvaluatePath() {
  CTrajectoryController::EvaluatePath();
  if (CRenderTrajectoryColour3* target = Active() ? Target() : nullptr) target->CopyOutputs();
}

// Light-rig lights.

CControlSegmentLightPlayer::CControlSegmentLightPlayer(CZYVAnimScriptEntityPlayer* owner)
    : CScriptSegmentController(owner, 1, 4, true) {}

CRenderTrajectoryColour* CControlSegmentLightPlayer::Target() const {
  return static_cast<CRenderTrajectoryColour*>(trajectory);
}

bool CControlSegmentLightPlayer::ReadTrailer(ByteCursor& cursor) {
  if (!CScriptSegmentController::ReadTrailer(cursor)) return false;
  // The rest values are set here because this class's ResetOwn touches only the bound target, not
  // the colour or the intensity.
  colour.value = {0, 0, 0, 1};
  colour.rate = {0, 0, 0, 1};
  intensity = 1;
  intensityRate = 0;
  return true;
}

void CControlSegmentLightPlayer::ResetOwn() {
  if (CRenderTrajectoryColour* target = Target()) target->lastKey = 1;
}

void CControlSegmentLightPlayer::ClearOwnRates() {
  colour.rate = {0, 0, 0, 1};
  intensityRate = 0;
}

void CControlSegmentLightPlayer::ApplyOwnChannels() {
  ApplyOwn(0, kSegPercent, &colour.value.x, &colour.rate.x);
  ApplyOwn(1, kSegPercent, &colour.value.y, &colour.rate.y);
  ApplyOwn(2, kSegPercent, &colour.value.z, &colour.rate.z);
  ApplyOwn(3, 1.0f, &intensity, &intensityRate);
  colour.value.w = colour.rate.w = 1;
}


void CControlSegmentLightPlayer::Evaluate() {
  CRenderTrajectoryColour* target = Target();
  if (!target) return;
  Vector4 rate = colour.rate;
  Vector4 written = SegStepColour(colour, target->colour, changed_);
  if (!changed_) intensity += intensityRate;
  SegScaleColour(written, intensity);
  SegScaleColour(rate, intensity);
  target->colour.keys[0] = written;
  target->colour.keys[1] = rate;
  EvaluateTransform();
}

void CControlSegmentLightPlayer::EvaluatePath() {
  CTrajectoryController::EvaluatePath();
  if (CRenderTrajectoryColour* target = Active() ? Target() : nullptr) target->CopyOutputs();
}

// Cameras.

CControlSegmentCameraPlayer::CControlSegmentCameraPlayer(CZYVAnimScriptEntityPlayer* owner, int slot)
    : CScriptSegmentController(owner, 1, kLensValues, true), slot_(slot) {}

CCamTrajectory* CControlSegmentCameraPlayer::Path() const { return static_cast<CCamTrajectory*>(trajectory); }

bool CControlSegmentCameraPlayer::ReadTrailer(ByteCursor& cursor) {
  if (!CScriptSegmentController::ReadTrailer(cursor)) return false;
  // The camera's trailer has one more 32-bit word after the six floats. It goes to the camera slot
  // as soon as it is read, without waiting for a path to be attached.
  const uint32_t effects = cursor.le32();
  if (!cursor.ok()) return false;
  CM_SetEffects(slot_, effects);
  return true;
}

void CControlSegmentCameraPlayer::ResetOwn() {
  for (int i = 0; i < kLensValues; ++i) lens[i] = lensRate[i] = 0;
}

void CControlSegmentCameraPlayer::ClearOwnRates() {
  for (float& rate : lensRate) rate = 0;
}

void CControlSegmentCameraPlayer::ApplyOwnChannels() {
  // The first and last lens values are in hundredths, so a field of view key of 87 becomes 0.87
  // radians; the three distances are taken unscaled.
  static constexpr float kScales[kLensValues] = {kSegPercent, 1.0f, 1.0f, 1.0f, kSegPercent};
  for (int i = 0; i < kLensValues; ++i) ApplyOwn(i, kScales[i], &lens[i], &lensRate[i]);
}


void CControlSegmentCameraPlayer::Evaluate() {
  CCamTrajectory* path = Path();
  if (!path) return;
  for (int i = 0; i < kLensValues; ++i) {
    // Same step as for the colours: with 10 held and both rates 2, the path gets 12 and the held
    // value becomes 12. After a jump the key value is written as it is.
    const float taken = lens[i];
    if (!changed_) lens[i] += lensRate[i];
    path->lens[i].value = changed_ ? taken : taken + path->previousLens[i].rate;
    path->lens[i].rate = lensRate[i];
  }
  EvaluateTransform();
}

void CControlSegmentCameraPlayer::EvaluatePath() {
  CTrajectoryController::EvaluatePath();
  CCamTrajectory* path = Active() ? Path() : nullptr;
  if (!path) return;
  float progress = 0;
  // Without both clocks or with a rate of 0 the progress stays 0, which also avoids a division by
  // zero. With the frame clock 10 past the step clock and a rateB of 40 it is 0.25.
  if (stepClock_ && frameClock_ && stepClock_->rateB > 0) {
    progress = static_cast<float>(frameClock_->Now() - stepClock_->Now()) / static_cast<float>(stepClock_->rateB);
    progress = std::fmax(0.0f, std::fmin(1.0f, progress));
  }
  path->EvaluateLens(progress);
}

// Match players.

void CControlSegmentAnimPlayer::Reset() {
  CScriptSegmentController::Reset();
  noRootMotion_ = false;
}

bool CControlSegmentAnimPlayer::ReadTrailer(ByteCursor& cursor) {
  if (!CScriptSegmentController::ReadTrailer(cursor)) return false;
  // Sixteen more bytes follow the base trailer. They are read into locals and stored only after
  // the cursor check, so a short trailer leaves the animation fields as they were.
  const uint32_t key = cursor.le32();
  // The cast makes the 16 bits signed: 0xFFFF is read as -1, not 65535.
  const float first = static_cast<int16_t>(cursor.le16());
  cursor.skip(2);
  const float second = static_cast<int16_t>(cursor.le16());
  const uint8_t flags = cursor.u8();
  cursor.skip(1);
  const float divisor = SegReadFloat(cursor);
  if (!cursor.ok()) return false;
  key_ = key;
  playValues_[0] = first;
  playValues_[1] = second;
  SetHand();
  // Bit 0 of the flags adds 0x10 and mirroring adds 0x400, so flags of 1 in a mirrored scene give
  // 0x413.
  requestFlags_ = (flags & 1u ? 0x13u : 0x3u) | (Mirrored() ? 0x400u : 0u);
  // The trailer holds a divisor: 2 plays at rate 0.5, and 0 counts as normal speed.
  rate_ = divisor != 0 ? 1.0f / divisor : 1.0f;
  noRootMotion_ = (flags & 2u) != 0;
  // Comes last, when the key, play values, flags and rate are all in place.
  if (skeleton_) skeleton_->TakePlayer();
  return true;
}

void CControlSegmentAnimPlayer::OnEvent(int a, int b, int c) {
  // For event 3 the third argument is replaced by this player's bank index.
  EVSendWithContext(a, b, a == 3 ? static_cast<int>(bankIndex_) : c);
}

// A player takes his left-handed grip for the scene (a goalie his mirrored one
// when the scene is mirrored), unless the entity trailer keeps his own.
void CControlSegmentAnimPlayer::SetHand() {
  PlayerRenderEntry* entry = skeleton_ ? skeleton_->Entry() : nullptr;
  if (!entry) return;
  goalie_ = entry->IsGoalie();
  // Has to be read before ChangeHand overwrites the bit, since OnStop puts this value back.
  rememberedHand_ = static_cast<uint32_t>(entry->flags) & 1u;
  handSaved_ = true;
  uint32_t hand = goalie_ && Mirrored() ? 0u : 1u;
  if (skeleton_->TrailerWord() & 2u) hand = rememberedHand_;
  ChangeHand(hand);
  CM_SetPlayerHighlight(skeleton_->Player(), 1.0f);
}

void CControlSegmentAnimPlayer::ChangeHand(uint32_t hand) {
  PlayerRenderEntry* entry = skeleton_ ? skeleton_->Entry() : nullptr;
  // Nothing is reset when the bit already has the wanted value, so repeated calls cost no rebuild
  // of the player's parts.
  if (!entry || (static_cast<uint32_t>(entry->flags) & 1u) == hand) return;
  entry->flags = static_cast<int32_t>((static_cast<uint32_t>(entry->flags) & ~1u) | hand);
  if (HockeyRenderScene* scene = RENDER_GetHockeyRenderScene()) scene->ResetPlayerParts(skeleton_->Player());
}

void CControlSegmentAnimPlayer::OnStop(int flag) {
  CScriptSegmentController::OnStop(flag);
  requestFlags_ &= ~0x400u;
  if (handSaved_) ChangeHand(rememberedHand_);
  // One restore for each saved hand: a second stop does not overwrite a hand that was set in
  // between.
  handSaved_ = false;
}
