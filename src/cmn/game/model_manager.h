#pragma once
// The front end's animated models: rows of models (a skater, a goalie), each
// with its skeleton, animation bank, parts, poses and requests, one loaded
// render model and a number of instances of it, each drawn by its own
// fast-model render object. The front end loads a set of rows, starts
// animations on an instance and renders an instance with a matrix.

#include <cstdint>

#include "anim/parts/anim_part.h"
#include "anim/parts/anim_part_list.h"
#include "anim/requests/anim_queue_item.h"
#include "platform/math/vecmath.h"

class CAnimBank;
class CAnimRequest;
class CAnimRequestManager;
class CClock;
class CModelManager;
class CRenderFastModel;
class CRenderObjFastModel;
class CTexture;
struct KeyedBank;
namespace QXGLAnim {
class DataBounds;
}

// A part whose mirror bone (-1 none) has the first column of its global
// matrix negated whenever the part rebuilds its global matrices.
class CModelPart : public CAnimPart {
 public:
  float* GetPose(int kind, int argument) override;

  int32_t mirrorBone = -1;
};

// The part list of the model rows (CModelPart parts).
class CModelPartList : public CAnimPartList {
 public:
  CAnimPart* NewPart() override;
};

// The pose set of a row: its items know the manager whose end callbacks they call.
class CModelRowPoseSet : public CAnimPoseSet {
 public:
  explicit CModelRowPoseSet(CModelManager* owner) : owner(owner) {}
  CModelManager* owner;
};

// A pose set whose items evaluate their animation at whole frames (the
// frame truncated toward zero).
class CModelPoseSet : public CModelRowPoseSet {
 public:
  using CModelRowPoseSet::CModelRowPoseSet;
  CAnimQueueItem* NewItem() override;
};

// One row of a set's table: the names the row's files are formed from.
struct ModelRowDescription {
  const char* name;       // by which FindRow finds the row (none: never found)
  const char* model;      // base name of the model module
  const char* animation;  // base name of the animation-bank module
  const char* skeleton;   // base name of the skeleton module
  const char* map;        // base name of the animation index
  int32_t count;          // instances
  uint32_t flags;
  uint32_t nameHash;  // NameHashToText of the name, set at load
};

class CModelManager {
 public:
  // Row flags.
  static constexpr uint32_t kEnvironmentGrey = 0x1;
  static constexpr uint32_t kAnimated = 0x2;
  static constexpr uint32_t kWholeFramePoses = 0x4;
  static constexpr uint32_t kSplitModule = 0x8;
  static constexpr uint32_t kScenePartList = 0x10;
  static constexpr uint32_t kEmptyRow = 0x20;
  static constexpr uint32_t kIndexed = 0x40;
  static constexpr uint32_t kSceneRequests = 0x80;
  static constexpr uint32_t kRotatingLights = 0x100;
  static constexpr uint32_t kEnvironmentGrey2 = 0x200;
  static constexpr uint32_t kSceneAttachedPartList = 0x400;
  static constexpr uint32_t kCallersImages = 0x800;
  static constexpr uint32_t kFromArchive = 0x1000;
  static constexpr uint32_t kEndOfTable = 0x2000;

  static constexpr int kSet0Rows = 260;
  static constexpr int kSet1Rows = 1;
  static constexpr int kMaxBones = 50;
  static constexpr int kMaxInstances = 0xFFFF;
  // The shader-parameter slot (E) whose texture the models bind as "spectexture".
  static constexpr int kTextureSlot = 4;
  static constexpr uint32_t kSet1Ambient = 0xFFDCDCDCu;
  static constexpr uint32_t kGreyEnvironment = 0x80808080u;

  // Called with its argument when an animation started by PlayAnimation ends.
  using EndCallback = void (*)(void* argument);

  CModelManager();
  ~CModelManager();
  CModelManager(const CModelManager&) = delete;
  CModelManager& operator=(const CModelManager&) = delete;

  // The process's manager.
  static CModelManager& Get();

