/*
 * Stands in for the game behind the front-end engine's callback interface, so a test can see what
 * the engine asked for and steer what it gets back. A test fills the public answer fields and the
 * image map, then lets the engine call in. Each callback appends its line to one shared log before
 * it answers, so the log keeps the order across different kinds of call. Draw lists are also kept
 * whole beside the log, because their log line holds ids only.
 */
#pragma once
// A recording host of the front-end engine: every one of the 25 operations
// is recorded in call order as one line ("Draw two.fng 1:12.5 2:30"), package
// images are served from memory by name, and the answers the engine asks
// for (resources, unloading, releasing libraries, pad buttons) are settable.

#include <cstdio>
#include <cstring>
#include <map>
#include <string>
#include <vector>

#include "lib/cmn/feng/fe_pool.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/memory/memory.h"

class FakeFEngHost : public FEngCallbackInterface {
 public:
  // The engine's tagged memory (FEngAlloc) comes from the menus' category,
  // which the game makes when the front end starts.
  FakeFEngHost() {
    // The memory manager has to be up before a category can be created in it.
    CNSMem::Init();
    CNSMem::CreateCategory(MEMCAT_MENUS, 0, "MP_MENUS", 0, 0);
  }
  // Images by name; served in a fresh FEngAlloc block the engine frees.
  std::map<std::string, std::vector<uint8_t>> images;
  // These answers are read at the moment of each call, so a test can change them between two
  // engine steps.
  bool resolveAnswer = true;
  bool unloadAnswer = true;
  bool releaseLibraryAnswer = true;
  // Bases, not fixed values: request i gets handleA + i and handleB + i, so the third request gets
  // 0xA2 and 0xB2. With these defaults the two ranges stay apart for up to 16 requests.
  uint32_t handleA = 0xA0, handleB = 0xB0;
  uint32_t padButtons = 0;
  // Nothing in this class empties the log; it grows until the test clears it.
  std::vector<std::string> calls;
  // Every draw list handed over: (object, depth) in order.
  std::vector<std::vector<FEDrawEntry>> draws;
  // Counts requests for missing images too.
  int fetches = 0;

  // A dash takes the place of a null package or name, so the later words of a log line keep their
  // positions.
  static std::string NameOf(const FEPackage* p) { return p && p->name ? p->name : "-"; }
  static std::string Id(const FEObject* o) { return o ? std::to_string(o->id) : "-"; }
  // The "obj" prefix keeps object 7 ("obj7") apart from the plain target code 7 ("7").
  std::string Target(const FEMessageTarget& t) { return t.object ? "obj" + Id(t.object) : std::to_string(t.code); }
  static std::string Hex(uint32_t v) {
    char b[16];
    std::snprintf(b, sizeof(b), "%08X", v);
    return b;
  }
  // The calls whose line starts with prefix.
  std::vector<std::string> Calls(const std::string& prefix) const {
    std::vector<std::string> out;
    for (const std::string& c : calls)
      if (c.rfind(prefix, 0) == 0) out.push_back(c);
    return out;
  }

