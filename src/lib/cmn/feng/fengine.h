#pragma once
// The front-end engine: the packages on display, the messages between them,
// their objects and the game, the package operations those messages ask for,
// the per-frame update in steps of at most 20 units (1/1200 s), and the
// render walk that hands the host each package's objects sorted by depth.
// Files, textures, drawing, pads and the game's reactions are the host's
// (FEngCallbackInterface). Main thread only.

#include <cstddef>
#include <cstdint>

#include "lib/cmn/feng/fe_list.h"
#include "lib/cmn/feng/fe_package.h"
#include "lib/cmn/feng/fe_types.h"
#include "platform/math/vecmath.h"

constexpr uint32_t FENGINE_DRAW_LIST = 1024;
constexpr int32_t FENGINE_MAX_STEP = 20;
constexpr uint32_t FENGINE_MAX_LIBRARY_DEPTH = 16;
constexpr uint32_t FEMSG_ENABLE_INPUT = 0x59BED120;
constexpr uint32_t FEMSG_DISABLE_INPUT = 0x5D4CE32D;
constexpr uint32_t FEMSG_CONTROLLERS_CHANGED = 0x334C5493;

struct FEDrawEntry {
  FEObject* object;
  float depth;
};

struct FEMouseInfo {
  int16_t x, y, third;
  uint16_t buttons;
};

class FEngCallbackInterface {
 public:
  // Null when not found; *freeImage asks the engine to FEngFree the image
  // (allocated with FEngAlloc) after reading it. *size is the image's bytes.
  virtual void* LoadPackageData(const char* name, uint32_t* size, bool* freeImage) = 0;
  virtual bool ResolveResources(FEPackage* package, uint32_t count, FEResourceRequest* requests) = 0;
  virtual void ReleaseResources(FEPackage* package, uint32_t count, FEResourceRequest* requests) = 0;
  virtual void OnPackageLoaded(FEPackage* package) = 0;
  virtual bool OnPackageUnloading(FEPackage* package) = 0;
  virtual bool CanReleaseLibrary(FEPackage* library) = 0;
  virtual void OnGameMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) = 0;
  virtual void OnGameNotify(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) = 0;
  virtual void BeginPackageDraw(FEPackage* package) = 0;
  virtual void EndPackageDraw(FEPackage* package) = 0;
  virtual void UpdateTransform(uint16_t transformId, FEObject* group) = 0;
  virtual bool GetTransform(uint16_t transformId, float matrix[16]) = 0;
  virtual void DrawObjects(const FEDrawEntry* list, uint32_t count) = 0;
  virtual void Unused13() = 0;
  virtual void Unused14() = 0;
  virtual void GetIdentity(float matrix[16]) = 0;
  virtual uint32_t GetPadButtons(uint32_t pad) = 0;
  virtual void GetMouseState(FEMouseInfo* state) = 0;
  virtual int HitTest(float x, float y, FEObject* object) = 0;
  virtual bool ClaimsTarget(FEObject* codeList, uint32_t column, uint32_t row) = 0;
  virtual void Unused20() = 0;
  virtual void TraceMessageQueued(uint32_t id, FEObject* sender, FEPackage* package, FEMessageTarget target,
                                  uint32_t mask) = 0;
  virtual void TraceMessageDispatched(uint32_t id, FEMessageTarget target, FEObject* sender, FEPackage* package,
                                      uint32_t mask) = 0;
  virtual void TraceFrameBegin() = 0;
  virtual void TraceFrameEnd() = 0;
  virtual ~FEngCallbackInterface() = default;
};

struct FEMessage : FEListNode {
  FEObject* sender = nullptr;
  FEMessageTarget target;
  FEPackage* package = nullptr;
  uint32_t messageId = 0;
  uint32_t mask = 0;
};

// Operation bits: 1 close the issuer, 2 open the named package (3 replace),
// 4 return controllers to the parent, 8 pass controllers to a child.
struct FEPackageOp : FEListNode {
  uint32_t operation = 0;
  uint32_t mask = 0;
  FEPackage* issuer = nullptr;
};

class FEngine {
 public:
  FEngine();
  ~FEngine();
  // The program's one engine, made on first use.
  static FEngine& Get();
  FEngine(const FEngine&) = delete;
  FEngine& operator=(const FEngine&) = delete;

  // Reads a package image (not linked anywhere); null when refused.
  FEPackage* LoadPackage(const void* image, size_t size, bool asLibrary);
  FEPackage* OpenPackage(const char* name, uint8_t priority, uint32_t mask);
  bool ClosePackage(FEPackage* package);

