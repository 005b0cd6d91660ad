#pragma once
// The game's handle on one skeleton definition in a loaded data module: the
// module's "Skeleton" record, bone indices by name through the module's "Bone"
// symbols ("skeleton.bone"), and the bone matrices of its animated figures on
// request through the callbacks an animation part list installs. Every
// skeleton holds one reference on the shared animation buffer while bound.

#include <cstdint>

class DynamicLoader;
namespace QXGLAnim {
struct Skeleton;
}

class CSkeleton {
 public:
  // What GetBoneMatrices is asked for (the part list's request kinds).
  enum MatrixKind : int {
    kSkinMatrices = 0,    // skinning matrices in the shared buffer
    kGlobalMatrices = 1,  // the part's global bone matrices
    kBoneMatrix = 2,      // the global matrix of the bone given as argument
    kAdvance = 3,         // advance the part's animation without evaluating it
    kCachedSkin = 4,      // skinning matrices through the player part list's skin cache
  };
  // Bone lookups: no module loaded, no such bone.
  static constexpr int kNoModule = -2;
  static constexpr int kNoBone = -1;
  // The bone lookup key "skeleton.bone" holds at most this many characters.
  static constexpr int kBoneKeyChars = 63;

  using PoseCallback = float* (*)(void* user, int part, int kind, int argument);
  using FlagQueryCallback = int (*)(void* user, int part, int flag);
  using FlagSetCallback = void (*)(void* user, int part, int flag, int value);

  CSkeleton() = default;
  virtual ~CSkeleton();
  CSkeleton(const CSkeleton&) = delete;
  CSkeleton& operator=(const CSkeleton&) = delete;

  // Loads the module held in image (size bytes; -1: the game-heap block's
  // size) and binds its "Skeleton" record. Returns 1; a module the loader
  // refuses leaves the skeleton without a module (reported). The image stays
  // the caller's and must outlive the skeleton's Release.
  int Load(void* image, int32_t size);
  // The modules' resolver of undefined names: the graphics library's global symbol pool.
  static void* ResolveSymbol(const char* name, bool& found);
  // Binds the module's first "Skeleton" symbol, or leaves the skeleton unbound.
  void BindSkeletonSymbol();
  // Attaches a record (null: none) and, when the shared buffer exists,
  // evaluates its default pose into it. 1 when a record is attached.
  int SetPoseSource(const QXGLAnim::Skeleton* record);
  void SetCallbacks(void* user, PoseCallback pose, FlagQueryCallback flagQuery, FlagSetCallback flagSet);
  // Through the pose callback; without one, the default pose's skinning
  // matrices in the shared buffer (null without a buffer).
  float* GetBoneMatrices(int part, int kind, int argument);
  // Through the flag callbacks; 0 and nothing without them.
  int QueryFlag(int part, int flag) const;
  bool HasFlagQuery() const { return flagQueryCallback != nullptr; }
  void SetFlag(int part, int flag, int value) const;
  // The bone's index; kNoModule without a module, kNoBone when the module has
  // no "Skeleton" symbol, no such "Bone" symbol, or the key would exceed kBoneKeyChars.
  int FindBone(const char* boneName) const;
  // Drops the buffer reference, closes an owned module and clears everything.
  void Release();

  // Fixes the shared buffer's capacity (the match start asks 50).
  static int InitMaxBones(int count);
  // The fixed capacity of the shared buffer, 0 when none is fixed.
  static int MaxBones();

  bool Bound() const { return bound != 0; }
  bool HoldsReference() const { return holdsReference != 0; }
  const char* Name() const { return skeletonName; }
  DynamicLoader* Module() const { return module; }
  const QXGLAnim::Skeleton* Record() const { return record; }
  // The record's bone count, 0 without one.
  int BoneCount() const;
  void* User() const { return user; }

 private:
  int32_t bound = 0;
  int32_t holdsReference = 0;
  const char* skeletonName = nullptr;
  int32_t ownsModule = 0;
  DynamicLoader* module = nullptr;
  const QXGLAnim::Skeleton* record = nullptr;
  PoseCallback poseCallback = nullptr;
  FlagQueryCallback flagQueryCallback = nullptr;
  FlagSetCallback flagSetCallback = nullptr;
  void* user = nullptr;
};
