#pragma once
// Render-method programs (PCode): 32-bit words. An instruction is a header
// word (operation code in the high 16 bits, length in words with the header
// in the low 16) and its operands. A technique program is a run of
// instructions that starts with the technique set-up (69) and ends with a
// draw and one zero word; the techniques follow one another, and one more
// zero word ends the program:
//
//   [69 ...] [instr] ... [draw] 0   [69 ...] ... [draw] 0   0
//
// A pass block (64 to 67) is a draw whose body holds segments of
// instructions separated by code 68, one segment per pass.
//
// CheckProgram is the one reader every method goes through before any of its
// programs runs: the interpreter trusts what it accepted.

#include <cstdint>

namespace QXGL::PCode {

constexpr uint32_t kHandlerCount = 78;

// An argument index that names no argument (-2): the instruction runs without one.
constexpr uint32_t kUnusedArgument = 0xFFFFFFFEu;

enum Code : uint32_t {
  kNop = 1,
  kVertexConstants = 2,
  kStaticStream = 4,
  kDynamicStream = 5,
  kStaticIndices = 7,
  kDynamicIndices = 8,
  kTexture = 9,
  kStateBlock = 10,
  kVertexMatrix = 12,
  kDrawParameters = 16,
  kDrawIndexedParameters = 17,
  kDrawIndexedParameters2 = 18,
  kSkinFirst = 19,
  kSkinLast = 24,
  kPaletteLayout = 28,
  kVertexConstants30 = 30,
  kVertexConstants31 = 31,
  kTexture32 = 32,
  kStateBlock33 = 33,
  kVertexMatrix35 = 35,
  kSkin37 = 37,
  kSkin42 = 42,
  kVertexConstants46 = 46,
  kDraw = 47,
  kDrawIndexed = 48,
  kDrawIndexed49 = 49,
  kLighting = 50,
  kWorldTransform = 51,
  kViewTransform = 52,
  kTextureTransform0 = 53,
  kTextureTransform7 = 60,
  kProjectionTransform = 61,
  kWorldOnly = 62,
  kPassDraw = 64,
  kPassDrawIndexedParameters = 65,
  kPassDrawComputed = 66,
  kPassDrawIndexed = 67,
  kSegmentEnd = 68,
  kTechniqueSetUp = 69,
  kPixelMatrix = 70,
  kPixelMatrix71 = 71,
  kPixelConstants = 72,
  kPixelConstants73 = 73,
  kSoftwareSkin = 75,
  kArgumentStream = 76,
  kTextureFactor = 77,
};

constexpr uint32_t Header(uint32_t code, uint32_t length) { return code << 16 | length; }
constexpr uint32_t CodeOf(uint32_t header) { return header >> 16; }
constexpr uint32_t LengthOf(uint32_t header) { return header & 0xFFFF; }

// Codes 16, 17, 47, 48 and the pass blocks 64 to 67: they end a technique.
bool IsDraw(uint32_t code);
bool IsPassBlock(uint32_t code);
// The instructions that read the current argument (the n-th instruction
// after the set-up reads argument n - 1).
bool ReadsCurrentArgument(uint32_t code);
// The fewest words (header included) an instruction of the code takes; 0 for
// a code no program may hold.
uint32_t MinimumLength(uint32_t code);

// What a program holds, as the reader found it.
struct ProgramShape {
  int32_t techniques = 0;
  uint32_t words = 0;  // up to and including the final zero word
};

// Reads the program of at most limit words against a method of argumentCount
// arguments. Refuses (false, a debug print naming the method) an unknown
// instruction or one no program may hold, a palette layout of more entries
// than the skinning palette's 129, a zero length, an instruction or
// pass-block segment running past its program or block, an argument operand
// past the argument block (by position or by index), a technique that does
// not start with the set-up or that runs into the end without a draw and its
// zero word, and a program without its final zero word.
bool CheckProgram(const uint32_t* program, uint32_t limit, int32_t argumentCount, const char* name,
                  ProgramShape* shape);

// The start of technique k's program: walks over k draws and the word group
// after each (one zero word, or an instruction). The program must have passed
// CheckProgram with more than k techniques.
const uint32_t* FindTechniqueProgram(const uint32_t* program, int32_t technique);

// Calls visit(instruction) for every instruction of a technique program from
// its set-up to its draw, including those inside a pass block's segments.
template <typename Visit>
void ForEachInstruction(uint32_t* technique, Visit visit) {
  for (uint32_t* at = technique; *at; at += LengthOf(*at)) {
    visit(at);
    const uint32_t code = CodeOf(*at);
    if (IsPassBlock(code)) {
      for (uint32_t* inner = at + 1; inner < at + LengthOf(*at) && *inner; inner += LengthOf(*inner)) visit(inner);
    }
    if (IsDraw(code)) return;
  }
}

}  // namespace QXGL::PCode
