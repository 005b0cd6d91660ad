#pragma once
// The static arena of a match is described by nine arena components (ice,
// boards, glass, nets, stands, pucks, crowd, light billboards, scoreboard).
// Each declares static tables of the files it needs and keeps what the arena
// file loader made of them in four arrays: models, texture files, instances
// and raw files. The loader calls the component's hooks between its phases so
// that each component can build its own objects.

#include <cstdint>

#include "platform/math/vecmath.h"

class CHRScene;
class CRenderFastModel;
class CRenderObj;
class CRenderObjFastModel;
class CTextureFile;

// A fixed number of resource pointers, all null at first. The array never
// frees its elements on destruction; ReleaseAll frees them by their kind.
class ArenaEntryArray {
 public:
  explicit ArenaEntryArray(int count);
  virtual ~ArenaEntryArray();
  ArenaEntryArray(const ArenaEntryArray&) = delete;
  ArenaEntryArray& operator=(const ArenaEntryArray&) = delete;

  // Null outside the array.
  void* Get(int index) const;
  // Nothing outside the array.
  void Set(int index, void* element);
  int Count() const { return count; }
  // Frees every element and nulls it.
  void ReleaseAll();

 protected:
  virtual void Free(void* element) = 0;

 private:
  void** elements = nullptr;
  int32_t count = 0;
};

class ArenaModelArray final : public ArenaEntryArray {
 public:
  using ArenaEntryArray::ArenaEntryArray;
  CRenderFastModel* At(int index) const { return static_cast<CRenderFastModel*>(Get(index)); }

 private:
  void Free(void* element) override;
};

class ArenaInstanceArray final : public ArenaEntryArray {
 public:
  using ArenaEntryArray::ArenaEntryArray;
  CRenderObjFastModel* At(int index) const { return static_cast<CRenderObjFastModel*>(Get(index)); }

 private:
  void Free(void* element) override;
};

class ArenaTextureFileArray final : public ArenaEntryArray {
 public:
  using ArenaEntryArray::ArenaEntryArray;
  CTextureFile* At(int index) const { return static_cast<CTextureFile*>(Get(index)); }

 private:
  void Free(void* element) override;
};

class ArenaFileArray final : public ArenaEntryArray {
 public:
  explicit ArenaFileArray(int count);
  ~ArenaFileArray() override;
  // The file with its size in bytes; nothing outside the array.
  void SetFile(int index, void* file, int32_t size);
  // The size of the file at index, 0 when there is none.
  int32_t Size(int index) const;

 private:
  void Free(void* element) override;

  int32_t* sizes = nullptr;
};

constexpr int ARENA_ENTRY_NAME_BYTES = 32;
// Format index -1: the entry's name is taken as it is.
constexpr int32_t ARENA_NAME_AS_IS = -1;

struct ArenaModelEntry {
  char name[ARENA_ENTRY_NAME_BYTES];
  int32_t formatIndex;
  int32_t temporary;
  int32_t lightColour;  // -1 none
};

struct ArenaTextureEntry {
  char name[ARENA_ENTRY_NAME_BYTES];
  int32_t formatIndex;
  int32_t temporary;
  int32_t unused;
};

struct ArenaFileEntry {
  char name[ARENA_ENTRY_NAME_BYTES];
  int32_t formatIndex;
  int32_t temporary;
};

// Where a new instance goes relative to its scene sub-group.
enum ArenaLinkKind : int32_t {
  kArenaNotLinked = 0,
  kArenaBeforeGroup = 1,
  kArenaInGroup = 2,
  kArenaAfterGroup = 3,
};

// Applied once to each new instance of an entry.
class ArenaMaterial {
 public:
  virtual ~ArenaMaterial() = default;
  virtual void Apply(CRenderObjFastModel* instance) const = 0;
};

struct ArenaInstanceEntry {
  int32_t modelIndex;
  const Matrix4* placement;  // null: identity
  int32_t sceneList;         // one of the scene's eight sub-groups
  int32_t linkKind;
  const ArenaMaterial* material;
  void (*preDraw)(CRenderObj* object);
  void (*postDraw)(CRenderObj* object);
  void (*update)(CRenderObj* object);
};

// Twenty values describing the look of this match's arena; entry names pick
// their variant through them.
struct ArenaInfo {
  static constexpr int kValues = 20;
  // The indexes the loader reads besides the names' formats.
  static constexpr int kTeamSlot0 = 0;
  static constexpr int kRinkKind = 1;
  static constexpr int kScoreboard = 19;

  // From the match set-up's team slot 0 and arena element bytes; rinkKind
  // is bits 17-18 of the match settings word.
  void Fill(int rinkKind);
  int16_t operator[](int index) const { return index >= 0 && index < kValues ? values[index] : 0; }

  int16_t values[kValues] = {};
};

class ArenaComponent {
 public:
  // Arrays of count 0 stay null.
  ArenaComponent(int modelCount, int instanceCount, int textureCount, int fileCount);
  virtual ~ArenaComponent();
  ArenaComponent(const ArenaComponent&) = delete;
  ArenaComponent& operator=(const ArenaComponent&) = delete;

  virtual const ArenaModelEntry& ModelEntry(int index) const = 0;
  virtual const ArenaTextureEntry& TextureEntry(int index) const = 0;
  virtual const ArenaInstanceEntry& InstanceEntry(int index) const = 0;
  virtual const ArenaFileEntry& FileEntry(int index) const = 0;
  virtual void OnTexturesLoaded(const ArenaInfo& info);
  virtual void OnModelsCreated(const ArenaInfo& info);
  virtual void OnFilesLoaded(const ArenaInfo& info);
  virtual void OnInstancesCreated(const ArenaInfo& info, CHRScene* scene);
  virtual void Show();
  virtual void Hide();

  // Frees everything the arrays hold and the arrays themselves.
  void Clear();

  int ModelCount() const;
  int TextureCount() const;
  int InstanceCount() const;
  int FileCount() const;

  ArenaModelArray* models = nullptr;
  ArenaTextureFileArray* textureFiles = nullptr;
  ArenaInstanceArray* instances = nullptr;
  ArenaFileArray* files = nullptr;
};

// An entry's file name: the name as it is (format index -1) or printed with
// info[formatIndex], then the extension; at most 255 characters.
void ARENA_EntryName(char* out, int outBytes, const char* name, int32_t formatIndex, const ArenaInfo& info,
                     const char* extension);
