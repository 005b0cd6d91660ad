/*
 * Holds the pose of one animated part and turns it into matrices on request. Setters change the
 * local scale, rotation and translation records and call PoseChanged; GetPose then places the
 * root, rebuilds the global matrices if the two stamps differ, and for skinning writes into a
 * buffer shared by all parts. An attached part first brings its parent up to date, because it
 * reads one of the parent's global matrices through a pointer. A prop without a skeleton keeps a
 * single matrix in place of a pose.
 */
#include "anim/parts/anim_part.h"

#include <cmath>
#include <cstring>

#include "anim/parts/anim_part_list.h"
#include "anim/pose/pose_math.h"
#include "anim/pose/skeleton.h"
#include "anim/skeleton/anim_buffer.h"
#include "cmn/render_qxgl/render_scene.h"
#include "platform/math/vecmath.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

using QXGLAnim::kFloatsPerBone;
constexpr int kMatrixFloats = 16;
constexpr uint32_t kPartHeapFlags = 1025;
constexpr uint32_t kPropHeapFlags = 1024;

void SetIdentity(float* matrix) {
  std::memset(matrix, 0, kMatrixFloats * sizeof(float));
  matrix[0] = matrix[5] = matrix[10] = matrix[15] = 1.0f;
}

// Root rotation from the matrix (its axis rows normalised first when asked),
// root translation from its last row.
void PlaceRoot(const float* matrix, bool normaliseAxes, float* root) {
  // A bone record holds scale in floats 0 to 2, the quaternion in 4 to 7 and translation in 8 to
  // 10. The scale is left to the caller.
  Vector4 rotation;
  if (normaliseAxes) {
    rotation = ANIM_RotationOfScaled(matrix);
  } else {
    Matrix4 axes;
    std::memcpy(axes.m, matrix, sizeof(axes.m));
    rotation.FromMatrix4(axes);
  }
  root[4] = rotation.x;
  root[5] = rotation.y;
  root[6] = rotation.z;
  root[7] = rotation.w;
  root[8] = matrix[12];
  root[9] = matrix[13];
  root[10] = matrix[14];
}

void FreeBlock(float*& block) {
  if (block) MEM_free(block);
  block = nullptr;
}

}  // namespace

// The fourth float of the row is left out, so for row 3 this would be the length of the
// translation.
float ANIM_RowLength(const float* matrix, int row) {
  const float* r = matrix + 4 * row;
  return std::sqrt(r[0] * r[0] + r[1] * r[1] + r[2] * r[2]);
}

Vector4 ANIM_RotationOfScaled(const float* matrix) {
  Matrix4 axes;
  std::memcpy(axes.m, matrix, sizeof(axes.m));
  for (int row = 0; row < 3; ++row) {
    const float length = ANIM_RowLength(matrix, row);
    // A row of length zero stays as it is rather than being divided by zero. A row (0, 3, 4) has
    // length 5 and becomes (0, 0.6, 0.8).
    if (length > 0.0f)
      for (int c = 0; c < 3; ++c) axes(row, c) /= length;
  }
  Vector4 rotation;
  rotation.FromMatrix4(axes);
  return rotation;
}

void CAnimAttachment::Reset() {
  BoneMask_SetAll(&mask, false);
  parentPart = nullptr;
  parentBoneMatrix = nullptr;
  SetIdentity(offset);
  inheritScale = 1;
  hasOffset = 0;
  for (int32_t& bone : listedBones) bone = -1;
  listedCount = 0;
}

// The mask and the listed bones are kept, unlike in Reset. The offset is not an identity
// afterwards, but with hasOffset at 0 it is not applied.
void CAnimAttachment::Clear() {
  parentPart = nullptr;
  parentBoneMatrix = nullptr;
  std::memset(offset, 0, sizeof(offset));
  offset[15] = 1.0f;
  inheritScale = 0;
  hasOffset = 0;
}

// Keeps a pointer into the parent's matrix array, so the parent must be initialised first, and the
// link set again when its Init or Free has released that array. With a bad bone the parent stays
// linked and is still updated, but gives no placement.
void CAnimAttachment::SetParent(CAnimPart* parent, int bone) {
  parentPart = parent;
  parentBoneMatrix = nullptr;
  if (!parent) return;
  if (!parent->globalMatrices || bone < 0 || bone >= parent->boneCount) {
    PRINT_print(PRINT_GENERAL, "CAnimAttachment::SetParent - bone %d is not a bone of the parent\n", bone);
    return;
  }
  // Each matrix is 16 floats, so bone 2 starts at float 32.
  parentBoneMatrix = parent->globalMatrices + bone * kMatrixFloats;
}

