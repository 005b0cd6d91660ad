/*
 * Runs the behaviour engine that computes the match camera. Start-up loads an archive, registers
 * the behaviour libraries in it, loads the camera graphs and creates one camera entity. Callers
 * then only store a requested mode; the next KORUND_Step compares it with the active mode,
 * switches the top behaviour when they differ, runs the engine and copies out the entity's seven
 * values, which KORUND_OverrideCamera hands over. Engine state lives in sys and is replaced at
 * each start, while requests live in req and outlast a shutdown. Without the graphs the system
 * stays not running, so steps do nothing and the override returns false.
 */
#include "camera/camera_system.h"

#include <cstdio>
#include <cstring>

#include "behaviour/engine_host.h"
#include "behaviour/entity.h"
#include "behaviour/library_file.h"
#include "behaviour/registry.h"
#include "behaviour/runtime.h"
#include "camera/camera_natives.h"
#include "camera/korund_world.h"
#include "platform/files/bigfile.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/settings/settings.h"

namespace {

constexpr int kArchiveLocation = 38;  // "KORUND.VIV" in the game data folder
constexpr const char* kArchiveTag = "KORUND_CAMERA_SYSTEM";
constexpr const char* kGraphFile = "Korlib.mgd";
constexpr int kLibraries = 14;
constexpr const char* kLibraryNames[kLibraries] = {
    "OxaColou.blb", "OxaContr.blb", "OxaEntit.blb", "OxaEvent.blb", "OxaFloat.blb", "OxaIntMa.blb", "OxaLogic.blb",
    "OxaMisc.blb",  "OxaNativ.blb", "OxaStrin.blb", "OxaTime.blb",  "OxaTypes.blb", "OxaVecto.blb", "Korund.blb"};
constexpr uint32_t kCameraEntityType = 0x9c411c00u;
constexpr float kSettleStep = 0.001f;
constexpr float kShutdownStep = 0.033f;
// Inputs of a top behaviour. Start goes in when a behaviour is activated and step once per engine
// step; stop is sent only at shutdown, since a mode switch destroys the activation directly.
constexpr int32_t kStartInput = 0;
constexpr int32_t kStopInput = 1;
constexpr int32_t kStepInput = 2;

// Allocations carry their size in front so that the byte counter comes back
// to 0; the header keeps the block's 16-byte alignment.
constexpr int32_t kSizeHeader = 16;

class KorundHost : public IEngineHost {
 public:
  void Unused(int32_t, int32_t, int32_t) override {}
  void Print(const char* text) override {
    std::fputs(text, stdout);
    std::fflush(stdout);
  }
  // A request for 100 bytes takes 116 from the heap, adds 100 to the counter and returns the
  // address 16 bytes into the block. The upper limit keeps size plus header from overflowing.
  void* Allocate(int32_t size, const char* tag) override {
    if (size < 0 || size > INT32_MAX - kSizeHeader) return nullptr;
    auto* block = static_cast<uint8_t*>(NSMEM_alloc(tag, size + kSizeHeader, 0));
    if (!block) return nullptr;
    std::memcpy(block, &size, sizeof size);
    ++liveBlocks;
    allocatedBytes += size;
    return block + kSizeHeader;
  }
  // The size is read back from the header, so only pointers that came from Allocate may be passed
  // here; null is ignored.
  void Free(void* block) override {
    if (!block) return;
    uint8_t* start = static_cast<uint8_t*>(block) - kSizeHeader;
    int32_t size;
    std::memcpy(&size, start, sizeof size);
    --liveBlocks;
    allocatedBytes -= size;
    MEM_free(start);
  }

