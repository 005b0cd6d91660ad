#pragma once
// The flexing glass: bones on the glass above the boards, pushed along their
// normals by impacts so that the panels around a hit bulge.
//
// Glass layout file ("zyv.gls"), little-endian:
//   0   1  bone count n (0-255)
//   1   3  padding
//   4      n records of 60 bytes:
//            0  32  bone name, zero-padded; one containing "root" is a root bone
//           32   4  x (float)
//           36   4  not read
//           40   4  z (float)
//           44  12  normal (three floats)
//           56   4  group (int; the low 31 bits are used)
// The file is outside input: the count is checked against the file's size,
// names are searched only within their 32 bytes, the group count is capped by
// the bone count and a layout without a non-root bone is refused.

#include <cstddef>
#include <cstdint>
#include <vector>

#include "platform/math/vecmath.h"

namespace QXGLAnim {
struct Skeleton;
}

constexpr int GLASS_LAYOUT_HEADER = 4;
constexpr int GLASS_BONE_RECORD = 60;
constexpr int GLASS_BONE_NAME = 32;

struct SGlassBone {
  Vector3 rest;          // (x, 0, z)
  int skeletonBone;      // the bone of that name in the glass skeleton; -1 none
  Vector3 displacement;  // grows with pushes, cleared by Reset
  Vector3 normal;        // normalised
  int32_t group;
  bool root;
  float heading;  // atan2(x, z)
};

// One 48-byte record of the glass skeleton's pose, as the animation library
// reads it: scale, x factor, rotation quaternion (x, y, z, w), translation.
struct GlassPoseEntry {
  float scale[3];
  float xFactor;
  float rotation[4];
  float translation[3];
  float unused;
};
static_assert(sizeof(GlassPoseEntry) == 48);

// The glass skeleton's bone index for a bone name; -1 when it has none.
using GlassBoneLookup = int (*)(const char* name, void* context);

class CGlassController {
 public:
  // A controller over the layout file; null with a debug print when the file
  // is refused. skeletonBones sizes the pose buffer (bone indices the lookup
  // gives outside it are dropped); lookup may be null.
  static CGlassController* Create(const void* layout, size_t size, int skeletonBones, GlassBoneLookup lookup,
                                  void* context);
  static void Delete(CGlassController* controller);

  // Pushes the bones around position by strength within radius (below).
  void Push(const Vector4& position, float strength, float radius);
  // Puts the displacements of the touched bones of group (-1: every group)
  // into the pose buffer's translations, then evaluates the pose.
  void WritePose(int group);
  // Rest pose, no displacement, nothing touched.
  void Reset();
  // The pose back to rest (the displacements stay) and evaluated.
  void ResetPose();
  // The glass skeleton whose pose this is (null: none); its bone count must
  // be the pose buffer's. The rest pose is evaluated at once.
  void SetSkeleton(const QXGLAnim::Skeleton* record);
  // The pose's skinning matrices into the shared animation buffer; nothing
  // without a skeleton or while the buffer holds too few bones.
  void Evaluate() const;

  // The non-root bone whose heading is nearest atan2(x, z) (ties: the later one).
  int NearestBone(float x, float z) const;

  int BoneCount() const { return static_cast<int>(bones.size()); }
  int RootCount() const { return rootCount; }
  int GroupCount() const { return static_cast<int>(groupTouched.size()); }
  const SGlassBone& Bone(int i) const { return bones[static_cast<size_t>(i)]; }
  bool GroupTouched(int group) const;
  bool AnyGroupTouched() const { return touchedCount > 0; }
  int TouchedCount() const { return touchedCount; }
  int Touched(int i) const { return touched[static_cast<size_t>(i)]; }
  const std::vector<GlassPoseEntry>& Pose() const { return pose; }

 private:
  CGlassController() = default;
  bool Within(int bone, const Vector4& position, float radius, float* distance) const;
  void PushBone(int bone, float distance, float strength, float radius);

  std::vector<GlassPoseEntry> pose;
  const QXGLAnim::Skeleton* skeleton = nullptr;
  std::vector<SGlassBone> bones;
  int rootCount = 0;
  std::vector<uint8_t> groupTouched;
  std::vector<uint8_t> boneTouched;
  std::vector<int> touched;
  int touchedCount = 0;
};
