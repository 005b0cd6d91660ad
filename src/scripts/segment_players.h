#pragma once
// The segment players of the match's script entities. Each plays the
// segments of one entity and, while a segment plays, is the controller of
// the entity's bound trajectory: every frame it turns its channel values
// into a position, an orientation and their rates (or a colour, or the lens
// values of a camera path) and writes them into the trajectory.
//
// Channels 0-2 are the position; channels 3-5 are Euler angles in degrees
// (mode 0) or the point the object looks at, channel 6 then the roll in
// degrees (mode 1). The classes' own channels follow the base ones.

#include <cstdint>

#include "anim/trajectory/trajectory.h"
#include "platform/math/vecmath.h"
#include "scripts/anim_script_player.h"

class CClock;
class CCamTrajectory;
class CRenderTrajectoryColour;
class CRenderTrajectoryColour1;
class CRenderTrajectoryColour3;
class CZYVAnimScriptEntityPlayer;
class CAnimScriptSkeletonPlayer;

// The yaw (from -z toward +x) and pitch (negative looking up) of the look from one point at another.
void SCRIPT_LookAngles(const Vector4& from, const Vector4& at, float* yaw, float* pitch);

// Position and rotation channels, a trailer of six floats (base position
// and base rotation in degrees) and the mode byte.
class CControlSegmentTransformPlayer : public CControlSegmentPlayer {
 public:
  static constexpr int kBaseChannels = 7;

  explicit CControlSegmentTransformPlayer(void* owner) : CControlSegmentPlayer(owner) {}
  void SetMode(uint8_t mode) { mode_ = mode; }
  uint8_t Mode() const { return mode_; }
  int GetChannelCount() override { return mode_ ? kBaseChannels : kBaseChannels - 1; }
  CControlSegmentChannel* GetChannel(int i) override;
  bool ReadTrailer(ByteCursor& cursor) override;
  const float* Base() const { return base_; }

 protected:
  CControlSegmentValueTrack channels_[kBaseChannels];
  uint8_t mode_ = 0;
  float base_[6] = {};
};

// What the six players share: the target state, its rates and the control
// of the bound trajectory.
class CScriptSegmentController : public CControlSegmentTransformPlayer, public CTrajectoryController {
 public:
  // resetsTarget: the render target resets when the trajectory is taken away.
  CScriptSegmentController(CZYVAnimScriptEntityPlayer* owner, uint8_t mode, int ownChannels, bool resetsTarget);
  ~CScriptSegmentController() override;

  int GetChannelCount() override;
  CControlSegmentChannel* GetChannel(int i) override;

  // Segment-player side.
  void Reset() override;
  bool ReadTrailer(ByteCursor& cursor) override;
  void BeforeFrame(bool skip) override;
  void AfterFrame(bool skip) override;
  void OnStop(int flag) override;
  void OnEvent(int a, int b, int c) override;

  // Controller side.
  void Attach(CTrajectory* trajectory) override;
  void OnDetach() override;
  void Evaluate() override;
  void Advance() override;

  // The entity placement composed with the script's (row vectors: entity first).
  void SetBaseMatrix(const Matrix4& m) { baseMatrix_ = m; }
  const Matrix4& BaseMatrix() const { return baseMatrix_; }
  // The step and frame clocks of the script player.
  void SetScriptClocks(CClock* step, CClock* frame) {
    stepClock_ = step;
    frameClock_ = frame;
  }
  CZYVAnimScriptEntityPlayer* EntityOwner() const { return entity_; }
  bool Mirrored() const;
  bool StoppedWithoutReset() const { return stoppedWithoutReset_; }

  const Vector4& Position() const { return position_; }
  const Vector4& LookTarget() const { return target_; }
  float Roll() const { return roll_; }

 protected:
  CControlSegmentValueTrack& Own(int i) { return own_[i]; }
  // A key on own channel i sets value (scaled) and the changed flag; the rate
  // takes the channel's delta, scaled the same way.
  void ApplyOwn(int i, float scale, float* value, float* rate);
  // The class's own values back to rest.
  virtual void ResetOwn() {}
  virtual void ApplyOwnChannels() {}
  virtual void ClearOwnRates() {}
  // The base channels into the target state, then the controller's step.
  void ApplyBaseChannels(bool skip);
  // The trajectory part of the evaluation.
  void EvaluateTransform();
  void ApplyBasePlacement();
  void DetachNow();

  bool changed_ = false;
  CClock* stepClock_ = nullptr;
  CClock* frameClock_ = nullptr;

 private:
  Vector4 OrientationOf(const Vector4& position, const Vector4& target, float roll, const Matrix3& r) const;