  int32_t liveBlocks = 0;
  int32_t allocatedBytes = 0;
};

// The program-wide requests and shared values, kept across a restart of
// the system (the camera manager writes them before and after).
struct Requests {
  int32_t requestedMode = 0;
  float switchDelay = 0.0f;
  bool idle = true;
  int32_t subMode = 0;
  int32_t subject = -1;
  int32_t mirrorPolicy = 0;
  bool mirror = false;
  bool alternateStart = false;
  int32_t lastTargetCode = 0;
  KorundTwoShot twoShot = {0, -1, -1};
};

// What belongs to one run of the engine, from KORUND_StartWithArchive to KORUND_Shutdown. The two
// AtEnd counters are filled at shutdown so that they can still be read once the host is gone.
struct System {
  KorundHost* host = nullptr;
  int32_t liveBlocksAtEnd = 0;
  int32_t allocatedBytesAtEnd = 0;
  uint8_t* archive = nullptr;
  int32_t archiveSize = 0;
  uint8_t* libraryImages[kLibraries] = {};
  uint8_t* graphImage = nullptr;
  struct Copy {
    uint8_t* bytes;
    uint32_t size;
  } copies[kLibraries + 1] = {};
  int copyCount = 0;
  CBehaviourContainer* root = nullptr;
  // The engine gets the address of this pointer on activation, so it has to stay at a fixed place
  // while a behaviour is alive.
  CBehaviourActivation* topSlot = nullptr;
  uint32_t topBehaviour = 0;
  CEntityInstance* camera = nullptr;
  float cameraValues[7] = {};
  bool haveValues = false;
  int32_t activeMode = 0;
  bool running = false;
  // False until the first step with a mode active has finished; until then EngineStep sends the
  // start input ahead of the step input.
  bool started = false;
  float dt = 0.0f;
  Vector3 focus = {0, 0, 0};
  Vector3 lastEye = {0, 0, 0};
  bool stepping = false;
};

System sys;
Requests req;
KorundCameraSystem* theSystem = nullptr;

// input 0 is the focus point, refreshed on every read.
class TopContext : public CBehaviourContextBase {
 public:
  // The engine receives a pointer, so the point is kept in sys.focus, which outlives the call. The
  // next read overwrites it.
  const void* GetInput(CBehaviourActivation*, int32_t input) override {
    if (input != 0) return nullptr;
    sys.focus = KORUND_FocusPoint();
    return &sys.focus;
  }
};
TopContext theTopContext;

// Indexed by mode, with 0 at index 0 for no behaviour: mode 3 gives 0x80e0000. KORUND_TopBehaviour
// checks the range before indexing.
constexpr uint32_t kTopBehaviours[17] = {0,         0x8010000, 0x8100000, 0x80e0000, 0x80f0000, 0x80d0000,
                                         0x8000000, 0x8060000, 0x8070000, 0x8090000, 0x80a0000, 0x8020000,
                                         0x8030000, 0x8080000, 0x8050000, 0x80b0000, 0x80c0000};

// The archive image: the file's bytes, or the caller's when it gives them.
void LoadArchive(const uint8_t* bytes, int32_t given) {
  // On an absent or empty file, a failed allocation or a short read, sys.archive stays null;
  // Member then returns null for each name and start-up goes on without graphs.
  const std::string path = bytes ? std::string() : FILELOC_subfolderpath(kArchiveLocation);
  const int32_t size = bytes ? given : FILELOC_existsquiet(path.c_str());
  if (size <= 0) return;
  auto* block = static_cast<uint8_t*>(EngineAllocate(size, kArchiveTag));
  if (!block) return;
  if (bytes) {
    std::memcpy(block, bytes, static_cast<size_t>(size));
  } else if (FILELOC_loadinto(path.c_str(), block, size) != size) {
    EngineFree(block);
    return;
  }
  sys.archive = block;
  sys.archiveSize = size;
}

// A member's bytes, used in place inside the archive; the archive packs
// its members without alignment, and the engine patches words in place, so
// a member off a 4-byte boundary is used from an aligned copy instead. Null
// when missing or not wholly inside the image.
uint8_t* Member(const char* name, uint32_t* size) {
  if (!sys.archive) return nullptr;
  const uint8_t* data = BIGF_databyname(sys.archive, static_cast<size_t>(sys.archiveSize), name, size);
  if (!data) return nullptr;
  // The lookup returns a const pointer; adding its offset to the archive's base gives the same
  // address in writable form.
  if (reinterpret_cast<uintptr_t>(data) % 4 == 0) return sys.archive + (data - sys.archive);
  // There is one copy slot for each of the 14 libraries and one for the graph file, 15 in all.
  if (*size > static_cast<uint32_t>(INT32_MAX) || sys.copyCount == kLibraries + 1) return nullptr;
  auto* copy = static_cast<uint8_t*>(EngineAllocate(static_cast<int32_t>(*size), kArchiveTag));
  if (!copy) return nullptr;
  std::memcpy(copy, data, *size);
  sys.copies[sys.copyCount++] = {copy, *size};
  return copy;
}

// Tells whether an address lies in the archive image or in one of the aligned copies, as a library
// may have been registered from either.
bool InArchive(const void* address) {
  const auto* at = static_cast<const uint8_t*>(address);
  if (sys.archive && at >= sys.archive && at < sys.archive + sys.archiveSize) return true;
  for (int i = 0; i < sys.copyCount; ++i)
    if (at >= sys.copies[i].bytes && at < sys.copies[i].bytes + sys.copies[i].size) return true;
  return false;
}

// The libraries the archive's images hold leave the registry with them.
void UnlinkArchiveLibraries() {
  CBehaviourLibrary* library = OXAENGINE_GetRegistry()->libraries;
  while (library) {
    // The successor is read first because RemoveLibrary takes this library out of the list being
    // walked.
    CBehaviourLibrary* next = library->next.get();
    if (InArchive(library)) RemoveLibrary(library);
    library = next;
  }
}

void DestroyTop() {
  if (sys.topSlot) sys.topSlot->Destroy();
  sys.topSlot = nullptr;
}

// One engine pass: activate the top behaviour, update the container, then copy the camera's
// values. The stepping flag makes a nested call return at once, should a behaviour reach
// KORUND_Step during the update.
void EngineStep(float dt) {
  if (sys.activeMode == 0 || !sys.running || sys.stepping) return;
  sys.stepping = true;
  if (!sys.started) sys.root->ActivateById(&sys.topSlot, sys.topBehaviour, kStartInput, &theTopContext, 0);
  sys.root->ActivateById(&sys.topSlot, sys.topBehaviour, kStepInput, &theTopContext, 0);
  sys.root->Update(dt);
  if (sys.camera) {
    // Copies seven floats: 0 to 2 are the eye, 3 to 5 the angles and 6 the field of view, the
    // order KORUND_OverrideCamera relies on.
    std::memcpy(sys.cameraValues, sys.camera->Values(), sizeof sys.cameraValues);
    sys.haveValues = true;
  }
  sys.stepping = false;
}

// Replaces the running top behaviour; the same id changes nothing, and 0 only destroys the old
// one.
void SwitchTo(uint32_t behaviour) {
  if (behaviour == sys.topBehaviour) return;
  DestroyTop();
  sys.topBehaviour = behaviour;
  if (behaviour == 0) return;
  sys.root->ActivateById(&sys.topSlot, behaviour, kStartInput, &theTopContext, 0);
  // Between two non-zero modes this fills in the new camera values at once. Coming from mode 0 it
  // does nothing, because KORUND_Step sets activeMode only after SwitchTo returns.
  EngineStep(0.0f);
  req.subMode = 0;
}

// Only modes 1 to 4 can be mirrored. With policy 2, mode 3 is mirrored while the ends flag is set
// and not otherwise; mode 5 is not mirrored under any policy.
bool MirrorFor(int mode) {
  if (mode < 1 || mode > 4) return false;
  const bool ends = KORUND_World().EndsFlag();
  if (req.mirrorPolicy == 1 && ends) return false;
  if (req.mirrorPolicy == 2 && !ends) return false;
  return true;
}

}  // namespace

