/*
 * Connects the front-end engine to the game: the engine calls one shared host object, which passes
 * work on to the package manager, the renderer, the resource callbacks and the input code. Loading
 * a package records it, brings in the packages it names and marks it as their owner; unloading
 * reverses this and may refuse to let go of a package that is still named elsewhere. Drawing
 * carries the host's layout scale to the renderer. The manager and renderer are looked up at each
 * use and may be absent.
 */
#include "cmn/feng_support/fe_host.h"

#include <cstring>
#include <strings.h>

#include "cmn/feng_support/fe_names.h"
#include "cmn/feng_support/fe_package_manager.h"
#include "cmn/feng_support/feng_renderer.h"
#include "lib/cmn/feng/fe_pool.h"
#include "platform/events/event_manager.h"
#include "platform/input/input.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"

namespace {

constexpr uint16_t kPackageUnloadedEvent = 59;
constexpr const char* kSafeZone = "safezone.fng";

CFEngHost* g_host = nullptr;

void setIdentity(float matrix[16]) {
  // Elements 0, 5, 10 and 15 are the diagonal of a 4x4 matrix, which is where i % 5 is 0.
  for (int i = 0; i < 16; ++i) matrix[i] = i % 5 == 0 ? 1.0f : 0.0f;
}

bool isSafeZone(const FEPackage* package) {
  return package && package->name && strcasecmp(package->name, kSafeZone) == 0;
}

void localiseOnLabel(FEString* string) {
  // A string with flag bit 0 set keeps the text it has.
  if (!(string->flags & 1u)) FE_LocaliseString(string);
}

// Whether another recorded package than the one of record opens name in a response.
bool openedByAnother(const CFEngPackageManager& manager, const FELoadedRecord* record, const char* name) {
  for (FELoadedRecord* r = manager.FirstRecord(); r; r = r->next) {
    if (r == record) continue;
    FENameCollection* names = r->package->CollectNames();
    bool found = false;
    for (uint32_t i = 0; names && i < names->count && !found; ++i) {
      const FECollectedName& n = names->Names()[i];
      // Only the collected name loses its folder here, and the match is case-sensitive, so the
      // name passed in must be bare and spelled alike.
      found = n.code != 512 && std::strcmp(FE_StripFolder(n.text), name) == 0;
    }
    FEngFree(names);
    if (found) return true;
  }
  return false;
}

}  // namespace

CFEngHost::CFEngHost() = default;

CFEngHost* CFEngHost::Instance() { return Create(); }

CFEngHost* CFEngHost::Existing() { return g_host; }

// The engine settings and the string listener are applied on every call, not just the first.
// Instance() and both callback setters come through here, so they switch object and script names
// off again.
CFEngHost* CFEngHost::Create() {
  if (!g_host) g_host = new CFEngHost;
  FEngine& engine = FEngine::Get();
  engine.keepObjectNames = false;
  engine.keepScriptNames = false;
  FESetStringListener(localiseOnLabel);
  return g_host;
}

void CFEngHost::Destroy() {
  if (!g_host) return;
  FEngine& engine = FEngine::Get();
  // The engine's pointer is cleared only if it is this host; another host installed there stays.
  if (engine.host == g_host) engine.host = nullptr;
  FESetStringListener(nullptr);
  delete g_host;
  g_host = nullptr;
}

void CFEngHost::SetResolveCallback(FEResourceCallback callback) { Create()->resolveCallback = callback; }

void CFEngHost::SetReleaseCallback(FEResourceCallback callback) { Create()->releaseCallback = callback; }

void CFEngHost::Begin2D() {
  if (CFEngRenderer* renderer = CFEngRenderer::Instance()) renderer->DrawBegin();
}

void CFEngHost::End2D() {
  if (CFEngRenderer* renderer = CFEngRenderer::Instance()) renderer->DrawEnd();
}

void* CFEngHost::LoadPackageData(const char* name, uint32_t* size, bool* freeImage) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  if (!manager || !name) return nullptr;
  void* image = manager->Packager().GetPackage(name[0] == '\\' ? FE_StripFolder(name) : name, size);
  // Written only on success. A caller must start its flag at false, as LoadReferencedPackage does.
  if (image && freeImage) *freeImage = true;
  return image;
}

bool CFEngHost::ResolveResources(FEPackage*, uint32_t count, FEResourceRequest* requests) {
  if (!resolveCallback) return false;
  for (uint32_t i = 0; i < count; ++i) resolveCallback(&requests[i]);
  return true;
}

void CFEngHost::ReleaseResources(FEPackage*, uint32_t count, FEResourceRequest* requests) {
  if (!releaseCallback) return;
  for (uint32_t i = 0; i < count; ++i) releaseCallback(&requests[i]);
}

