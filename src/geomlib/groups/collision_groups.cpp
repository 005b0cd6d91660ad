/*
 * Keeps the shared shape templates and a pool of player groups, clones templates into groups and
 * runs the group and capsule tests. COLLIDE_LoadModels comes first, because groups are cloned from
 * the templates held in models. COLLIDE_SetupBones then records which bones a group uses, and
 * Update reads that list to place the items from the skeleton's matrices. The group tests call
 * Update themselves before handing item pairs to the shape dispatchers. A pooled group goes back
 * through COLLIDE_ReleasePlayerGroup, while the create functions hand a new group to their caller.
 */
#include "geomlib/groups/collision_groups.h"

#include <cmath>
#include <cstdint>
#include <cstring>

#include "anim/skeleton/player_skeleton.h"
#include "anim/skeleton/skeleton.h"
#include "geomlib/names/collision_names.h"
#include "physics/physics_body.h"
#include "platform/files/bigfile.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"

using namespace GEOMLIB;

namespace {

constexpr const char* kArchive = "geomlib/geomlib.viv";
// The default heap: heap 6 is not set up where the match loads its collision data.
constexpr uint32_t kArchiveFlags = 0;
constexpr const char* kTemplateMembers[COLLIDE_TEMPLATES] = {
    "player-body.gld", "player-stick.gld", "goalie-body.gld", "goalie-stick.gld", "goalie-lblocker.gld",
    "goalie-rblocker.gld"};
// Indexed by CollideTrapper, so the left trapper must stay first.
constexpr const char* kTrapperMembers[2] = {"goalie-ltrapper.gld", "goalie-rtrapper.gld"};
constexpr const char* kNetMember = "net.gld";
constexpr int kPoseStampQuery = 3;
constexpr int kStickBonePoint = 4;
constexpr int kBodyBonePoints[2] = {8, 10};
// Matched exactly, including case, against the shape names; a renamed limb shape would no longer
// be switched off in COLLIDE_GroupVsGroup.
constexpr const char* kLimbNames[] = {"_lUpLeg", "_lLoLeg", "_lSkate", "_lLoArm",
                                      "_rUpLeg", "_rLoLeg", "_rSkate", "_rLoArm"};

// The state shared by the loading, pool and template functions. Entry i of inUse belongs to entry
// i of pool, and a null pool entry is never handed out.
struct Models {
  CGeomShape* templates[COLLIDE_TEMPLATES] = {};
  CGeomShape* trappers[2] = {};
  CGeomShape* net = nullptr;
  CPuckBody* puck = nullptr;
  CCollisionGroup* pool[COLLIDE_POOL_GROUPS] = {};
  bool inUse[COLLIDE_POOL_GROUPS] = {};
  void* archive = nullptr;
  // Aligned copies of the members that lie unaligned in the archive (a
  // geometry image is read in place from a 4-aligned address): the six
  // templates, the two trappers and the net, kept as long as the shapes.
  void* copies[COLLIDE_TEMPLATES + 3] = {};
};

Models models;

// The slot owns its shape, so the old one is destroyed before it is overwritten. Setting the shape
// already there changes nothing, which keeps it from being destroyed while still in use.
void replace(CGeomShape*& slot, CGeomShape* shape) {
  if (slot != shape) DestroyShape(slot);
  slot = shape;
}

bool isLimb(const char* name) {
  if (!name) return false;
  for (const char* limb : kLimbNames)
    if (std::strcmp(name, limb) == 0) return true;
  return false;
}

// Calls f(shape) for every bone shape of the group's skeleton items.
template <typename F>
void forEachBoneShape(CCollisionGroup* group, F f) {
  // The visiting order, items first and bones within each, is what ties a shape to its entry in
  // limbFlags. COLLIDE_SetupBones and COLLIDE_DisableLimbs both count along it, so items must not
  // change between the two.
  for (int i = 0; i < group->itemCount; ++i) {
    CGeomShape* item = group->items[i];
    if (!item || item->kind != KIND_SKELETON) continue;
    const CGeomSkeleton* skeleton = static_cast<const CGeomSkeleton*>(item);
    for (int32_t b = 0; b < skeleton->count; ++b)
      if (skeleton->bones[b].shape) f(skeleton->bones[b].shape);
  }
}

// Counts only bones that carry a shape, as forEachBoneShape does, so the total in AddItem matches
// the number of limb flags needed.
int boneShapesOf(const CGeomShape* shape) {
  if (!shape || shape->kind != KIND_SKELETON) return 0;
  const CGeomSkeleton* skeleton = static_cast<const CGeomSkeleton*>(shape);
  int n = 0;
  for (int32_t b = 0; b < skeleton->count; ++b) n += skeleton->bones[b].shape != nullptr;
  return n;
}

// The archive's members need not start on a word: such a member is read
// from an aligned copy in the game heap, which copy keeps.
CGeomShape* loadMember(const char* member, void** copy) {
  const int32_t size = MEM_size(models.archive);
  uint32_t length = 0;
  const uint8_t* data = BIGF_databyname(static_cast<const uint8_t*>(models.archive), size > 0 ? size : 0, member,
                                        &length);
  if (!data) {
    PRINT_print(PRINT_3D, "COLLIDE_LoadModels: \"%s\" has no member \"%s\"\n", kArchive, member);
    return nullptr;
  }
  void* image = const_cast<uint8_t*>(data);
  // An address that leaves remainder 2 on division by 4 takes the copy path; an aligned member is
  // used inside the archive itself. A length over INT32_MAX would not fit the allocator's signed
  // size and counts as no room.
  if (reinterpret_cast<uintptr_t>(data) % 4 != 0) {
    *copy = length <= INT32_MAX ? MEM_allocaligned("geomlib member", int32_t(length), 4, 0, kArchiveFlags) : nullptr;
    if (!*copy) {
      PRINT_print(PRINT_3D, "COLLIDE_LoadModels: no room for a copy of \"%s\"\n", member);
      return nullptr;
    }
    std::memcpy(*copy, data, length);
    image = *copy;
  }
  CGeomLib* library = GeomLib();
  // When reading fails, a copy already made stays in its slot and is freed by the next
  // freeTemplates.
  CGeomShape* shape = library ? library->LoadImage(image, length, true, COLLIDE_ResolveName) : nullptr;
  if (!shape) PRINT_print(PRINT_3D, "COLLIDE_LoadModels: \"%s\" could not be read\n", member);
  return shape;
}

// The nine templates, the copies they were read from and the archive.
void freeTemplates() {
  // The shapes go first because their images are read in place: the copies and the archive must
  // outlive them.
  for (CGeomShape*& shape : models.templates) replace(shape, nullptr);
  for (CGeomShape*& shape : models.trappers) replace(shape, nullptr);
  replace(models.net, nullptr);
  for (void*& copy : models.copies) {
    if (copy) MEM_free(copy);
    copy = nullptr;
  }
  if (models.archive) MEM_free(models.archive);
  models.archive = nullptr;
}

CGeomShape* cloneOf(const CGeomShape* source, const Vector3& scales) {
  if (!source) return nullptr;
  CGeomShape* clone = source->Clone(scales);
  if (!clone) PRINT_print(PRINT_3D, "COLLIDE: no room for a clone of \"%s\"\n", source->name);
  return clone;
}

void addClone(CCollisionGroup* group, const CGeomShape* source, const Vector3& scales) {
  CGeomShape* clone = cloneOf(source, scales);
  // AddItem takes ownership only when it succeeds, so a refused clone has to be destroyed here.
  if (clone && !group->AddItem(clone, true)) DestroyShape(clone);
}

// The null check matters because empty pool entries are null too; without it a null group would
// match one of them.
int poolIndex(const CCollisionGroup* group) {
  for (int i = 0; i < COLLIDE_POOL_GROUPS; ++i)
    if (group && models.pool[i] == group) return i;
  return -1;
}

// The positions of a bone point this frame (end) and one frame late (start);
// false when the skeleton gives neither.
bool bonePath(int point, int slot, Vector3* end, Vector3* start) {
  float now[4];
  float late[4];
  // The two queries can fail independently. If only one gives a position, it serves as both start
  // and end, so the point counts as standing still.
  const bool hasNow = SKEL_GetBonePositions(now, &point, 1, slot, 0) == 1;
  const bool hasLate = SKEL_GetBonePosition(late, point, slot, 0);
  if (!hasNow && !hasLate) return false;
  if (hasNow) *end = {now[0], now[1], now[2]};
  else *end = {late[0], late[1], late[2]};
  *start = hasLate ? Vector3{late[0], late[1], late[2]} : *end;
  return true;
}

}  // namespace

