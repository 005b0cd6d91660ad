/*
 * Turns the glass layout into bones sorted with the roots first and the others as a ring ordered
 * by heading, then bends that ring on impacts. Push picks a starting bone by heading, walks away
 * from it in both directions and adds to the displacements, noting the bones and groups it
 * touched. Nothing reaches the pose until WritePose copies those displacements over and evaluates
 * the skinning matrices, which takes a skeleton accepted by SetSkeleton. Displacements build up
 * over pushes until Reset clears them.
 */
#include "cmn/render_qxgl/glass_controller.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

#include "anim/pose/skeleton.h"
#include "anim/skeleton/anim_buffer.h"
#include "platform/runtime/byte_cursor.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kHalfPi = 1.57079632679489661923f;

float ReadFloat(ByteCursor& cursor) {
  const uint32_t bits = cursor.le32();
  float value;
  std::memcpy(&value, &bits, sizeof value);
  return value;
}

bool NameIsRoot(const uint8_t* name) {
  const char* text = reinterpret_cast<const char*>(name);
  // A name may fill all 32 bytes with no terminating zero, hence the bounded length.
  const size_t length = strnlen(text, GLASS_BONE_NAME);
  for (size_t i = 0; i + 4 <= length; ++i) {
    if (std::memcmp(text + i, "root", 4) == 0) return true;
  }
  return false;
}

void SetIdentity(GlassPoseEntry& entry) { entry = GlassPoseEntry{{1, 1, 1}, 1, {0, 0, 0, 1}, {0, 0, 0}, 1}; }

}  // namespace

CGlassController* CGlassController::Create(const void* layout, size_t size, int skeletonBones,
                                           GlassBoneLookup lookup, void* context) {
  ByteCursor cursor(layout, size);
  const int count = cursor.u8();
  // Dividing the remaining bytes by the record size proves that every record fits, so the reads in
  // the loop below need no checks of their own.
  if (!cursor.skip(3) || cursor.remaining() / GLASS_BONE_RECORD < static_cast<size_t>(count)) {
    PRINT_print(PRINT_GRAPHICS, "CGlassController::Create - %d bones do not fit in %zu bytes\n", count, size);
    return nullptr;
  }
  CGlassController* controller = new (std::nothrow) CGlassController;
  if (!controller) return nullptr;
  controller->bones.resize(static_cast<size_t>(count));
  int32_t largestGroup = -1;
  for (SGlassBone& bone : controller->bones) {
    const uint8_t* name = cursor.take(GLASS_BONE_NAME);
    char text[GLASS_BONE_NAME + 1] = {};
    std::memcpy(text, name, GLASS_BONE_NAME);
    bone.rest.x = ReadFloat(cursor);
    cursor.skip(4);
    bone.rest.y = 0.0f;
    bone.rest.z = ReadFloat(cursor);
    // Braces guarantee left-to-right evaluation, so the three reads land in x, y, z order;
    // parentheses would not promise that.
    Vector3 normal{ReadFloat(cursor), ReadFloat(cursor), ReadFloat(cursor)};
    const float length = std::sqrt(Dot(normal, normal));
    // A zero or non-finite normal becomes the zero vector, so a push then moves the bone only by
    // the dip in y.
    bone.normal = length > 0.0f && std::isfinite(length) ? normal * (1.0f / length) : Vector3{0, 0, 0};
    // Clearing the top bit keeps the group non-negative, so it can index groupTouched after an
    // upper-bound check alone.
    bone.group = static_cast<int32_t>(cursor.le32() & 0x7fffffffu);
    bone.root = NameIsRoot(name);
    bone.heading = std::atan2(bone.rest.x, bone.rest.z);
    bone.displacement = {0, 0, 0};
    // A NaN coordinate would give a NaN heading, which breaks the ordering the sort below relies
    // on.
    if (!std::isfinite(bone.rest.x) || !std::isfinite(bone.rest.z)) {
      PRINT_print(PRINT_GRAPHICS, "CGlassController::Create - bone \"%s\" has no finite position\n", text);
      delete controller;
      return nullptr;
    }
    const int index = lookup ? lookup(text, context) : -1;
    bone.skeletonBone = index >= 0 && index < skeletonBones ? index : -1;
    largestGroup = std::max(largestGroup, bone.group);
  }
  // After this, indices from rootCount to the last bone form the ring: NearestBone searches it by
  // heading and Push steps through neighbouring indices.
  std::stable_sort(controller->bones.begin(), controller->bones.end(),
                   [](const SGlassBone& a, const SGlassBone& b) {
                     if (a.root != b.root) return a.root;
                     return a.heading < b.heading;
                   });
  controller->rootCount = static_cast<int>(
      std::count_if(controller->bones.begin(), controller->bones.end(), [](const SGlassBone& b) { return b.root; }));
  // An empty layout ends here as well (0 == 0), so the ring always holds at least one bone for
  // NearestBone.
  if (controller->rootCount == count) {
    PRINT_print(PRINT_GRAPHICS, "CGlassController::Create - the layout has no non-root bone\n");
    delete controller;
    return nullptr;
  }
  // The sum is done in 64 bits because a group of 0x7fffffff plus one would overflow an int. Three
  // bones in groups 0, 1 and 9 give min(10, 3) = 3 flags; the bone in group 9 still moves but sets
  // no flag.
  const int groups = static_cast<int>(std::min<int64_t>(int64_t{largestGroup} + 1, count));
  controller->groupTouched.assign(static_cast<size_t>(groups), 0);
  controller->boneTouched.assign(static_cast<size_t>(count), 0);
  controller->touched.assign(static_cast<size_t>(count), 0);
  controller->pose.resize(static_cast<size_t>(std::max(skeletonBones, 0)));
  for (GlassPoseEntry& entry : controller->pose) SetIdentity(entry);
  return controller;
}