KorundCameraSystem* KorundCameraSystem::Create() {
  static KorundCameraSystem system;
  if (theSystem) return theSystem;
  theSystem = &system;
  sys.activeMode = 0;
  KORUND_Start();
  // Set before the step below, because a mode request kept from before may switch in that step and
  // would work out its mirroring from this policy.
  req.mirrorPolicy = g_Settings.cameras.reverseCam;
  KORUND_Step(kSettleStep);
  return theSystem;
}

KorundCameraSystem* KorundCameraSystem::Get() { return theSystem; }

void KorundCameraSystem::Destroy() { KORUND_End(); }

uint32_t KORUND_TopBehaviour(int mode) { return mode >= 1 && mode <= 16 ? kTopBehaviours[mode] : 0u; }

void KORUND_Start() { KORUND_StartWithArchive(nullptr, 0); }

void KORUND_StartWithArchive(const uint8_t* bytes, int32_t size) {
  // The old engine has to be shut down before sys is overwritten, or the pointers needed to free
  // it would be lost.
  if (sys.host) KORUND_Shutdown();
  sys = System{};
  sys.host = new KorundHost;
  // The host goes in before the engine is initialised and the archive loaded, so that their
  // allocations are counted.
  OXAENGINE_SetHost(sys.host);
  OXAENGINE_Init(OXAENGINE_Config{15, 2, 15, 8, 3});
  LoadArchive(bytes, size);
  int32_t registered = 0;
  for (int i = 0; i < kLibraries; ++i) {
    uint32_t size = 0;
    sys.libraryImages[i] = Member(kLibraryNames[i], &size);
    if (!sys.libraryImages[i]) {
      // A missing library is reported and skipped; the remaining ones are still registered.
      EnginePrint("Error loading BLB file %s\n", kLibraryNames[i]);
      continue;
    }
    registered += OXAENGINE_RegisterLibraryImage(sys.libraryImages[i], size) ? 1 : 0;
  }
  OXAENGINE_InitRuntime(OXAENGINE_RuntimeConfig{40, 512});
  OXAENGINE_InitLibraries();
  RegisterCameraNatives();
  uint32_t graphSize = 0;
  sys.graphImage = Member(kGraphFile, &graphSize);
  if (!sys.graphImage) {
    EnginePrint("Error loading %s\n", kGraphFile);
    PRINT_print(PRINT_GENERAL, "KORUND_Start - %d libraries, no camera graphs: the camera rows stay in charge\n",
                registered);
    // Leaves running false and root null but the host in place, so KORUND_Shutdown still releases
    // what was loaded.
    return;
  }
  const int32_t graphs = OXAENGINE_LoadGraphs(sys.graphImage, graphSize);
  sys.root = new CBehaviourContainer;
  sys.topSlot = nullptr;
  sys.camera = sys.root->CreateEntityInstance(kCameraEntityType, false);
  sys.topBehaviour = 0;
  sys.running = true;
  PRINT_print(PRINT_GENERAL, "KORUND_Start - the camera system started with %d libraries and %d camera graphs\n",
              registered, graphs);
}