// Groups.

CCollisionGroup::CCollisionGroup(CSkeleton* skeleton, int slot) : skeleton(skeleton), slot(slot) {}

// Items added as not owned are left alone, and so is the skeleton, which the group only points to.
CCollisionGroup::~CCollisionGroup() {
  for (int i = 0; i < itemCount; ++i)
    if (owned[i]) DestroyShape(items[i]);
}

// All checks come before the first write, so a refused shape leaves the group as it was and still
// belongs to the caller.
bool CCollisionGroup::AddItem(CGeomShape* shape, bool isOwned) {
  if (!shape) return false;
  if (itemCount == COLLIDE_MAX_ITEMS) {
    PRINT_print(PRINT_3D, "CCollisionGroup::AddItem: no room for a fifth item \"%s\"\n", shape->name);
    return false;
  }
  if (shape->kind == KIND_SKELETON) {
    const CGeomSkeleton* bones = static_cast<const CGeomSkeleton*>(shape);
    for (int32_t b = 0; b < bones->count; ++b) {
      if (!bones->bones[b].shape) continue;
      const int32_t bone = bones->bones[b].bone;
      // The bone number indexes the counts in COLLIDE_SetupBones and the matrices in Update, both
      // kSkeletonBones long, so anything outside would overrun them.
      if (bone < 0 || bone >= kSkeletonBones) {
        PRINT_print(PRINT_3D, "CCollisionGroup::AddItem: \"%s\" binds a shape to bone %d, outside 0..%d; refused\n",
                    shape->name, bone, kSkeletonBones - 1);
        return false;
      }
    }
    // The limit covers the whole group: with 40 bone shapes present, a skeleton bringing 30 makes
    // 70, which is over 64 and refused.
    int total = boneShapesOf(shape);
    for (int i = 0; i < itemCount; ++i) total += boneShapesOf(items[i]);
    if (total > COLLIDE_MAX_BONE_SHAPES) {
      PRINT_print(PRINT_3D, "CCollisionGroup::AddItem: \"%s\" brings the group to %d bone shapes, over %d; refused\n",
                  shape->name, total, COLLIDE_MAX_BONE_SHAPES);
      return false;
    }
  }
  items[itemCount] = shape;
  owned[itemCount] = isOwned;
  ++itemCount;
  return true;
}

