/*
 * Gives the engine's callback interface a complete set of do-nothing answers, so that a derived
 * host compiles with only the operations it cares about. The calls that ask for consent say yes,
 * the queries report zero, false or null, and the notifications and traces are dropped. It keeps
 * no state between calls.
 */
#pragma once
// A host that answers every operation of the engine with nothing: no images,
// every request resolved, every package released. Headless runs of the
// engine (benchmarks, fuzzing) override the few operations they need.

#include "lib/cmn/feng/fengine.h"

class FEngNullHost : public FEngCallbackInterface {
 public:
  // The two output arguments are left as the caller set them.
  void* LoadPackageData(const char*, uint32_t*, bool*) override { return nullptr; }
  bool ResolveResources(FEPackage*, uint32_t, FEResourceRequest*) override { return true; }
  void ReleaseResources(FEPackage*, uint32_t, FEResourceRequest*) override {}
  void OnPackageLoaded(FEPackage*) override {}
  bool OnPackageUnloading(FEPackage*) override { return true; }
  bool CanReleaseLibrary(FEPackage*) override { return true; }
  void OnGameMessage(uint32_t, FEObject*, uint32_t, FEPackage*) override {}
  void OnGameNotify(uint32_t, FEObject*, uint32_t, FEPackage*) override {}
  void BeginPackageDraw(FEPackage*) override {}
  void EndPackageDraw(FEPackage*) override {}
  void UpdateTransform(uint16_t, FEObject*) override {}
  // False comes back with the matrix unwritten, so the caller's floats keep their old contents.
  bool GetTransform(uint16_t, float*) override { return false; }
  void DrawObjects(const FEDrawEntry*, uint32_t) override {}
  void Unused13() override {}
  void Unused14() override {}
  void GetIdentity(float*) override {}
  uint32_t GetPadButtons(uint32_t) override { return 0; }
  // Unlike the other queries this one fills its output, so the caller reads a default state and
  // not leftovers.
  void GetMouseState(FEMouseInfo* state) override { *state = FEMouseInfo{}; }
  int HitTest(float, float, FEObject*) override { return 0; }
  bool ClaimsTarget(FEObject*, uint32_t, uint32_t) override { return false; }
  void Unused20() override {}
  void TraceMessageQueued(uint32_t, FEObject*, FEPackage*, FEMessageTarget, uint32_t) override {}
  void TraceMessageDispatched(uint32_t, FEMessageTarget, FEObject*, FEPackage*, uint32_t) override {}
  void TraceFrameBegin() override {}
  void TraceFrameEnd() override {}
};
