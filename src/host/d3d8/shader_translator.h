#pragma once
// Translates 1.x vertex- and pixel-shader token streams (shader_tokens.h)
// to GLSL 3.30 stages. A pure function of the words: it needs no GL context,
// reads nothing past the span and refuses, with a message naming what and
// where, any stream it cannot translate whole (an unknown opcode, a missing
// end token, an operand past the end, a register out of range).
//
// The stages it writes meet the device here:
// - vertex: input register vN at attribute location N ("vN"); constants in
//   "uniform vec4 uC[count]"; "uniform vec4 uViewport" (x, y, width,
//   height) places the pixel centres as the fixed-function programs do;
//   outputs vDiffuse, vSpecular, vTex[8], vFog, vEyeDepth, which the
//   fixed-function fragment programs also read.
// - pixel: texture stage N's sampler "uTextureN" (unit N); constants in
//   "uniform vec4 uPC[8]"; the bump matrix of stage N in "uBump[N]" (00,
//   01, 10, 11) and its luminance scale and offset in "uBumpLuminance[N]";
//   the alpha test ("uAlphaFunc", a compare function, "uAlphaRef", 0..255)
//   and fog ("uFogEnable", "uFogColour") after the shader.
// `def` constants are baked into the text.

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>

#include "host/d3d8/shader_tokens.h"

namespace D3D8 {

struct ShaderLimits {
  uint32_t vertexConstants = 96;
  float pixelValueRange = 1.0f;  // pixel-shader arithmetic clamps to +-range
};

struct ShaderTranslation {
  bool pixel = false;
  uint32_t version = 0;  // major << 8 | minor
  std::string glsl;
  uint32_t inputsRead = 0;    // vertex: bit N: vN is read
  uint32_t stagesSampled = 0; // pixel: bit N: stage N's texture is sampled
};

// The words of a stream given without its length, up to and including its
// end token, found by walking its instructions (a def's floats or a
// comment's text may hold the end token's value); 0 when no end token comes
// within maxTokens words.
uint32_t ShaderTokenLength(const uint32_t* function, uint32_t maxTokens);

// False with *error set when the stream cannot be translated.
bool TranslateShader(std::span<const uint32_t> tokens, const ShaderLimits& limits, ShaderTranslation* out,
                     std::string* error);

}  // namespace D3D8