  // Loads the rows of set 0 or 1 (nothing when it is the loaded set; another
  // set is unloaded first); models loaded now bind "spectexture" to texture;
  // the pose sets run on clock.
  void LoadSet(int set, CTexture* texture, CClock* clock);
  void Update(int set, CTexture* texture, CClock* clock) { LoadSet(set, texture, clock); }
  // Loads the row's files and builds it (Load); the index image is freed
  // afterwards unless the row's images are the caller's.
  void LoadRowFiles(int row, const char* model, const char* animation, const char* skeleton, const char* map,
                    int count, uint32_t flags);
  // Builds the row from images: the model module (with kSplitModule its first
  // block, modelSize bytes, and its second block), the animation and
  // skeleton modules and the index. Sizes of the animation and skeleton
  // images count only with kCallersImages (else the heap blocks' sizes).
  void Load(int row, void* modelImage, int32_t modelSize, void* secondImage, int32_t secondSize, void* animationImage,
            int32_t animationSize, void* skeletonImage, int32_t skeletonSize, void* mapImage, int32_t mapSize,
            int count, uint32_t flags);
  // The first named row of the set whose name hashes like name; -1 otherwise.
  int FindRow(const char* name) const;
  // The instance's render object; none outside the table or without instances.
  CRenderObjFastModel* GetModel(int row, int instance) const;
  // Starts an animation (by its index key) on the instance: flags bit 28 set
  // drops the per-frame callback, bit 30 loops, bit 31 mirrors, bit 29 plays
  // it as a list of one blended in over blend x n frames; blend is the rate.
  // False when the row, instance or request does not exist.
  bool PlayAnimation(int row, int instance, int animation, uint32_t flags, EndCallback callback, void* argument,
                     float blend, int n);
  bool SetModel(int row, int instance, int animation, uint32_t flags, EndCallback callback, void* argument,
                float blend, int n) {
    return PlayAnimation(row, instance, animation, flags, callback, argument, blend, n);
  }
  // Advances the instance's request and puts its skinning matrices in the shared bone buffer.
  void ResetAnimation(int row, int instance);
  // Renders the instance with the matrix (identity for none).
  void RenderModel(int row, int instance, const Matrix4* matrix);
  void UnloadRow(int row);
  void UnloadAll();

  // The row table of set 0 or 1 that LoadSet reads (null for another set).
  ModelRowDescription* Table(int set) { return set == 0 ? set0 : set == 1 ? set1 : nullptr; }
  // The loaded set, -1 when none.
  int CurrentSet() const { return currentSet; }
  int RowCount() const { return rowCount; }
  // The set's row description; null outside the table.
  const ModelRowDescription* Description(int row) const;
  uint32_t RowFlags(int row) const;
  int RowInstances(int row) const;
  CAnimRequestManager* GetRequestManager(int row) const;
  CAnimPartList* GetPartList(int row) const;
  CSkeleton* GetSkeleton(int row) const;
  CAnimBank* GetBank(int row) const;

  // The end callback of the model rows' requests: tag = instance + row x 65536.
  static void DispatchEnd(CAnimQueueItem* item);
  // The request whose end is being dispatched, null outside a dispatch.
  const CAnimRequest* EndingRequest() const { return endingRequest; }

 private:
  struct Row {
    CRenderFastModel* model;
    CSkeleton* skeleton;
    void* skeletonImage;
    CAnimBank* bank;
    CAnimPartList* parts;
    CAnimPoseSet* poses;
    CAnimRequestManager* requests;
    KeyedBank* index;
    QXGLAnim::DataBounds* bounds;
    CRenderObjFastModel** objects;
    EndCallback* callbacks;
    void** arguments;
    const void** lists;  // the one-entry animation list of each instance
    uint32_t flags;
    int32_t count;
  };

  bool ValidInstance(int row, int instance) const;
  void ClearRow(int row);
  void BuildAnimation(Row& r, void* animationImage, int32_t animationSize, int32_t skeletonSize, void* mapImage,
                      int32_t mapSize, int count);
  void ResetTables();

  ModelRowDescription set0[kSet0Rows];
  ModelRowDescription set1[kSet1Rows];
  ModelRowDescription* table = nullptr;
  int rowCount = 0;
  int currentSet = -1;
  CClock* clock = nullptr;
  CTexture* texture = nullptr;
  bool holdsBoneBuffer = false;
  const CAnimRequest* endingRequest = nullptr;
  Row rows[kSet0Rows];
};