void CCollisionGroup::Bind(CSkeleton* newSkeleton, int newSlot) {
  skeleton = newSkeleton;
  slot = newSlot;
  // Another skeleton or slot could show the same stamp as the old one, so the stamp is cleared to
  // force a transform at the next Update.
  poseStamp = kNoStamp;
  upToDate = 0;
}

void CCollisionGroup::Update() {
  // Without a skeleton or a flag query the stamp is -1. That differs from kNoStamp, so the first
  // Update places the items once and later ones return early.
  const int32_t stamp = skeleton && skeleton->HasFlagQuery() ? skeleton->QueryFlag(slot, kPoseStampQuery) : -1;
  if (stamp == poseStamp) {
    upToDate = 1;
    return;
  }
  poseStamp = stamp;
  const float* globals = skeleton ? skeleton->GetBoneMatrices(slot, CSkeleton::kGlobalMatrices, 0) : nullptr;
  const int available = skeleton ? skeleton->BoneCount() : 0;
  Matrix4 clean[kSkeletonBones];
  // An item that is no skeleton is placed by the first matrix.
  clean[0] = g_IdentityMatrix4;
  // Only bones in boneList get a matrix, which is why COLLIDE_SetupBones must run after the items
  // are added. A bone the skeleton lacks, or one without matrices, keeps the identity.
  for (int i = 0; i < boneCount; ++i) {
    const int bone = boneList[i];
    Matrix4& m = clean[bone];
    m = g_IdentityMatrix4;
    if (!globals || bone >= available) continue;
    // Each matrix is 16 floats, so bone 2 starts at float 32; its axes are in the first three rows
    // and its position in floats 12 to 14.
    const float* source = globals + 16 * bone;
    for (int row = 0; row < 3; ++row) {
      Vector3 axis{source[4 * row], source[4 * row + 1], source[4 * row + 2]};
      // Normalising each axis takes the scale out of the bone's matrix; the shapes were already
      // scaled when cloned or by ScaleFrom.
      axis.Normalise();
      m(row, 0) = axis.x;
      m(row, 1) = axis.y;
      m(row, 2) = axis.z;
      m(row, 3) = 0.0f;
    }
    for (int column = 0; column < 3; ++column) m(3, column) = source[12 + column];
    m(3, 3) = 1.0f;
  }
  // The address of clean[0] is also the start of the whole array, so the matrices must stay
  // contiguous and in bone order.
  for (int i = 0; i < itemCount; ++i)
    if (items[i]) items[i]->Transform(clean[0], true);
  ++transforms;
  upToDate = 1;
}