  void* LoadPackageData(const char* name, uint32_t* size, bool* freeImage) override {
    calls.push_back(std::string("LoadPackageData ") + name);
    ++fetches;
    auto it = images.find(name);
    // An unknown name leaves *size and *freeImage untouched.
    if (it == images.end()) return nullptr;
    // An empty image still asks for one byte, so the allocator never sees a request for zero,
    // while *size reports 0.
    void* block = FEngAlloc(static_cast<uint32_t>(it->second.size() ? it->second.size() : 1));
    if (!it->second.empty()) std::memcpy(block, it->second.data(), it->second.size());
    *size = static_cast<uint32_t>(it->second.size());
    *freeImage = true;
    return block;
  }
  bool ResolveResources(FEPackage* p, uint32_t count, FEResourceRequest* requests) override {
    calls.push_back("ResolveResources " + NameOf(p) + " " + std::to_string(count));
    // The handles are filled in even when resolveAnswer is false.
    for (uint32_t i = 0; i < count; ++i) {
      requests[i].handleA = handleA + i;
      requests[i].handleB = handleB + i;
    }
    return resolveAnswer;
  }
  void ReleaseResources(FEPackage* p, uint32_t count, FEResourceRequest*) override {
    calls.push_back("ReleaseResources " + NameOf(p) + " " + std::to_string(count));
  }
  void OnPackageLoaded(FEPackage* p) override { calls.push_back("OnPackageLoaded " + NameOf(p)); }
  bool OnPackageUnloading(FEPackage* p) override {
    calls.push_back("OnPackageUnloading " + NameOf(p));
    return unloadAnswer;
  }
  bool CanReleaseLibrary(FEPackage* p) override {
    calls.push_back("CanReleaseLibrary " + NameOf(p));
    return releaseLibraryAnswer;
  }
  void OnGameMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* p) override {
    calls.push_back("OnGameMessage " + Hex(id) + " " + Id(sender) + " " + std::to_string(mask) + " " + NameOf(p));
  }
  void OnGameNotify(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* p) override {
    calls.push_back("OnGameNotify " + Hex(id) + " " + Id(sender) + " " + std::to_string(mask) + " " + NameOf(p));
  }
  void BeginPackageDraw(FEPackage* p) override { calls.push_back("BeginPackageDraw " + NameOf(p)); }
  void EndPackageDraw(FEPackage* p) override { calls.push_back("EndPackageDraw " + NameOf(p)); }
  void UpdateTransform(uint16_t id, FEObject* group) override {
    calls.push_back("UpdateTransform " + std::to_string(id) + " " + Id(group));
  }
  bool GetTransform(uint16_t id, float matrix[16]) override {
    calls.push_back("GetTransform " + std::to_string(id));
    // Indices 0, 5, 10 and 15 are the diagonal, which gives the identity matrix.
    for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
    return true;
  }
  void DrawObjects(const FEDrawEntry* list, uint32_t count) override {
    std::string line = "DrawObjects";
    for (uint32_t i = 0; i < count; ++i) line += " " + Id(list[i].object);
    calls.push_back(line);
    // The entries are copied, but their object pointers still refer to the engine's objects, so
    // follow them only while those live.
    draws.emplace_back(list, list + count);
  }
  void Unused13() override { calls.push_back("Unused13"); }
  void Unused14() override { calls.push_back("Unused14"); }
  void GetIdentity(float matrix[16]) override {
    calls.push_back("GetIdentity");
    for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
  }
  uint32_t GetPadButtons(uint32_t pad) override {
    calls.push_back("GetPadButtons " + std::to_string(pad));
    // The same buttons are reported for whichever pad is asked about.
    return padButtons;
  }
  void GetMouseState(FEMouseInfo* state) override {
    calls.push_back("GetMouseState");
    *state = FEMouseInfo{};
  }
  int HitTest(float, float, FEObject* o) override {
    calls.push_back("HitTest " + Id(o));
    return 0;
  }
  bool ClaimsTarget(FEObject* o, uint32_t column, uint32_t row) override {
    calls.push_back("ClaimsTarget " + Id(o) + " " + std::to_string(column) + " " + std::to_string(row));
    return false;
  }
  void Unused20() override { calls.push_back("Unused20"); }
  // Logged as id, sender, package, target, mask; the dispatch line below puts the target straight
  // after the id.
  void TraceMessageQueued(uint32_t id, FEObject* sender, FEPackage* p, FEMessageTarget target, uint32_t mask) override {
    calls.push_back("TraceMessageQueued " + Hex(id) + " " + Id(sender) + " " + NameOf(p) + " " + Target(target) + " " +
                    std::to_string(mask));
  }
  void TraceMessageDispatched(uint32_t id, FEMessageTarget target, FEObject* sender, FEPackage* p,
                              uint32_t mask) override {
    calls.push_back("TraceMessageDispatched " + Hex(id) + " " + Target(target) + " " + Id(sender) + " " + NameOf(p) +
                    " " + std::to_string(mask));
  }
  void TraceFrameBegin() override { calls.push_back("TraceFrameBegin"); }
  void TraceFrameEnd() override { calls.push_back("TraceFrameEnd"); }
};