void CAnimAttachment::SetOffset(const float* matrix) {
  std::memcpy(offset, matrix, sizeof(offset));
  hasOffset = 1;
}

void CAnimAttachment::AddListedBone(int bone) {
  if (listedCount >= kMaxListed) {
    PRINT_print(PRINT_GENERAL, "CAnimAttachment::AddListedBone - already %d bones\n", listedCount);
    return;
  }
  listedBones[listedCount++] = bone;
  // The mask limits the parent's skin matrices to the bones that CopyAttachedBones will pick out
  // of the buffer.
  BoneMask_Set(&mask, bone, true);
}

// The handler runs before the matrices are asked for, so a pose it changes is included in them.
// The parent's own GetPose climbs to its parent in turn, so a chain of attachments must not form a
// ring.
void ANIMPART_UpdateParent(CAnimPart* parent, int argument) {
  if (parent->list) parent->list->CallPoseHandler(parent->index, CSkeleton::kGlobalMatrices, argument);
  parent->GetPose(CSkeleton::kGlobalMatrices, argument);
}

CAnimPart::CAnimPart() = default;

CAnimPart::~CAnimPart() { Free(); }

// Being noexcept, a null result makes the new expression yield null without running the
// constructor.
void* CAnimPart::operator new(size_t size) noexcept {
  return MEM_alloc("CAnimPart", static_cast<int32_t>(size), kPartHeapFlags);
}

void CAnimPart::operator delete(void* block) { MEM_free(block); }

void CAnimPart::ReleaseBlocks() {
  FreeBlock(sqtPose);
  FreeBlock(globalMatrices);
}

// Starts by dropping the earlier pose, so a part can be initialised again. On failure it returns 0
// with no pose and boneCount 0, which the getters answer with null.
int CAnimPart::Init(CSkeleton* skeletonToUse, CAnimPartList* owner, int partIndex) {
  Free();
  skeleton = skeletonToUse;
  list = owner;
  index = partIndex;
  // Matrices count as current when matrixStamp equals sqtStamp. The value -2 is not one this code
  // gives to sqtStamp, so the first request builds them.
  matrixStamp = -2.0f;
  const QXGLAnim::Skeleton* record = Record();
  if (!record) {
    PRINT_print(PRINT_GENERAL, "CAnimPart::Init - part %d has no skeleton record\n", partIndex);
    return 0;
  }
  const int32_t bones = record->boneCount;
  sqtPose = static_cast<float*>(MEM_alloc("SQTBuffer", bones * QXGLAnim::kBoneRecordBytes, kPartHeapFlags));
  globalMatrices = static_cast<float*>(MEM_alloc("GlobMatrx", bones * 64, kPartHeapFlags));
  if (!sqtPose || !globalMatrices) {
    PRINT_print(PRINT_GENERAL, "CAnimPart::Init - no room for the pose of %d bones\n", bones);
    ReleaseBlocks();
    return 0;
  }
  boneCount = bones;
  sqtSize = bones * kFloatsPerBone;
  record->DefaultPose(sqtPose, nullptr);
  sqtStamp = 0.0f;
  return 1;
}

void CAnimPart::Free() {
  ReleaseBlocks();
  skeleton = nullptr;
  boneCount = 0;
  sqtSize = 0;
  // A derived Init has to set its attachment after the base Init, which passes through here.
  attachment = nullptr;
  changeCounter = -1;
  flags &= ~(kPartFlagGeneral0 | kPartFlagGeneral1 | kPartFlagMirrored);
}

// The argument is a bone index for kBoneMatrix; for the other two kinds it is handed on to the
// parent's update.
float* CAnimPart::GetPose(int kind, int argument) {
  switch (kind) {
    case CSkeleton::kSkinMatrices: return GetSkinMatrices(argument);
    case CSkeleton::kGlobalMatrices: return GetGlobalMatrices(argument);
    case CSkeleton::kBoneMatrix: return GetBoneGlobal(argument);
    default: return nullptr;
  }
}

int CAnimPart::GetFlag(int kind) {
  if (kind >= 0 && kind <= 2) return (flags >> kind) & 1;
  // The counter is -1 after Free until the first PoseChanged, the same value as for an unknown
  // kind.
  if (kind == 3) return changeCounter;
  return -1;
}

