/*
 * Opens a module, resolves it, answers symbol lookups on it and takes it down again. Opening
 * passes the caller's blocks to dlopen. Resolving walks the relocation sections, binds imports as
 * relocations meet them, patches the words in place and then runs the registered constructors over
 * the module's typed symbols. That order lets a constructor find final addresses in its record.
 * Teardown unlinks the module first and releases objects afterwards, so releasing works from
 * pointers saved at construction and needs no symbol lookup. Most problems found on the way lower
 * the status to incomplete, and the work goes on.
 */
#include "qxgl/loader/dynamic_loader.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <set>

#include "qxgl/core/library_hooks.h"
#include "qxgl/core/runtime_types.h"
#include "qxgl/core/symbol_pool.h"
#include "qxgl/loader/relocation.h"

namespace {

using QXGL::DynamicModule;
using QXGL::Print;

// An import with this prefix that nothing else supplies is created during resolution, by the
// constructor registered for the symbol's type.
constexpr char kRuntimePrefix[] = "RUNTIME_ALLOC::";
// Without the NUL, so that the comparison covers the prefix alone and name plus this length is the
// text behind it.
constexpr size_t kRuntimePrefixLength = sizeof(kRuntimePrefix) - 1;
// Limits the names printed, not the detection: unresolved relocations after the 32nd name still
// mark the load incomplete.
constexpr int kListedUnresolved = 32;
constexpr int32_t kFirstPatchCapacity = 64;

// How Resolve found an import (the mark it writes to st_other).
enum Mark : uint8_t { kOtherModule = 2, kCallback = 3, kSymbolPool = 4, kRuntimeAlloc = 5 };

// Widens through uintptr_t, so the upper half is zero in a 64-bit process and address 0 becomes a
// null pointer.
void* Pointer(uint32_t address) { return reinterpret_cast<void*>(uintptr_t{address}); }

}  // namespace

// One pass of binding and relocating, with its list of unresolved names.
class DynamicLoader::Resolver {
 public:
  Resolver(DynamicLoader& loader, DynamicModule& module) : loader_(loader), module_(module) {}

  // Relies on the checks dlopen made: symbol indices, patch offsets and target sections were
  // verified there, so nothing is tested again here. Each offset counts from the start of the
  // target section.
  void Run() {
    for (uint32_t i = 0; i < module_.sectionCount; ++i) {
      const QXGL::ModuleSection& rel = module_.sections[i];
      if (rel.type != QXGL::SHT_REL || rel.size < QXGL::kRelocationBytes) continue;
      QXGL::ModuleSection& target = module_.sections[rel.info];
      // Trailing bytes too few for a whole entry are ignored, just as in the check at opening.
      for (uint32_t at = 0; at + QXGL::kRelocationBytes <= rel.size; at += QXGL::kRelocationBytes) {
        uint32_t offset, info;
        std::memcpy(&offset, rel.data + at, 4);
        std::memcpy(&info, rel.data + at + 4, 4);
        // The upper 24 bits of info are the symbol index and the low 8 the relocation type:
        // 0x00000502 means symbol 5, type 2.
        Relocate(target.data + offset, target.address + offset, static_cast<int32_t>(info >> 8),
                 static_cast<uint8_t>(info));
      }
    }
    if (!unresolved_) return;
    Print(0,
          "\nPossible causes:\n"
          "    - You forgot to add the symbol to the global symbol pool before loading\n"
          "      this ELF.\n"
          "    - You forgot to provide an address if using an address callback function.\n"
          "    - You forgot to load another ELF that contains the symbol before loading\n"
          "      this ELF.\n"
          "      ie. forgot to load qxglrm.o before a model ELF.\n"
          "    - There is a problem with the ELF file\n");
    Print(0, "------------------------------------\n\n");
  }

