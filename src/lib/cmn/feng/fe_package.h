#pragma once
// A package: one screen of objects with its responses, resource requests,
// message targets and library references, and its per-step update.

#include <cstdint>

#include "lib/cmn/feng/fe_list.h"
#include "lib/cmn/feng/fe_object.h"
#include "lib/cmn/feng/fe_response.h"

class FEngine;

// Package flag bits.
constexpr uint8_t FEPKG_RUNNING = 0x01;
constexpr uint8_t FEPKG_ASLEEP = 0x02;
constexpr uint8_t FEPKG_FROZEN = 0x04;
constexpr uint8_t FEPKG_KEEP = 0x08;
constexpr uint8_t FEPKG_LIBRARY = 0x10;
constexpr uint8_t FEPKG_BUTTON6_AS_4 = 0x20;

// Words 0, 2 and 3 pass to the host unchanged; it fills the two handles.
struct FEResourceRequest {
  uint32_t word0 = 0;
  const char* name = nullptr;  // into the package's copy of the name block
  uint32_t word2 = 0;
  uint32_t word3 = 0;
  uint32_t handleA = 0;
  uint32_t handleB = 0;
};

struct FEInstance {
  uint32_t instanceId;
  uint32_t libraryHash;
  uint32_t objectId;
};

// Buttons in reading order (navigation comes with the input handling).
struct FEButtonMap {
  uint32_t capacity = 0;
  uint32_t count = 0;
  FEObject** objects = nullptr;
};

// A message's target: an object, or a code (0 all packages, -1 the game,
// -2 every package's own response, -3 the package's own response, -4 the
// package, -5 the game's handlers, -6 the engine).
struct FEMessageTarget {
  int32_t code = 0;
  FEObject* object = nullptr;
};

// What CollectNames hands the host: one FEngAlloc block holding the count,
// then count names (text, command code), then the texts they point at.
struct FECollectedName {
  const char* text;
  uint32_t code;
};
struct FENameCollection {
  alignas(FECollectedName) uint32_t count;
  FECollectedName* Names() { return reinterpret_cast<FECollectedName*>(this + 1); }
};

class FEPackage : public FEListNode {
 public:
  ~FEPackage() override;

  // Records the engine and step, then updates every top-level object.
  void Update(FEngine* engine, int32_t step);
  void UpdateObject(FEObject* object, int32_t step);
  void FireEvents(FEngine* engine, FEObject* object, const FEScript* script, int32_t from, int32_t to);
  void EvaluateTracks(FEObject* object, FEScript* script);

  FEObject* FindObjectById(uint32_t objectId) const { return FEFindObjectById(objects, objectId); }
  FEObject* FindObjectByHash(uint32_t hash) const { return FEFindObjectByHash(objects, hash); }
  const FEMsgTargetList* FindTargets(uint32_t messageId) const;
  // Every object back to its "Init" script at time 0 with all change bits set.
  void ResetObjects();
  void FreeTargets();
  // Rebuilds the target table from the objects' responses: one list per
  // message id in first-seen order (groups before their children), each
  // object once for every response it has to that id.
  void BuildTargetLists();
  // The package names that commands 512, 513, 514 and 516 carry, the
  // package's own responses first, then its objects'; null when there are
  // none (or no memory). The caller frees the block with FEngFree.
  FENameCollection* CollectNames() const;

  uint8_t flags = 0;
  uint32_t priority = 0;  // a library's use count
  uint32_t controllerMask = 0;
  FEngine* updateEngine = nullptr;
  int32_t updateStep = 0;
  char* sourceText = nullptr;
  FEPackage* parent = nullptr;
  FEList objects;
  FEList responses;
  uint32_t requestCount = 0;
  FEResourceRequest* requests = nullptr;
  uint32_t targetCount = 0;
  FEMsgTargetList* targets = nullptr;
  FEList libraryRefs;
  uint32_t instanceCount = 0;
  FEInstance* instances = nullptr;
  FEObject* focused = nullptr;
  FEButtonMap buttonMap;
  char* resourceNames = nullptr;
  uint32_t resourceNamesSize = 0;
  uint32_t identity = FENAME_NONE;  // NameHash of the source text from its third character
};
