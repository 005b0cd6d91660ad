/*
 * Feeds small model descriptions to modgen::ModelModuleText and looks for exact fragments of the
 * module text it writes. The tests of accepted models also hand a result to
 * modgen::parseModuleText, so a fragment that looks right but sits in a text the module reader
 * refuses still fails. Fragments are matched to the byte, including the two-space indent and the
 * generated names, so a change of layout in the encoder shows up here even when its meaning is the
 * same. The last test goes the other way, with descriptions that must be refused and the exact
 * message for each.
 */
#include "modgen/model_encoder.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "modgen/module_text.h"

namespace {

// Comment lines and blank lines do not count as statements, so the first text is a model although
// its model line is the third. In the second text a section line comes first, and the model line
// after it no longer matters.
TEST(ModelTextTest, AModelTextIsToldApartByItsFirstStatement) {
  EXPECT_TRUE(modgen::IsModelText("# a figure\n\nmodel fig\n"));
  EXPECT_FALSE(modgen::IsModelText("section .data\nmodel fig\n"));
  // With no statement at all there is nothing to mark the text as a model, so the answer is false
  // rather than a failure.
  EXPECT_FALSE(modgen::IsModelText(""));
}

// One model that uses many statement kinds at once: a state, coloured vertices, indices, floats,
// words, a library symbol, a texture group and an assignment. The hyphen in the model's name is
// deliberate input, since the module text also uses a minus sign for addends and must still read
// the name as one symbol.
TEST(ModelTextTest, TheModuleTextOfAModelReadsAsAModule) {
  std::string text, error;
  ASSERT_TRUE(modgen::ModelModuleText("model odd-name\ngeoprim Draw\nstate SetCullMode=1\nvertices\n"
                                      "vertex 0 0 0 0xFF00FF00\nindices 0 0 0\nfloats 1 2\nwords 3\n"
                                      "library QXGL::ViewPort::gpModelMatrix\ntexture skin ab\n"
                                      "assign QXGL::gLibraryFlag 7\n",
                                      "f", &text, &error))
      << error;
  modgen::Module module;
  // The generated text is printed on failure because the reader's message gives a line of that
  // text, not of the model description.
  EXPECT_TRUE(modgen::parseModuleText(text, "f", &module, &error)) << error << "\n" << text;
}

// The palette line counts entries by their number of bones: three-bone entries first, then
// two-bone, then one-bone. So 1 1 1 asks for three entry lines in that order, with three, two and
// one pairs of bone and weight. The vertex's fourth value, 2, picks the last entry, and the bones
// line gives 3 bones, which covers the highest bone named, 2.
constexpr char kSkinned[] =
    "model arm\nskinned arm_skin software\npalette 1 1 1\nentry 0 0.5 1 0.25 2 0.25\nentry 2 0.5 1 0.5\n"
    "entry 1 1\nbones Bones 3\nstate SetCullEnable=0\nvertices\nvertex 0 0 0 2 0xFF00FF00\nindices 0 0 0\n";

// Each palette entry word is its weight with the bone in the low byte; the
// mesh's method is written into the module, its vertices in the program.
TEST(ModelTextTest, ASkinnedMeshWritesItsPaletteAndItsOwnMethod) {
  std::string text, error;
  // The assertion has to stop the test here: after a refusal the searches below would only report
  // missing fragments and hide the real error.
  ASSERT_TRUE(modgen::ModelModuleText(kSkinned, "f", &text, &error)) << error;
  // 0.5 is 0x3F000000, 0.25 0x3E800000 and 1 0x3F800000.
  EXPECT_NE(text.find("word 1056964608 1048576001 1048576002 0\n"), std::string::npos) << text;
  // The second entry is bone 2 at 0.5, then bone 1 at 0.5: 0x3F000000 + 2 = 1056964610 and
  // 0x3F000000 + 1 = 1056964609. The pairs keep the order of the description and are not sorted by
  // bone, and zero words fill the row up to four.
  EXPECT_NE(text.find("word 1056964610 1056964609 0 0\n"), std::string::npos) << text;
  // A single bone at full weight: 0x3F800000 + 1 = 1065353217, followed by three zero words.
  EXPECT_NE(text.find("word 1065353217 0 0 0\n"), std::string::npos) << text;
  EXPECT_NE(text.find("local \"arm_skin\" RenderMethod"), std::string::npos) << text;
  // The 32 is the size of one vertex in bytes: four floats for the position and entry, three for
  // the normal and one colour word, 8 x 4. The 1 near the end is the vertex count, because the
  // triangle 0 0 0 names a single corner.
  EXPECT_NE(text.find("softskin 0 32 86 model0_g0_0_a5 1 -1"), std::string::npos) << text;
  // An import of the same name would make the method an outside symbol as well as a local one, so
  // the text must not hold it.
  EXPECT_EQ(text.find("import \"arm_skin\""), std::string::npos) << "the method is the module's own";
  modgen::Module module;
  EXPECT_TRUE(modgen::parseModuleText(text, "f", &module, &error)) << error << "\n" << text;
}

// A software-skinned box is written lit: each face its own four corners with
// its outward normal before the colour, the program's shader technique
// loads the model matrix and the body light block ("gpIrradiance", its last
// argument) for its vertex program, and the unlit fixed-function technique
// follows it.
TEST(ModelTextTest, ASoftwareSkinnedMeshIsLitByTheBodyLightBlock) {
  // The source is left open after the vertices line so that the loop can add the eight corners and
  // the indices can follow them.
  std::string source =
      "model box\nskinned box_skin software\npalette 0 0 1\nentry 0 1\nbones Bones 1\nstate S\nvertices\n";
  // The bits of c choose the signs: bit 0 for x, bit 1 for y and bit 2 for z. Corner 5, binary
  // 101, becomes 1 -1 1. The indices below rely on this numbering.
  for (int c = 0; c < 8; ++c)
    source += "vertex " + std::to_string(c & 1 ? 1 : -1) + " " + std::to_string(c & 2 ? 1 : -1) + " " +
              std::to_string(c & 4 ? 1 : -1) + " 0 0xFF808080\n";
  // Twelve triangles, two in a row for each of the six faces. The eight source vertices cannot
  // carry one normal per face, so the encoder must split them into 6 x 4 = 24.
  source += "indices 0 1 3 0 3 2 4 6 7 4 7 5 0 4 5 0 5 1 2 3 7 2 7 6 0 2 6 0 6 4 1 5 7 1 7 3\n";
  std::string text, error;
  ASSERT_TRUE(modgen::ModelModuleText(source, "f", &text, &error)) << error;
  // The order of the parameter names is the order of the arguments, counted from 0. Vertices is
  // the sixth name, which is why the vertex data is found under model0_g0_0_a5 below.
  EXPECT_NE(text.find("pcode Parameters Layout Bones MVPMatrix State Vertices Indices ModelMatrix ViewMatrix "
                      "ProjectionMatrix Irradiance\n  technique 0\n"),
            std::string::npos)
      << text;
  // The fragment runs from the matrix load to the next technique line, so it also fixes the order:
  // both loads come before the draw, and nothing stands between the draw and technique 1.
  EXPECT_NE(text.find("  vsmatrix 4 ModelMatrix\n  nop\n  nop\n  vsconst 8 40 Irradiance\n  drawindexed\n  technique 1\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("import \"gpIrradiance\""), std::string::npos) << text;
  // The same 32-byte vertices as in the unlit-looking one-triangle mesh, but 24 of them after the
  // split by faces.
  EXPECT_NE(text.find("softskin 0 32 86 model0_g0_0_a5 24 -1"), std::string::npos) << text;
  // The first face (z = -1): corner 0 with the normal -z, then its colour.
  EXPECT_NE(text.find("local model0_g0_0_a5\n  float -1\n  float -1\n  float -1\n  float 0\n  float 0\n  float 0\n"
                      "  float -1\n  word 0xFF808080\n"),
            std::string::npos)
      << text;
  modgen::Module module;
  EXPECT_TRUE(modgen::parseModuleText(text, "f", &module, &error)) << error << "\n" << text;
}

// A shadow mesh binds the render facade's shadow colour after its matrix:
// the device program loads it into c92 and writes it as the colour, the
// software technique skips it, and the vertices move one argument on.
TEST(ModelTextTest, AShadowSkinnedMeshDrawsInTheShadowColour) {
  // The two-bone entry gives bone 0 twice, with weights 1 and 0. A two-bone entry must have both
  // pairs even when the second adds nothing.
  const std::string source =
      "model s\nskinned s_skin device shadow\npalette 0 1 0\nentry 0 1 0 0\nbones Bones 1\nstate S\nvertices\n"
      "vertex 0 0 0 0 0x66000000\nindices 0 0 0\n";
  std::string text, error;
  ASSERT_TRUE(modgen::ModelModuleText(source, "f", &text, &error)) << error;
  // ShadowColour comes in as argument 4, so State becomes 5 and Vertices 6. The data therefore
  // ends in a6 here, where the unshadowed mesh has a5.
  EXPECT_NE(text.find("pcode Parameters Layout Bones MVPMatrix ShadowColour State Vertices"), std::string::npos)
      << text;
  EXPECT_NE(text.find("vsconst 92 4 ShadowColour"), std::string::npos) << text;
  EXPECT_NE(text.find("mov oD0, c92"), std::string::npos) << text;
  // Finding the c92 line alone would not prove much: a copy of the vertex colour elsewhere in the
  // program could still overwrite the shadow colour.
  EXPECT_EQ(text.find("mov oD0, v1"), std::string::npos) << text;
  // A shadow vertex has no normal: four floats and a colour word make 5 x 4 = 20 bytes. The
  // description asks for device skinning, yet the module still holds this software path.
  EXPECT_NE(text.find("softskin 0 20 70 model0_g0_0_a6 1 -1\n  nop\n  state State"), std::string::npos) << text;
  EXPECT_NE(text.find("import \"gShadowColour\""), std::string::npos) << text;
  modgen::Module module;
  EXPECT_TRUE(modgen::parseModuleText(text, "f", &module, &error)) << error << "\n" << text;
}

// A textured mesh's vertices carry a normal and two texture coordinates
// (40 bytes, format 0x156) and its texture argument sits between the state
// and the vertices, where the program's texture instruction reads it.
TEST(ModelTextTest, ATexturedSkinnedMeshBindsItsTexture) {
  // The texture statement defines the group TORS, and the later tars statement refers to it, so it
  // has to come first. The vertex has two more values than an untextured one, 0.25 and 0.75, which
  // follow the colour.
  const std::string source =
      "model arm\ntexture TORS TORS\nskinned arm_skin software textured\npalette 0 0 1\nentry 0 1\n"
      "bones Bones 1\nstate SetCullEnable=0\ntars TORS\nvertices\nvertex 0 0 0 0 0xFFFFFFFF 0.25 0.75\n"
      "indices 0 0 0\n";
  std::string text, error;
  ASSERT_TRUE(modgen::ModelModuleText(source, "f", &text, &error)) << error;
  EXPECT_NE(text.find("pcode Parameters Layout Bones MVPMatrix State Texture Vertices Indices"), std::string::npos)
      << text;
  // The 40 bytes are ten words: four floats for position and entry, three for the normal, the
  // colour and two coordinates. 342 is the decimal form of 0x156. With Texture added before it,
  // Vertices is argument 6, hence a6.
  EXPECT_NE(text.find("softskin 0 40 342 model0_g0_0_a6 1 -1\n  state State\n  texture 0 48 Texture\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("word 8 1 342\n"), std::string::npos) << text;
  // Its one triangle has no area: the normal is +y.
  EXPECT_NE(text.find("local model0_g0_0_a6\n  float 0\n  float 0\n  float 0\n  float 0\n  float 0\n  float 1\n"
                      "  float 0\n  word 0xFFFFFFFF\n  float 0.25\n  float 0.75\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find(" 1 model0_tars0 "), std::string::npos) << "the TARs of TORS as the fifth argument\n" << text;
  modgen::Module module;
  EXPECT_TRUE(modgen::parseModuleText(text, "f", &module, &error)) << error << "\n" << text;
}

// "parameter" names the argument above it as a model parameter: the record
// begins with the table's address and count; an entry holds the name, the
// value's size in bytes, a zero word and the value (the argument's data).
TEST(ModelTextTest, ParametersMakeTheModelsParameterTable) {
  std::string text, error;
  // A parameter line applies to the argument directly above it. Four floats give a value of 4 x 4
  // = 16 bytes and two words give 2 x 4 = 8, the sizes the table below must show.
  ASSERT_TRUE(modgen::ModelModuleText("model quad\ngeoprim M\nfloats 1 1 1 1\nparameter Coordinate4::ColourScale\n"
                                      "words 5 6\nparameter Count\nvertices\nvertex 0 0 0\n",
                                      "f", &text, &error))
      << error;
  EXPECT_NE(text.find("object \"quad\" Model\n  word model0_parameters 2 1\n"), std::string::npos) << text;
  // The entries keep the order of the parameter lines, and each value is a reference to the
  // argument's own data block, a1 and a2, so the data is not written twice.
  EXPECT_NE(text.find("local model0_parameters\n  word model0_parameter0 16 0 model0_g0_0_a1\n"
                      "  word model0_parameter1 8 0 model0_g0_0_a2\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("local model0_parameter0\n  string \"Coordinate4::ColourScale\"\n"), std::string::npos) << text;
  modgen::Module module;
  EXPECT_TRUE(modgen::parseModuleText(text, "f", &module, &error)) << error << "\n" << text;
  ASSERT_TRUE(modgen::ModelModuleText("model plain\ngeoprim M\nvertices\nvertex 0 0 0\n", "f", &text, &error));
  // Without parameters the record has zeros for both the address and the count, and no table is
  // named.
  EXPECT_NE(text.find("object \"plain\" Model\n  word 0 0 1\n"), std::string::npos) << text;
}

// "parameter GeoPrimState" after a state makes that block the model's own:
// its text gains the model's number as its "UID" (so no other model of the
// module shares it and the loader releases it), the table's entry points at
// it, and the model's other states so named share it, skinned ones too.
TEST(ModelTextTest, AModelsOwnStateIsItsGeoPrimStateParameter) {
  // Model a has three users of the block, two plain geoprims and a skinned mesh; model b has one.
  // Model c writes the same state text without the parameter line, to show that it stays on the
  // shared block. All five states start out as S=1, so only the parameter line can tell them
  // apart.
  std::string text, error;
  ASSERT_TRUE(modgen::ModelModuleText("model a\ngeoprim M\nstate S=1\nparameter GeoPrimState\nvertices\nvertex 0 0 0\n"
                                      "geoprim M\nstate S=1\nparameter GeoPrimState\nvertices\nvertex 1 0 0\n"
                                      "skinned a_skin device\npalette 0 0 1\nentry 0 1\nbones B 1\nstate S=1\n"
                                      "parameter GeoPrimState\nvertices\nvertex 0 0 0 0 0xFF000000\nindices 0 0 0\n"
                                      "model b\ngeoprim M\nstate S=1\nparameter GeoPrimState\nvertices\nvertex 0 0 0\n"
                                      "model c\ngeoprim M\nstate S=1\nvertices\nvertex 0 0 0\n",
                                      "f", &text, &error))
      << error;
  EXPECT_NE(text.find("runtime QXGL::GeoPrimState \"S=1\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("runtime QXGL::GeoPrimState \"S=1;UID=1\"\n"), std::string::npos) << text;
  EXPECT_NE(text.find("runtime QXGL::GeoPrimState \"S=1;UID=2\"\n"), std::string::npos) << text;
  // The value takes 4 bytes, one address, and the entry points at the runtime block itself instead
  // of a local argument. The UID counts models from 1 while the local names count from 0, so
  // model0 goes with UID=1.
  EXPECT_NE(text.find("local model0_parameters\n  word model0_parameter0 4 0 \"RUNTIME_ALLOC::S=1;UID=1\"\n"
                      "local model0_parameter0\n  string \"GeoPrimState\"\n"),
            std::string::npos)
      << text;
  EXPECT_NE(text.find("object \"a\" Model\n  word model0_parameters 1 1\n"), std::string::npos) << text;
  EXPECT_NE(text.find("local model1_parameters\n  word model1_parameter0 4 0 \"RUNTIME_ALLOC::S=1;UID=2\"\n"),
            std::string::npos)
      << text;
  // Model a's three geoprims and model b's draw with their models' blocks, model c with the shared one.
  size_t uses[3] = {};
  // The leading 1 in the search text picks out argument entries. The parameter tables have a 0
  // before the same name and are passed over. Stepping at by one after a match keeps find from
  // returning the same place again.
  for (size_t at = 0; (at = text.find(" 1 \"RUNTIME_ALLOC::S=1", at)) != std::string::npos; ++at) {
    const char next = text[at + std::strlen(" 1 \"RUNTIME_ALLOC::S=1")];
    // A closing quote straight after S=1 means the shared block and goes to slot 0. Otherwise the
    // digit behind UID= is the slot, so UID=2 adds to uses[2]. This reads one digit, which is
    // enough for the three models here.
    ++uses[next == '"' ? 0 : text[at + std::strlen(" 1 \"RUNTIME_ALLOC::S=1;UID=")] - '0'];
  }
  EXPECT_EQ(uses[0], 1u) << text;
  EXPECT_EQ(uses[1], 3u) << text;
  EXPECT_EQ(uses[2], 1u) << text;
  modgen::Module module;
  EXPECT_TRUE(modgen::parseModuleText(text, "f", &module, &error)) << error << "\n" << text;
}

// A fault found in a statement carries that statement's line. One that can only be seen once a
// skinned mesh is complete, such as missing bones or an index past the vertices, carries the line
// of its skinned statement. A local model that is nobody's child is reported with the source name
// alone.
TEST(ModelTextTest, FaultsNameTheSourceAndLine) {
  const struct {
    // Written so that the fault meant is the first one met. For example, the palette counts 8 8 7
    // are within 22 one by one and fail only by their sum, 23.
    const char* text;
    // The whole message, starting with the source name f that the loop passes in, then the line
    // counted from 1.
    const char* message;
  } rows[] = {
      {"part a\n", "f:1: part before the first model"},
      {"model a\nvertex 0 0 0\n", "f:2: vertex outside a geoprim"},
      {"model a\ngeoprim M\nvertex 0 0 0\n", "f:3: vertex outside a vertices argument"},
      {"model a\ngeoprim M\nvertices\nvertex 0 0x1 0\n", "f:4: a vertex position is three numbers"},
      {"model a\ngeoprim M\nvertices\nvertex 0 0 zero\n", "f:4: 'zero' is not a vertex value"},
      {"model a\ngeoprim M\nindices 70000\n", "f:3: an index is 0..65535"},
      {"model a\nchild same b\n", "f:2: no model b before this one"},
      {"model b\nmodel a\nchild same b\nmodel c\nchild local b\n", "f:5: b is already a child"},
      {"model b local\nmodel a\n", "f: the local model b is nobody's child"},
      {"model a\ntexture skin toolong\n", "f:2: a shape name has at most four characters: toolong"},
      {"model a\nmodel a\n", "f:2: a second model a"},
      {"model a\ngeoprim M\npart p\n", "f:3: a part after geoprims outside any part"},
      {"model a\nvariations 0\n", "f:2: variations 1..256"},
      {"model a\nmatrix 1 0 0\n", "f:2: matrix wants 16 numbers"},
      {"model a\nwobble\n", "f:2: unknown statement wobble"},
      {"model a\nparameter P\n", "f:2: parameter after no argument"},
      {"model a\ngeoprim M\nvertices\nparameter P\n", "f:4: a parameter's value is a floats or words argument"},
      {"model a\ngeoprim M\nfloats 1\nparameter P\nparameter Q\n", "f:5: the argument is already parameter P"},
      {"model a\ngeoprim M\nfloats 1\nparameter P\nfloats 2\nparameter P\n", "f:6: a second parameter P"},
      {"model a\ngeoprim M\nfloats 1\nparameter\n", "f:4: expected: parameter NAME"},
      {"model a\ngeoprim M\nfloats 1\nparameter GeoPrimState\n", "f:4: parameter GeoPrimState names no state above it"},
      {"model a\ngeoprim M\nstate S=1\nparameter GeoPrimState\ngeoprim M\nstate S=2\nparameter GeoPrimState\n",
       "f:7: the model's GeoPrimState is 'S=1;UID=1', not 'S=2;UID=1'"},
      {"# nothing\n", "f:1: no model"},
      {"model a\ngeoprim M\ntars skin\n", "f:3: no texture group skin before this line"},
      {"model a\ntexture skin ab\ngeoprim M\ntars\n", "f:4: expected: tars GROUP"},
      {"model a\nskinned s wobbly\n", "f:2: expected: skinned NAME software|device [textured|shadow]"},
      {"model a\nskinned s software shiny\n", "f:2: expected: skinned NAME software|device [textured|shadow]"},
      {"model a\nskinned s device textured\n", "f:2: a textured skinned mesh is skinned in software"},
      {"model a\nskinned s software shadow\n", "f:2: a shadow skinned mesh is skinned on the device"},
      {"model a\ntexture t t\nskinned s software\ntars t\n", "f:4: tars in a skinned mesh"},
      {"model a\nskinned s software textured\npalette 0 0 1\nvertices\nvertex 0 0 0 0 0xFF\n",
       "f:5: a textured skinned vertex is: X Y Z ENTRY 0xCOLOUR U V"},
      {"model a\nskinned s software textured\npalette 0 0 1\nentry 0 1\nbones B 1\nstate S\nvertices\n"
       "vertex 0 0 0 0 0x1 0 0\nindices 0 0 0\n",
       "f:2: the skinned mesh s wants one tars statement"},
      {"model a\ngeoprim M\npalette 1 0 0\n", "f:3: palette outside a skinned mesh"},
      {"model a\nskinned s software\nfloats 1\n", "f:3: floats in a skinned mesh"},
      {"model a\nskinned s software\npalette 0 0 0\n", "f:3: a palette of 1..129 entries"},
      {"model a\nskinned s device\npalette 0 23 0\n", "f:3: a palette of 1..22 entries"},
      {"model a\nskinned s device\npalette 8 8 7\n", "f:3: a palette of 1..22 entries"},
      {"model a\nskinned s software\nentry 0 1\n", "f:3: entry before the palette"},
      {"model a\nskinned s software\npalette 0 1 0\nentry 0 1\n", "f:4: entry 0 wants 2 bones and weights"},
      {"model a\nskinned s software\npalette 0 0 1\nentry 0 1\nentry 0 1\n", "f:5: more entries than the palette"},
      {"model a\nskinned s software\npalette 0 0 1\nvertices\nvertex 0 0 0 1 0xFF\n",
       "f:5: a vertex names entry 1 past its palette"},
      {"model a\nskinned s software\npalette 0 0 1\nvertices\nvertex 0 0 0 0\n",
       "f:5: a skinned vertex is: X Y Z ENTRY 0xCOLOUR"},
      {"model a\nskinned s software\npalette 0 0 1\nentry 3 1\nbones B 2\nstate S\nvertices\nvertex 0 0 0 0 0x1\n"
       "indices 0\n",
       "f:2: the skinned mesh s names bone 3 of 2"},
      {"model a\nskinned s software\npalette 0 0 1\nentry 0 1\nbones B 2\nvertices\nvertex 0 0 0 0 0x1\n",
       "f:2: the skinned mesh s wants one state, one vertices and one indices statement"},
      {"model a\nskinned s software\npalette 0 0 1\nentry 0 1\n", "f:2: the skinned mesh s wants its bones"},
      {"model a\nskinned s software\nmodel b\nskinned s software\n", "f:4: a second skinned mesh s"},
      {"model a\nskinned s software\npalette 0 0 1\nentry 0 1\nbones B 1\nstate S\nvertices\nvertex 0 0 0 0 0x1\n"
       "indices 0 1 0\n",
       "f:2: the skinned mesh s names vertex 1 of 1"},
  };
  for (const auto& row : rows) {
    std::string text, error;
    // The description is printed with both checks, since the rows have no names of their own to
    // tell which one failed.
    EXPECT_FALSE(modgen::ModelModuleText(row.text, "f", &text, &error)) << row.text;
    EXPECT_EQ(error, row.message) << row.text;
  }
}

}  // namespace