 private:
  // Works out the symbol's address S, then patches one word. An import takes the Bind branch only
  // once: binding rewrites its entry to look like a symbol of section 1, so later relocations
  // against it take the section branch.
  void Relocate(uint8_t* word, uint32_t place, int32_t index, uint8_t type) {
    const QXGL::ModuleSymbol symbol = QXGL::ReadSymbol(module_, index);
    uint32_t S = 0;
    // The low four bits are the ELF symbol type; 0 to 3 are untyped, object, function and section.
    // For others S stays 0 and the word is still patched.
    if ((symbol.info & 0xF) > 3) {
      Print(0, "dlopen: Relocation to a symbol type I don't understand! (symbol %s type %d)\n",
            QXGL::SymbolName(module_, index), symbol.info & 0xF);
      loader_.MarkIncomplete();
    } else if (QXGL::IsSectionIndex(module_, symbol.shndx)) {
      S = module_.sections[symbol.shndx].address + symbol.value;
    } else if (Bind(index)) {
      // The local copy of the symbol dates from before the binding, so the address has to be read
      // from the table again.
      S = QXGL::SymbolAddress(module_, index);
    } else {
      Unresolved(index, symbol.name);
      S = symbol.value;
    }
    uint32_t value;
    // Copied bytewise because the offset was checked for range but not for alignment. The old
    // contents go into the calculation, since this kind of relocation entry has no addend field.
    std::memcpy(&value, word, 4);
    bool whole = true;
    value = QXGL::ApplyRelocation(type, value, S, place, &whole);
    std::memcpy(word, &value, 4);
    if (!whole) loader_.MarkIncomplete();
  }

  // Looks for an import in the other modules, the callback, the global pool and
  // the run-time allocation types, in that order; binds it on a hit.
  bool Bind(int32_t index) {
    const char* name = QXGL::SymbolName(module_, index);
    // The list runs from the newest module to the oldest, so the module opened last wins when
    // several define the name. dlsym passes over symbols that a module merely imports.
    for (DynamicModule* other = QXGL::FirstModule(); other; other = other->next) {
      if (other == &module_) continue;
      if (void* address = QXGL::dlsym(other, name)) return Bound(index, name, address, kOtherModule);
    }
    bool found = false;
    if (module_.callback) {
      // Here found decides, not the address: a callback may report a hit with a null address, and
      // the import is then bound as 0.
      void* address = module_.callback(name, found);
      if (found) return Bound(index, name, address, kCallback);
    }
    void* address = QXGL::FindGlobalSymbol(name, found);
    if (found) return Bound(index, name, address, kSymbolPool);
    if (std::strncmp(name, kRuntimePrefix, kRuntimePrefixLength) != 0) return false;
    const char* type = QXGL::SymbolType(module_, index);
    const auto construct = QXGL::FindRuntimeConstructor(QXGL::RuntimeAllocTypeTable(), type);
    if (!construct) return false;
    uintptr_t extra = 0;
    bool ok = false;
    // The constructor gets the text behind the prefix, so RUNTIME_ALLOC::abc passes abc, with the
    // full name as last argument. What it leaves in extra is handed to the release function later.
    void* object = construct(name + kRuntimePrefixLength, &loader_, &extra, &ok, name);
    if (ok && object) {
      void* block = QXGL::Alloc(sizeof(RuntimeAllocRecord), nullptr);
      if (block) {
        // Goes in at the head of the list, so RunDestructors releases the newest allocation first.
        loader_.runtimeAllocs = new (block) RuntimeAllocRecord{
            QXGL::FindRuntimeDestructor(QXGL::RuntimeAllocTypeTable(), type), object, extra, loader_.runtimeAllocs};
      } else {
        Print(0, "DynamicLoader::Resolve - no room to keep %s for release\n", name);
        loader_.MarkIncomplete();
      }
    }
    return Bound(index, name, object, kRuntimeAlloc);
  }

  // Relocated words hold 32-bit addresses: one beyond them binds as 0, reported.
  bool Bound(int32_t index, const char* name, void* address, Mark mark) {
    // The largest address that can be bound is 0xFFFFFFFF; 0x100000000 already becomes 0. Such an
    // import still counts as resolved and does not appear in the unresolved list.
    uintptr_t value = reinterpret_cast<uintptr_t>(address);
    if (value > UINT32_MAX) {
      Print(0, "DynamicLoader::Resolve - %s lies at %p, beyond the 32-bit addresses of a module; bound as 0\n", name,
            address);
      loader_.MarkIncomplete();
      value = 0;
    }
    QXGL::BindSymbol(module_, index, static_cast<uint32_t>(value), mark);
    return true;
  }

  void Unresolved(int32_t index, uint32_t nameOffset) {
    loader_.MarkIncomplete();
    if (!unresolved_) {
      Print(0, "\n------------------------------------\n");
      Print(0, "ERROR: DynamicLoader::Resolve - Failed to resolve the following undefined\nrelocation symbol(s):\n\n");
    }
    unresolved_ = true;
    // Names are told apart by their string-table offset, so an import used by many relocations is
    // printed once. The size test comes first, which keeps the set at 32 entries or fewer.
    if (listed_.size() >= kListedUnresolved || !listed_.insert(nameOffset).second) return;
    Print(0, "   %s\n", QXGL::SymbolName(module_, index));
  }