  static constexpr int kMostOwnChannels = 7;
  bool resetsTarget_;
  CControlSegmentValueTrack own_[kMostOwnChannels];
  int ownChannels_;
  CZYVAnimScriptEntityPlayer* entity_;
  bool resetPending_ = true;
  Matrix4 baseMatrix_ = g_IdentityMatrix4;
  Vector4 position_ = {0, 0, 0, 1};
  Vector4 positionRate_ = {0, 0, 0, 1};
  Vector4 target_ = {0, 0, 0, 0};
  Vector4 targetRate_ = {0, 0, 0, 0};
  float roll_ = 0;
  float rollRate_ = 0;
  bool attachPending_ = false;
  bool stoppedWithoutReset_ = false;
};

// A colour with its rate: the colour classes' shared step.
struct ScriptColour {
  Vector4 value = {0, 0, 0, 1};
  Vector4 rate = {0, 0, 0, 1};
};

class CControlSegmentTrajectoryPlayer : public CScriptSegmentController {
 public:
  explicit CControlSegmentTrajectoryPlayer(CZYVAnimScriptEntityPlayer* owner)
      : CScriptSegmentController(owner, 0, 0, false) {}
};

// Fireworks: a colour and two values, A a size and B a brightness in percent.
class CControlSegmentFireworkPlayer : public CScriptSegmentController {
 public:
  explicit CControlSegmentFireworkPlayer(CZYVAnimScriptEntityPlayer* owner);
  void Evaluate() override;
  void EvaluatePath() override;

  ScriptColour colour;
  float valueA = 0, valueARate = 0, valueB = 0, valueBRate = 0;

 private:
  void ResetOwn() override;
  void ApplyOwnChannels() override;
  void ClearOwnRates() override;
  CRenderTrajectoryColour1* Target() const;
};

// The light effects: colour, intensity, size, aim distance and cone angle.
class CControlSegmentLightEffectPlayer : public CScriptSegmentController {
 public:
  explicit CControlSegmentLightEffectPlayer(CZYVAnimScriptEntityPlayer* owner);
  void Evaluate() override;
  void EvaluatePath() override;

  ScriptColour colour;
  float intensity = 1, intensityRate = 0;
  float valueA = 0, valueARate = 0, valueB = 0, valueBRate = 0, angle = 0, angleRate = 0;

 private:
  void ResetOwn() override;
  void ApplyOwnChannels() override;
  void ClearOwnRates() override;
  CRenderTrajectoryColour3* Target() const;
};

// The five lights of the arena's light rig: colour and intensity.
class CControlSegmentLightPlayer : public CScriptSegmentController {
 public:
  explicit CControlSegmentLightPlayer(CZYVAnimScriptEntityPlayer* owner);
  bool ReadTrailer(ByteCursor& cursor) override;
  void Evaluate() override;
  void EvaluatePath() override;

  ScriptColour colour;
  float intensity = 1, intensityRate = 0;

 private:
  void ResetOwn() override;
  void ApplyOwnChannels() override;
  void ClearOwnRates() override;
  CRenderTrajectoryColour* Target() const;
};

// A camera slot's path with its five lens values: field of view (hundredths
// of a radian), focus, far and near blur distances, blur strength (percent).
class CControlSegmentCameraPlayer : public CScriptSegmentController {
 public:
  static constexpr int kLensValues = 5;
  CControlSegmentCameraPlayer(CZYVAnimScriptEntityPlayer* owner, int slot);
  bool ReadTrailer(ByteCursor& cursor) override;
  void Evaluate() override;
  void EvaluatePath() override;

  float lens[kLensValues] = {};
  float lensRate[kLensValues] = {};

 private:
  void ResetOwn() override;
  void ApplyOwnChannels() override;
  void ClearOwnRates() override;
  CCamTrajectory* Path() const;
  int slot_;
};

// A match player: his trajectory, and the animation his request plays.
class CControlSegmentAnimPlayer : public CScriptSegmentController {
 public:
  CControlSegmentAnimPlayer(CZYVAnimScriptEntityPlayer* owner, CAnimScriptSkeletonPlayer* skeleton)
      : CScriptSegmentController(owner, 0, 0, false), skeleton_(skeleton) {}
  void Reset() override;
  void OnEvent(int a, int b, int c) override;
  bool ReadTrailer(ByteCursor& cursor) override;
  void OnStop(int flag) override;
  void SetBankIndex(uint32_t index) { bankIndex_ = index; }
  uint32_t BankIndex() const { return bankIndex_; }
  // The trailer's animation key and play values of the current segment.
  uint32_t AnimationKey() const { return key_; }
  uint32_t RequestFlags() const { return requestFlags_; }
  float Rate() const { return rate_; }
  bool NoRootMotion() const { return noRootMotion_; }
  const float* PlayValues() const { return playValues_; }
  bool Goalie() const { return goalie_; }

 private:
  void SetHand();
  void ChangeHand(uint32_t hand);

  CAnimScriptSkeletonPlayer* skeleton_;
  uint32_t rememberedHand_ = 0;
  bool handSaved_ = false;
  bool goalie_ = false;
  float playValues_[2] = {};
  uint32_t bankIndex_ = 0;
  uint32_t key_ = 0;
  uint32_t requestFlags_ = 0;
  float rate_ = 1;
  bool noRootMotion_ = false;
};