void CFEngHost::OnPackageLoaded(FEPackage* package) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  if (!manager || !package || !package->name) return;
  FEngine& engine = FEngine::Get();
  // A name already recorded skips the setup and the loading of references, and gets only the
  // refresh, update, activation and message below.
  if (!manager->FindRecord(package->name)) {
    // Recorded before its references are loaded: a package that names itself, or two that name
    // each other, are then found by FindRecord and the recursion ends.
    manager->AddRecord(package);
    package->BuildTargetLists();
    package->ResetObjects();
    package->flags |= FEPKG_RUNNING;
    if (FENameCollection* names = package->CollectNames()) {
      for (uint32_t i = 0; i < names->count; ++i) {
        const FECollectedName& n = names->Names()[i];
        if (n.code == 512) continue;
        const char* name = n.text[0] == '\\' ? FE_StripFolder(n.text) : n.text;
        LoadReferencedPackage(name);
        const uint32_t hash = NameHash(name);
        for (FELoadedRecord* r = manager->FirstRecord(); r; r = r->next) {
          if (r->package->nameHash != hash) continue;
          // The owner is the package that names this one. OnPackageUnloading keeps a package only
          // if it has an owner, and a later package naming it takes the ownership over.
          r->owner = package;
          break;
        }
      }
      FEngFree(names);
    }
    manager->PackageLoaded(package->name, package->priority);
  }
  FE_RefreshTexts(package);
  package->Update(&engine, 0);
  manager->SetCodeActive(package->name, true);
  // Sent last, when the package is recorded, its texts are refreshed and its code is active.
  manager->DispatchMessage(FEMSG_PACKAGE_LOADED, nullptr, 0, package);
}

// Three cases: a dormant package is woken with its objects reset; one that is recorded but not
// dormant is left as it is; an unknown one is read, set up and parked as dormant with its code
// inactive.
void CFEngHost::LoadReferencedPackage(const char* name) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  if (!manager || !name) return;
  FEngine& engine = FEngine::Get();
  FEPackage* package = engine.FindDormant(name);
  if (!package && FE_StripFolder(name) != name) package = engine.FindDormant(FE_StripFolder(name));
  if (package) {
    package->flags |= FEPKG_KEEP;
    manager->SetCodeActive(package->name, true);
    package->ResetObjects();
    package->priority = 0;
    package->controllerMask = 0xFF;
  } else if (!manager->FindRecord(name)) {
    // A package recorded already (one that names itself, or one live now) is not read again.
    uint32_t size = 0;
    bool owned = false;
    void* image = LoadPackageData(name, &size, &owned);
    if (!image) return;
    package = engine.LoadPackage(image, size, false);
    if (owned) FEngFree(image);
    if (!package) return;
    package->priority = 0;
    package->controllerMask = 0xFF;
    // Recurses through OnPackageLoaded, so the references of this package load too. That call also
    // activates its code, which is why the code is switched off only after the package joins the
    // dormant list.
    OnPackageLoaded(package);
    package->flags |= FEPKG_KEEP;
    engine.AddToDormant(package);
    manager->SetCodeActive(package->name, false);
  }
  if (FEPackageCode* code = manager->FindCode(name)) code->libraryMark = 0;
}

// Returns false when the package is to be kept. The renderer's cleanup, the posted event and the
// unloading message come before that decision, so they happen for a kept package as well.
bool CFEngHost::OnPackageUnloading(FEPackage* package) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  if (!package) return true;
  if (CFEngRenderer* renderer = CFEngRenderer::Instance()) {
    FEVisitObjects(package->objects, [renderer](FEObject* object) {
      renderer->DropObject(object);
      return true;
    });
  }
  if (package->name) {
    if (EventNode* event = EVMGR_post(kPackageUnloadedEvent, false)) {
      char data[EventNode::kDataBytes] = {};
      // The zeroed buffer and the copy of one byte less than its size keep the text terminated; a
      // longer name is cut. The length sent counts the terminator, so "safezone.fng" goes out as
      // 13 bytes.
      std::strncpy(data, package->name, sizeof(data) - 1);
      event->SetData(data, static_cast<uint16_t>(std::strlen(data) + 1));
    }
  }
  if (!manager) return true;
  manager->DispatchMessage(FEMSG_PACKAGE_UNLOADING, nullptr, 0, package);
  FELoadedRecord* record = manager->RecordOf(package);
  // Kept only if it carries the keep flag, has an owner and is named by some other recorded
  // package. Its code then goes inactive but is not deleted, and its record stays.
  if ((package->flags & FEPKG_KEEP) && record && record->owner && package->name &&
      openedByAnother(*manager, record, package->name)) {
    manager->SetCodeActive(package->name, false);
    return false;
  }
  FENameCollection* names = package->CollectNames();
  if (package->name) delete manager->FindCode(package->name);
  // The record goes before the loop below asks whether each name is still referenced, so this
  // package is no longer among the records by then.
  if (record) manager->RemoveRecord(record);
  for (uint32_t i = 0; names && i < names->count; ++i) {
    const FECollectedName& n = names->Names()[i];
    if (n.code == 512) continue;
    const char* name = n.text[0] == '\\' ? FE_StripFolder(n.text) : n.text;
    if (!manager->IsReferenced(name, nullptr)) manager->UnloadByName(name);
  }
  FEngFree(names);
  package->flags &= static_cast<uint8_t>(~FEPKG_KEEP);
  return true;
}

