#pragma once
// The game's host of the front-end engine: package images from the package
// source, resources through the game's resolver, the package record and
// game code of the package manager around every load and unload, the game
// messages to the code objects, and the draw operations that reach the
// front-end renderer when there is one. Main thread only.

#include <cstdint>

#include "lib/cmn/feng/fengine.h"

constexpr uint16_t FENG_TRANSFORM_SLOTS = 192;

using FEResourceCallback = bool (*)(FEResourceRequest* request);
using FEPadButtonCallback = uint32_t (*)(uint32_t pad);

class CFEngHost : public FEngCallbackInterface {
 public:
  // The host, made on first call.
  static CFEngHost* Instance();
  // The host when one was made, else null (the render frame asks so).
  static CFEngHost* Existing();
  // Makes the host when there is none; every call also clears the engine's
  // reading options (no object names, label texts or script names) and
  // installs the string hook that gives strings their localised text.
  static CFEngHost* Create();
  static void Destroy();
  static void SetResolveCallback(FEResourceCallback callback);
  static void SetReleaseCallback(FEResourceCallback callback);

  // Opens and closes the host's 2D pass.
  void Begin2D();
  void End2D();

  // A package that another one's responses can open, made ready in the
  // engine's dormant list (kept, code inactive) unless it is there already.
  void LoadReferencedPackage(const char* name);

  void* LoadPackageData(const char* name, uint32_t* size, bool* freeImage) override;
  bool ResolveResources(FEPackage* package, uint32_t count, FEResourceRequest* requests) override;
  void ReleaseResources(FEPackage* package, uint32_t count, FEResourceRequest* requests) override;
  void OnPackageLoaded(FEPackage* package) override;
  bool OnPackageUnloading(FEPackage* package) override;
  bool CanReleaseLibrary(FEPackage*) override { return false; }
  void OnGameMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) override;
  void OnGameNotify(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) override;
  void BeginPackageDraw(FEPackage* package) override;
  void EndPackageDraw(FEPackage* package) override;
  void UpdateTransform(uint16_t transformId, FEObject* group) override;
  bool GetTransform(uint16_t transformId, float matrix[16]) override;
  void DrawObjects(const FEDrawEntry* list, uint32_t count) override;
  void Unused13() override {}
  void Unused14() override {}
  void GetIdentity(float matrix[16]) override;
  uint32_t GetPadButtons(uint32_t pad) override;
  void GetMouseState(FEMouseInfo* state) override;
  int HitTest(float x, float y, FEObject* object) override;
  bool ClaimsTarget(FEObject* codeList, uint32_t column, uint32_t row) override;
  void Unused20() override {}
  void TraceMessageQueued(uint32_t, FEObject*, FEPackage*, FEMessageTarget, uint32_t) override {}
  void TraceMessageDispatched(uint32_t, FEMessageTarget, FEObject*, FEPackage*, uint32_t) override {}
  void TraceFrameBegin() override {}
  void TraceFrameEnd() override {}

  // The layout scale factors of the front-end renderer, and the values the
  // packages after "safezone.fng" are drawn at.
  float layoutScale[2] = {1.0f, 1.0f};
  float savedLayoutScale[2] = {1.0f, 1.0f};
  // What the draw operations were handed.
  struct DrawRecord {
    uint32_t count;
    float scale[2];
  };
  DrawRecord lastDraw = {};
  uint32_t drawCalls = 0;
  uint32_t transformUpdates = 0;

 private:
  CFEngHost();
  ~CFEngHost() override = default;

  FEResourceCallback resolveCallback = nullptr;
  FEResourceCallback releaseCallback = nullptr;
  FEPadButtonCallback padButtonCallback = nullptr;
};