void CAnimPart::SetFlag(int kind, int value) {
  if (kind < 0 || kind > 2) return;
  const uint32_t bit = 1u << kind;
  const uint32_t before = flags;
  flags = value ? (flags | bit) : (flags & ~bit);
  // Setting the mirrored bit to the value it already has leaves the stamp alone.
  if (bit == kPartFlagMirrored && flags != before) sqtStamp = -1.0f;
}

// Must follow a change to the records, or the getters go on returning the old matrices. The
// counter lets a caller notice a change by comparing values.
void CAnimPart::PoseChanged() {
  ++changeCounter;
  matrixStamp = -2.0f;
}

// Null without a pose or for a bone out of range, so the setters built on it need no range test of
// their own.
float* CAnimPart::BonePose(int bone) const {
  if (!sqtPose || bone < 0 || bone >= boneCount) return nullptr;
  return sqtPose + bone * kFloatsPerBone;
}

void CAnimPart::SetDefaultPose(float* target) {
  const QXGLAnim::Skeleton* record = Record();
  if (!record || !sqtPose) return;
  record->DefaultPose(target ? target : sqtPose, nullptr);
  sqtStamp = 0.0f;
  PoseChanged();
}

void CAnimPart::SetBoneRotation(const float* quaternion, int bone) {
  float* record = BonePose(bone);
  if (!record) {
    PRINT_print(PRINT_GENERAL, "CAnimPart::SetBoneRotation - bone %d is outside the skeleton\n", bone);
    return;
  }
  std::memcpy(record + 4, quaternion, 4 * sizeof(float));
  PoseChanged();
}

void CAnimPart::SetBoneTranslation(float x, float y, float z, int bone) {
  float* record = BonePose(bone);
  if (!record) {
    PRINT_print(PRINT_GENERAL, "CAnimPart::SetBoneTranslation - bone %d is outside the skeleton\n", bone);
    return;
  }
  record[8] = x;
  record[9] = y;
  record[10] = z;
  PoseChanged();
}

void CAnimPart::SetBoneTranslationV(const float* vector, int bone) {
  SetBoneTranslation(vector[0], vector[1], vector[2], bone);
}

// The axes are used as given, so the matrix should carry no scale; the root's own scale stays.
void CAnimPart::EvaluateWorld(const float* matrix) {
  float* root = BonePose(0);
  if (!root) return;
  PlaceRoot(matrix, false, root);
  PoseChanged();
}

void CAnimPart::SetRotationFromAngle(float theta) {
  float* root = BonePose(0);
  if (!root) return;
  // Half the angle plus a quarter of pi. For theta 0 sine and cosine are equal and the quaternion
  // is (0.5, 0.5, 0.5, 0.5); for theta of half pi it is about (0.707, 0.707, 0, 0). Its length is
  // 1 for any angle.
  const float half = theta * 0.5f + 0.78539816f;
  root[4] = root[5] = 0.70710677f * std::sin(half);
  root[6] = root[7] = 0.70710677f * std::cos(half);
  PoseChanged();
}

void CAnimPart::MirrorPose() {
  const QXGLAnim::Skeleton* record = Record();
  if (!record || !sqtPose) return;
  // Seven floats from index 4 are the root's rotation and translation. They are put back
  // afterwards, so mirroring does not turn or move the whole part.
  float root[7];
  std::memcpy(root, sqtPose + 4, sizeof(root));
  record->MirrorPose(sqtPose, sqtPose, false, nullptr);
  std::memcpy(sqtPose + 4, root, sizeof(root));
}

void CAnimPart::UpdateRoot(int argument) {
  float* root = sqtPose;
  if (!root) return;
  if (attachment) {
    CAnimPart* parent = attachment->parentPart;
    // Has to come before parentBoneMatrix is read, as this call refreshes the matrix it points to.
    if (parent) ANIMPART_UpdateParent(parent, argument);
    const float* parentMatrix = attachment->parentBoneMatrix;
    if (parent && attachment->inheritScale && parentMatrix) {
      // The parent bone's scale is the length of its axis rows: a length of 2 with an own scale of
      // 0.5 gives 1.
      for (int axis = 0; axis < 3; ++axis) root[axis] = ANIM_RowLength(parentMatrix, axis) * scale;
    } else if (scale != 1.0f) {
      root[0] = root[1] = root[2] = scale;
    }
    float placement[kMatrixFloats];
    if (attachment->hasOffset) {
      if (parentMatrix)
        QXGLAnim::MatrixMultiply(placement, parentMatrix, attachment->offset);
      else
        std::memcpy(placement, attachment->offset, sizeof(placement));
    } else if (parentMatrix) {
      std::memcpy(placement, parentMatrix, sizeof(placement));
    } else {
      return;
    }
    // The scale already sits in the root record, so the axes are normalised; scaled rows would
    // spoil the quaternion.
    PlaceRoot(placement, true, root);
    // Done on every request, since the parent may have moved since the last one.
    PoseChanged();
    return;
  }
  const float s = RENDER_GlobalScaleOverride ? kGlobalOverrideScale : scale;
  // Compared first, so an unchanged scale does not force the matrices to be rebuilt.
  if ((flags & kPartFlagScaleRoot) && (root[0] != s || root[1] != s || root[2] != s)) {
    root[0] = root[1] = root[2] = s;
    PoseChanged();
  }
}

