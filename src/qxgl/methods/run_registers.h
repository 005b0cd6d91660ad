#pragma once
// The interpreter's registers, library globals valid during a run (not for
// use outside this folder).

#include <cstdint>

namespace QXGL {

class ETTObject;
class GeoPrimState;
class IndexBuffer;
struct MethodArgument;
struct MethodParameters;

struct RunRegisters {
  uint32_t* instruction = nullptr;
  MethodArgument* argument = nullptr;
  MethodArgument* base = nullptr;
  ETTObject* effect = nullptr;
  GeoPrimState* state = nullptr;  // stays from one run to the next
  uint32_t baseVertexIndex = 0;
  IndexBuffer* indexBuffer = nullptr;
  bool fixedFunction = false;
  uint32_t instance = 0;
  bool identityViewProjection = false;
  uint32_t indexCount = 0, vertexCount = 0, primitiveCount = 0;
  bool dataInPlace = false;
};

RunRegisters& Registers();

// The state block and index buffer a run left may belong to a method being
// unbound: the next run starts from the library's default block.
void ForgetRunState();

}  // namespace QXGL
