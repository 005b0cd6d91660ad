#pragma once
// The 2D pass's shared state: the projection every screen-space quad of the
// front-end renderer goes through, and the texture drawn where an object has
// none. The pass that opens sets both; the facade's shutdown clears them.

#include "platform/math/vecmath.h"

class CTexture;

struct CRender2DState {
  Matrix4 projection = g_IdentityMatrix4;
  CTexture* defaultTexture = nullptr;  // not owned

  static CRender2DState& Get();
  // Back to the identity projection and no default texture.
  static void Reset();
};