void COLLIDE_TransformItems(CCollisionGroup* group, const Matrix4& matrix) {
  if (!group) return;
  for (int i = 0; i < group->itemCount; ++i)
    if (group->items[i]) group->items[i]->Transform(matrix, true);
}

void COLLIDE_SetupBones(CCollisionGroup* group) {
  if (!group) return;
  int32_t counts[kSkeletonBones] = {};
  // Counts shapes per bone over all items, so a bone used by both body and stick enters boneList
  // once, in ascending order.
  for (int i = 0; i < group->itemCount; ++i) GEOMLIB_CountShapesPerBone(group->items[i], counts, kSkeletonBones, false);
  group->boneCount = 0;
  for (int bone = 0; bone < kSkeletonBones; ++bone)
    if (counts[bone] > 0) group->boneList[group->boneCount++] = bone;
  group->boneShapeCount = 0;
  forEachBoneShape(group, [group](CGeomShape* shape) {
    if (group->boneShapeCount < COLLIDE_MAX_BONE_SHAPES)
      group->limbFlags[group->boneShapeCount++] = isLimb(shape->name) ? 1 : 0;
  });
  // The bone list may have grown, so the old pose no longer counts as up to date and the next
  // Update transforms again.
  group->poseStamp = CCollisionGroup::kNoStamp;
}

void COLLIDE_DisableLimbs(CCollisionGroup* group) {
  if (!group) return;
  int n = 0;
  forEachBoneShape(group, [group, &n](CGeomShape* shape) {
    // The flag only works through the dispatchers, which reject a disabled shape. The index n
    // advances for unflagged shapes too, to stay in step with limbFlags.
    if (n < group->boneShapeCount && group->limbFlags[n]) shape->enabled = 0;
    ++n;
  });
}

