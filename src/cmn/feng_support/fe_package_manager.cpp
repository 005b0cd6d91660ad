/*
 * Keeps two linked lists, one of records for loaded packages and one of game code objects, and
 * runs the traffic between them and the engine. Records are pushed at the head, so walks meet the
 * newest package first; code objects are appended, so they hear messages and updates in the order
 * they were made. Code objects link and unlink themselves through the manager's instance, so the
 * manager has to exist before they are made. Closing a package for good may take two closes,
 * because the first can leave it dormant.
 */
#include "cmn/feng_support/fe_package_manager.h"

#include <cstring>

#include "cmn/feng_support/fe_names.h"
#include "lib/cmn/feng/fe_pool.h"
#include "lib/cmn/feng/fengine.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"
#include "platform/text/name_hash.h"
#include "platform/text/wordapi.h"

namespace {

CFEngPackageManager* g_packageManager = nullptr;

int noPackageCode(const char*, uint32_t) { return 0; }

bool opensPackages(uint32_t code) { return code == 513 || code == 514 || code == 516; }

// Whether the package's responses open name (compared as written).
bool packageOpens(const FEPackage* package, const char* name) {
  // The collection is a block this function has to free, so the search ends through the loop
  // condition and not with an early return.
  FENameCollection* names = package->CollectNames();
  if (!names) return false;
  bool found = false;
  // The folder is cut from the response's text but not from name: a response to "fe/main.fng"
  // matches "main.fng", while a name passed with its folder matches nothing.
  for (uint32_t i = 0; i < names->count && !found; ++i)
    found = opensPackages(names->Names()[i].code) && std::strcmp(FE_StripFolder(names->Names()[i].text), name) == 0;
  FEngFree(names);
  return found;
}

// Closes the package; when it stays dormant, takes it out of the dormant
// list, makes it live again without its kept flag and closes it for good.
void closeForGood(FEPackage* package) {
  FEngine& engine = FEngine::Get();
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  // A record that is still there after a successful close means the package was only put aside, so
  // the work goes on below.
  if (engine.ClosePackage(package) && !(manager && manager->RecordOf(package))) return;
  if (!engine.RemoveFromDormant(package)) return;
  package->flags &= static_cast<uint8_t>(~FEPKG_KEEP);
  package->ResetObjects();
  // The package goes back among the loaded ones before the second close, now without the keep flag
  // that would send it to the dormant list again.
  engine.loaded.Append(package);
  // DispatchMessage passes over inactive code, so the code is switched on first to hear messages
  // sent during the final close.
  if (manager && package->name) manager->SetCodeActive(package->name, true);
  engine.ClosePackage(package);
}

}  // namespace

// Being noexcept, a null result makes the whole new expression null and the constructor is not
// run. The size check guards the cast to the allocator's signed 32-bit size.
void* FEPackageCode::operator new(size_t size) noexcept {
  return size <= INT32_MAX ? NSMEM_alloc("FE Package Code", static_cast<int32_t>(size), 8) : nullptr;
}

void FEPackageCode::operator delete(void* block) { FEngFree(block); }

FEPackageCode::FEPackageCode(const char* packageName) {
  if (packageName) {
    std::strncpy(name, packageName, FE_CODE_NAME - 1);
    name[FE_CODE_NAME - 1] = '\0';
  }
  // Without a manager the object stays unlisted and gets neither updates nor messages.
  if (CFEngPackageManager* manager = CFEngPackageManager::Instance()) manager->AddCode(this);
}

FEPackageCode::~FEPackageCode() {
  if (CFEngPackageManager* manager = CFEngPackageManager::Instance()) manager->RemoveCode(this);
}

void FEPackageCode::OnMessage(uint32_t, FEObject*, uint32_t, FEPackage*) {}
void FEPackageCode::OnPackageMessage(uint32_t, FEObject*, uint32_t, FEPackage*) {}
void FEPackageCode::OnNotify(uint32_t, FEObject*, uint32_t, FEPackage*) {}
bool FEPackageCode::ClaimsTarget(FEObject*, uint32_t, uint32_t) { return false; }

void FEPackageCode::SendMessage(uint32_t id, const char* packageName, uint32_t mask) {
  FEPackage* package = FE_FindPackage(packageName ? packageName : name);
  if (package) FEngine::Get().SendMessage(id, nullptr, package, -4, mask);
}

