/*
 * Checks render-method programs before they run and answers questions about their instruction
 * codes. CheckProgram hands the words to a Reader, which goes through techniques, instructions and
 * pass-block segments in order and stops at the first refusal with a print that gives the word's
 * index. MinimumLength, ReadsCurrentArgument and IsDraw decide much of what the Reader accepts, so
 * a new operation code has to be considered in them as well as in ReadInstruction.
 * FindTechniqueProgram checks nothing itself and may only walk a program that CheckProgram
 * accepted.
 */
#include "qxgl/methods/pcode.h"

#include "qxgl/core/library_hooks.h"

namespace QXGL::PCode {

namespace {

constexpr uint32_t kStreams = 16;
constexpr uint32_t kStages = 8;

constexpr uint32_t kPaletteMatrices = 129;

bool IsPaletteBuild(uint32_t code) {
  return (code >= kSkinFirst && code <= kSkinLast) || (code >= kSkin37 && code <= kSkin42);
}

// Checks one program's reading of the argument block and its operands.
class Reader {
 public:
  // A negative argument count becomes 0, so an instruction that needs an argument is refused
  // instead of being measured against a huge unsigned number.
  Reader(const uint32_t* program, uint32_t limit, int32_t argumentCount, const char* name)
      : program(program), limit(limit), arguments(argumentCount < 0 ? 0u : static_cast<uint32_t>(argumentCount)),
        name(name ? name : "") {}

  // A program that is a single zero word is accepted, with 0 techniques and 1 word. The shape is
  // written only on success; after a refusal the caller's copy is as it was.
  bool Read(ProgramShape* shape) {
    uint32_t at = 0;
    int32_t techniques = 0;
    for (;;) {
      if (at >= limit) return Refuse(at, "the program has no final zero word");
      if (program[at] == 0) break;
      if (CodeOf(program[at]) != kTechniqueSetUp) return Refuse(at, "a technique does not start with its set-up");
      if (!ReadTechnique(&at)) return false;
      ++techniques;
    }
    shape->techniques = techniques;
    shape->words = at + 1;
    return true;
  }

 private:
  // Moves at past the technique's zero word on success. The set-up is position 0, so an
  // instruction at position 3 reads argument 2 and needs a method of at least 3 arguments.
  bool ReadTechnique(uint32_t* at) {
    for (uint32_t position = 0;; ++position) {
      if (*at >= limit || program[*at] == 0) return Refuse(*at, "a technique ends without a draw");
      const uint32_t code = CodeOf(program[*at]);
      if (!ReadInstruction(*at, limit, position)) return false;
      // ReadInstruction goes first: it establishes that the block's whole length lies within the
      // limit, and ReadPassBlock takes that length as its end.
      if (IsPassBlock(code) && !ReadPassBlock(*at, position)) return false;
      *at += LengthOf(program[*at]);
      if (!IsDraw(code)) continue;
      if (*at >= limit || program[*at] != 0) return Refuse(*at, "a draw is not followed by its zero word");
      ++*at;
      return true;
    }
  }

  // Instructions in the segments are given the block's own position, so they are checked against
  // the same current argument. A zero word ends the walk before the block's end; code 68 passes as
  // an ordinary instruction.
  bool ReadPassBlock(uint32_t block, uint32_t position) {
    const uint32_t end = block + LengthOf(program[block]);
    for (uint32_t at = block + 1; at < end && program[at]; at += LengthOf(program[at])) {
      const uint32_t code = CodeOf(program[at]);
      // IsDraw covers pass blocks too, so blocks cannot nest, and ForEachInstruction needs to look
      // only one level down.
      if (IsDraw(code) || code == kTechniqueSetUp)
        return Refuse(at, "a pass-block segment holds a draw or a set-up");
      if (!ReadInstruction(at, end, position)) return false;
    }
    return true;
  }

  // One instruction at at, which must end by end; position counts the
  // instructions of its technique before it.
  bool ReadInstruction(uint32_t at, uint32_t end, uint32_t position) {
    const uint32_t header = program[at];
    const uint32_t code = CodeOf(header), length = LengthOf(header);
    if (code >= kHandlerCount) return Refuse(at, "an unknown instruction");
    if (length == 0) return Refuse(at, "an instruction of length 0");
    if (length < MinimumLength(code)) return Refuse(at, "an instruction shorter than its operands");
    // Compared by subtraction, since at + length could wrap; the callers keep at below end. With
    // end 20 and at 17, a length of 3 fits and 4 is refused.
    if (length > end - at) return Refuse(at, "an instruction runs past its program or block");
    const uint32_t* operand = program + at + 1;
    if (position > 0 && ReadsCurrentArgument(code) && position - 1 >= arguments)
      return Refuse(at, "an instruction reads past the argument block");
    switch (code) {
      case kLighting:
        if (operand[0] != kUnusedArgument && !Argument(operand[0])) return Refuse(at, "an argument index past the block");
        break;
      case kWorldTransform:
      case kViewTransform:
      case kProjectionTransform:
      case kWorldOnly:
      case kTextureFactor:
        if (!Argument(operand[0])) return Refuse(at, "an argument index past the block");
        break;
      case kArgumentStream:
        if (!Argument(operand[9])) return Refuse(at, "an argument index past the block");
        [[fallthrough]];
      case kStaticStream:
      case kDynamicStream:
      case kSoftwareSkin:
        if (operand[0] >= kStreams) return Refuse(at, "a stream number past the device's streams");
        break;
      case kPaletteLayout:
        // Added in 64 bits, because three large 32-bit counts could wrap round to a sum that looks
        // small.
        if (uint64_t{operand[0]} + operand[1] + operand[2] > kPaletteMatrices)
          return Refuse(at, "a palette layout of more entries than the palette holds");
        break;
      case kTexture:
      case kTexture32:
        if (operand[0] >= kStages) return Refuse(at, "a texture stage past the eighth");
        break;
      case kStaticIndices:
      case kDynamicIndices:
        if (operand[0] != 2) return Refuse(at, "an index size other than the device's 2 bytes");
        break;
      default:
        if (code >= kTextureTransform0 && code <= kTextureTransform7 && !Argument(operand[0]))
          return Refuse(at, "an argument index past the block");
    }
    return true;
  }

