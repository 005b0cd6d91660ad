#pragma once
// The one skeleton shared by every player-shaped figure, the 34 named points
// on the body that gameplay asks positions of (a bone per handedness, with an
// optional offset in the bone's frame), and per player slot the matrices of
// the three bones gameplay reads one frame late. Positions are cut to
// hundredths so that networked machines agree on them.

#include <cstdint>

class CSkeleton;

constexpr const char* kPlayerSkeletonFile = "gamedata/skel.o";
constexpr int kBonePointCount = 34;
constexpr int kPoseInstanceSlots = 40;
constexpr int kBoneCacheMapSize = 64;
constexpr int kCachedBoneCount = 3;
constexpr int kCentralBoneCount = 4;

// A few of the points by name (variant 0, a right-handed player).
enum SkelBonePoint : int {
  kPointRightHand = 0,
  kPointLeftHand = 1,
  kPointStickHeel = 2,
  kPointStickTip = 3,
  kPointStickMiddle = 4,
  kPointHead = 19,
  kPointPuck = 28,
  kPointOrigin = 29,
};

struct SkelBonePointRecord {
  int32_t bone[2];    // per variant (handedness); -1 when the skeleton lacks it
  int32_t hasOffset;
  float offset[4];    // x, y, z in the bone's frame, and 1
};

struct SKEL_PoseInstance {
  int32_t slot;
  uint8_t valid;     // lastFrame holds data
  uint8_t filled;    // current was filled this frame
  float* lastFrame;  // one 4x4 matrix per cached bone
  float* current;
};

// The match start's step: loads the player skeleton (null: the default file),
// resets the bone cache and fills the central bone table.
void InitZYVSkeletons(const char* path);
// Frees the current one, then loads path and builds the point table; false
// when the file could not be read (the skeleton is then without a module).
bool SKEL_LoadPlayerSkeleton(const char* path);
void SKEL_FreePlayerSkeleton();
// SKEL_FreePlayerSkeleton, and no bone cached any more.
void SKEL_ReleaseAll();
void SKEL_BuildBonePointTable();
void SKEL_ResetBoneCache();
// The player skeleton, null before a load.
CSkeleton* SKEL_PlayerSkeleton();
const SkelBonePointRecord& SKEL_BonePoint(int point);
// The central bone (variant, column): "head", "loback", "midback", "puck".
int SKEL_CentralBone(int variant, int column);
// The cache position of a skeleton bone, -1 when it is not cached.
int SKEL_CachePosition(int bone);
int SKEL_CachedBones();

// Per player slot (0 to 39). A new instance replaces one left in its slot;
// null for a slot outside the table.
SKEL_PoseInstance* SKEL_NewInstance(int slot);
void SKEL_DeleteInstance(int slot);
// At match set-up, after the bone cache: builds spare instances up to count
// (at most one a slot), so that new instances during the match allocate
// nothing; a deleted instance becomes a spare again.
void SKEL_ReserveInstances(int count);
int SKEL_SpareInstances();
SKEL_PoseInstance* SKEL_Instance(int slot);
int SKEL_LiveInstances();
int SKEL_PeakInstances();
// Once per simulation frame: the current buffers become the last frame's.
void SKEL_SwapInstanceBuffers();
// After a snapshot restore: no instance holds data.
void SKEL_InvalidateInstances();
// Copies the cached bones' global matrices, once a frame.
void SKEL_FillInstance(SKEL_PoseInstance* instance, const float* globals);

// The world positions (x, y, z, 1, rounded) of count points of player part
// slot this frame; count, or 0 when the skeleton gives no matrices. A point
// whose bone the skeleton lacks gives (0, 0, 0, 1).
int SKEL_GetBonePositions(float* out, const int* points, int count, int slot, int variant);
// The point's position one frame late; false without data for it (no
// instance, nothing filled before the last swap, a bone not cached).
bool SKEL_GetBonePosition(float* out, int point, int slot, int variant);
// The global matrix of central bone (variant, column) of part slot, null without one.
const float* SKEL_GetCentralBoneMatrix(int column, int slot, int variant);
// x, y and z cut to hundredths toward zero (a value within 0.000001 under the
// next hundredth goes up).
void SKEL_RoundPosition(float* position);