// The bones are walked in ascending order and each uses its parent's finished matrix, so a parent
// must stand before its children in the skeleton. The product is written over one of its own
// operands, which MatrixMultiply has to allow.
void CAnimPart::UpdateGlobals() {
  const QXGLAnim::Skeleton* record = Record();
  if (!record) return;
  for (int bone = 0; bone < boneCount; ++bone) {
    const float* local = sqtPose + bone * kFloatsPerBone;
    float* out = globalMatrices + bone * kMatrixFloats;
    SQT_ToMatrix(local, local + 4, local + 8, out);
    const int parent = record->Bones()[bone].parent;
    if (parent >= 0) QXGLAnim::MatrixMultiply(out, globalMatrices + parent * kMatrixFloats, out);
  }
  const float g = (RENDER_GlobalScaleOverride && !attachment) ? kGlobalOverrideGirth : girth;
  // Applied after the whole hierarchy is built; inside the first loop it would multiply up from
  // parent to child. Rows 1 and 2 are scaled, while row 0 and the translation keep their values.
  if (g != 1.0f) {
    for (int bone = 0; bone < boneCount; ++bone) {
      float* out = globalMatrices + bone * kMatrixFloats;
      for (int row = 1; row <= 2; ++row) {
        for (int c = 0; c < 3; ++c) out[4 * row + c] *= g;
        out[4 * row + 3] = 0.0f;
      }
    }
  }
  matrixStamp = sqtStamp;
}

// Puts the listed bones' skin matrices at the front of the shared buffer and returns how many
// there are. It relies on the parent's global matrices being current, which UpdateRoot sees to.
int CAnimPart::CopyAttachedBones() {
  if (!attachment || attachment->listedCount <= 0 || !attachment->parentPart) return 0;
  const CAnimPart* parent = attachment->parentPart;
  const QXGLAnim::Skeleton* parentRecord = parent->Record();
  float* buffer = QXGLAnimationBuffer_State().skinBuffer;
  if (!parentRecord || !parent->globalMatrices || !buffer) return 0;
  if (parent->boneCount > QXGLAnimationBuffer_Capacity()) {
    PRINT_print(PRINT_GENERAL, "CAnimPart::CopyAttachedBones - %d parent bones do not fit the buffer\n",
                parent->boneCount);
    return 0;
  }
  parentRecord->SkinMatrices(parent->globalMatrices, buffer, &attachment->mask);
  // Gathered first: a listed bone may lie where another one is copied to.
  float gathered[CAnimAttachment::kMaxListed][kMatrixFloats];
  int copied = 0;
  // Runs backwards: with bones 5 and 9 listed, matrix 0 is bone 9 and matrix 1 is bone 5. Bones
  // outside the parent are left out and lower the count.
  for (int i = attachment->listedCount - 1; i >= 0; --i) {
    const int bone = attachment->listedBones[i];
    if (bone < 0 || bone >= parent->boneCount) continue;
    std::memcpy(gathered[copied++], buffer + bone * kMatrixFloats, sizeof(gathered[0]));
  }
  std::memcpy(buffer, gathered, static_cast<size_t>(copied) * sizeof(gathered[0]));
  return copied;
}

// The part's own matrices follow the copied ones: 3 copied and 20 own bones need a capacity of 23.
// The result is the shared buffer, so it must be used before another part writes its skin matrices
// there.
float* CAnimPart::GetSkinMatrices(int argument) {
  if (!sqtPose) return nullptr;
  UpdateRoot(argument);
  if (sqtStamp != matrixStamp) UpdateGlobals();
  const int first = CopyAttachedBones();
  float* buffer = QXGLAnimationBuffer_State().skinBuffer;
  if (!buffer || first + boneCount > QXGLAnimationBuffer_Capacity()) {
    PRINT_print(PRINT_GENERAL, "CAnimPart::GetSkinMatrices - %d matrices do not fit the shared buffer\n",
                first + boneCount);
    return nullptr;
  }
  Record()->SkinMatrices(globalMatrices, buffer + first * kMatrixFloats, nullptr);
  return buffer;
}