void CGlassController::Delete(CGlassController* controller) { delete controller; }

bool CGlassController::GroupTouched(int group) const {
  return group >= 0 && group < GroupCount() && groupTouched[static_cast<size_t>(group)] != 0;
}

int CGlassController::NearestBone(float x, float z) const {
  const float h = std::atan2(x, z);
  int lower = rootCount;
  int upper = BoneCount() - 1;
  // Narrows to two neighbouring bones, then compares both. With ring headings -1, 0, 1, 2 and h =
  // 0.4, the bounds close in on 0 and 1; the distances 0.4 and 0.6 choose the bone at 0.
  while (upper - lower > 1) {
    const int mid = (lower + upper) / 2;
    if (h < bones[static_cast<size_t>(mid)].heading) {
      upper = mid;
    } else {
      lower = mid;
    }
  }
  const float toLower = std::fabs(h - bones[static_cast<size_t>(lower)].heading);
  const float toUpper = std::fabs(h - bones[static_cast<size_t>(upper)].heading);
  return toLower < toUpper ? lower : upper;
}

bool CGlassController::Within(int bone, const Vector4& position, float radius, float* distance) const {
  const Vector3& rest = bones[static_cast<size_t>(bone)].rest;
  const Vector3 offset{rest.x - position.x, rest.y - position.y, rest.z - position.z};
  *distance = std::sqrt(Dot(offset, offset));
  // The strict comparison fails for a radius of 0, so PushBone, called only after this test
  // passes, never divides by zero.
  return *distance < radius;
}

void CGlassController::PushBone(int bone, float distance, float strength, float radius) {
  SGlassBone& glassBone = bones[static_cast<size_t>(bone)];
  // Cosine falloff: the full strength at distance 0, about 0.71 of it at half the radius, and
  // towards 0 at the edge.
  const float c = std::cos(distance * kHalfPi / radius);
  glassBone.displacement = glassBone.displacement - glassBone.normal * (c * strength);
  // The height is set anew by each push instead of adding up, and never rises above rest: strength
  // 10 at distance 0 gives -1.
  glassBone.displacement.y = -std::fabs(0.1f * c * strength);
  if (glassBone.group < GroupCount()) groupTouched[static_cast<size_t>(glassBone.group)] = 1;
  // A bone is listed once however often it is pushed, which keeps the list within its size of one
  // slot per bone.
  if (boneTouched[static_cast<size_t>(bone)]) return;
  if (touchedCount >= BoneCount()) {
    PRINT_print(PRINT_GRAPHICS, "CGlassController::Push - the touched list is full\n");
    return;
  }
  boneTouched[static_cast<size_t>(bone)] = 1;
  touched[static_cast<size_t>(touchedCount++)] = bone;
}

