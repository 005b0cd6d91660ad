/*
 * Loads one skeleton module and answers where named body points are, in two ways. Current-frame
 * queries ask the skeleton for a part's global matrices and, on the way, copy the cached bones
 * into that slot's instance; the late query reads only that copy, once the swap has made it the
 * last frame's. Everything shares one file-local state, built in order: skeleton and point table,
 * bone cache, then spare instances, whose buffers are sized by the cached count. Resetting the
 * cache destroys all instances, so pointers to them end there.
 */
#include "anim/skeleton/player_skeleton.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "anim/skeleton/skeleton.h"
#include "platform/files/fileloc.h"
#include "platform/math/vecmath.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

namespace {

constexpr int kMatrixFloats = 16;

// The row order in the table is the point numbering, and bone is indexed by variant. Point 5, for
// example, lies 21.35 along x from rFoot for variant 0 and from lFoot for variant 1.
struct PointSource {
  const char* bone[2];
  bool hasOffset;
  float x, y, z;
};

// Bones per handedness: variant 1 swaps left and right.
const PointSource kPointSources[kBonePointCount] = {
    {{"rHand", "lHand"}, false, 0, 0, 0},
    {{"lHand", "rHand"}, false, 0, 0, 0},
    {{"stickHeel", "stickHeel"}, false, 0, 0, 0},
    {{"stickHeel", "stickHeel"}, true, 13.97f, -31.55f, -3.91f},
    {{"stickHeel", "stickHeel"}, true, 6.99f, -15.78f, -1.96f},  // half way from the heel to the tip
    {{"rFoot", "lFoot"}, true, 21.35f, 0, 0},
    {{"lFoot", "rFoot"}, true, 21.35f, 0, 0},
    {{"rLoleg", "lLoleg"}, false, 0, 0, 0},
    {{"rFoot", "lFoot"}, false, 0, 0, 0},
    {{"lLoleg", "rLoleg"}, false, 0, 0, 0},
    {{"lFoot", "rFoot"}, false, 0, 0, 0},
    {{"loback", "loback"}, false, 0, 0, 0},
    {{"upback", "upback"}, false, 0, 0, 0},
    {{"neck", "neck"}, false, 0, 0, 0},
    {{"rLoarm", "lLoarm"}, false, 0, 0, 0},
    {{"lLoarm", "rLoarm"}, false, 0, 0, 0},
    {{"rClav", "lClav"}, false, 0, 0, 0},
    {{"lClav", "rClav"}, false, 0, 0, 0},
    {{"stick_rot", "stick_rot"}, false, 0, 0, 0},
    {{"head", "head"}, false, 0, 0, 0},
    {{"rUpleg", "lUpleg"}, false, 0, 0, 0},
    {{"lUpleg", "rUpleg"}, false, 0, 0, 0},
    {{"rFoot", "lFoot"}, true, 42.7f, 0, 0},
    {{"lFoot", "rFoot"}, true, 42.7f, 0, 0},
    {{"rFoot", "lFoot"}, true, 9.146f, 24.052f, 1.012f},
    {{"lFoot", "rFoot"}, true, 9.146f, 24.052f, 1.012f},
    {{"neck", "neck"}, false, 0, 0, 0},
    {{"midback", "midback"}, false, 0, 0, 0},
    {{"puck", "puck"}, false, 0, 0, 0},
    {{"origin", "origin"}, false, 0, 0, 0},
    {{"lFoot", "rFoot"}, true, 42.7f, 0, 0},
    {{"lFoot", "rFoot"}, true, 9.146f, 24.052f, 1.012f},
    {{"head", "head"}, true, 25, 15, 0},
    {{"head", "head"}, true, 0, 15, 0},
};

const char* const kCentralBoneNames[kCentralBoneCount] = {"head", "loback", "midback", "puck"};
// The order sets the cache positions: 0, 1 and 2 when the skeleton has all three bones. Only
// points on these bones can be read through SKEL_GetBonePosition; the head, point 19, cannot.
const char* const kCachedBoneNames[kCachedBoneCount] = {"stickHeel", "lFoot", "rFoot"};

// The vectors own the memory that record's two pointers refer to. Instances are held by
// unique_ptr, so moving one between slots and spares leaves the record and its pointers valid.
struct Instance {
  SKEL_PoseInstance record{};
  std::vector<float> buffers[2];
};

struct PlayerSkeletonState {
  std::unique_ptr<CSkeleton> skeleton;
  void* image = nullptr;
  SkelBonePointRecord points[kBonePointCount]{};
  int32_t centralBones[2][kCentralBoneCount]{};
  int32_t cacheMap[kBoneCacheMapSize]{};
  int32_t cachedBones[kCachedBoneCount]{};
  int32_t cachedCount = 0;
  std::unique_ptr<Instance> instances[kPoseInstanceSlots];
  // Instances built ahead (SKEL_ReserveInstances) or given back by a delete,
  // with buffers of the cached count: a new instance takes one of these.
  std::unique_ptr<Instance> spares[kPoseInstanceSlots];
  int32_t spareCount = 0;
  int32_t liveInstances = 0;
  int32_t peakInstances = 0;
};

PlayerSkeletonState state;

int FindBone(const char* name) { return state.skeleton ? state.skeleton->FindBone(name) : CSkeleton::kNoBone; }

bool InSlots(int slot) { return slot >= 0 && slot < kPoseInstanceSlots; }

// The bone of a point for a variant (any non-zero variant is the second), -1
// for a point outside the table.
int PointBone(int point, int variant) {
  if (point < 0 || point >= kBonePointCount) return -1;
  return state.points[point].bone[variant ? 1 : 0];
}

// The point in the frame of matrix: the offset transformed, or the translation.
void PointFromMatrix(const float* matrix, int point, float* out) {
  Matrix4 frame;
  std::memcpy(frame.m, matrix, sizeof frame.m);
  // No range check here: both callers pass the point through PointBone first, and the -1 it gives
  // for a point outside the table stops them before this call.
  const SkelBonePointRecord& record = state.points[point];
  Vector4 position{frame.m[12], frame.m[13], frame.m[14], 1.0f};
  if (record.hasOffset) {
    const Vector4 offset{record.offset[0], record.offset[1], record.offset[2], record.offset[3]};
    position.SetTransformed(offset, frame);
  }
  out[0] = position.x;
  out[1] = position.y;
  out[2] = position.z;
  out[3] = position.w;
  SKEL_RoundPosition(out);
}

// The global matrices of part slot, filling its instance this frame.
const float* PartGlobals(int slot) {
  if (!state.skeleton) return nullptr;
  const float* globals = state.skeleton->GetBoneMatrices(slot, CSkeleton::kGlobalMatrices, 0);
  // This side effect feeds the late query: a slot that is not filled during a frame has no late
  // position after the next swap. A slot outside the table gets its matrices without a copy being
  // kept.
  if (globals && InSlots(slot) && state.instances[slot]) SKEL_FillInstance(&state.instances[slot]->record, globals);
  return globals;
}

// Also turns away the negative results of a failed lookup, and every bone of a skeleton without a
// record, whose bone count is 0.
bool BoneInSkeleton(int bone) { return bone >= 0 && state.skeleton && bone < state.skeleton->BoneCount(); }

size_t InstanceFloats() { return static_cast<size_t>(state.cachedCount) * kMatrixFloats; }

std::unique_ptr<Instance> BuildInstance() {
  auto instance = std::make_unique<Instance>();
  for (std::vector<float>& buffer : instance->buffers) buffer.assign(InstanceFloats(), 0.0f);
  return instance;
}

// A spare of the cached count, cleared, or a new instance when none is left.
std::unique_ptr<Instance> TakeInstance() {
  while (state.spareCount > 0) {
    std::unique_ptr<Instance> instance = std::move(state.spares[--state.spareCount]);
    // Sizes can differ because SKEL_ReleaseAll sets the cached count to 0 but leaves instances in
    // their slots; deleted later, they become spares of the old size. Such a spare is destroyed
    // and the next one tried.
    if (instance->buffers[0].size() != InstanceFloats()) continue;  // built for another skeleton
    instance->record = SKEL_PoseInstance{};
    for (std::vector<float>& buffer : instance->buffers) std::fill(buffer.begin(), buffer.end(), 0.0f);
    return instance;
  }
  return BuildInstance();
}

void DropSpares() {
  for (std::unique_ptr<Instance>& spare : state.spares) spare.reset();
  state.spareCount = 0;
}

}  // namespace

