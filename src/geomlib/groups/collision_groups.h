#pragma once
// Collision groups: the few collision shapes of one player or net (body,
// stick, a goalie's blocker and trapper), cloned from the geometry templates
// and bound to a skeleton's pose slot so that each shape follows its bone.
// Also here: the templates, the puck's body and the pool of 22 player groups
// that the match loads and frees once, the group tests and the quick capsule
// tests of sticks and bodies.

#include <cstdint>

#include "geomlib/core/geomlib.h"
#include "geomlib/shapes/shapes.h"

class CSkeleton;
class CPhysicsBody;
class CPuckBody;

constexpr int COLLIDE_MAX_ITEMS = 4;
constexpr int COLLIDE_MAX_BONE_SHAPES = 64;
constexpr int COLLIDE_POOL_GROUPS = 22;

class CCollisionGroup {
 public:
  // Never equal to a pose stamp: the first Update always transforms.
  static constexpr int32_t kNoStamp = INT32_MIN;

  CCollisionGroup(CSkeleton* skeleton, int slot);
  virtual ~CCollisionGroup();
  CCollisionGroup(const CCollisionGroup&) = delete;
  CCollisionGroup& operator=(const CCollisionGroup&) = delete;
  // Follows the skeleton's pose when its stamp for the group's slot changed.
  virtual void Update();

  // Adds a shape (owned: deleted with the group). False when the group is
  // full, and for a skeleton whose bone shapes would exceed the 64 limb flags
  // or whose bone index lies outside 0..63 (refused with a debug print).
  bool AddItem(GEOMLIB::CGeomShape* shape, bool owned);
  void Bind(CSkeleton* newSkeleton, int newSlot);

  CSkeleton* skeleton;
  int32_t slot;
  int32_t poseStamp = kNoStamp;
  uint8_t upToDate = 0;
  uint8_t fresh = 1;
  int32_t itemCount = 0;
  GEOMLIB::CGeomShape* items[COLLIDE_MAX_ITEMS] = {};
  uint8_t owned[COLLIDE_MAX_ITEMS] = {};
  int32_t limbFlags[COLLIDE_MAX_BONE_SHAPES] = {};
  int32_t boneShapeCount = 0;
  int32_t boneList[GEOMLIB::kSkeletonBones] = {};
  int32_t boneCount = 0;
  // How many times Update transformed the items (for tests and statistics).
  int32_t transforms = 0;
};

// A net's group: placed once by its matrix, never follows a skeleton.
class CNetCollisionGroup : public CCollisionGroup {
 public:
  CNetCollisionGroup() : CCollisionGroup(nullptr, 0) {}
  void Update() override {}
};

// A capsule: a sphere of the radius moving from start to end over the frame.
struct COLLIDE_Capsule {
  Vector3 start;
  Vector3 end;
  float radius;
};

// The template slots.
enum CollideTemplate : int {
  COLLIDE_PLAYER_BODY = 0,
  COLLIDE_PLAYER_STICK = 1,
  COLLIDE_GOALIE_BODY = 2,
  COLLIDE_GOALIE_STICK = 3,
  COLLIDE_GOALIE_LBLOCKER = 4,
  COLLIDE_GOALIE_RBLOCKER = 5,
  COLLIDE_TEMPLATES = 6,
};
enum CollideTrapper : int { COLLIDE_LEFT_TRAPPER = 0, COLLIDE_RIGHT_TRAPPER = 1 };

// Loads the nine templates from "geomlib/geomlib.viv" (destroying the ones
// loaded before), makes the puck's body and the pool of 22 player groups.
// False when the archive or a member is missing (the templates found stay).
bool COLLIDE_LoadModels();
// Destroys the templates, the pool and the puck's body; frees the archive.
void COLLIDE_FreeModels();
GEOMLIB::CGeomShape* COLLIDE_Template(int slot);
GEOMLIB::CGeomShape* COLLIDE_Trapper(int side);
GEOMLIB::CGeomShape* COLLIDE_NetTemplate();
// Sets a template (tests build their own); the one it replaces is destroyed.
void COLLIDE_SetTemplate(int slot, GEOMLIB::CGeomShape* shape);
void COLLIDE_SetTrapper(int side, GEOMLIB::CGeomShape* shape);
void COLLIDE_SetNetTemplate(GEOMLIB::CGeomShape* shape);
CPuckBody* COLLIDE_PuckBody();
// Makes the pool of 22 groups from the player templates (scales 1), all free.
bool COLLIDE_CreatePool();
bool COLLIDE_IsGroupInUse(int index);
CCollisionGroup* COLLIDE_PoolGroup(int index);

CCollisionGroup* COLLIDE_CreatePlayerGroup(CSkeleton* skeleton, int slot, const Vector3& scales);
CCollisionGroup* COLLIDE_CreateGoalieGroup(CSkeleton* skeleton, int slot, bool leftBlocker, const Vector3& scales);
// Null when all 22 are in use.
CCollisionGroup* COLLIDE_TakePlayerGroup(CSkeleton* skeleton, int slot, const Vector3& scales);
void COLLIDE_ReleasePlayerGroup(CCollisionGroup* group);
CNetCollisionGroup* COLLIDE_CreateNetGroup(const Matrix4& matrix);

void COLLIDE_TransformItems(CCollisionGroup* group, const Matrix4& matrix);
void COLLIDE_SetupBones(CCollisionGroup* group);
void COLLIDE_DisableLimbs(CCollisionGroup* group);
void COLLIDE_EnableBoneShapes(CCollisionGroup* group);
// True when the list holds any contact.
bool COLLIDE_GroupCollide(CCollisionGroup* group, GEOMLIB::CGeomShape* shape, GEOMLIB::CContactList* list,
                          CPhysicsBody* body);
bool COLLIDE_GroupVsGroup(CCollisionGroup* group, CCollisionGroup* other, GEOMLIB::CContactList* list);

bool COLLIDE_CapsulesMeet(const COLLIDE_Capsule& a, const COLLIDE_Capsule& b);
// The stick capsule of the player in pose slot `player`: from start (or bone
// 4's position last frame, or the end) to end (or bone 4's position).
void COLLIDE_StickCapsule(COLLIDE_Capsule* capsule, float radius, int player, const Vector3* end, const Vector3* start);
// The stick against the other player's capsules of bones 8 and 10.
bool COLLIDE_StickHitsBody(int player, int other, float radius, const Vector3* end, const Vector3* start);
// The stick against an object moving from objectStart to objectEnd with its radius.
bool COLLIDE_StickHitsPuck(int player, const Vector3& objectStart, const Vector3& objectEnd, float objectRadius,
                           float radius, const Vector3* end, const Vector3* start);