CFEngPackageManager* CFEngPackageManager::Create() {
  if (!g_packageManager) {
    g_packageManager = new CFEngPackageManager;
    // The field has no initialiser and PackageLoaded calls it unchecked, so it needs a callable
    // value from the start.
    g_packageManager->loadedCallback = noPackageCode;
  }
  return g_packageManager;
}

CFEngPackageManager* CFEngPackageManager::Instance() { return g_packageManager; }

void CFEngPackageManager::Destroy() {
  CFEngPackageManager* manager = g_packageManager;
  if (!manager) return;
  // The tail is the oldest record. It is read afresh on each turn because closing a package can
  // remove records, and each turn has to remove one for the loop to end.
  while (FELoadedRecord* oldest = manager->tail) {
    // Copied out because the close may delete the record. After the close the pointer serves just
    // as a key to compare, not to reach the package.
    FEPackage* package = oldest->package;
    closeForGood(package);
    // A package the engine does not hold any more leaves its record behind.
    if (FELoadedRecord* left = manager->RecordOf(package)) manager->RemoveRecord(left);
  }
  while (FEPackageCode* code = manager->codeHead) delete code;
  // Cleared only after the code objects are deleted: their destructors find the manager through
  // Instance to unlink themselves, and that unlinking is what ends the loop above.
  g_packageManager = nullptr;
  delete manager;
}

CFEngPackageManager::~CFEngPackageManager() { packager.FreeFallback(); }

void CFEngPackageManager::SetPackageLoadedCallback(FEPackageLoadedCallback callback) {
  // Null is swapped for the empty callback, which keeps PackageLoaded free of a null test.
  loadedCallback = callback ? callback : noPackageCode;
}

FEPackage* CFEngPackageManager::OpenPackage(const char* name) {
  return name ? FEngine::Get().OpenPackage(name, 0, 0xFF) : nullptr;
}

// When two records carry the same name, the newest one is found, since new records go to the head.
FELoadedRecord* CFEngPackageManager::FindRecord(const char* name) const {
  if (!name) return nullptr;
  for (FELoadedRecord* r = head; r; r = r->next)
    if (r->package->name && FENamesEqual(r->package->name, name)) return r;
  return nullptr;
}

FELoadedRecord* CFEngPackageManager::RecordOf(const FEPackage* package) const {
  for (FELoadedRecord* r = head; r; r = r->next)
    if (r->package == package) return r;
  return nullptr;
}

FEPackage* CFEngPackageManager::FindLoaded(const char* name) const {
  FELoadedRecord* record = FindRecord(name);
  return record ? record->package : nullptr;
}

// Duplicates are not checked for, and owner stays null until the caller sets it. The first record
// becomes both head and tail.
FELoadedRecord* CFEngPackageManager::AddRecord(FEPackage* package) {
  auto* record = new FELoadedRecord;
  record->package = package;
  record->next = head;
  if (head) head->prev = record;
  head = record;
  if (!tail) tail = record;
  ++recordCount;
  return record;
}

void CFEngPackageManager::RemoveRecord(FELoadedRecord* record) {
  if (record->prev) record->prev->next = record->next;
  else head = record->next;
  if (record->next) record->next->prev = record->prev;
  else tail = record->prev;
  // Other records may name this package as the one that caused their load; the pointer is cleared
  // so that none refers to a package that has left the list.
  for (FELoadedRecord* r = head; r; r = r->next)
    if (r->owner == record->package) r->owner = nullptr;
  --recordCount;
  delete record;
}

FEPackageCode* CFEngPackageManager::FindCode(const char* name) const {
  if (!name) return nullptr;
  for (FEPackageCode* c = codeHead; c; c = c->next)
    if (FENamesEqual(c->name, name)) return c;
  return nullptr;
}

// With several code objects of one name, only the first registered is switched, as FindCode stops
// there.
void CFEngPackageManager::SetCodeActive(const char* name, bool active) {
  if (FEPackageCode* code = FindCode(name)) code->inactive = active ? 0 : 1;
}

void CFEngPackageManager::AddCode(FEPackageCode* code) {
  code->prev = codeTail;
  code->next = nullptr;
  if (codeTail) codeTail->next = code;
  else codeHead = code;
  codeTail = code;
  ++codeCount;
}

void CFEngPackageManager::RemoveCode(FEPackageCode* code) {
  // Membership is proved first. An object that was never linked has null links, and unlinking it
  // would set codeHead and codeTail to null and lose the whole list.
  bool linked = false;
  for (FEPackageCode* c = codeHead; c && !linked; c = c->next) linked = c == code;
  if (!linked) return;
  if (code->prev) code->prev->next = code->next;
  else codeHead = code->next;
  if (code->next) code->next->prev = code->prev;
  else codeTail = code->prev;
  code->next = code->prev = nullptr;
  --codeCount;
}