void CFEngHost::OnGameMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) {
  if (CFEngPackageManager* manager = CFEngPackageManager::Instance())
    manager->DispatchMessage(id, sender, mask, package);
}

void CFEngHost::OnGameNotify(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  for (FEPackageCode* code = manager ? manager->FirstCode() : nullptr; code;) {
    // Read before the call, since a handler may delete its own code object.
    FEPackageCode* following = code->next;
    if (!code->inactive) code->OnNotify(id, sender, mask, package);
    code = following;
  }
}

void CFEngHost::BeginPackageDraw(FEPackage* package) {
  if (isSafeZone(package)) layoutScale[0] = layoutScale[1] = 1.0f;
}

void CFEngHost::EndPackageDraw(FEPackage* package) {
  if (!isSafeZone(package)) return;
  // The scale comes back from savedLayoutScale, which BeginPackageDraw does not fill. A value put
  // in layoutScale alone is lost once the safe zone has been drawn.
  layoutScale[0] = savedLayoutScale[0];
  layoutScale[1] = savedLayoutScale[1];
}

void CFEngHost::UpdateTransform(uint16_t transformId, FEObject* group) {
  // The id indexes the renderer's slot array directly, so it must be below FENG_TRANSFORM_SLOTS.
  if (transformId >= FENG_TRANSFORM_SLOTS) {
    PRINT_print(PRINT_GRAPHICS, "CFEngHost::UpdateTransform - slot %u past the %u slots, ignored\n", transformId,
                FENG_TRANSFORM_SLOTS);
    return;
  }
  if (CFEngRenderer* renderer = CFEngRenderer::Instance()) renderer->UpdateTransform(transformId, group);
  ++transformUpdates;
}

bool CFEngHost::GetTransform(uint16_t transformId, float matrix[16]) {
  // On false the matrix is left untouched; without a renderer the call still succeeds and gives
  // the identity.
  if (transformId >= FENG_TRANSFORM_SLOTS || !matrix) return false;
  if (const CFEngRenderer* renderer = CFEngRenderer::Instance())
    std::memcpy(matrix, renderer->slots[transformId].matrix.m, sizeof(renderer->slots[transformId].matrix.m));
  else
    setIdentity(matrix);
  return true;
}

void CFEngHost::DrawObjects(const FEDrawEntry* list, uint32_t count) {
  // The count and scale are noted even when there is no renderer to draw with.
  lastDraw = {count, {layoutScale[0], layoutScale[1]}};
  ++drawCalls;
  if (CFEngRenderer* renderer = CFEngRenderer::Instance()) {
    // Copied at each draw, so the scale of 1 set for the safe zone reaches the renderer in time.
    renderer->layoutScale[0] = layoutScale[0];
    renderer->layoutScale[1] = layoutScale[1];
    renderer->DrawObjects(list, count);
  }
}

void CFEngHost::GetIdentity(float matrix[16]) {
  if (matrix) setIdentity(matrix);
}

uint32_t CFEngHost::GetPadButtons(uint32_t pad) { return padButtonCallback ? padButtonCallback(pad) : 0; }

void CFEngHost::GetMouseState(FEMouseInfo* state) {
  if (!state) return;
  const auto* mouse = reinterpret_cast<const MouseStateRecord*>(MOUSE_getstate(6));
  // With no mouse record the caller's state keeps its old values.
  if (!mouse) return;
  state->x = static_cast<int16_t>(mouse->x);
  state->y = static_cast<int16_t>(mouse->y);
  // The first button is bit 0 and the second bit 1, so both held give 3.
  state->buttons = static_cast<uint16_t>((mouse->buttons[0] ? 1 : 0) | (mouse->buttons[1] ? 2 : 0));
}

int CFEngHost::HitTest(float x, float y, FEObject* object) {
  const CFEngRenderer* renderer = CFEngRenderer::Instance();
  return renderer && object && renderer->HitTest(x, y, *object) ? 1 : 0;
}

bool CFEngHost::ClaimsTarget(FEObject* codeList, uint32_t column, uint32_t row) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  // The first active code that claims the target ends the walk. Unlike in OnGameNotify, next is
  // read after the call, so ClaimsTarget must not delete its own code object.
  for (FEPackageCode* code = manager ? manager->FirstCode() : nullptr; code; code = code->next)
    if (!code->inactive && code->ClaimsTarget(codeList, column, row)) return true;
  return false;
}
