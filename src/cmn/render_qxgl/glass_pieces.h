#pragma once
// The shattering pieces of a broken pane: one animation set a piece, its
// skeleton posed by the piece's shatter animation on the effects clock, the
// root of the skeleton placed on the broken pane, and the piece's model drawn
// where the piece bone (the skeleton's last bone) has got to.

#include <cstdint>

#include "anim/requests/anim_request.h"
#include "cmn/render_qxgl/glass_panes.h"

class CAnimBank;
class CAnimPartList;
class CClock;
class CRenderObjFastModel;
class CSkeleton;
namespace QXGLAnim {
class ModuleBounds;
}

// An animation request carrying the transform that places its skeleton's
// root: after each evaluation the root bone takes the rotation and
// translation (the scale is the piece's, applied to its axes). A shatter that finishes leaves its last pose, so the pieces
// rest where they landed.
class CGlassAnimRequest final : public CAnimRequest {
 public:
  void Advance() override;
  void EvalSQT(int evaluationFlag) override;

  Vector3 scale = {1, 1, 1};
  Vector4 rotation = {0, 0, 0, 1};
  Vector3 translation = {0, 0, 0};
};

class CGlassAnimRequestManager final : public CAnimRequestManager {
 public:
  ~CGlassAnimRequestManager() override { Clear(); }
  CAnimRequest* NewRequest() override;
};

namespace Glass {

class SAnimMgr {
 public:
  // The item rate the shatter animations play at.
  static constexpr float kShatterRate = 8.0f;

  SAnimMgr() = default;
  ~SAnimMgr() { Destroy(); }
  SAnimMgr(const SAnimMgr&) = delete;
  SAnimMgr& operator=(const SAnimMgr&) = delete;

  // Builds the set over the piece's skeleton and animation modules (copied;
  // the caller keeps its blocks), its first animation the shatter. False
  // (nothing kept) without a skeleton, an animation or a clock.
  bool Build(const void* skeletonModule, int32_t skeletonSize, const void* animationModule, int32_t animationSize,
             CRenderObjFastModel* piece, CClock* clock);
  // Starts the shatter at the frame.
  void Start(float fromFrame);
  // The frame the shatter has reached by its clock; -1 when it is not playing.
  float CurrentFrame() const;
  // Places the skeleton's root on the pane, advances and evaluates the pose:
  // the piece bone's world matrix. False when the set is not built.
  bool Pose(const CGlassPane& pane, Matrix4* placement);
  // The piece drawn at its posed bone.
  void Draw(const CGlassPane& pane);
  void Destroy();

  bool Built() const { return skeleton != nullptr; }
  CGlassAnimRequest* Request() const;
  CRenderObjFastModel* Piece() const { return piece; }

 private:
  CSkeleton* skeleton = nullptr;
  CAnimPartList* parts = nullptr;
  CAnimPoseSet* poses = nullptr;
  CGlassAnimRequestManager* requests = nullptr;
  CAnimBank* bank = nullptr;
  QXGLAnim::ModuleBounds* bounds = nullptr;
  const void* shatter = nullptr;
  CRenderObjFastModel* piece = nullptr;
  void* skeletonImage = nullptr;
};

}  // namespace Glass