void InitZYVSkeletons(const char* path) {
  // This comes first because both later steps look bones up by name in the skeleton loaded here.
  // After a failed load the lookups give negative results and the cache stays empty.
  SKEL_LoadPlayerSkeleton(path ? path : kPlayerSkeletonFile);
  SKEL_ResetBoneCache();
  for (int variant = 0; variant < 2; ++variant)
    for (int column = 0; column < kCentralBoneCount; ++column)
      state.centralBones[variant][column] = FindBone(kCentralBoneNames[column]);
}

bool SKEL_LoadPlayerSkeleton(const char* path) {
  SKEL_FreePlayerSkeleton();
  state.skeleton = std::make_unique<CSkeleton>();
  state.image = FILELOC_load(path, 0);
  if (!state.image) PRINT_error("SKEL_LoadPlayerSkeleton - cannot read %s\n", path);
  else state.skeleton->Load(state.image, -1);
  SKEL_BuildBonePointTable();
  return state.image != nullptr;
}

void SKEL_FreePlayerSkeleton() {
  // Release closes the module while its image is still in memory; the image must outlive that
  // step, so it is freed last.
  if (state.skeleton) state.skeleton->Release();
  state.skeleton.reset();
  MEM_free(state.image);
  state.image = nullptr;
}

void SKEL_ReleaseAll() {
  SKEL_FreePlayerSkeleton();
  DropSpares();
  // With a count of 0, SKEL_CachePosition gives -1 for any bone, although the map keeps its old
  // entries.
  state.cachedCount = 0;
}