  DynamicLoader& loader_;
  DynamicModule& module_;
  bool unresolved_ = false;
  std::set<uint32_t> listed_;
};

DynamicLoader::DynamicLoader(void* image, uint32_t size, QXGL::ResolveCallback resolve) {
  // With a single block the split is the block's size, so all valid file offsets fall in the first
  // block.
  Open(QXGL::ModuleImage{static_cast<uint8_t*>(image), size, nullptr, 0}, resolve);
  Resolve();
}

void DynamicLoader::DynamicLoaderCopy(void* first, uint32_t splitOffset, void* second, uint32_t secondSize,
                                      bool defer, QXGL::ResolveCallback resolve) {
  // Tests for an open module only; after a refused image the pointer is null and another image can
  // be tried.
  if (module) {
    Print(0, "DynamicLoader::DynamicLoaderCopy - the loader already holds a module\n");
    return;
  }
  Open(QXGL::ModuleImage{static_cast<uint8_t*>(first), splitOffset, static_cast<uint8_t*>(second), secondSize},
       resolve);
  // When deferred, the module is already in the list and can be searched, but its words are not
  // relocated and its objects not constructed until Resolve is called.
  if (!defer) Resolve();
}

void DynamicLoader::Open(const QXGL::ModuleImage& image, QXGL::ResolveCallback resolve) {
  firstBlock = image.first;
  split = image.split;
  secondBlock = image.second;
  callback = resolve;
  bool incomplete = false;
  module = QXGL::dlopen(this, image, resolve, &incomplete);
  // A null module outranks the incomplete flag. The status set here is the starting point that
  // MarkIncomplete can later lower.
  status = !module ? Status::kRefused : incomplete ? Status::kIncomplete : Status::kLoaded;
}

DynamicLoader::~DynamicLoader() {
  // Does nothing if the module was closed earlier. The objects released next lie in the caller's
  // image, which therefore has to exist until this destructor has finished.
  dlclose(this);
  RunDestructors();
  QXGL::Free(patches, static_cast<size_t>(patchCapacity) * sizeof(void*));
}

void dlclose(DynamicLoader* loader) {
  if (!loader || !loader->module) return;
  QXGL::CloseModule(loader->module);
  // Clearing the pointer makes a second close harmless and lets lookups on the closed loader
  // return empty results.
  loader->module = nullptr;
}

void DynamicLoader::Resolve() {
  if (!module || module->resolved) return;
  // Set before the work starts, so a constructor that calls Resolve on this loader returns at
  // once. A second pass would apply relocations to words that are already patched.
  module->resolved = true;
  Resolver(*this, *module).Run();
  CreateRuntimeObjects();
}

void DynamicLoader::Construct(int32_t index, bool renderMethods, int32_t capacity) {
  const Symbol symbol = GetSymbol(index);
  // Bound imports are left out because their addresses belong to another owner. The comparison
  // picks render methods in one pass and everything else in the other.
  if (!symbol.own || (std::strcmp(symbol.type, "RenderMethod") == 0) != renderMethods) return;
  const auto construct = QXGL::FindRuntimeConstructor(QXGL::ModuleObjectTypeTable(), symbol.type);
  if (!construct || objectCount >= capacity) return;
  if (!QXGL::SymbolInsideData(*module, index)) {
    Print(0, "DynamicLoader::CreateRuntimeObjects - %s of type %s lies outside the module's data; not constructed\n",
          symbol.name, symbol.type);
    MarkIncomplete();
    return;
  }
  // Both partners of an overlap are refused, so the outcome does not depend on symbol order.
  if (Refused(symbol.address)) {
    Print(0, "DynamicLoader::CreateRuntimeObjects - %s of type %s overlaps another object of the module; not constructed\n",
          symbol.name, symbol.type);
    MarkIncomplete();
    return;
  }
  construct(symbol.address, this, symbol.name);
  // Appended after the constructor returns, so the count covers finished objects only. The release
  // function may be null, and RunDestructors tests for that.
  objects[objectCount++] = {QXGL::FindRuntimeDestructor(QXGL::ModuleObjectTypeTable(), symbol.type), symbol.address};
}

