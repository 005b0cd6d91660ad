#pragma once
// The pose of one animated figure over one skeleton: local bone records (SQT
// pose), the global bone matrices built from them, scale and girth, and
// optionally an attachment to a bone of another figure. Two stamps cache the
// work: the SQT stamp is the animation frame the pose was evaluated at (-1.0:
// evaluate again), the matrix stamp the SQT stamp the matrices were built for
// (-2.0: rebuild), so a figure asked many times a frame builds once.

#include <cstddef>
#include <cstdint>

#include "anim/pool/bone_mask.h"
#include "anim/skeleton/skeleton.h"
#include "platform/math/vecmath.h"

class CAnimPart;
class CAnimPartList;

// Flag bits of a part.
constexpr uint32_t kPartFlagGeneral0 = 0x1;
constexpr uint32_t kPartFlagGeneral1 = 0x2;
constexpr uint32_t kPartFlagMirrored = 0x4;
constexpr uint32_t kPartFlagScaleRoot = 0x8;

// Where an attached figure hangs: a bone of a parent part, an offset, and up
// to three parent bones whose skinning matrices come first in the buffer.
class CAnimAttachment {
 public:
  static constexpr int kMaxListed = 3;

  void Reset();
  // On destruction: no parent, a zero offset but for its last element 1.0.
  void Clear();
  // A bone outside the parent's bones leaves no parent bone matrix.
  void SetParent(CAnimPart* parent, int bone);
  void SetOffset(const float* matrix);
  // Appends a parent bone (at most three; a negative one is kept but never copied).
  void AddListedBone(int bone);

  float offset[16];
  CAnimPart* parentPart;
  const float* parentBoneMatrix;
  uint8_t inheritScale;
  uint8_t hasOffset;
  QXGLAnim::BoneMask mask;
  int32_t listedBones[kMaxListed];
  int32_t listedCount;
};

class CAnimPart {
 public:
  CAnimPart();
  virtual ~CAnimPart();
  CAnimPart(const CAnimPart&) = delete;
  CAnimPart& operator=(const CAnimPart&) = delete;

  // From the game heap (animation category); null when there is no room.
  static void* operator new(size_t size) noexcept;
  static void operator delete(void* block);

  // Allocates the pose and the matrices for the skeleton's bones and sets the
  // default pose; 0 (nothing kept) on a failed allocation.
  virtual int Init(CSkeleton* skeleton, CAnimPartList* list, int index);
  // The matrices a pose query of that kind (CSkeleton::MatrixKind) asks
  // for, null for other kinds.
  virtual float* GetPose(int kind, int argument);
  // Kinds 0 to 2: flag bits 0 to 2; 3: the change counter; else -1.
  virtual int GetFlag(int kind);
  virtual void SetFlag(int kind, int value);

  // Fills target (the part's own pose when null) with the default pose.
  void SetDefaultPose(float* target);
  // Direct pose edits; a bone outside the skeleton is refused.
  void SetBoneRotation(const float* quaternion, int bone);
  void SetBoneTranslation(float x, float y, float z, int bone);
  void SetBoneTranslationV(const float* vector, int bone);
  // Root rotation and translation from a world matrix.
  void EvaluateWorld(const float* matrix);
  // Root rotation from a heading angle.
  void SetRotationFromAngle(float theta);
  // Mirrors the pose left to right, keeping the root's rotation and translation.
  void MirrorPose();
  // Marks the pose changed: change counter + 1, matrices rebuilt.
  void PoseChanged();
  void Free();

  float* GetSkinMatrices(int argument);
  float* GetGlobalMatrices(int argument);
  // Null for a bone outside the skeleton.
  float* GetBoneGlobal(int bone);
  // The pose record of a bone, null outside the skeleton.
  float* BonePose(int bone) const;
  bool IsMirrored() const { return (flags & kPartFlagMirrored) != 0; }
  // The skeleton record the part was made over, null for a rigid prop.
  const QXGLAnim::Skeleton* Record() const { return skeleton ? skeleton->Record() : nullptr; }

  CSkeleton* skeleton = nullptr;
  CAnimPartList* list = nullptr;
  float* sqtPose = nullptr;
  int32_t sqtSize = 0;
  float* globalMatrices = nullptr;
  int32_t boneCount = 0;
  float scale = 1.0f;
  float girth = 1.0f;
  CAnimAttachment* attachment = nullptr;
  int32_t index = -1;
  int32_t changeCounter = 0;
  float sqtStamp = -1.0f;
  float matrixStamp = -2.0f;
  uint32_t flags = kPartFlagGeneral0 | kPartFlagGeneral1 | kPartFlagScaleRoot;

 protected:
  // Brings the parent's matrices up to date and places the root (kinds 0 and 1
  // pass their argument, kind 2 passes 0).
  void UpdateRoot(int argument);
  void UpdateGlobals();
  int CopyAttachedBones();
  void ReleaseBlocks();
};

// A part followed by its attachment.
class CAnimAttachedPart : public CAnimPart {
 public:
  CAnimAttachedPart();
  ~CAnimAttachedPart() override;
  int Init(CSkeleton* skeleton, CAnimPartList* list, int index) override;

  CAnimAttachment embedded;
};

// A held object: over a skeleton with a record it is an attached part; over
// one without, one rigid body whose single matrix is its world placement.
class CAnimPropPart : public CAnimPart {
 public:
  CAnimPropPart();
  ~CAnimPropPart() override;
  int Init(CSkeleton* skeleton, CAnimPartList* list, int index) override;
  float* GetPose(int kind, int argument) override;
  // The world matrix of the rigid prop from its parent bone and offset.
  float* ComputeWorld(int argument);

  float* propMatrix = nullptr;
  CAnimAttachment embedded;
};

// Brings a parent part's global matrices up to date through its list's pose
// handler, as a pose query of kind 1 would.
void ANIMPART_UpdateParent(CAnimPart* parent, int argument);

// The length of axis row 0, 1 or 2 of a 4×4 matrix (its scale along that axis).
float ANIM_RowLength(const float* matrix, int row);
// The rotation of a 4×4 matrix whose axis rows may be scaled: each non-zero
// row is normalised before the quaternion is taken.
Vector4 ANIM_RotationOfScaled(const float* matrix);

// The scene's switch: while on, free parts take the global scale and girth.
constexpr float kGlobalOverrideScale = 1.0588236f;
constexpr float kGlobalOverrideGirth = 1.0f;
