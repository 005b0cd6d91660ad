#pragma once
// Helpers shared by the device's GL programs (fixed-function and translated).

#include <cstddef>
#include <cstdint>
#include <vector>

#include "host/d3d8/gl.h"
#include "host/d3d8/types.h"

namespace D3D8 {

// A compiled shader stage; 0, with a debug line naming the caller and the
// compiler's log, when it does not compile.
GLuint CompileStage(GLenum kind, const char* source, const char* caller);

// A program linked from two stages (which stay the caller's), in use, with
// each "uTextureN" sampler on texture unit N; 0, with a debug line naming
// the caller and the linker's log, when it does not link.
GLuint LinkStages(GLuint first, GLuint second, const char* caller);

// A packed colour's red, green, blue and alpha in 0..1.
void ColourComponents(Color colour, float out[4]);
// Sets a vec4 uniform to a packed colour's red, green, blue and alpha.
void SetColourUniform(GLint location, Color colour);

// What a program's uniform was last given: a program keeps its uniforms, so
// a draw sends a value only when it differs from the one the program holds.
class UniformMemory {
 public:
  // True (and the count values remembered) when they differ from what was
  // remembered last, or nothing was.
  bool Changed(const float* values, size_t count);

 private:
  std::vector<float> last;
};

}  // namespace D3D8