void CGlassController::Push(const Vector4& position, float strength, float radius) {
  const int first = rootCount;
  const int last = BoneCount() - 1;
  const int ring = BoneCount() - rootCount;
  const int nearest = NearestBone(position.x, position.z);
  float distance = 0.0f;
  // Each walk goes at most once round the ring, whatever the radius.
  if (Within(nearest, position, radius, &distance)) {
    int bone = nearest;
    for (int steps = 0; steps < ring; ++steps) {
      PushBone(bone, distance, strength, radius);
      // Wraps within the ring, stepping over the root bones: with a ring of 2 to 9, the bone
      // before 2 is 9. The test that follows also refreshes distance for the next push.
      bone = bone == first ? last : bone - 1;
      if (!Within(bone, position, radius, &distance)) break;
    }
  }
  // The upward walk makes its own radius test, so it runs even when the nearest bone itself was
  // out of reach.
  int bone = nearest == last ? first : nearest + 1;
  for (int steps = 0; steps < ring && Within(bone, position, radius, &distance); ++steps) {
    PushBone(bone, distance, strength, radius);
    bone = bone == last ? first : bone + 1;
  }
}

void CGlassController::WritePose(int group) {
  for (int i = 0; i < touchedCount; ++i) {
    const SGlassBone& bone = bones[static_cast<size_t>(touched[static_cast<size_t>(i)])];
    if (group != -1 && bone.group != group) continue;
    if (bone.skeletonBone < 0) continue;
    float* translation = pose[static_cast<size_t>(bone.skeletonBone)].translation;
    // Displacements are totals measured from rest, so they replace the translation; writing the
    // same group twice changes nothing.
    translation[0] = bone.displacement.x;
    translation[1] = bone.displacement.y;
    translation[2] = bone.displacement.z;
  }
  Evaluate();
}

void CGlassController::ResetPose() {
  if (skeleton) {
    // The address of the first entry's scale stands for the whole array of 48-byte records.
    skeleton->DefaultPose(pose.front().scale, nullptr);
  } else {
    for (GlassPoseEntry& entry : pose) SetIdentity(entry);
  }
  Evaluate();
}

void CGlassController::SetSkeleton(const QXGLAnim::Skeleton* record) {
  // An accepted record implies a non-empty pose of matching size, which the pose.front() calls in
  // ResetPose and Evaluate depend on.
  if (record && (pose.empty() || record->boneCount != static_cast<int>(pose.size()))) {
    PRINT_print(PRINT_GRAPHICS, "CGlassController::SetSkeleton - %d bones for a pose of %zu\n", record->boneCount,
                pose.size());
    record = nullptr;
  }
  skeleton = record;
  ResetPose();
}

void CGlassController::Evaluate() const {
  const QXGLAnimationBufferState& shared = QXGLAnimationBuffer_State();
  if (!skeleton || !shared.skinBuffer || QXGLAnimationBuffer_Capacity() < skeleton->boneCount) return;
  skeleton->PoseToSkin(pose.front().scale, shared.skinBuffer, nullptr);
}

void CGlassController::Reset() {
  ResetPose();
  // The touched list names the bones to clear, so it must be walked before its count drops to 0.
  for (int i = 0; i < touchedCount; ++i) {
    const size_t bone = static_cast<size_t>(touched[static_cast<size_t>(i)]);
    bones[bone].displacement = {0, 0, 0};
    boneTouched[bone] = 0;
  }
  touchedCount = 0;
  std::fill(groupTouched.begin(), groupTouched.end(), 0);
}