void COLLIDE_EnableBoneShapes(CCollisionGroup* group) {
  if (!group) return;
  // Switches on every bone shape, not just the limbs, so a shape disabled by other code does not
  // stay disabled after COLLIDE_GroupVsGroup.
  forEachBoneShape(group, [](CGeomShape* shape) { shape->enabled = 1; });
}

bool COLLIDE_GroupCollide(CCollisionGroup* group, CGeomShape* shape, CContactList* list, CPhysicsBody* body) {
  if (!group || !shape || !list) return false;
  // Update comes first so that the world boxes used for early rejection belong to the current
  // pose.
  group->Update();
  // The passed shape is the first of each pair and body goes with it; the group's side has no
  // body.
  for (int i = 0; i < group->itemCount; ++i)
    if (group->items[i]) CGeomShape::Collide(shape, group->items[i], list, body, nullptr);
  // The list is not emptied here, so contacts it held before the call also make this true.
  return list->count > 0;
}

bool COLLIDE_GroupVsGroup(CCollisionGroup* group, CCollisionGroup* other, CContactList* list) {
  if (!group || !other || !list) return false;
  group->Update();
  other->Update();
  // Old contacts are dropped first, so here the result speaks for these two groups alone.
  list->Release();
  // Only the first group's limbs are left out; those of other still take part, so swapping the
  // arguments can change the result.
  COLLIDE_DisableLimbs(group);
  for (int i = 0; i < group->itemCount; ++i) {
    if (!group->items[i]) continue;
    for (int j = 0; j < other->itemCount; ++j)
      if (other->items[j]) CGeomShape::Intersect(group->items[i], other->items[j], list);
  }
  COLLIDE_EnableBoneShapes(group);
  return list->count > 0;
}

// Making groups.

CCollisionGroup* COLLIDE_CreatePlayerGroup(CSkeleton* skeleton, int slot, const Vector3& scales) {
  CCollisionGroup* group = new CCollisionGroup(skeleton, slot);
  addClone(group, models.templates[COLLIDE_PLAYER_BODY], scales);
  addClone(group, models.templates[COLLIDE_PLAYER_STICK], scales);
  // Must follow the clones, since it derives the bone list and limb flags from the items.
  COLLIDE_SetupBones(group);
  return group;
}

CCollisionGroup* COLLIDE_CreateGoalieGroup(CSkeleton* skeleton, int slot, bool leftBlocker, const Vector3& scales) {
  CCollisionGroup* group = new CCollisionGroup(skeleton, slot);
  addClone(group, models.templates[COLLIDE_GOALIE_BODY], scales);
  addClone(group, models.templates[COLLIDE_GOALIE_STICK], scales);
  // Blocker and trapper sit on opposite sides, so a left blocker goes with the right trapper. With
  // body and stick this makes four items, exactly COLLIDE_MAX_ITEMS.
  if (leftBlocker) {
    addClone(group, models.templates[COLLIDE_GOALIE_LBLOCKER], scales);
    addClone(group, models.trappers[COLLIDE_RIGHT_TRAPPER], scales);
  } else {
    addClone(group, models.templates[COLLIDE_GOALIE_RBLOCKER], scales);
    addClone(group, models.trappers[COLLIDE_LEFT_TRAPPER], scales);
  }
  COLLIDE_SetupBones(group);
  return group;
}

CNetCollisionGroup* COLLIDE_CreateNetGroup(const Matrix4& matrix) {
  CNetCollisionGroup* group = new CNetCollisionGroup();
  addClone(group, models.net, {1.0f, 1.0f, 1.0f});
  // The only placement the net gets from this code, as its Update does nothing.
  COLLIDE_TransformItems(group, matrix);
  return group;
}

