#pragma once
// The two ways data modules get textures: a "QXGL::TAR" object of the
// module made in place over the shape its record names, and a
// "RUNTIME_ALLOC::" import of type "QXGL::TAR" whose parameter text names the
// shape, a palette and the sampling settings. Both register with the
// graphics library's run-time type tables at device start-up.

#include <cstdint>

class DynamicLoader;

namespace QXGL {
class TAR;

// Registers (or withdraws) "QXGL::TAR" in both run-time type tables.
void RegisterTARTypes();
void UnregisterTARTypes();

// Values of the TAR parameter names: the clamp, filter and mip-map modes
// (unknown text prints "INTERNAL ERROR: Invalid TAR api function parameter")
// and the stages and address modes (unknown text prints "INTERNAL ERROR:
// Invalid TAR value"); 0 for an unknown text.
int32_t ParseTARParameter(const char* text);
int32_t ParseTARValue(const char* text);

// The shape entry of a four-character name: "shape_" and the name from the
// global symbol pool, else a "SHAPE" symbol of the loading module; null when neither has it.
void* FindModuleShape(const char* name, const DynamicLoader* loader);

}  // namespace QXGL

namespace Constructors {

// Makes the module's 48-byte record into a TAR over its shape, then applies
// its U and V wrap settings.
void TARConstructor(void* object, DynamicLoader* loader, const char* name);
// An array of TARs as the parameter text says; null (count 1) without a
// "SHAPENAME" statement. ok is set by a "UID" statement.
void* RuntimeAllocTARConstructor(const char* parameters, DynamicLoader* loader, uintptr_t* count, bool* ok,
                                 const char* fullName);
// Releases the count TARs of an array from RuntimeAllocTARConstructor and frees it.
void RuntimeAllocTARRelease(void* array, uintptr_t count);
// The module object's release: QXGL::TAR::Release.
void TARRelease(void* object);

}  // namespace Constructors
