/*
 * Loads animation modules and turns index names into data pointers that are looked up once.
 * LoadFromFile reads a file and passes it to LoadImage, which builds the module over the image and
 * has ScanModule fill the slots with its bank records. A later Resolve call looks the index names
 * up through the slots and stores the results in one flat table. Key -1 marks a free position; a
 * bank with a borrowed slot has no keys, so Add, Remove and Find do nothing on it.
 */
#include "anim/banks/anim_bank.h"

#include <cstring>
#include <new>

#include "anim/banks/anim_events.h"
#include "anim/objects/animation_bank.h"
#include "platform/files/fileloc.h"
#include "platform/memory/heap.h"
#include "platform/runtime/print.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/loader/dynamic_loader.h"

namespace {

// Heap flags of a bank module's image.
constexpr uint32_t kModuleHeapFlags = 1024;

// Changes the first from of an underscore-from pair within the entry into to.
void ChangeVariant(uint8_t* entry, uint8_t from, uint8_t to) {
  for (int32_t i = 0; i + 1 < kIndexEntryBytes; ++i) {
    if (entry[i] == '_' && entry[i + 1] == from) {
      entry[i + 1] = to;
      return;
    }
  }
}

}  // namespace

int32_t CAnimBankSlot::GetCount() const { return AnimBank_GetCount(bank); }

const void* CAnimBankSlot::FindByName(const char* name) const { return AnimBank_FindData(bank, name); }

const void* CAnimBankSlot::GetAnim(int32_t i) const { return AnimBank_GetData(bank, i); }

const char* CAnimBankSlot::GetSecond(int32_t i) const { return AnimBank_GetName(bank, i); }

int32_t CAnimBankSlot::FindIndex(const char* name) const { return AnimBank_FindIndex(bank, name); }

const void* CAnimBankSlot::GetPropertyNames() const { return AnimBank_GetPropertyNames(bank); }

CAnimBank::~CAnimBank() { Clear(); }

void CAnimBank::FreeSlots() {
  if (!borrowed) delete[] slots;
  delete[] keys;
  slots = nullptr;
  keys = nullptr;
  slotCount = 0;
  borrowed = 0;
}

void CAnimBank::Resize(int32_t n) {
  FreeSlots();
  if (n < 1) return;
  slots = new CAnimBankSlot[n];
  keys = new int32_t[n];
  for (int32_t i = 0; i < n; ++i) keys[i] = -1;
  slotCount = n;
}

void CAnimBank::Clear() {
  FreeSlots();
  FreeResolved();
  CloseModule();
}

int CAnimBank::Add(const void* record, int32_t key) {
  if (!slotCount || !keys) return 0;
  int32_t free = -1;
  // The search goes on past the first free position because the key may sit further along: with
  // keys -1 and 5, adding 5 returns 0 instead of storing it twice.
  for (int32_t i = 0; i < slotCount; ++i) {
    if (keys[i] == key) return 0;
    if (free < 0 && keys[i] == -1) free = i;
  }
  if (free < 0) return 0;
  keys[free] = key;
  slots[free].SetBank(record);
  return 1;
}

int CAnimBank::Remove(int32_t key) {
  if (!keys) return 0;
  for (int32_t i = 0; i < slotCount; ++i) {
    if (keys[i] == key) {
      keys[i] = -1;
      return 1;
    }
  }
  return 0;
}

CAnimBankSlot* CAnimBank::Find(int32_t key) {
  if (!keys) return nullptr;
  for (int32_t i = 0; i < slotCount; ++i)
    if (keys[i] == key) return &slots[i];
  return nullptr;
}

CAnimBankSlot* CAnimBank::SlotAt(int32_t i) const {
  if (i < 0 || i >= slotCount) return nullptr;
  return &slots[i];
}

bool CAnimBank::MakeTable(int32_t entries, int32_t stride) {
  FreeResolved();
  if (entries <= 0) return false;
  // The trailing parentheses set the pointers to null, which Resolve tests and which stands for a
  // name not found.
  resolved = new const void*[static_cast<size_t>(entries) * stride]();
  resolvedCount = entries;
  resolvedStride = stride;
  return true;
}

void CAnimBank::FreeResolved() {
  delete[] resolved;
  resolved = nullptr;
  resolvedCount = 0;
  resolvedStride = 1;
}

void CAnimBank::Resolve(KeyedBank* index) {
  if (!MakeTable(index ? index->count : 0, 1)) return;
  char name[kIndexEntryBytes + 1];
  for (int32_t i = 0; i < resolvedCount; ++i) {
    KeyedBank_EntryName(index, i, name);
    // Remove and Unload leave old records in the slots, so a position with key -1 is passed over.
    // The borrowed flag is tested first since such a bank has no keys array to read.
    for (int32_t s = 0; s < slotCount && !resolved[i]; ++s)
      if (borrowed || keys[s] != -1) resolved[i] = slots[s].FindByName(name);
  }
}

void CAnimBank::ResolveFirst(KeyedBank* index) {
  if (!MakeTable(index ? index->count : 0, 1)) return;
  char name[kIndexEntryBytes + 1];
  for (int32_t i = 0; i < resolvedCount && slotCount; ++i) {
    KeyedBank_EntryName(index, i, name);
    resolved[i] = slots[0].FindByName(name);
  }
}