bool COLLIDE_CreatePool() {
  bool made = true;
  for (int i = 0; i < COLLIDE_POOL_GROUPS; ++i) {
    // Earlier pool groups are deleted even when in use, so pointers from COLLIDE_TakePlayerGroup
    // do not survive this call.
    delete models.pool[i];
    models.pool[i] = COLLIDE_CreatePlayerGroup(nullptr, 0, {1.0f, 1.0f, 1.0f});
    models.inUse[i] = false;
    // A full group has body and stick. One short group makes the result false, but the loop still
    // fills the remaining entries.
    made = made && models.pool[i]->itemCount == 2;
  }
  return made;
}

bool COLLIDE_IsGroupInUse(int index) { return index >= 0 && index < COLLIDE_POOL_GROUPS && models.inUse[index]; }

CCollisionGroup* COLLIDE_PoolGroup(int index) {
  return index >= 0 && index < COLLIDE_POOL_GROUPS ? models.pool[index] : nullptr;
}

CCollisionGroup* COLLIDE_TakePlayerGroup(CSkeleton* skeleton, int slot, const Vector3& scales) {
  for (int i = 0; i < COLLIDE_POOL_GROUPS; ++i) {
    CCollisionGroup* group = models.pool[i];
    if (!group || models.inUse[i]) continue;
    models.inUse[i] = true;
    group->Bind(skeleton, slot);
    const CGeomShape* sources[2] = {models.templates[COLLIDE_PLAYER_BODY], models.templates[COLLIDE_PLAYER_STICK]};
    // Rescales the clones the group already has instead of making new ones. Sources are matched by
    // position, body then stick, the order in which COLLIDE_CreatePlayerGroup adds them.
    for (int item = 0; item < 2 && item < group->itemCount; ++item)
      if (group->items[item] && sources[item]) group->items[item]->ScaleFrom(*sources[item], scales);
    SKEL_NewInstance(slot);
    return group;
  }
  return nullptr;
}

void COLLIDE_ReleasePlayerGroup(CCollisionGroup* group) {
  const int index = poolIndex(group);
  if (index < 0) return;
  models.inUse[index] = false;
  // Uses the slot stored by Bind, so it pairs with the SKEL_NewInstance call made when the group
  // was taken. Groups from outside the pool were turned away above.
  SKEL_DeleteInstance(group->slot);
}

// The templates.

bool COLLIDE_LoadModels() {
  freeTemplates();
  // The archive stays loaded after this function because aligned members are used inside it;
  // freeTemplates releases it.
  models.archive = FILELOC_loadquiet(kArchive, kArchiveFlags);
  bool loaded = models.archive != nullptr;
  if (!loaded) PRINT_print(PRINT_3D, "COLLIDE_LoadModels: \"%s\" could not be loaded\n", kArchive);
  if (loaded) {
    // Copy slots 0 to 5 belong to the templates, 6 and 7 to the trappers and 8 to the net.
    void** copies = models.copies;
    for (int i = 0; i < COLLIDE_TEMPLATES; ++i) models.templates[i] = loadMember(kTemplateMembers[i], &copies[i]);
    for (int i = 0; i < 2; ++i) models.trappers[i] = loadMember(kTrapperMembers[i], &copies[COLLIDE_TEMPLATES + i]);
    models.net = loadMember(kNetMember, &copies[COLLIDE_TEMPLATES + 2]);
    for (CGeomShape* shape : models.templates) loaded = loaded && shape;
    loaded = loaded && models.trappers[0] && models.trappers[1] && models.net;
  }
  delete models.puck;
  models.puck = new CPuckBody();
  // Runs after the templates are set, since the groups are cloned from them. Without templates the
  // pool still gets its groups, but they are empty.
  COLLIDE_CreatePool();
  return loaded;
}

void COLLIDE_FreeModels() {
  freeTemplates();
  for (int i = 0; i < COLLIDE_POOL_GROUPS; ++i) {
    delete models.pool[i];
    models.pool[i] = nullptr;
    models.inUse[i] = false;
  }
  delete models.puck;
  models.puck = nullptr;
}

