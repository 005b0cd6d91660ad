/*
 * Keeps one zeroed and then filled block of shader constants and publishes the address of each
 * member under its name in the global symbol pool. The symbol table drives both directions, so
 * adding and removing go over the same names. The block pointer also tells whether the constants
 * are there: adding again changes nothing, and removal sets it back to null.
 */
#include "qxgl/device/render_method_constants.h"

#include <cstddef>
#include <cstring>
#include <new>

#include "geomlib/math/matrix_helpers.h"
#include "qxgl/core/library_hooks.h"
#include "qxgl/core/symbol_pool.h"

namespace QXGL {
namespace {

RenderMethodConstants* blocks = nullptr;

struct ConstantSymbol {
  const char* name;
  std::size_t offset;
};

// Offsets count from the start of the block: gSkinningConstants, after one group of four 4-byte
// floats, is published 16 bytes past it.
const ConstantSymbol kSymbols[] = {
    {"&QXGL::RenderMethodConstants::gReflectionConstants", offsetof(RenderMethodConstants, gReflectionConstants)},
    {"&QXGL::RenderMethodConstants::gSkinningConstants", offsetof(RenderMethodConstants, gSkinningConstants)},
    {"&QXGL::RenderMethodConstants::gZeroOneTwoThree", offsetof(RenderMethodConstants, gZeroOneTwoThree)},
    {"&QXGL::RenderMethodConstants::gShadowColour", offsetof(RenderMethodConstants, gShadowColour)},
    {"&QXGL::RenderMethodConstants::gShadowProjectionMatrix",
     offsetof(RenderMethodConstants, gShadowProjectionMatrix)},
    {"&QXGL::RenderMethodConstants::gEnvMapConstants", offsetof(RenderMethodConstants, gEnvMapConstants)},
    {"&QXGL::RenderMethodConstants::gScreenInfo", offsetof(RenderMethodConstants, gScreenInfo)},
    {"&QXGL::RenderMethodConstants::gFogParameters", offsetof(RenderMethodConstants, gFogParameters)},
};

void Fill(float (&block)[4], float a, float b, float c, float d) {
  block[0] = a;
  block[1] = b;
  block[2] = c;
  block[3] = d;
}

}  // namespace

bool AddRenderMethodConstants() {
  if (blocks) return true;
  void* memory = Alloc(sizeof(RenderMethodConstants), "QXGL::RenderMethodConstants");
  if (!memory) {
    Print(0, "QXGL::AddRenderMethodConstants - no room for the render-method constants\n");
    return false;
  }
  // gScreenInfo and gFogParameters get no Fill below, so their starting zeros come from here.
  std::memset(memory, 0, sizeof(RenderMethodConstants));
  blocks = new (memory) RenderMethodConstants;
  Fill(blocks->gReflectionConstants, 1.0f, -1.0f, 1.0f, 1.0f);
  Fill(blocks->gSkinningConstants, 1.0f, 2.0f, 3.0f, 4.0f);
  Fill(blocks->gZeroOneTwoThree, 0.0f, 1.0f, 2.0f, 3.0f);
  Fill(blocks->gShadowColour, 1.0f, 0.01f, 0.01f, 0.01f);
  MATRIX4_SetIdentity(blocks->gShadowProjectionMatrix);
  Fill(blocks->gEnvMapConstants, 1.0f, 0.25f, 0.5f, 0.75f);
  for (const ConstantSymbol& symbol : kSymbols) {
    if (AddGlobalSymbol(symbol.name, reinterpret_cast<char*>(blocks) + symbol.offset)) continue;
    // The undo goes over the whole table, so it also names symbols that were not added yet.
    RemoveRenderMethodConstants();
    return false;
  }
  return true;
}

void RemoveRenderMethodConstants() {
  // Names go before the memory, so that no published symbol points at a freed block.
  for (const ConstantSymbol& symbol : kSymbols) RemoveGlobalSymbol(symbol.name);
  Free(blocks, sizeof(RenderMethodConstants));
  blocks = nullptr;
}

RenderMethodConstants* GetRenderMethodConstants() { return blocks; }

}  // namespace QXGL
