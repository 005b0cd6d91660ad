/*
 * Compiles and links the GLSL stages of the device's programs and prepares colours and uniform
 * values for them. A failed compile or link is logged, its GL object deleted and 0 returned, so
 * callers test the name alone. UniformMemory stands apart from OpenGL: it only compares and
 * remembers, and the caller does the sending.
 */
#include "host/d3d8/gl_program.h"

#include <algorithm>
#include <bit>
#include <string>

#include "host/d3d8/gl_context.h"

namespace D3D8 {

GLuint CompileStage(GLenum kind, const char* source, const char* caller) {
  GLuint shader = glCreateShader(kind);
  glShaderSource(shader, 1, &source, nullptr);
  glCompileShader(shader);
  GLint ok = 0;
  glGetShaderiv(shader, GL_COMPILE_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetShaderInfoLog(shader, sizeof log, nullptr, log);
    DebugPrint("%s: shader does not compile: %s\n", caller, log);
    glDeleteShader(shader);
    return 0;
  }
  return shader;
}

GLuint LinkStages(GLuint first, GLuint second, const char* caller) {
  const GLuint name = glCreateProgram();
  glAttachShader(name, first);
  glAttachShader(name, second);
  glLinkProgram(name);
  // The linked program keeps its code without the stages; detached, they can be freed as soon as
  // the caller deletes them.
  glDetachShader(name, first);
  glDetachShader(name, second);
  GLint ok = 0;
  glGetProgramiv(name, GL_LINK_STATUS, &ok);
  if (!ok) {
    char log[1024] = {};
    glGetProgramInfoLog(name, sizeof log, nullptr, log);
    DebugPrint("%s: program does not link: %s\n", caller, log);
    glDeleteProgram(name);
    return 0;
  }
  // glUniform1i writes to the program in use, so this comes first. A sampler the program lacks has
  // location -1, which OpenGL ignores.
  glUseProgram(name);
  for (GLint unit = 0; unit < static_cast<GLint>(kMaxTextureStages); ++unit) {
    const std::string sampler = "uTexture" + std::to_string(unit);
    glUniform1i(glGetUniformLocation(name, sampler.c_str()), unit);
  }
  return name;
}

// For example, 0x80FF0000 becomes (1, 0, 0, 0.502).
void ColourComponents(Color colour, float out[4]) {
  out[0] = static_cast<float>(colour >> 16 & 0xFF) / 255.0f;
  out[1] = static_cast<float>(colour >> 8 & 0xFF) / 255.0f;
  out[2] = static_cast<float>(colour & 0xFF) / 255.0f;
  out[3] = static_cast<float>(colour >> 24) / 255.0f;
}

void SetColourUniform(GLint location, Color colour) {
  float value[4];
  ColourComponents(colour, value);
  glUniform4fv(location, 1, value);
}

bool UniformMemory::Changed(const float* values, size_t count) {
  if (last.size() == count && std::equal(last.begin(), last.end(), values,
                                         [](float a, float b) { return std::bit_cast<uint32_t>(a) == std::bit_cast<uint32_t>(b); }))
    return false;
  last.assign(values, values + count);
  return true;
}

}  // namespace D3D8