  void AddToDormant(FEPackage* package) { dormant.Append(package); }
  bool RemoveFromDormant(FEPackage* package) { return dormant.RemoveIfPresent(package); }
  // By hash and case-folded text; names past 255 characters find nothing.
  FEPackage* FindDormant(const char* name) const;
  FEPackage* FindLoaded(const char* name) const;
  FEPackage* FindLibrary(uint32_t identity) const;
  void AddLibrary(FEPackage* library) { libraries.Append(library); }
  FEObject* FindObject(uint32_t nameHash, const char* packageName) const;
  // Every object of every loaded package, groups included, until visit returns false.
  template <class Visit>
  void VisitAllObjects(Visit&& visit) {
    for (FEPackage* p = FEFirst<FEPackage>(loaded); p; p = FENext(p))
      if (!FEVisitObjects(p->objects, visit)) return;
  }

  void SendMessage(uint32_t id, FEObject* sender, FEPackage* package, int32_t target, uint32_t mask);
  // To an object (none: to every package, as target 0).
  void SendMessageTo(uint32_t id, FEObject* sender, FEPackage* package, FEObject* target, uint32_t mask);
  void Update(int32_t elapsed);
  void Render();
  void SetRunning(bool on);
  void ResetAll();
  // Closes and deletes every package (loaded, dormant, libraries) through
  // the host, which releases their resources; queued messages and package
  // operations go with them.
  void ReleasePackages();
  void Shutdown();

  void DispatchMessages();
  void DeliverToObject(FEObject* object, FEPackage* package, uint32_t id, uint32_t mask);
  void RunResponses(const FEMessageResponse* response, FEObject* object, FEPackage* package, uint32_t mask);
  void ProcessPackageOps();
  void QueuePackageOp(uint32_t operation, const char* name, uint32_t mask, FEPackage* issuer);
  void SaveFocus(uint32_t packageHash, uint32_t objectId);
  // Sorts the draw list's drawCount entries by ascending depth, stably, by
  // the radix of the depths' bits (every depth drawn is above 0).
  void SortDrawList();

  // The change-keeping mask of the step in progress: all ones when no draw
  // happened since the previous step.
  uint32_t ChangeMask() const { return changeMask; }
  const FETypeLib& TypeLib() const { return typeLib; }

  bool running = true;
  bool inputEnabled = true;
  bool mouseEnabled = false;
  bool keepObjectNames = true;
  bool keepScriptNames = true;
  uint32_t wrapMode = 0;
  uint32_t padCount = 0;
  FEList loaded;
  FEList dormant;
  FEList libraries;
  FEngCallbackInterface* host = nullptr;
  uint32_t drawCount = 0;
  FEDrawEntry drawList[FENGINE_DRAW_LIST];
  FEDrawEntry sortBuffer[FENGINE_DRAW_LIST];
  FEList messages;
  uint32_t nameStackCount = 0;
  char nameStack[16][256] = {};
  uint32_t focusNext = 0;
  struct {
    uint32_t packageHash;
    uint32_t objectId;
  } focusRing[32] = {};
  bool rendered = false;
  bool tracing = false;
  FEList packageOps;
  // The reader's record of packages read inside one another (libraries):
  // their identities and the hashes of the library names being fetched.
  uint32_t readDepth = 0;
  uint32_t readingCount = 0;
  uint32_t reading[2 * (FENGINE_MAX_LIBRARY_DEPTH + 1)] = {};

 private:
  void Queue(uint32_t id, FEObject* sender, FEPackage* package, FEMessageTarget target, uint32_t mask);
  void DeliverToPackage(FEPackage* package, uint32_t id, uint32_t mask);
  void Deliver(FEMessage* message);
  void ReleaseLibraryRefs(FEPackage* package);
  // Takes a package off its list and deletes it, releasing what it holds through the host.
  void DestroyPackage(FEList& list, FEPackage* package);
  void PurgeMessages(const FEPackage* package);
  void WalkObjects(FEPackage* package, const FEList& objects, const Matrix4& matrix, uint16_t transformId,
                   uint16_t* counter);
  // Ends the update or draw of a package, deleting it when it was closed meanwhile.
  void FinishWalkStep(FEPackage* package);

  FETypeLib typeLib;
  uint32_t changeMask = 0xFFFFFFFF;
  FEPackage* walkNext = nullptr;       // the next package of an update or render walk
  FEPackage* updating = nullptr;       // the package whose update is in progress
  bool closedWhileUpdating = false;    // it was closed meanwhile; deleted after its update
  bool drawListClampReported = false;
};

// Closes and deletes every front-end package of the program's engine.
void FEngReleasePackages();
