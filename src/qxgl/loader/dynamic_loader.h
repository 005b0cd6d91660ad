#pragma once
// One loaded data module: opened (symbols indexed), resolved once (imports
// bound, relocations applied in place, the module's typed objects constructed
// through the run-time type tables, render methods first), used for lookups,
// and torn down (module unlinked, objects released last first, run-time
// allocations released). The image stays the caller's and must outlive the
// loader; a module that others were resolved against must outlive them.
//
// Problems are reported through QXGL::Print at level 0 and the load goes on
// where it can, as the callers expect a loader in any case; Status() tells the
// caller whether the load was whole, incomplete (unresolved imports,
// relocations or sections that could not be handled) or refused (a malformed
// image, left untouched, with no module open).

#include <cstdint>
#include <vector>

#include "qxgl/loader/dynamic_module.h"

class DynamicLoader {
 public:
  enum class Status { kLoaded, kIncomplete, kRefused };

  // A symbol as lookups give it. own is 0 for imports that Resolve bound.
  struct Symbol {
    const char* name = "";
    const char* type = "";
    void* address = nullptr;
    bool own = false;
  };

  // An empty, closed loader (for DynamicLoaderCopy).
  DynamicLoader() = default;
  // Opens and resolves a module held in one block.
  DynamicLoader(void* image, uint32_t size, QXGL::ResolveCallback callback);
  ~DynamicLoader();
  DynamicLoader(const DynamicLoader&) = delete;
  DynamicLoader& operator=(const DynamicLoader&) = delete;

  // The two-block form: file offsets below split lie in first (which holds
  // the ELF header), the rest in second, of secondSize bytes. Resolves unless
  // defer is set. Opens nothing when the loader already holds a module.
  void DynamicLoaderCopy(void* first, uint32_t split, void* second, uint32_t secondSize, bool defer,
                         QXGL::ResolveCallback callback);

  // Binds and relocates, then constructs the module's objects; once per module.
  void Resolve();
  void CreateRuntimeObjects();
  void RunDestructors();

  // True when the module has a symbol of exactly this name and type ("" for
  // an untyped one); otherwise the resolve callback's answer. address starts at null.
  bool GetAddr(const char* type, const char* name, void** address) const;
  Symbol GetSymbol(int32_t index) const;
  // From *cursor on, the next symbol of type; the cursor moves past it.
  bool FindSymbol(const char* type, int32_t* cursor, Symbol* out) const;
  bool GetSymbolAddress(const char* type, int32_t* cursor, void** address) const;
  void AddPatchAddress(void* address);
  // The bytes from address to the end of the module data section that holds
  // it, 0 when none does: a constructor checks that its record fits.
  uint32_t BytesAt(const void* address) const;
  // True when [start, start + bytes) overlaps the record of one of the
  // module's typed objects other than the one that starts at except (records
  // sized by their type's registration, at least one byte). Known once the
  // objects are being constructed; the constructors use it to keep what
  // they write off other objects.
  bool OverlapsTypedRecord(const void* start, uint64_t bytes, const void* except = nullptr) const;

  Status GetStatus() const { return status; }
  int32_t SymbolCount() const { return module ? module->symbolCount : 0; }
  QXGL::DynamicModule* Module() const { return module; }
  int32_t ObjectCount() const { return objectCount; }
  int32_t PatchCount() const { return patchCount; }
  void* const* PatchAddresses() const { return patches; }

 private:
  struct ConstructedObject {
    void (*release)(void* object);
    void* object;
  };
  // A typed object's record; refused when it overlaps another one, as the
  // constructors of either would write over the other.
  struct TypedRecord {
    const uint8_t* start;
    const uint8_t* end;
    bool refused;
  };
  struct RuntimeAllocRecord {
    void (*release)(void* object, uintptr_t extra);
    void* object;
    uintptr_t extra;
    RuntimeAllocRecord* next;
  };
  class Resolver;
  friend void dlclose(DynamicLoader* loader);

  void Open(const QXGL::ModuleImage& image, QXGL::ResolveCallback callback);
  void Construct(int32_t index, bool renderMethods, int32_t capacity);
  void CollectTypedRecords();
  bool Refused(const void* object) const;
  void MarkIncomplete() {
    if (status == Status::kLoaded) status = Status::kIncomplete;
  }

  QXGL::DynamicModule* module = nullptr;
  int32_t objectCount = 0;
  int32_t objectCapacity = 0;
  ConstructedObject* objects = nullptr;
  RuntimeAllocRecord* runtimeAllocs = nullptr;
  std::vector<TypedRecord> typedRecords;  // by start
  uint32_t largestRecord = 1;
  uint8_t* firstBlock = nullptr;
  uint32_t split = 0;
  uint8_t* secondBlock = nullptr;
  QXGL::ResolveCallback callback = nullptr;
  int32_t patchCount = 0;
  int32_t patchCapacity = 0;
  void** patches = nullptr;
  Status status = Status::kRefused;
};

// Unlinks the loader's module from the module list and frees its record; the
// loader then holds no module, and its destructor still releases the objects.
void dlclose(DynamicLoader* loader);
