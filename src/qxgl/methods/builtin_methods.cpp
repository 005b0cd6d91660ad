// The four render methods built into the library: "SingleDrawTexture",
// "Gouraud", "Texture" and "TextureBlur". Each is made at program start with
// its program, its effect description and its parameter names (blocks of the
// program's own, each behind a word holding its size in bytes) and is bound
// when the first device comes up.
#include <cstring>
#include <initializer_list>
#include <utility>
#include <vector>

#include "qxgl/effects/effect_writer.h"
#include "qxgl/methods/address_word.h"
#include "qxgl/methods/method_lists.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/render_method.h"
#include "qxgl/state/texture_stage_block.h"

namespace QXGL {

namespace {

using namespace PCode;


// Words behind a word holding their size in bytes.
class SizedWords {
 public:
  void Add(std::initializer_list<uint32_t> values) { words.insert(words.end(), values); }
  void Add(const std::vector<uint32_t>& values) { words.insert(words.end(), values.begin(), values.end()); }
  // Fills the leading word with the byte size of the words behind it and returns the address just
  // past it: three added words give 12. The pointer leads into the vector, so a later Add could
  // leave it dangling.
  const uint32_t* Finish() {
    words[0] = static_cast<uint32_t>(words.size() - 1) * 4;
    return words.data() + 1;
  }
  size_t Size() const { return words.size() - 1; }

