#pragma once
// The two run-time type tables through which the module loader makes the
// objects a data module carries. Each table is a pair of symbol pools: the
// constructors by type name and the release functions by type name.
//   module objects: a constructor runs on each of a module's own symbols of
//     its type (the object lives in the module), the release function at
//     tear-down;
//   run-time allocations: a constructor makes a new object for each
//     "RUNTIME_ALLOC::" import of its type, the release function frees it.
// A module-object type may give the size of its record, so that the loader
// can refuse records that lie over one another.

#include <cstdint>

#include "qxgl/core/symbol_pool.h"

class DynamicLoader;

namespace QXGL {

using ModuleObjectConstructor = void (*)(void* object, DynamicLoader* loader, const char* symbolName);
using ModuleObjectRelease = void (*)(void* object);
// Returns the new object; sets ok when it made one. extra is kept with the
// object and handed back to the release function.
using RuntimeAllocConstructor = void* (*)(const char* parameters, DynamicLoader* loader, uintptr_t* extra, bool* ok,
                                          const char* symbolName);
using RuntimeAllocRelease = void (*)(void* object, uintptr_t extra);

template <typename Constructor, typename Release>
struct RuntimeTypeTable {
  SymbolPool constructors;
  SymbolPool destructors;
  SymbolPool recordBytes;  // by type name; only types that gave a size
};

using ModuleObjectTypes = RuntimeTypeTable<ModuleObjectConstructor, ModuleObjectRelease>;
using RuntimeAllocTypes = RuntimeTypeTable<RuntimeAllocConstructor, RuntimeAllocRelease>;

// The two tables; each exists from first use to the end of the process.
ModuleObjectTypes& ModuleObjectTypeTable();
RuntimeAllocTypes& RuntimeAllocTypeTable();

// Adds the type to both pools of the table, with its record size when one is
// given; false (nothing added) when a pool could not take it.
template <typename Constructor, typename Release>
bool RegisterRuntimeType(RuntimeTypeTable<Constructor, Release>& table, const char* typeName,
                         Constructor constructor, Release release, uint32_t recordBytes = 0) {
  if (!table.constructors.Add(typeName, reinterpret_cast<void*>(constructor))) return false;
  if (table.destructors.Add(typeName, reinterpret_cast<void*>(release))) {
    if (recordBytes == 0 || table.recordBytes.Add(typeName, reinterpret_cast<void*>(uintptr_t{recordBytes})))
      return true;
    table.destructors.Remove(typeName);
  }
  table.constructors.Remove(typeName);
  return false;
}

// The registered function, or null.
template <typename Constructor, typename Release>
Constructor FindRuntimeConstructor(const RuntimeTypeTable<Constructor, Release>& table, const char* typeName) {
  bool found = false;
  return reinterpret_cast<Constructor>(table.constructors.Find(typeName, found));
}

template <typename Constructor, typename Release>
Release FindRuntimeDestructor(const RuntimeTypeTable<Constructor, Release>& table, const char* typeName) {
  bool found = false;
  return reinterpret_cast<Release>(table.destructors.Find(typeName, found));
}

// The record size the type gave, 0 when it gave none.
template <typename Constructor, typename Release>
uint32_t FindRuntimeRecordBytes(const RuntimeTypeTable<Constructor, Release>& table, const char* typeName) {
  bool found = false;
  return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(table.recordBytes.Find(typeName, found)));
}

template <typename Constructor, typename Release>
void UnregisterRuntimeType(RuntimeTypeTable<Constructor, Release>& table, const char* typeName) {
  table.constructors.Remove(typeName);
  table.destructors.Remove(typeName);
  table.recordBytes.Remove(typeName);
}

template <typename Constructor, typename Release>
void DestroyRuntimeTypes(RuntimeTypeTable<Constructor, Release>& table) {
  table.constructors.Destroy();
  table.destructors.Destroy();
  table.recordBytes.Destroy();
}

}  // namespace QXGL