  bool Argument(uint32_t index) const { return index < arguments; }

  bool Refuse(uint32_t at, const char* what) const {
    Print(0, "QXGL::PCode::CheckProgram - render method '%s': %s at word %u\n", name, what, at);
    return false;
  }

  const uint32_t* program;
  uint32_t limit;
  uint32_t arguments;
  const char* name;
};

}  // namespace

bool IsDraw(uint32_t code) {
  return code == kDrawParameters || code == kDrawIndexedParameters || code == kDraw || code == kDrawIndexed ||
         IsPassBlock(code);
}

bool IsPassBlock(uint32_t code) { return code >= kPassDraw && code <= kPassDrawIndexed; }

// Codes that take their argument by an index operand, such as the transforms and code 76, are left
// out; ReadInstruction checks that index instead of the position.
bool ReadsCurrentArgument(uint32_t code) {
  switch (code) {
    case kVertexConstants:
    case kVertexConstants30:
    case kVertexConstants31:
    case kVertexConstants46:
    case kVertexMatrix:
    case kVertexMatrix35:
    case kPixelMatrix:
    case kPixelMatrix71:
    case kPixelConstants:
    case kPixelConstants73:
    case kStateBlock:
    case kStateBlock33:
    case kTexture:
    case kTexture32:
    case kDynamicStream:
    case kDynamicIndices:
    case kPaletteLayout: return true;
    default: return IsPaletteBuild(code);
  }
}

// Codes without an entry need just their header word, pass blocks among them, since ReadPassBlock
// measures what those contain.
uint32_t MinimumLength(uint32_t code) {
  if (code >= kHandlerCount) return 0;
  if (IsPaletteBuild(code)) return 3;
  switch (code) {
    case kVertexConstants:
    case kVertexConstants30:
    case kVertexConstants31:
    case kVertexConstants46:
    case kPixelConstants:
    case kPixelConstants73:
    case kTexture:
    case kTexture32:
    case kLighting:
    case kTechniqueSetUp: return 3;
    case kVertexMatrix:
    case kVertexMatrix35:
    case kPixelMatrix:
    case kPixelMatrix71:
    case kWorldTransform:
    case kViewTransform:
    case kProjectionTransform:
    case kWorldOnly:
    case kTextureFactor: return 2;
    case kStaticStream: return 10;
    case kDynamicStream: return 6;
    case kArgumentStream: return 11;
    case kStaticIndices: return 6;
    case kDynamicIndices: return 3;
    case kPaletteLayout: return 4;
    case kSoftwareSkin: return 12;
    default: return code >= kTextureTransform0 && code <= kTextureTransform7 ? 2 : 1;
  }
}

bool CheckProgram(const uint32_t* program, uint32_t limit, int32_t argumentCount, const char* name,
                  ProgramShape* shape) {
  if (!program) {
    Print(0, "QXGL::PCode::CheckProgram - render method '%s' has no program\n", name ? name : "");
    return false;
  }
  if (reinterpret_cast<uintptr_t>(program) % alignof(uint32_t) != 0) {
    Print(0, "QXGL::PCode::CheckProgram - the program of render method '%s' is not word-aligned\n", name ? name : "");
    return false;
  }
  return Reader(program, limit, argumentCount, name).Read(shape);
}

// Steps over a pass block as a whole, since its length spans its segments. With a 3-word set-up at
// word 0, a 1-word draw at 3 and the zero at 4, technique 1 starts at word 5.
const uint32_t* FindTechniqueProgram(const uint32_t* program, int32_t technique) {
  const uint32_t* at = program;
  for (int32_t found = 0; found < technique;) {
    if (IsDraw(CodeOf(*at))) {
      at += LengthOf(*at);
      ++found;
      ++at;  // the technique's zero word
    } else {
      at += LengthOf(*at);
    }
  }
  return at;
}

}  // namespace QXGL::PCode