CGeomShape* COLLIDE_Template(int slot) {
  return slot >= 0 && slot < COLLIDE_TEMPLATES ? models.templates[slot] : nullptr;
}

CGeomShape* COLLIDE_Trapper(int side) { return side == 0 || side == 1 ? models.trappers[side] : nullptr; }

CGeomShape* COLLIDE_NetTemplate() { return models.net; }

// Takes ownership of the shape when the slot is valid; groups cloned earlier keep their own items.
void COLLIDE_SetTemplate(int slot, CGeomShape* shape) {
  if (slot >= 0 && slot < COLLIDE_TEMPLATES) replace(models.templates[slot], shape);
}

void COLLIDE_SetTrapper(int side, CGeomShape* shape) {
  if (side == 0 || side == 1) replace(models.trappers[side], shape);
}

void COLLIDE_SetNetTemplate(CGeomShape* shape) { replace(models.net, shape); }

CPuckBody* COLLIDE_PuckBody() { return models.puck; }

// Capsules.

bool COLLIDE_CapsulesMeet(const COLLIDE_Capsule& a, const COLLIDE_Capsule& b) {
  // Works in b's frame: a moves by the difference of both motions while b stands still at its
  // start. Both are taken to move evenly over the same frame.
  const Vector3 m = (a.end - a.start) - (b.end - b.start);
  const Vector3 w = b.start - a.start;
  Vector3 start = a.start;
  const float length = std::sqrt(Dot(m, m));
  // With equal motions the distance never changes, so the starts are compared directly, which also
  // avoids dividing by zero.
  if (length > 0.0f) {
    const Vector3 unit = m * (1.0f / length);
    float s = Dot(w, unit);
    // Clamping keeps the nearest point within the frame's path. For a moving from (0,0,0) to
    // (10,0,0) and b still at (5,1.5,0), s is 5 and the gap 1.5; with radii of 1 each, 1.5 - 2 is
    // below zero and they meet.
    s = s < 0.0f ? 0.0f : s > length ? length : s;
    start = start + unit * s;
  }
  const Vector3 gap = b.start - start;
  return std::sqrt(Dot(gap, gap)) - a.radius - b.radius <= 0.0f;
}

void COLLIDE_StickCapsule(COLLIDE_Capsule* capsule, float radius, int player, const Vector3* end,
                          const Vector3* start) {
  if (!capsule) return;
  Vector3 boneEnd{}, boneStart{};
  const bool hasBone = bonePath(kStickBonePoint, player, &boneEnd, &boneStart);
  capsule->end = end ? *end : boneEnd;
  // A given point wins over the bone. With neither a given start nor a bone, the start equals the
  // end and the stick does not move.
  capsule->start = start ? *start : hasBone ? boneStart : capsule->end;
  capsule->radius = radius;
}

bool COLLIDE_StickHitsBody(int player, int other, float radius, const Vector3* end, const Vector3* start) {
  COLLIDE_Capsule stick;
  COLLIDE_StickCapsule(&stick, radius, player, end, start);
  for (int point : kBodyBonePoints) {
    // The body point has radius 0, so the stick's radius alone decides how near counts as a hit:
    // with radius 5, a closest gap of 4 hits and 6 misses.
    COLLIDE_Capsule body{{}, {}, 0.0f};
    // A point without a position is skipped, so it can never hit and the other point is still
    // tried.
    if (!bonePath(point, other, &body.end, &body.start)) continue;
    if (COLLIDE_CapsulesMeet(stick, body)) return true;
  }
  return false;
}

bool COLLIDE_StickHitsPuck(int player, const Vector3& objectStart, const Vector3& objectEnd, float objectRadius,
                           float radius, const Vector3* end, const Vector3* start) {
  COLLIDE_Capsule stick;
  COLLIDE_StickCapsule(&stick, radius, player, end, start);
  return COLLIDE_CapsulesMeet(stick, {objectStart, objectEnd, objectRadius});
}