void SKEL_BuildBonePointTable() {
  for (int point = 0; point < kBonePointCount; ++point) {
    const PointSource& source = kPointSources[point];
    SkelBonePointRecord& record = state.points[point];
    for (int variant = 0; variant < 2; ++variant) record.bone[variant] = FindBone(source.bone[variant]);
    record.hasOffset = source.hasOffset ? 1 : 0;
    record.offset[0] = source.x;
    record.offset[1] = source.y;
    record.offset[2] = source.z;
    record.offset[3] = 1.0f;
  }
}

void SKEL_ResetBoneCache() {
  for (int32_t& entry : state.cacheMap) entry = -1;
  for (int32_t& bone : state.cachedBones) bone = -1;
  // Live instances are destroyed rather than kept as spares, since their buffers fit the count
  // that is about to be replaced. The peak is not reset.
  for (int slot = 0; slot < kPoseInstanceSlots; ++slot) state.instances[slot].reset();
  DropSpares();
  state.liveInstances = 0;
  state.cachedCount = 0;
  for (const char* name : kCachedBoneNames) {
    const int bone = FindBone(name);
    // A missing bone, an index past the map or a bone already cached takes no position, so
    // positions stay dense: without lFoot, rFoot moves from 2 to 1.
    if (bone < 0 || bone >= kBoneCacheMapSize || state.cacheMap[bone] >= 0) continue;
    state.cacheMap[bone] = state.cachedCount;
    state.cachedBones[state.cachedCount++] = bone;
  }
}

CSkeleton* SKEL_PlayerSkeleton() { return state.skeleton.get(); }

const SkelBonePointRecord& SKEL_BonePoint(int point) { return state.points[point]; }

int SKEL_CentralBone(int variant, int column) { return state.centralBones[variant ? 1 : 0][column]; }

int SKEL_CachePosition(int bone) {
  return bone >= 0 && bone < kBoneCacheMapSize && state.cacheMap[bone] < state.cachedCount ? state.cacheMap[bone]
                                                                                             : -1;
}

int SKEL_CachedBones() { return state.cachedCount; }

SKEL_PoseInstance* SKEL_NewInstance(int slot) {
  if (!InSlots(slot)) {
    PRINT_error("SKEL_NewInstance - slot %d is outside the table\n", slot);
    return nullptr;
  }
  // Deleting first lowers the live count, so a replacement does not raise the peak. It also puts
  // the old instance on top of the spares, if there is room, where TakeInstance finds it again and
  // clears it.
  SKEL_DeleteInstance(slot);
  if (++state.liveInstances > state.peakInstances) state.peakInstances = state.liveInstances;
  std::unique_ptr<Instance> instance = TakeInstance();
  instance->record.slot = slot;
  instance->record.lastFrame = instance->buffers[0].data();
  instance->record.current = instance->buffers[1].data();
  state.instances[slot] = std::move(instance);
  return &state.instances[slot]->record;
}