void KORUND_Step(float dt) {
  if (!sys.running) return;
  sys.dt = dt;
  if (sys.activeMode != req.requestedMode) {
    // While the delay runs, the old behaviour is not stepped and its last values stay in use. The
    // switch comes on the step after the delay reaches 0: with a delay of 0.05 and steps of 0.03,
    // the first leaves 0.02, the second clamps to 0 and the third switches.
    if (req.switchDelay != 0.0f) {
      req.switchDelay -= dt;
      if (req.switchDelay < 0.0f) req.switchDelay = 0.0f;
      return;
    }
    // Worked out before SwitchTo so that the starting behaviour already sees the new value. It is
    // not refreshed until the next switch.
    req.mirror = MirrorFor(req.requestedMode);
    SwitchTo(KORUND_TopBehaviour(req.requestedMode));
    sys.activeMode = req.requestedMode;
  }
  if (sys.activeMode != 0) {
    EngineStep(dt);
    sys.started = true;
  } else if (sys.started) {
    DestroyTop();
    sys.started = false;
  }
}

// Holds a single request, so a later call replaces both mode and delay. Nothing switches until
// KORUND_Step runs, and mode 0 turns the system off.
int KORUND_RequestMode(int mode, float delay) {
  req.requestedMode = mode;
  req.switchDelay = delay;
  if (mode == 6) req.alternateStart = true;
  return mode;
}

void KORUND_RequestModeFor(int mode, int subject) {
  req.subject = subject;
  KORUND_RequestMode(mode, 0.0f);
}

int KORUND_GetRequestedMode() { return req.requestedMode; }

int KORUND_GetActiveMode() { return sys.activeMode; }

bool KORUND_IsActive() { return sys.activeMode != 0; }

bool KORUND_IsRunning() { return sys.running; }

// On false the three outputs are left untouched, so the caller's own camera stands.
bool KORUND_OverrideCamera(Vector3* eye, float* angles, float* fov) {
  if (sys.activeMode == 0 || !sys.running || !sys.haveValues) return false;
  *eye = {sys.cameraValues[0], sys.cameraValues[1], sys.cameraValues[2]};
  angles[0] = sys.cameraValues[3];
  angles[1] = sys.cameraValues[4];
  angles[2] = sys.cameraValues[5];
  *fov = sys.cameraValues[6];
  sys.lastEye = *eye;
  return true;
}

void KORUND_SetIdle() { req.idle = true; }

void KORUND_ClearIdle() { req.idle = false; }

bool KORUND_IsIdle() { return req.idle; }