bool CFEngPackageManager::IsReferenced(const char* name, const FEPackage* other) const {
  if (!name) return false;
  const FEngine& engine = FEngine::Get();
  for (FELoadedRecord* r = head; r; r = r->next) {
    // The package passed as other is left out, so its own responses and its own live state do not
    // count as a reference.
    if (r->package == other) continue;
    if (r->package->name && FENamesEqual(r->package->name, name) && engine.loaded.Contains(r->package))
      return true;
    if (packageOpens(r->package, name)) return true;
  }
  return false;
}

// Naming a package sets only where the search starts: when it lacks the object, all records are
// searched, newest first.
FEObject* CFEngPackageManager::FindObject(const char* packageName, uint32_t nameHash) const {
  if (FEPackage* named = FindLoaded(packageName))
    if (FEObject* object = named->FindObjectByHash(nameHash)) return object;
  for (FELoadedRecord* r = head; r; r = r->next)
    if (FEObject* object = r->package->FindObjectByHash(nameHash)) return object;
  return nullptr;
}

void CFEngPackageManager::UnloadByName(const char* name) {
  FELoadedRecord* record = FindRecord(name);
  if (!record) return;
  closeForGood(record->package);
}

void CFEngPackageManager::DispatchMessage(uint32_t id, FEObject* sender, uint32_t mask, FEPackage* package) {
  for (FEPackageCode* code = codeHead; code;) {
    FEPackageCode* following = code->next;
    if (!code->inactive) {
      // OnMessage goes to every active object; the one whose name hashes to the package's nameHash
      // then gets OnPackageMessage too.
      const uint32_t codeHash = NameHash(code->name);
      code->OnMessage(id, sender, mask, package);
      if (package && package->nameHash == codeHash) code->OnPackageMessage(id, sender, mask, package);
    }
    code = following;
  }
}

void CFEngPackageManager::Update(float step) {
  const int language = WORDAPI_language();
  // The first update only notes the language, so texts are re-read on a later change and not at
  // start-up.
  if (!languageValid) {
    savedLanguage = language;
    languageValid = true;
  } else if (language != savedLanguage) {
    for (FELoadedRecord* r = head; r; r = r->next) FE_RefreshTexts(r->package);
    savedLanguage = language;
  }
  for (FEPackageCode* code = codeHead; code;) {
    // Read before the call, so that an Update which deletes its own object does not break the
    // walk.
    FEPackageCode* following = code->next;
    if (!code->inactive) code->Update(step);
    code = following;
  }
}

FEPackage* FE_FindPackage(const char* name) {
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  return manager ? manager->FindLoaded(name) : nullptr;
}

FEObject* FE_FindObject(const char* packageName, uint32_t nameHash) {
  FEngine& engine = FEngine::Get();
  CFEngPackageManager* manager = CFEngPackageManager::Instance();
  // When the engine does not list the named package as loaded, the records come first, because
  // they also cover dormant packages. Otherwise the engine is asked with the package name, then
  // without one, and the records come last.
  if (manager && !engine.FindLoaded(packageName))
    if (FEObject* object = manager->FindObject(packageName, nameHash)) return object;
  if (packageName)
    if (FEObject* object = engine.FindObject(nameHash, packageName)) return object;
  if (FEObject* object = engine.FindObject(nameHash, nullptr)) return object;
  return manager ? manager->FindObject(packageName, nameHash) : nullptr;
}

FEObject* FE_FindObjectByName(const char* packageName, const char* objectName) {
  return objectName ? FE_FindObject(packageName, NameHash(objectName)) : nullptr;
}

void FE_SetStringText(FEObject* object, const char* text) {
  auto* string = object && object->kind == FE_STRING ? dynamic_cast<FEString*>(object) : nullptr;
  if (!string || !text) return;
  string->wide.AssignNarrow(text);
  // Bit 0 marks the text as set by the game: FE_RefreshTexts skips such strings, so a language
  // change does not overwrite it.
  string->flags |= 0x1u | FEOBJ_CHANGED;
}

void FE_RefreshTexts(FEPackage* package) {
  if (!package) return;
  FEVisitObjects(package->objects, [](FEObject* object) {
    if (object->kind == FE_STRING && !(object->flags & 1u))
      if (auto* string = dynamic_cast<FEString*>(object)) FE_LocaliseString(string);
    return true;
  });
}