// The instance is kept as a spare: a match takes and gives back its players'
// instances at every line change and faceoff set-up without allocating.
void SKEL_DeleteInstance(int slot) {
  if (!InSlots(slot) || !state.instances[slot]) return;
  --state.liveInstances;
  if (state.spareCount < kPoseInstanceSlots) state.spares[state.spareCount++] = std::move(state.instances[slot]);
  else state.instances[slot].reset();
}

void SKEL_ReserveInstances(int count) {
  if (count > kPoseInstanceSlots) count = kPoseInstanceSlots;
  while (state.spareCount < count) state.spares[state.spareCount++] = BuildInstance();
}

int SKEL_SpareInstances() { return state.spareCount; }

SKEL_PoseInstance* SKEL_Instance(int slot) {
  return InSlots(slot) && state.instances[slot] ? &state.instances[slot]->record : nullptr;
}

int SKEL_LiveInstances() { return state.liveInstances; }

int SKEL_PeakInstances() { return state.peakInstances; }

void SKEL_SwapInstanceBuffers() {
  for (const std::unique_ptr<Instance>& instance : state.instances) {
    if (!instance) continue;
    SKEL_PoseInstance& record = instance->record;
    // Only the pointers change places; no matrix is copied. A slot not filled this frame becomes
    // invalid, so older matrices are not read: filled in frame 1, it answers in frame 2, and
    // without a fill in frame 2 it gives nothing in frame 3.
    std::swap(record.lastFrame, record.current);
    record.valid = record.filled;
    record.filled = 0;
  }
}

void SKEL_InvalidateInstances() {
  for (const std::unique_ptr<Instance>& instance : state.instances) {
    // Clearing filled as well lets the next query copy the restored matrices; late positions
    // return only after that fill and a swap.
    if (instance) instance->record.valid = instance->record.filled = 0;
  }
}

void SKEL_FillInstance(SKEL_PoseInstance* instance, const float* globals) {
  // The first fill of a frame wins; later queries leave the copy alone until the swap.
  if (instance->filled) return;
  for (int position = 0; position < state.cachedCount; ++position) {
    const int bone = state.cachedBones[position];
    if (BoneInSkeleton(bone))
      std::memcpy(instance->current + position * kMatrixFloats, globals + bone * kMatrixFloats,
                  kMatrixFloats * sizeof(float));
  }
  instance->filled = 1;
}

int SKEL_GetBonePositions(float* out, const int* points, int count, int slot, int variant) {
  const float* globals = PartGlobals(slot);
  if (!globals) return 0;
  for (int i = 0; i < count; ++i) {
    float* position = out + 4 * i;
    const int bone = PointBone(points[i], variant);
    if (!BoneInSkeleton(bone)) {
      position[0] = position[1] = position[2] = 0.0f;
      position[3] = 1.0f;
      continue;
    }
    PointFromMatrix(globals + bone * kMatrixFloats, points[i], position);
  }
  return count;
}

bool SKEL_GetBonePosition(float* out, int point, int slot, int variant) {
  const SKEL_PoseInstance* instance = SKEL_Instance(slot);
  if (!instance || !instance->valid) return false;
  // The instance is indexed by cache position, not by bone: position 2 starts at float 32.
  const int position = SKEL_CachePosition(PointBone(point, variant));
  if (position < 0) return false;
  PointFromMatrix(instance->lastFrame + position * kMatrixFloats, point, out);
  return true;
}

// The result points into the array the skeleton returned, not to a copy, so it lasts only as long
// as those matrices do.
const float* SKEL_GetCentralBoneMatrix(int column, int slot, int variant) {
  if (column < 0 || column >= kCentralBoneCount) return nullptr;
  const float* globals = PartGlobals(slot);
  const int bone = SKEL_CentralBone(variant, column);
  return globals && BoneInSkeleton(bone) ? globals + bone * kMatrixFloats : nullptr;
}

void SKEL_RoundPosition(float* position) {
  for (int axis = 0; axis < 3; ++axis) {
    const float hundredths = position[axis] * 100.0f;
    // Taking just under a half off the magnitude before rounding to nearest cuts toward zero on
    // both sides: 1.239 gives 123.9, then 123.400001, so 123 and 1.23; -1.239 gives -1.23.
    // nearbyint follows the current rounding mode, so this relies on the default, to nearest.
    const float k = std::nearbyint(position[axis] >= 0.0f ? hundredths - 0.499999f : hundredths + 0.499999f);
    position[axis] = k * 0.01f;
  }
}
