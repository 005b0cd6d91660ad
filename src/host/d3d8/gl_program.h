#pragma once
// Helpers shared by the device's GL programs (fixed-function and translated).

#include <cstdint>

#include "host/d3d8/gl.h"
#include "host/d3d8/types.h"

namespace D3D8 {

// A compiled shader stage; 0, with a debug line naming the caller and the
// compiler's log, when it does not compile.
GLuint CompileStage(GLenum kind, const char* source, const char* caller);

// Sets a vec4 uniform to a packed colour's red, green, blue and alpha.
void SetColourUniform(GLint location, Color colour);

}  // namespace D3D8
