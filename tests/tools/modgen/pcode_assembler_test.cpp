/*
 * Feeds small text programs to the PCode assembler and checks the words that come out, or the
 * message a bad program is refused with. Most tests go through Assemble, which splits the lines,
 * passes them in order, closes with Finish and copies the words out. The words are compared with a
 * built-in render method's program and with lists typed by hand, and are run through the runtime's
 * own CheckProgram. One test reaches the assembler through parseModuleText instead, and the last
 * passes its output on as fuzz seeds.
 */
#include "modgen/pcode_assembler.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

#include "fuzz_seed.h"
#include "modgen/module_text.h"
#include "qxgl/methods/pcode.h"
#include "qxgl/methods/render_method.h"

namespace {

std::vector<std::string> Split(const std::string& line) {
  std::istringstream stream(line);
  std::vector<std::string> words;
  for (std::string word; stream >> word;) words.push_back(word);
  return words;
}

// Assembles lines after "pcode ARGUMENTS"; false with the message.
bool Assemble(const std::string& arguments, const std::vector<std::string>& lines, std::vector<uint32_t>* words,
              std::string* error) {
  modgen::PcodeAssembler assembler(Split(arguments));
  // Stops at the first refused line, so the message is that line's and *words keeps what it held
  // before.
  for (const std::string& line : lines)
    if (!assembler.Line(Split(line), error)) return false;
  // Some faults show only when the lines run out, such as a technique still open, so a program is
  // accepted only after Finish.
  if (!assembler.Finish(error)) return false;
  words->clear();
  for (const modgen::PcodeWord& word : assembler.Words()) words->push_back(word.value);
  return true;
}

// The order matters: instructions take the arguments in turn, starting again in each technique,
// and nop passes one over. In technique 1 below, five nops skip Parameters and the four matrices,
// so state lands on State.
const char* kGouraudArguments =
    "Parameters MVPMatrix ModelMatrix ViewMatrix ProjectionMatrix State InterleavedVertices Indices";

// Both techniques of the built-in "Gouraud" as text: the one test text of
// that program, checked against the built-in's own words.
const std::vector<std::string> kGouraud = {
    "technique 0", "nop", "vsmatrix 0 MVPMatrix", "vsmatrix 4 ModelMatrix", "vsmatrix 8 ViewMatrix",
    "vsmatrix 12 ProjectionMatrix", "state State", "stream 0 16 0x42 InterleavedVertices", "indices Indices",
    "drawindexed",
    "technique 1", "nop", "nop", "nop", "nop", "nop", "state State", "nop", "indices Indices",
    "passblock drawindexed", "argstream 0 16 0x42 InterleavedVertices", "world ModelMatrix", "view ViewMatrix",
    "projection ProjectionMatrix", "nextpass", "lighting none off", "endpass"};

TEST(PcodeAssembler, WritesTheWordsOfTheBuiltInGouraudProgram) {
  std::vector<uint32_t> words;
  std::string error;
  ASSERT_TRUE(Assemble(kGouraudArguments, kGouraud, &words, &error)) << error;
  // The built-in method's program, typed instruction by instruction, unbound here.
  const QXGL::RenderMethod* gouraud = QXGL::RenderMethod::FindBuiltIn("Gouraud");
  ASSERT_NE(gouraud, nullptr);
  const uint32_t* program = gouraud->program.get();
  ASSERT_NE(program, nullptr);
  // The word just before the program holds its length in bytes, so dividing by 4 gives the number
  // of words to compare.
  EXPECT_EQ(words, std::vector<uint32_t>(program, program + program[-1] / 4));
  QXGL::PCode::ProgramShape shape;
  EXPECT_TRUE(QXGL::PCode::CheckProgram(words.data(), static_cast<uint32_t>(words.size()), 8, "gouraud", &shape));
  EXPECT_EQ(shape.techniques, 2);
  EXPECT_EQ(shape.words, words.size());
}

// The skinning instructions, with the operand words the interpreter reads
// typed from their layouts; the program passes the reader's check.
TEST(PcodeAssembler, WritesTheSkinningInstructions) {
  std::vector<uint32_t> words;
  std::string error;
  ASSERT_TRUE(Assemble("Parameters Layout Bones Skin",
                       {"technique 1", "nop", "palettelayout 2 1 3 Layout", "paletteconstants 4 88 Bones",
                        "softskin 0 20 0x46 0 12 -1", "draw"},
                       &words, &error))
      << error;
  const uint32_t unfilled = 0xFFFFFFFFu;
  // Header's second argument counts the instruction's words including the header itself: 3 for
  // technique, with two words after it, and 12 for softskin, with eleven. After draw's one operand
  // word, two zero words close the list.
  const std::vector<uint32_t> expected = {
      QXGL::PCode::Header(69, 3), 1, unfilled, QXGL::PCode::Header(1, 1), QXGL::PCode::Header(28, 4), 2, 1, 3,
      QXGL::PCode::Header(19, 3), 4, 88, QXGL::PCode::Header(75, 12), 0, 20, 0x46, unfilled, 0, 0, 12, unfilled, 0,
      unfilled, 0, QXGL::PCode::Header(47, 2), 0, 0, 0};
  EXPECT_EQ(words, expected);
  ASSERT_TRUE(Assemble("Parameters Layout Bones", {"technique 1", "nop", "nop", "palettesoftware Bones", "draw"},
                       &words, &error))
      << error;
  // technique fills words 0 to 2 and the two nops words 3 and 4, so palettesoftware starts at word
  // 5 and takes three.
  EXPECT_EQ(std::vector<uint32_t>(words.begin() + 5, words.begin() + 8),
            (std::vector<uint32_t>{QXGL::PCode::Header(22, 3), 0, 0}));
  QXGL::PCode::ProgramShape shape;
  EXPECT_TRUE(QXGL::PCode::CheckProgram(words.data(), static_cast<uint32_t>(words.size()), 3, "skin", &shape));
}

TEST(PcodeAssembler, RefusesWhatTheReaderWouldAndNamesTheProblem) {
  struct Case {
    std::vector<std::string> lines;
    const char* message;
  };
  // The only arguments are Parameters and State. After one nop the next instruction that takes an
  // argument must name State, and another one after that has nothing left to take. world looks its
  // name up instead of taking the next in turn, so Camera gets a different message from Bones.
  const Case cases[] = {
      {{"technique 0", "nop", "state MVPMatrix", "draw"}, "reads 'State' here, not 'MVPMatrix'"},
      {{"technique 0", "world Camera", "draw"}, "'Camera' is not an argument"},
      {{"technique 0", "nop", "state State", "state State", "draw"}, "reads past the arguments"},
      {{"technique 0", "jump 3", "draw"}, "unknown instruction 'jump'"},
      {{"nop"}, "outside a technique"},
      {{"technique 0", "passblock draw", "draw"}, "inside a pass block"},
      {{"technique 0", "nop"}, "ends inside a technique"},
      {{"technique 0", "texturetransform 8 State", "draw"}, "stage from 0 to 7"},
      {{"technique 0", "nop", "palettesoftware Bones", "draw"}, "reads 'State' here, not 'Bones'"},
      {{"technique 0", "softskin 0 20 0x46 data 12", "draw"}, "softskin wants"},
  };
  for (const Case& hostile : cases) {
    std::vector<uint32_t> words;
    std::string error;
    EXPECT_FALSE(Assemble("Parameters State", hostile.lines, &words, &error)) << hostile.message;
    EXPECT_NE(error.find(hostile.message), std::string::npos) << error;
  }
}

TEST(PcodeAssembler, ModuleTextRelocatesDataSymbolsAndWantsItsEnd) {
  modgen::Module module;
  std::string error;
  const std::string text =
      "section .data\nlocal vertices\n  word 1 2 3 4\nlocal program\n"
      "pcode Parameters\n  technique 0\n  staticstream 0 16 0x42 vertices 1 1\n  draw\nendpcode\n";
  ASSERT_TRUE(modgen::parseModuleText(text, "test", &module, &error)) << error;
  ASSERT_EQ(module.sections[0].relocations.size(), 1u);
  // The four words of vertices fill bytes 0 to 15. technique takes three words and six words of
  // staticstream come before its data word, so the relocation is at 16 + 36 = 52.
  EXPECT_EQ(module.sections[0].relocations[0].offset, 16u + 4 * (3 + 6)) << "the data word of instruction 4";
  EXPECT_FALSE(modgen::parseModuleText("section .data\npcode Parameters\n  technique 0\n  draw\n", "test", &module,
                                       &error));
  EXPECT_NE(error.find("no endpcode"), std::string::npos) << error;
}

// The PCode fuzz target's seeds: an argument count byte and the assembled words.
std::vector<uint8_t> FuzzInput(uint8_t arguments, const std::vector<uint32_t>& words) {
  std::vector<uint8_t> bytes{arguments};
  // Lowest byte first, whatever the machine's own order: 0x00000102 becomes 02 01 00 00.
  for (uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) bytes.push_back(static_cast<uint8_t>(word >> shift));
  return bytes;
}

TEST(PcodeAssembler, FuzzSeedsAreTheAssemblersOutput) {
  std::vector<uint32_t> words;
  std::string error;
  ASSERT_TRUE(Assemble(kGouraudArguments, kGouraud, &words, &error)) << error;
  // The count byte has to agree with the argument list the words were assembled from: eight names
  // here, seven for the texture program below.
  ExpectFuzzSeed("pcode", "gouraud", FuzzInput(8, words));
  ASSERT_TRUE(Assemble("Parameters MVPMatrix State Texture Coordinates Colours STQ",
                       {"technique 0", "nop", "vsmatrix 0 MVPMatrix", "state State", "texture 0 0 Texture",
                        "stream 0 16 0 Coordinates", "stream 1 4 0 Colours", "stream 2 8 0 STQ", "draw"},
                       &words, &error))
      << error;
  ExpectFuzzSeed("pcode", "single_draw_texture", FuzzInput(7, words));
}

}  // namespace