void DynamicLoader::CollectTypedRecords() {
  typedRecords.clear();
  largestRecord = 1;
  for (int32_t i = 0; i < SymbolCount(); ++i) {
    const Symbol symbol = GetSymbol(i);
    if (!symbol.own || !QXGL::FindRuntimeConstructor(QXGL::ModuleObjectTypeTable(), symbol.type) ||
        !QXGL::SymbolInsideData(*module, i))
      continue;
    // At least one byte, so that two objects at the same address count as overlapping even if
    // their type registers no size.
    const uint32_t bytes = std::max(QXGL::FindRuntimeRecordBytes(QXGL::ModuleObjectTypeTable(), symbol.type), 1u);
    largestRecord = std::max(largestRecord, bytes);
    const auto* start = static_cast<const uint8_t*>(symbol.address);
    typedRecords.push_back({start, start + bytes, false});
  }
  std::sort(typedRecords.begin(), typedRecords.end(),
            [](const TypedRecord& a, const TypedRecord& b) { return a.start < b.start; });
  // Sorted by start: a record overlaps an earlier one when it starts before
  // the furthest end so far, and a later one when it ends past the next start.
  const uint8_t* furthest = nullptr;
  for (size_t i = 0; i < typedRecords.size(); ++i) {
    TypedRecord& record = typedRecords[i];
    // The furthest end is needed, not just the previous one: with [0,16), [4,8) and [12,20), the
    // third clears the second but still runs into the first, and all three are refused.
    if (furthest && record.start < furthest) record.refused = true;
    if (i + 1 < typedRecords.size() && record.end > typedRecords[i + 1].start) record.refused = true;
    furthest = std::max(furthest, record.end);
  }
}

bool DynamicLoader::Refused(const void* object) const {
  const auto* at = static_cast<const uint8_t*>(object);
  const auto first = std::lower_bound(typedRecords.begin(), typedRecords.end(), at,
                                      [](const TypedRecord& record, const uint8_t* a) { return record.start < a; });
  // Records with equal starts overlap each other and are all refused, so looking at the first of
  // them is enough.
  return first != typedRecords.end() && first->start == at && first->refused;
}

bool DynamicLoader::OverlapsTypedRecord(const void* start, uint64_t bytes, const void* except) const {
  const auto* from = static_cast<const uint8_t*>(start);
  const uintptr_t to = reinterpret_cast<uintptr_t>(from) + bytes;
  // Only records starting less than the largest record before the range can reach into it.
  auto at = std::lower_bound(typedRecords.begin(), typedRecords.end(), to,
                             [](const TypedRecord& record, uintptr_t end) {
                               return reinterpret_cast<uintptr_t>(record.start) < end;
                             });
  // Walks back from the last record that starts before the range's end. With a largest record of
  // 32 bytes and a range from 0x1000, a record at 0x0FE0 ends the walk: neither it nor an earlier
  // one can reach 0x1000.
  while (at != typedRecords.begin()) {
    --at;
    if (at->end > from && at->start != except) return true;
    if (at->start + largestRecord <= from) break;
  }
  return false;
}

void DynamicLoader::CreateRuntimeObjects() {
  if (objects) return;  // constructed once; RunDestructors releases them
  // Has to come before the first constructor runs, because constructors may ask
  // OverlapsTypedRecord about their neighbours.
  CollectTypedRecords();
  objectCount = 0;
  int32_t capacity = 0;
  for (int32_t i = 0; i < SymbolCount(); ++i) {
    const Symbol symbol = GetSymbol(i);
    // An upper bound: symbols that Construct later turns down are counted too, so the list may
    // stay partly empty.
    if (symbol.own && QXGL::FindRuntimeConstructor(QXGL::ModuleObjectTypeTable(), symbol.type)) ++capacity;
  }
  if (capacity == 0) return;
  objects = static_cast<ConstructedObject*>(
      QXGL::Alloc(static_cast<size_t>(capacity) * sizeof(ConstructedObject), "QXGL::dynamic destructor list"));
  if (!objects) {
    Print(0, "DynamicLoader::CreateRuntimeObjects - no room for %d objects; none constructed\n", capacity);
    MarkIncomplete();
    return;
  }
  objectCapacity = capacity;
  for (int pass = 0; pass < 2; ++pass) {
    for (int32_t i = 0; i < SymbolCount(); ++i) Construct(i, pass == 0, capacity);
  }
}

void DynamicLoader::RunDestructors() {
  for (int32_t i = objectCount - 1; i >= 0; --i) {
    if (objects[i].release) objects[i].release(objects[i].object);
  }
  // Freed by capacity, the size it was allocated with, not by the number of objects constructed.
  QXGL::Free(objects, static_cast<size_t>(objectCapacity) * sizeof(ConstructedObject));
  objects = nullptr;
  objectCount = 0;
  objectCapacity = 0;
  // Run-time allocations go after the module's objects, whose relocated words may still point at
  // them.
  while (runtimeAllocs) {
    RuntimeAllocRecord* record = runtimeAllocs;
    runtimeAllocs = record->next;
    if (record->release) record->release(record->object, record->extra);
    record->~RuntimeAllocRecord();
    QXGL::Free(record, sizeof(RuntimeAllocRecord));
  }
}

