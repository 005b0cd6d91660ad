#pragma once
// The constant blocks that render-method programs read: each four-float group
// is one shader constant register. Data modules refer to them by the address
// published under "&QXGL::RenderMethodConstants::<block>", so the blocks live
// in one block of the library's memory, which sits below 4 GB like the modules.

#include "platform/math/vecmath.h"

namespace QXGL {

struct RenderMethodConstants {
  float gReflectionConstants[4];
  float gSkinningConstants[4];
  float gZeroOneTwoThree[4];
  float gShadowColour[4];
  Matrix4 gShadowProjectionMatrix;
  float gEnvMapConstants[4];
  // -width/2, -height/2, 2/width, -2/height of the current view; zero until a view begins.
  float gScreenInfo[4];
  // Written by the fog set-up.
  float gFogParameters[4];
};

// Allocates the blocks with their starting contents and publishes their
// symbols in the global pool; false (reported) when there is no room.
bool AddRenderMethodConstants();
// Removes the symbols and frees the blocks.
void RemoveRenderMethodConstants();
// The blocks, null while they are not published.
RenderMethodConstants* GetRenderMethodConstants();

}  // namespace QXGL