float* CAnimPart::GetGlobalMatrices(int argument) {
  if (!sqtPose) return nullptr;
  UpdateRoot(argument);
  if (sqtStamp != matrixStamp) UpdateGlobals();
  return globalMatrices;
}

float* CAnimPart::GetBoneGlobal(int bone) {
  if (!BonePose(bone)) return nullptr;
  UpdateRoot(0);
  float* slot = globalMatrices + bone * kMatrixFloats;
  // Only this bone is worked out, and matrixStamp is left as it was, so a later request for the
  // full set still rebuilds it.
  if (sqtStamp != matrixStamp) Record()->BoneMatrix(bone, sqtPose, slot);
  return slot;
}

CAnimAttachedPart::CAnimAttachedPart() { embedded.Reset(); }

CAnimAttachedPart::~CAnimAttachedPart() { embedded.Clear(); }

int CAnimAttachedPart::Init(CSkeleton* skeletonToUse, CAnimPartList* owner, int partIndex) {
  const int result = CAnimPart::Init(skeletonToUse, owner, partIndex);
  // Set whatever the result; the embedded attachment itself keeps its parent and offset through a
  // new Init.
  attachment = &embedded;
  return result;
}

CAnimPropPart::CAnimPropPart() { embedded.Reset(); }

CAnimPropPart::~CAnimPropPart() {
  // The base destructor frees globalMatrices, so the shared pointer is cleared first and the block
  // is freed once, through propMatrix.
  if (globalMatrices == propMatrix) globalMatrices = nullptr;
  FreeBlock(propMatrix);
  embedded.Clear();
}

int CAnimPropPart::Init(CSkeleton* skeletonToUse, CAnimPartList* owner, int partIndex) {
  // The base Init would otherwise free propMatrix under its other name.
  if (globalMatrices == propMatrix) globalMatrices = nullptr;
  if (skeletonToUse && skeletonToUse->Record()) {
    const int result = CAnimPart::Init(skeletonToUse, owner, partIndex);
    attachment = &embedded;
    return result;
  }
  // An existing matrix is used again, so attachments that point to it stay valid.
  if (!propMatrix) propMatrix = static_cast<float*>(MEM_alloc("PropGlobMatrx", 64, kPropHeapFlags));
  if (!propMatrix) {
    PRINT_print(PRINT_GENERAL, "CAnimPropPart::Init - no room for the prop matrix\n");
    return 0;
  }
  SetIdentity(propMatrix);
  // Under this name the prop can be a parent like any other part, with 0 as its one valid bone.
  globalMatrices = propMatrix;
  boneCount = 1;
  index = partIndex;
  sqtStamp = 0.0f;
  attachment = &embedded;
  return 1;
}

// Worked out anew on each call, without stamps. The parent's matrix is taken whole, scale
// included, and inheritScale is not consulted.
float* CAnimPropPart::ComputeWorld(int argument) {
  if (!propMatrix) return nullptr;
  if (embedded.parentPart) ANIMPART_UpdateParent(embedded.parentPart, argument);
  const float* parentMatrix = embedded.parentBoneMatrix;
  if (embedded.hasOffset && parentMatrix)
    QXGLAnim::MatrixMultiply(propMatrix, parentMatrix, embedded.offset);
  else if (embedded.hasOffset)
    std::memcpy(propMatrix, embedded.offset, 64);
  else if (parentMatrix)
    std::memcpy(propMatrix, parentMatrix, 64);
  else
    SetIdentity(propMatrix);
  return propMatrix;
}

float* CAnimPropPart::GetPose(int kind, int argument) {
  // A pose exists when Init found a skeleton record, and then the prop acts as an ordinary part.
  if (sqtPose) return CAnimPart::GetPose(kind, argument);
  switch (kind) {
    case CSkeleton::kSkinMatrices: {
      float* buffer = QXGLAnimationBuffer_State().skinBuffer;
      const float* world = ComputeWorld(argument);
      if (!buffer || !world) return nullptr;
      // With no skeleton the world matrix itself serves as the single skin matrix.
      std::memcpy(buffer, world, 64);
      return buffer;
    }
    case CSkeleton::kGlobalMatrices:
    case CSkeleton::kBoneMatrix: return ComputeWorld(argument);
    default: return nullptr;
  }
}