bool DynamicLoader::GetAddr(const char* type, const char* name, void** address) const {
  *address = nullptr;
  if (!name || !type || !module) return false;
  {
    // Goes through the chain for the name's hash, where later symbols come first. Unlike dlsym it
    // requires the type to match and also accepts imports, so a bound import yields the address it
    // was bound to.
    for (int32_t i = module->buckets[QXGL::ElfHash(name) & 0xFF]; i != -1; i = module->chain[i]) {
      if (i < 0 || i >= module->symbolCount) {
        Print(0, "DynamicLoader::GetAddr() -- INTERNAL ERROR: Bad i value %d (chain size %d)!\n", i,
              module->symbolCount);
        break;
      }
      if (std::strcmp(QXGL::SymbolName(*module, i), name) != 0 || std::strcmp(QXGL::SymbolType(*module, i), type) != 0)
        continue;
      *address = Pointer(QXGL::SymbolAddress(*module, i));
      return true;
    }
  }
  if (!callback) return false;
  bool found = false;
  *address = callback(name, found);
  return found;
}

DynamicLoader::Symbol DynamicLoader::GetSymbol(int32_t index) const {
  if (!module || index < 0 || index >= module->symbolCount) return Symbol{};
  // The marks 2 to 5 written by Bound are what still identifies an import, since binding gives it
  // a valid section index like a symbol of the module's own.
  const uint8_t mark = QXGL::ReadSymbol(*module, index).other;
  return Symbol{QXGL::SymbolName(*module, index), QXGL::SymbolType(*module, index),
                Pointer(QXGL::SymbolAddress(*module, index)), mark < kOtherModule || mark > kRuntimeAlloc};
}

bool DynamicLoader::FindSymbol(const char* type, int32_t* cursor, Symbol* out) const {
  // Start with a cursor of 0 and repeat until false. A negative cursor counts as 0, and a failed
  // search leaves it unchanged.
  for (int32_t i = *cursor < 0 ? 0 : *cursor; i < SymbolCount(); ++i) {
    if (std::strcmp(QXGL::SymbolType(*module, i), type) != 0) continue;
    *out = GetSymbol(i);
    *cursor = i + 1;
    return true;
  }
  return false;
}

bool DynamicLoader::GetSymbolAddress(const char* type, int32_t* cursor, void** address) const {
  Symbol symbol;
  if (!FindSymbol(type, cursor, &symbol)) return false;
  *address = symbol.address;
  return true;
}

void DynamicLoader::AddPatchAddress(void* address) {
  if (patchCount == patchCapacity) {
    // Starts at 64 and doubles, computed in 64 bits so that doubling a large capacity cannot
    // overflow before the INT32_MAX test. If growth fails, the addresses already held stay valid.
    const int64_t capacity = patchCapacity ? int64_t{patchCapacity} * 2 : kFirstPatchCapacity;
    void** grown = capacity <= INT32_MAX ? static_cast<void**>(QXGL::Alloc(static_cast<size_t>(capacity) * sizeof(void*),
                                                                           "DynamicLoader::AddPatchAddress"))
                                         : nullptr;
    if (!grown) {
      Print(0, "DynamicLoader::AddPatchAddress - no room for %lld addresses; %p not kept\n",
            static_cast<long long>(capacity), address);
      return;
    }
    if (patchCount) std::memcpy(grown, patches, static_cast<size_t>(patchCount) * sizeof(void*));
    QXGL::Free(patches, static_cast<size_t>(patchCapacity) * sizeof(void*));
    patches = grown;
    patchCapacity = static_cast<int32_t>(capacity);
  }
  patches[patchCount++] = address;
}

uint32_t DynamicLoader::BytesAt(const void* address) const {
  const auto* at = static_cast<const uint8_t*>(address);
  for (uint32_t i = 0; module && i < module->sectionCount; ++i) {
    const QXGL::ModuleSection& section = module->sections[i];
    // For an address 60 bytes into a 100-byte section the result is 40. The section's end itself
    // is outside, and sections overlapping the loader's tables are not writable and so give 0.
    if (section.writable && at >= section.data && at < section.data + section.size)
      return static_cast<uint32_t>(section.data + section.size - at);
  }
  return 0;
}