// For an entry turn_r the three pointers are those of turn_r, turn_t and turn_e. An entry with
// neither _r nor _t gets the same pointer three times. The index itself is changed, so resolving
// again needs freshly read entries.
void CAnimBank::ResolveVariants(KeyedBank* index) {
  if (!MakeTable(index ? index->count : 0, 3)) return;
  char name[kIndexEntryBytes + 1];
  for (int32_t i = 0; i < resolvedCount && slotCount; ++i) {
    uint8_t* entry = KeyedBank_GetEntry(index, i);
    const void** triple = resolved + static_cast<size_t>(i) * 3;
    KeyedBank_EntryName(index, i, name);
    triple[0] = slots[0].FindByName(name);
    ChangeVariant(entry, 'r', 't');
    KeyedBank_EntryName(index, i, name);
    triple[1] = slots[0].FindByName(name);
    // This changes the first _t in the name, which need not be the one just made: a_t_r becomes
    // a_t_t and then a_e_t.
    ChangeVariant(entry, 't', 'e');
    KeyedBank_EntryName(index, i, name);
    triple[2] = slots[0].FindByName(name);
  }
}

const void* CAnimBank::GetResolved(int32_t i) const {
  const void* const* entry = GetResolvedEntry(i);
  return entry ? *entry : nullptr;
}

const void* const* CAnimBank::GetResolvedEntry(int32_t i) const {
  if (!resolved || i < 0 || i >= resolvedCount) return nullptr;
  // With a stride of 3, entry 2 starts at pointer 6.
  return resolved + static_cast<size_t>(i) * resolvedStride;
}

bool CAnimBank::LoadFromFile(const char* path, bool packed) {
  // The event tables must exist before the module is built: its symbols are resolved through
  // ANIM_ResolveBankSymbol, which cannot give event names an id without them.
  ANIM_EventTable_Init();
  void* loaded = packed ? FILELOC_loadpackquiet(path, kModuleHeapFlags) : FILELOC_loadquiet(path, kModuleHeapFlags);
  if (!loaded) {
    PRINT_alert("CAnimBank::LoadFromFile - cannot read %s\n", path ? path : "(none)");
    return false;
  }
  // With -1 the bank takes over the block and frees it on failure too, so nothing is freed here.
  if (!LoadImage(loaded, -1)) {
    PRINT_alert("CAnimBank::LoadFromFile - %s is not an animation module\n", path);
    return false;
  }
  return true;
}

bool CAnimBank::LoadImage(void* moduleImage, int32_t size) {
  CloseModule();
  const bool owns = size == -1;
  const int32_t bytes = owns ? MEM_size(moduleImage) : size;
  if (!moduleImage || bytes <= 0) {
    PRINT_alert("CAnimBank::LoadImage - no module image\n");
    if (owns) MEM_free(moduleImage);
    return false;
  }
  // Set before the steps that can fail, so that CloseModule frees an owned image when they do.
  image = moduleImage;
  ownsImage = owns ? 1 : 0;
  void* room = QXGL::Alloc(sizeof(DynamicLoader), "CAnimBank module");
  if (!room) {
    PRINT_alert("CAnimBank::LoadImage - no room for the module\n");
    CloseModule();
    return false;
  }
  module = new (room) DynamicLoader(image, static_cast<uint32_t>(bytes), ANIM_ResolveBankSymbol);
  if (module->GetStatus() == DynamicLoader::Status::kRefused) {
    PRINT_alert("CAnimBank::LoadImage - the module was refused\n");
    CloseModule();
    return false;
  }
  ScanModule();
  // ScanModule closes a module without bank records, which leaves module null and makes the load
  // fail.
  return module != nullptr;
}

void CAnimBank::ScanModule() {
  if (!module) return;
  int32_t records = 0;
  DynamicLoader::Symbol symbol;
  for (int32_t cursor = 0; module->FindSymbol("AnimationBank", &cursor, &symbol);) ++records;
  if (!records) {
    PRINT_alert("CAnimBank::ScanModule - the module holds no animation bank\n");
    CloseModule();
    return;
  }
  // Resize drops the existing slots, so an array already large enough is kept.
  if (slotCount < records) Resize(records);
  const QXGLAnim::ModuleBounds bounds(module);
  for (int32_t cursor = 0; module->FindSymbol("AnimationBank", &cursor, &symbol);) {
    addingName = symbol.name;
    // The record is checked here too: the library's run-time type may not be registered.
    if (QXGLAnim::AnimationBank_Check(symbol.address, bounds, symbol.name)) Add(symbol.address, cursor);
    else PRINT_alert("CAnimBank::ScanModule - bank %s refused\n", symbol.name);
  }
  addingName = nullptr;
}

void CAnimBank::SetSingle(CAnimBankSlot* slot) {
  Clear();
  if (!slot) return;
  slots = slot;
  slotCount = 1;
  borrowed = 1;
}

void CAnimBank::Unload() {
  // The slots array stays for the next module; key -1 makes its old records invisible to Resolve.
  if (keys)
    for (int32_t i = 0; i < slotCount; ++i) keys[i] = -1;
  FreeResolved();
  CloseModule();
}

// The module goes before the image it was built over. Its memory came from QXGL::Alloc, hence the
// explicit destructor and the matching free. A caller's image is just forgotten, and a second call
// finds nothing to do.
void CAnimBank::CloseModule() {
  if (module) {
    dlclose(module);
    module->~DynamicLoader();
    QXGL::Free(module, sizeof(DynamicLoader));
    module = nullptr;
  }
  if (ownsImage) MEM_free(image);
  image = nullptr;
  ownsImage = 0;
}

CAnimBank* AnimBank_Construct() { return new CAnimBank(); }

bool AnimBank_LoadSkeleton(CAnimBank* bank, void* image, int32_t size) {
  return bank && bank->LoadImage(image, size);
}

const void* KeyedBank_Get(const CAnimBank* bank, int32_t i) { return bank ? bank->GetResolved(i) : nullptr; }
