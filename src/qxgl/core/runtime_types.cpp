#include "qxgl/core/runtime_types.h"

namespace QXGL {

ModuleObjectTypes& ModuleObjectTypeTable() {
  static ModuleObjectTypes table;
  return table;
}

RuntimeAllocTypes& RuntimeAllocTypeTable() {
  static RuntimeAllocTypes table;
  return table;
}

}  // namespace QXGL
