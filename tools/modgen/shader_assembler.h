#pragma once
// The shader assembler: 1.x vertex- and pixel-shader assembly text to the
// token words the render device takes (host/d3d8/shader_tokens.h). One
// statement a line; ';' or "//" starts a comment.
//
//   vs.1.0  vs.1.1  ps.1.0 .. ps.1.4     the version, first
//   NAME[_MOD...] DEST, SOURCE...         an instruction; a leading '+' co-issues it
//                                         with the one before (pixel shaders)
//   def cN, F, F, F, F                    a constant baked into the shader
//
// NAME is an instruction of the version (mov, add, dp4, m4x4, tex, texld, ...);
// MOD a result modifier: _sat, _x2, _x4, _x8, _d2, _d4, _d8. DEST is a register
// with an optional write mask (.xyz, .rgb, .a, ...). A SOURCE is a register with
// an optional '-' or "1-" before it, a modifier (_bias, _bx2, _x2, _dz, _db,
// _dw, _da) and a swizzle (.x, .xyzw, .wzyx, ...: a short swizzle repeats its
// last component). Registers: r, v, c, t, a0, oPos, oFog, oPts, oD0-1, oT0-7,
// and c[a0.x + N] in vertex shaders.

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace modgen {

// The words of the shader, version first and end token last; false with a
// message naming the line.
bool assembleShader(std::string_view text, std::vector<uint32_t>* tokens, std::string* error);

}  // namespace modgen