void KORUND_SetSubMode(int mode) { req.subMode = mode; }

int KORUND_GetSubMode() { return req.subMode; }

// Steps once with mode 0 requested, which destroys the top behaviour and clears started, then
// requests the former mode again. The delay is zeroed because a pending one would make that step
// return before switching.
void KORUND_Restart() {
  if (sys.activeMode == 0 || req.requestedMode == 0) return;
  const int32_t mode = sys.activeMode;
  req.requestedMode = 0;
  req.switchDelay = 0.0f;
  KORUND_Step(kSettleStep);
  req.requestedMode = mode;
}

void KORUND_SetMirrorPolicy(int policy) {
  req.mirrorPolicy = policy;
  // Mirroring is decided only on a switch, so an active mode is stopped here and the step below
  // starts it again under the new policy.
  KORUND_Restart();
  KORUND_Step(kSettleStep);
}

int KORUND_GetMirrorPolicy() { return req.mirrorPolicy; }

bool KORUND_GetMirror() { return req.mirror; }

void KORUND_End() {
  sys.activeMode = 0;
  KORUND_Shutdown();
  theSystem = nullptr;
}

// Takes the system down in reverse order of use; a second call finds no host and returns.
void KORUND_Shutdown() {
  if (!sys.host) return;
  if (sys.running) {
    sys.running = false;
    if (sys.topSlot) {
      sys.root->ActivateById(&sys.topSlot, sys.topBehaviour, kStopInput, &theTopContext, 0);
      // Gives the behaviour one last update in which to act on the stop input before its entity is
      // destroyed.
      sys.root->Update(kShutdownStep);
    }
    sys.root->DestroyEntityInstance(sys.camera);
    sys.camera = nullptr;
  }
  ReleaseCameraNatives();
  if (sys.root) {
    sys.root->Clear();
    delete sys.root;
    sys.root = nullptr;
  }
  sys.topSlot = nullptr;
  OXAENGINE_ShutdownRuntime();
  OXAENGINE_ShutdownLibraries();
  // Registered libraries lie inside the archive's memory, so they must leave the registry before
  // the copies and the image are freed.
  UnlinkArchiveLibraries();
  for (int i = 0; i < sys.copyCount; ++i) EngineFree(sys.copies[i].bytes);
  sys.copyCount = 0;
  EngineFree(sys.archive);
  sys.archive = nullptr;
  OXAENGINE_Shutdown();
  // Read after the engine has shut down and before the host is deleted; anything other than 0
  // means blocks were not given back.
  sys.liveBlocksAtEnd = sys.host->liveBlocks;
  sys.allocatedBytesAtEnd = sys.host->allocatedBytes;
  OXAENGINE_SetHost(nullptr);
  delete sys.host;
  sys.host = nullptr;
  sys.haveValues = false;
  sys.started = false;
}

KorundTwoShot& KORUND_TwoShot() { return req.twoShot; }

void KORUND_SetSubject(int subject) { req.subject = subject; }

int KORUND_GetSubject() { return req.subject; }

// Reading clears the flag, so one mode 6 request yields true once.
bool KORUND_TakeAlternateStart() {
  const bool set = req.alternateStart;
  req.alternateStart = false;
  return set;
}

// During the zero-length step of a switch this still gives the dt passed to KORUND_Step, not 0.
float KORUND_GetStepTime() { return sys.dt; }

Vector3 KORUND_GetLastEye() { return sys.lastEye; }

uint32_t KORUND_CameraHandle() { return sys.camera ? sys.camera->handle : 0u; }

int32_t KORUND_LiveBlocks() { return sys.host ? sys.host->liveBlocks : sys.liveBlocksAtEnd; }

int32_t KORUND_AllocatedBytes() { return sys.host ? sys.host->allocatedBytes : sys.allocatedBytesAtEnd; }

int32_t& KORUND_LastTargetCode() { return req.lastTargetCode; }

// The policy is carried over because it mirrors a user setting and not a request. sys is
// untouched, so a mode still active is stopped by the next step, which finds mode 0 requested.
void KORUND_Reset() {
  const int32_t policy = req.mirrorPolicy;
  req = Requests{};
  req.mirrorPolicy = policy;
}

void CM_SetCameraOption(int value) {
  g_Settings.cameras.reverseCam = value;
  KORUND_SetMirrorPolicy(value);
}
