#include "qxgl/core/runtime_types.h"

namespace QXGL {

// Never destroyed, like the global symbol pool: at process exit their blocks
// go with the game heap, which the exit handlers may already have released.

ModuleObjectTypes& ModuleObjectTypeTable() {
  static ModuleObjectTypes& table = *new ModuleObjectTypes;
  return table;
}

RuntimeAllocTypes& RuntimeAllocTypeTable() {
  static RuntimeAllocTypes& table = *new RuntimeAllocTypes;
  return table;
}

}  // namespace QXGL