 private:
  // Starts with a zero that keeps the place of the size word until Finish knows it.
  std::vector<uint32_t> words{0};
};

// The length in the header counts the header itself, so an operation without operands has length 1
// and one with two operands has length 3. Run and RunSegment step from one instruction to the next
// by this length.
std::vector<uint32_t> Op(uint32_t code, std::initializer_list<uint32_t> operands = {}) {
  std::vector<uint32_t> words{Header(code, static_cast<uint32_t>(operands.size()) + 1)};
  words.insert(words.end(), operands);
  return words;
}

// Nine operands and the header make ten words. No buffer exists yet, which the unfilled words
// record; RunDynamicStream makes one on the first run that has vertices and writes it into the
// instruction.
std::vector<uint32_t> Stream(uint32_t stream, uint32_t stride, uint32_t format) {
  return Op(kDynamicStream, {stream, stride, format, kUnfilledWord, kUnfilledWord, 0, 0, 0, 0});
}

// Takes its data from the argument numbered in the last operand, not from the current one. Inside
// a pass block the current argument does not move, so the number has to be written out.
std::vector<uint32_t> ArgumentStreamOp(uint32_t stride, uint32_t format, uint32_t argument) {
  return Op(kArgumentStream, {0, stride, format, kUnfilledWord, kUnfilledWord, 0, 0, 0, 0, argument});
}

// The index buffer is likewise left unfilled until RunDynamicIndices first needs it.
std::vector<uint32_t> Indices() { return Op(kDynamicIndices, {2, kUnfilledWord, 0}); }

// A pass block of code whose segments are given.
std::vector<uint32_t> PassBlock(uint32_t code, std::initializer_list<std::vector<uint32_t>> segments) {
  // Segments are separated, not terminated: two segments give one separator, and RunSegment counts
  // separators to find the one for a pass. The block's header spans the whole body, so the main
  // loop steps over it as one instruction. In GouraudFixed the segments take 17 and 3 words, the
  // separator 1 and the header 1, which makes a length of 22.
  std::vector<uint32_t> body;
  bool first = true;
  for (const std::vector<uint32_t>& segment : segments) {
    if (!first) body.push_back(Header(kSegmentEnd, 1));
    first = false;
    body.insert(body.end(), segment.begin(), segment.end());
  }
  std::vector<uint32_t> words{Header(code, static_cast<uint32_t>(body.size()) + 1)};
  words.insert(words.end(), body.begin(), body.end());
  return words;
}

std::vector<uint32_t> Join(std::initializer_list<std::vector<uint32_t>> parts) {
  std::vector<uint32_t> words;
  for (const std::vector<uint32_t>& part : parts) words.insert(words.end(), part.begin(), part.end());
  return words;
}

// A technique's draw and its zero word.
std::vector<uint32_t> Ending(std::vector<uint32_t> draw) {
  // The zero stands where the next header would be and stops the loop in Run.
  draw.push_back(0);
  return draw;
}

// Vertex-shader tokens of the 1.1 model (version, instructions, end).
namespace Shader {
constexpr uint32_t kVersion = 0xFFFE0101u, kEnd = 0x0000FFFFu;
constexpr uint32_t kMov = 1, kAdd = 2, kDp4 = 9;
constexpr uint32_t kInput = 1, kConstant = 2, kPosition = 4, kColourOut = 5, kTexCoordOut = 6;
// A parameter token has bit 31 set, the register type from bit 28, the write mask from bit 16 and
// the register number at the bottom. Dest(kPosition, 0, 2), the y component of oPos, is
// 0xC0020000.
constexpr uint32_t Dest(uint32_t type, uint32_t reg, uint32_t mask = 0xF) {
  return 0x80000000u | type << 28 | mask << 16 | reg;
}
// 0xE4 is the swizzle that leaves x, y, z and w in their places. Src(kInput, 5) is 0x90E40005.
constexpr uint32_t Src(uint32_t type, uint32_t reg) { return 0x80000000u | type << 28 | 0xE4u << 16 | reg; }

// oPos = v0 through the matrix in c0 to c3, the colour and texture
// coordinates passed on (texture sets: v7 then v8).
std::vector<uint32_t> Transform(uint32_t textureSets, bool blurOffsets) {
  std::vector<uint32_t> words{kVersion};
  // Each dp4 writes one component of oPos: v0 with c0 gives x, with c1 gives y, and so on to w. A
  // register must therefore hold a column of the row-vector matrix, which is why ShaderMatrix
  // transposes before it uploads.
  for (uint32_t axis = 0; axis < 4; ++axis)
    words.insert(words.end(), {kDp4, Dest(kPosition, 0, 1u << axis), Src(kInput, 0), Src(kConstant, axis)});
  // Register 5 is where the declarations below put the vertex colour.
  words.insert(words.end(), {kMov, Dest(kColourOut, 0), Src(kInput, 5)});
  for (uint32_t set = 0; set < textureSets; ++set)
    words.insert(words.end(), {kMov, Dest(kTexCoordOut, set), Src(kInput, 7 + set)});
  // These adds write texture outputs 0 to 3, the same registers the loop above would fill, so the
  // blur shader asks for no plain texture sets.
  if (blurOffsets) {
    // Four taps around the first coordinate set, offsets in c4 and c5.
    for (uint32_t tap = 0; tap < 4; ++tap)
      words.insert(words.end(), {kAdd, Dest(kTexCoordOut, tap), Src(kInput, 7), Src(kConstant, 4 + tap % 2)});
  }
  words.push_back(kEnd);
  return words;
}
}  // namespace Shader

namespace Declaration {
constexpr uint32_t kFloat2 = 1, kFloat3 = 2, kFloat4 = 3, kColour = 4;
// Takes one argument and gives a declaration token, so Stream(1) is 0x20000001. The three-argument
// Stream above builds a program instruction instead; both are called below and only the argument
// count tells them apart.
constexpr uint32_t Stream(uint32_t stream) { return 0x20000000u | stream; }
// Ties a vertex register to the next element of the stream: Reg(7, kFloat2) is 0x40010007.
constexpr uint32_t Reg(uint32_t reg, uint32_t type) { return 0x40000000u | type << 16 | reg; }
// Differs from Shader::kEnd. Only this namespace is opened for the method definitions below, so a
// plain kEnd there ends a declaration.
constexpr uint32_t kEnd = 0xFFFFFFFFu;
}  // namespace Declaration

// One technique of a built-in effect: a vertex shader, or with none a
// fixed-function vertex format, and one pass that, when textured, sets the
// default stage block (texture modulated by the vertex colour; whatever an
// untextured draw left on the stages would otherwise hide the texture) and
// binds texture binding 0 on stage 0.
struct EffectTechnique {
  // Left empty, it selects the fixed-function path in Description.
  std::vector<uint32_t> shader;
  // Read only when shader is empty.
  uint32_t format = 0;
  bool textured = false;
};

EffectTechnique ShaderTechnique(std::vector<uint32_t> tokens, bool textured) { return {std::move(tokens), 0, textured}; }

EffectTechnique FixedTechnique(uint32_t format, bool textured) { return {{}, format, textured}; }

// Writes the techniques in the order given. Run uses one slot number for both the effect and the
// program, so this order must match that of the program's techniques.
std::vector<uint32_t> Description(std::vector<uint32_t> declaration, std::initializer_list<EffectTechnique> techniques) {
  EffectWriter writer(1, std::move(declaration));
  for (const EffectTechnique& technique : techniques) {
    writer.Technique(0);
    if (technique.shader.empty())
      writer.FixedVertexFormat(technique.format);
    else
      writer.VertexShader(technique.shader);
    writer.Pass();
    if (technique.textured) writer.StageBlock(TextureStageBlock{}).BindTexture(0, 0);
  }
  return writer.Words();
}

// One built-in method with the blocks it points at.
class BuiltIn {
 public:
  BuiltIn(const char* name, std::initializer_list<const char*> parameters, const std::vector<uint32_t>& technique0,
          std::initializer_list<std::vector<uint32_t>> laterTechniques, const std::vector<uint32_t>& description) {
    // The techniques lie one behind the other, each closed by its own zero. The extra zero after
    // the last stands where another technique would begin and so ends the program.
    program.Add(technique0);
    for (const std::vector<uint32_t>& technique : laterTechniques) program.Add(technique);
    program.Add({0});
    effect.Add(description);
    names.reserve(parameters.size() + 1);
    // A name that lies above 2 GB takes a registered number here, which the destructor gives back.
    for (const char* parameter : parameters) names.push_back(Word32<const char>{AddressWord(parameter)});
    // A null word closes the list of names.
    names.push_back(Word32<const char>{0});
    // Both blocks are finished only now, when nothing more will be added, because the method
    // receives pointers into the vectors.
    method = new RenderMethod(program.Finish(), effect.Finish(), nullptr, names.data(), 1, name);
  }
  // The method goes first, while the names and blocks it was given still exist. The vectors
  // themselves are freed after this body.
  ~BuiltIn() {
    delete method;
    for (Word32<const char>& name : names) name.Clear();
  }
  // A copy would delete the same method twice, and its method would still point into the other
  // object's vectors.
  BuiltIn(const BuiltIn&) = delete;
  BuiltIn& operator=(const BuiltIn&) = delete;

 private:
  SizedWords program, effect;
  std::vector<Word32<const char>> names;
  RenderMethod* method = nullptr;
};

// The vertex sizes follow from the formats: three floats and a colour take 16 bytes, one set of
// two floats makes 24 and a second makes 32. These are the strides given to the streams below.
constexpr uint32_t kPositionColour = 0x42;          // position, diffuse colour
constexpr uint32_t kPositionColourTexture = 0x142;  // and one texture set
constexpr uint32_t kPositionColourTwoSets = 0x242;  // and two

// Apart from the set-up, each instruction outside a pass block uses up one argument, so the order
// here must follow the parameter names. The nop passes over argument 0, \"Parameters\", the matrix
// operation meets argument 1, \"MVPMatrix\", and the three streams meet arguments 4 to 6. The
// stream formats are 0 because the shader's declaration describes the vertices.
std::vector<uint32_t> SingleDrawTextureTechnique() {
  return Join({Op(kTechniqueSetUp, {0, kUnfilledWord}), Op(kNop), Op(kVertexMatrix, {0}), Op(kStateBlock),
               Op(kTexture, {0, 0}), Stream(0, 16, 0), Stream(1, 4, 0), Stream(2, 8, 0), Ending(Op(kDraw, {0}))});
}

// The first five nops pass over the parameters and the four matrices, so the state block meets
// argument 5. The nop after it skips the vertices, argument 6, which the pass block fetches by
// number, and the indices meet argument 7. Operands 2, 3 and 4 in the pass block number the model,
// view and projection matrices.
std::vector<uint32_t> GouraudFixed() {
  return Join({Op(kTechniqueSetUp, {1, kUnfilledWord}), Op(kNop), Op(kNop), Op(kNop), Op(kNop), Op(kNop),
               Op(kStateBlock33), Op(kNop), Indices(),
               Ending(PassBlock(kPassDrawIndexed, {Join({ArgumentStreamOp(16, kPositionColour, 6),
                                                         Op(kWorldTransform, {2}), Op(kViewTransform, {3}),
                                                         Op(kProjectionTransform, {4})}),
                                                   Op(kLighting, {kUnusedArgument, 0})}))});
}

// Each matrix fills four constants, so the start registers go up in fours: 0 for the MVP matrix,
// then 4, 8 and 12 for model, view and projection. The shader from Transform reads c0 to c3.
std::vector<uint32_t> TextureShader() {
  return Join({Op(kTechniqueSetUp, {0, kUnfilledWord}), Op(kNop), Op(kVertexMatrix35, {0}), Op(kStateBlock33),
               Op(kTexture32, {0, 0}), Op(kVertexMatrix35, {4}), Op(kVertexMatrix35, {8}), Op(kVertexMatrix35, {12}),
               Stream(0, 24, kPositionColourTexture), Indices(), Ending(Op(kDrawIndexed, {0}))});
}

// Keeps the argument order of TextureShader, with nops for what the shader alone takes in.
// Arguments 4 to 7, the matrices and the vertices, are skipped here and fetched by number inside
// the pass block.
std::vector<uint32_t> TextureFixed() {
  return Join({Op(kTechniqueSetUp, {1, kUnfilledWord}), Op(kNop), Op(kNop), Op(kStateBlock33), Op(kTexture32, {0, 0}),
               Op(kNop), Op(kNop), Op(kNop), Op(kNop), Indices(),
               Ending(PassBlock(kPassDrawIndexed, {Join({ArgumentStreamOp(24, kPositionColourTexture, 7),
                                                         Op(kWorldTransform, {4}), Op(kViewTransform, {5}),
                                                         Op(kProjectionTransform, {6})}),
                                                   Op(kLighting, {kUnusedArgument, 0})}))});
}

std::vector<uint32_t> TextureBlurTechnique(bool fixedFunction) {
  // For the fixed-function technique a constant upload becomes a nop and is not dropped: the nop
  // still uses up its argument, so the vertices stay at argument 12 and the indices at 13.
  const auto constant = [&](std::vector<uint32_t> words) { return fixedFunction ? Op(kNop) : words; };
  return Join({Op(kTechniqueSetUp, {fixedFunction ? 1u : 0u, kUnfilledWord}), Op(kNop), Op(kStateBlock33),
               Op(kTexture, {0, 0}), constant(Op(kVertexMatrix35, {0})), constant(Op(kVertexConstants31, {4, 4})),
               constant(Op(kVertexConstants31, {5, 4})), constant(Op(kVertexMatrix35, {6})),
               constant(Op(kVertexMatrix35, {10})), constant(Op(kVertexMatrix35, {14})),
               constant(Op(kVertexMatrix35, {18})), constant(Op(kPixelConstants73, {0, 4})),
               constant(Op(kPixelConstants73, {1, 4})), Stream(0, 32, kPositionColourTwoSets), Indices(),
               Ending(Op(kDrawIndexed, {0}))});
}

using namespace Declaration;

// Built at program start, in this order; the list holds the last first.
BuiltIn singleDrawTexture(
    "SingleDrawTexture", {"Parameters", "MVPMatrix", "State", "Texture", "Coordinates", "Colours", "STQ"},
    SingleDrawTextureTechnique(), {SingleDrawTextureTechnique()},
    Description({Stream(0), Reg(0, kFloat4), Stream(1), Reg(5, kColour), Stream(2), Reg(7, kFloat2), kEnd},
                {ShaderTechnique(Shader::Transform(1, false), true),
                 ShaderTechnique(Shader::Transform(1, false), true)}));

// Slot 0 is the shader technique and slot 1 the fixed-function one, in the program and in the
// description alike.
BuiltIn gouraud("Gouraud",
                {"Parameters", "MVPMatrix", "ModelMatrix", "ViewMatrix", "ProjectionMatrix", "State",
                 "InterleavedVertices", "Indices"},
                Join({Op(kTechniqueSetUp, {0, kUnfilledWord}), Op(kNop), Op(kVertexMatrix35, {0}),
                      Op(kVertexMatrix35, {4}), Op(kVertexMatrix35, {8}), Op(kVertexMatrix35, {12}),
                      Op(kStateBlock33), Stream(0, 16, kPositionColour), Indices(), Ending(Op(kDrawIndexed, {0}))}),
                {GouraudFixed()},
                Description({Stream(0), Reg(0, kFloat3), Reg(5, kColour), kEnd},
                            {ShaderTechnique(Shader::Transform(0, false), false),
                             FixedTechnique(kPositionColour, false)}));

// Slots 2 and 3 repeat 0 and 1. The repetition has to appear in both the program and the
// description, since a slot number picks from both.
BuiltIn texture("Texture",
                {"Parameters", "MVPMatrix", "State", "Texture", "ModelMatrix", "ViewMatrix", "ProjectionMatrix",
                 "InterleavedVertices", "Indices"},
                TextureShader(), {TextureFixed(), TextureShader(), TextureFixed()},
                Description({Stream(0), Reg(0, kFloat3), Reg(5, kColour), Reg(7, kFloat2), kEnd},
                            {ShaderTechnique(Shader::Transform(1, false), true),
                             FixedTechnique(kPositionColourTexture, true),
                             ShaderTechnique(Shader::Transform(1, false), true),
                             FixedTechnique(kPositionColourTexture, true)}));

// State and texture come before the matrix here, so the MVP matrix is argument 3, not 1 as in the
// other methods. The offsets go to c4 and c5 and the four blur matrices start at c6, c10, c14 and
// c18.
BuiltIn textureBlur("TextureBlur",
                    {"Parameters", "State", "Texture", "MVPMatrix", "BlurOffset03", "BlurOffset12", "BlurMatrix0",
                     "BlurMatrix1", "BlurMatrix2", "BlurMatrix3", "WeightConst03", "WeightConst12",
                     "InterleavedVertices", "Indices"},
                    TextureBlurTechnique(false), {TextureBlurTechnique(true)},
                    Description({Stream(0), Reg(0, kFloat3), Reg(5, kColour), Reg(7, kFloat2), Reg(8, kFloat2), kEnd},
                                {ShaderTechnique(Shader::Transform(0, true), true),
                                 FixedTechnique(kPositionColourTwoSets, true)}));

}  // namespace

void RenderMethod::BindBuiltIns() {
  // A method that already has its technique table is passed over, so a second call does not bind
  // it again. The built-ins come before the waiting copies, so a copy made from one of them finds
  // its parent bound.
  for (RenderMethod* method = BuiltInListHead(); method; method = method->next.get())
    if (!method->techniqueTable) Bind(method, nullptr);
  while (RenderMethod* waiting = PendingCopiesHead()) {
    // The head moves on before the link is cleared, as the rest of the list would be lost
    // otherwise. Each copy is off the list before it is filled, and the loop reads the head afresh
    // each time.
    PendingCopiesHead() = waiting->next.get();
    waiting->next.Clear();
    waiting->CopyFromParent();
  }
}

// The methods stay in the list, so BindBuiltIns can walk it again. The link is read after Unbind,
// which must therefore leave it alone.
void RenderMethod::UnbindBuiltIns() {
  for (RenderMethod* method = BuiltInListHead(); method; method = method->next.get()) Unbind(method);
}

// Compares whole names with case and returns null when none matches; a method without a name is
// passed over. The wanted name itself must not be null.
RenderMethod* RenderMethod::FindBuiltIn(const char* wanted) {
  for (RenderMethod* method = BuiltInListHead(); method; method = method->next.get())
    if (method->name.get() && std::strcmp(method->name.get(), wanted) == 0) return method;
  return nullptr;
}

}  // namespace QXGL
