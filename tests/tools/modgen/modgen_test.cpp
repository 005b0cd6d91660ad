// The module writer against independent readers: binutils' readelf must see
// the symbols and relocations the description gives, and the MIPS cross
// assembler, given the same module as source, must build the same symbols,
// relocations and data.
#include <gtest/gtest.h>

#include <filesystem>
#include <set>
#include <sstream>
#include <string>
#include <tuple>
#include <vector>

#include "modgen/module_text.h"
#include "modgen/module_writer.h"
#include "temp_home.h"
#include "tools/tool_runner.h"

namespace {

const std::string kModgen = GELVARO_MODGEN;
// The description that the readelf, assembler and split tests all encode. The expected rows below
// are written out for its contents, so a change to the sample needs the same change there.
const std::string kSample = std::string(GELVARO_MODGEN_SAMPLES) + "/sample.module";

using SymbolRow = std::tuple<std::string, std::string, std::string, std::string, uint32_t>;  // name type bind section value
using RelocationRow = std::tuple<std::string, uint32_t, std::string, std::string>;  // section offset type symbol

// Asks the shell to look the name up on the path, throwing its output away; a status of 0 means
// found. The name goes into the command line as it stands, so pass a bare program name.
bool haveProgram(const std::string& name) {
  return std::system(("command -v " + name + " >/dev/null 2>&1").c_str()) == 0;
}

// Output goes to two fixed files in the working directory, overwritten by the next call, so calls
// must not overlap. A failing command is recorded as a test failure with its error text, but the
// function still returns whatever was printed and the caller goes on. The command must not
// redirect its own output, or the result is lost.
std::string run(const std::string& command) {
  EXPECT_EQ(std::system((command + " >run.out 2>run.err").c_str()), 0) << command << "\n" << fileText("run.err");
  return fileText("run.out");
}

// Section index to name, from readelf -S.
std::vector<std::string> sectionNames(const std::string& readelf, const std::string& file) {
  // The position in this list is the section index, which readSymbols relies on, so a section may
  // never be left out, not even the unnamed one at index 0.
  std::vector<std::string> names;
  std::istringstream lines(run(readelf + " -W -S " + file));
  for (std::string line; std::getline(lines, line);) {
    const size_t open = line.find('['), close = line.find(']');
    // Drops lines without a bracketed index and the column heading, whose index reads [Nr].
    if (open == std::string::npos || close == std::string::npos || line.find("Nr]") != std::string::npos) continue;
    // Reading starts behind the bracket because a one-digit index is padded, as in [ 1], and would
    // otherwise split into two fields.
    std::istringstream fields(line.substr(close + 1));
    std::string name;
    fields >> name;
    // Section 0 has no name, so the first word on its line is its type, NULL. It is stored as an
    // empty name to hold its place.
    names.push_back(name == "NULL" ? "" : name);
  }
  return names;
}

// Symbols other than section and file symbols, from readelf -s.
std::set<SymbolRow> readSymbols(const std::string& readelf, const std::string& file) {
  const std::vector<std::string> sections = sectionNames(readelf, file);
  std::set<SymbolRow> rows;
  std::istringstream lines(run(readelf + " -W -s " + file));
  for (std::string line; std::getline(lines, line);) {
    std::istringstream fields(line);
    std::string number, value, size, type, bind, visibility, index;
    // Symbol rows begin with a number and a colon, such as 3:, and have seven fields before the
    // name. The heading also ends its first word with a colon, so Num: needs a test of its own.
    if (!(fields >> number >> value >> size >> type >> bind >> visibility >> index) || number.back() != ':' ||
        number == "Num:" || type == "SECTION" || type == "FILE")
      continue;
    std::string name;
    // The name is the rest of the line, not one more word, because names here may hold spaces, as
    // "shared constants" does. The empty first symbol has nothing left to read and is dropped by
    // the next line.
    std::getline(fields >> std::ws, name);
    if (name.empty()) continue;
    // An undefined symbol has UND in place of an index. Anything else must be a number within the
    // section list; stoul or at throws for other index words or a number past the end.
    const std::string section = index == "UND" ? "UND" : sections.at(std::stoul(index));
    rows.emplace(name, type, bind, section, static_cast<uint32_t>(std::stoul(value, nullptr, 16)));
  }
  return rows;
}

std::set<RelocationRow> readRelocations(const std::string& readelf, const std::string& file) {
  std::set<RelocationRow> rows;
  std::string section;
  std::istringstream lines(run(readelf + " -W -r " + file));
  for (std::string line; std::getline(lines, line);) {
    // The text up to and including .rel is 24 characters long, so what follows is the name of the
    // section being relocated: '.rel.data.tables' gives .data.tables. It applies to the rows below
    // until the next such line.
    if (line.starts_with("Relocation section '.rel")) {
      section = line.substr(24, line.find('\'', 24) - 24);
      continue;
    }
    std::istringstream fields(line);
    std::string offset, info, type, value, name;
    // The heading has enough words to pass the extraction but no R_MIPS type in the third place.
    // The symbol's value is read only to get past it to the name.
    if (!(fields >> offset >> info >> type >> value) || !type.starts_with("R_MIPS")) continue;
    std::getline(fields >> std::ws, name);
    rows.emplace(section, static_cast<uint32_t>(std::stoul(offset, nullptr, 16)), type, name);
  }
  return rows;
}

class ModgenTool : public testing::Test {
 protected:
  // GoogleTest makes a new fixture object for each test, so this is set up before the test body
  // runs and destroyed after it.
  TempHome home;
};

// The rows the description itself gives, worked out without the writer.
TEST_F(ModgenTool, ReadelfSeesTheDescribedSymbolsAndRelocations) {
  if (!haveProgram("readelf")) GTEST_SKIP() << "binutils' readelf is not installed";
  ASSERT_EQ(runTool(kModgen, kSample + " sample.o").exitCode, 0);
  // Typed objects appear under their type and name joined as __TYPE:::NAME, while table and
  // scratch have no type and keep their plain names. helper is listed although no relocation below
  // uses it: an import gets its symbol even when nothing refers to it.
  const std::set<SymbolRow> expectedSymbols = {
      {"__QXGL::TAR:::ice", "OBJECT", "GLOBAL", ".data", 0},
      {"__RenderMethod:::basic", "OBJECT", "GLOBAL", ".data", 12},
      {"__Model:::rink", "OBJECT", "GLOBAL", ".data", 20},
      {"scratch", "OBJECT", "LOCAL", ".data", 56},
      {"table", "OBJECT", "GLOBAL", ".data.tables", 0},
      {"shared constants", "NOTYPE", "GLOBAL", "UND", 0},
      {"helper", "NOTYPE", "GLOBAL", "UND", 0},
      {"__QXGL::GeoPrimState:::RUNTIME_ALLOC::SetCullMode=QXGL::CULL_NONE;UID=1", "NOTYPE", "GLOBAL", "UND", 0},
  };
  // Offsets are within the section named first. The two rows against .data refer to the section
  // itself instead of a symbol in it. Offsets 36 and 40 are the two halves of one address, a HI16
  // followed by its LO16.
  const std::set<RelocationRow> expectedRelocations = {
      {".data", 16, "R_MIPS_32", "__RenderMethod:::basic"},
      {".data", 20, "R_MIPS_32", "__QXGL::TAR:::ice"},
      {".data", 24, "R_MIPS_32", "__RenderMethod:::basic"},
      {".data", 28, "R_MIPS_32", "shared constants"},
      {".data", 32, "R_MIPS_32", "__Model:::rink"},
      {".data", 36, "R_MIPS_HI16", "shared constants"},
      {".data", 40, "R_MIPS_LO16", "shared constants"},
      {".data", 44, "R_MIPS_32", "__QXGL::GeoPrimState:::RUNTIME_ALLOC::SetCullMode=QXGL::CULL_NONE;UID=1"},
      {".data.tables", 0, "R_MIPS_32", ".data"},
      {".data.tables", 4, "R_MIPS_32", ".data"},
      {".data.tables", 8, "R_MIPS_32", "table"},
      {".data.tables", 12, "R_MIPS_26", "__RenderMethod:::basic"},
      {".data.tables", 16, "R_MIPS_GPREL32", "__QXGL::TAR:::ice"},
  };
  // Whole sets are compared, so a symbol too many fails just as a missing one does.
  EXPECT_EQ(readSymbols("readelf", "sample.o"), expectedSymbols);
  EXPECT_EQ(readRelocations("readelf", "sample.o"), expectedRelocations);
  // Addends live in the words: basic+4, rink-4 and the hi16 field's 0x1000.
  EXPECT_NE(run("readelf -x .data sample.o").find("0x00000010 04000000"), std::string::npos);
  // The dump shows bytes in file order, lowest first: fcffffff is -4 at offset 32, and 00100000 is
  // 0x1000 at offset 36.
  EXPECT_NE(run("readelf -x .data sample.o").find("0x00000020 fcffffff 00100000"), std::string::npos);
}

TEST_F(ModgenTool, TheMipsAssemblerBuildsTheSameModuleFromSource) {
  if (!haveProgram("mipsel-linux-gnu-as")) GTEST_SKIP() << "binutils-mipsel-linux-gnu is not installed";
  ASSERT_EQ(runTool(kModgen, kSample + " sample.o").exitCode, 0);
  ASSERT_EQ(runTool(kModgen, "--asm " + kSample + " sample.s").exitCode, 0);
  run("mipsel-linux-gnu-as -o assembled.o sample.s");
  const std::string readelf = "mipsel-linux-gnu-readelf";
  // The same readelf reads both files, so a difference between the rows comes from the files and
  // not from how a tool prints them.
  EXPECT_EQ(readSymbols(readelf, "sample.o"), readSymbols(readelf, "assembled.o"));
  EXPECT_EQ(readRelocations(readelf, "sample.o"), readRelocations(readelf, "assembled.o"));
  for (const char* section : {".data", ".data.tables"}) {
    // Both runs write the same output file, but each returns its text as a string of its own
    // before the other begins. This comparison is also what covers the addends, since the
    // relocation rows do not show them.
    EXPECT_EQ(run(readelf + " -x " + section + " sample.o"), run(readelf + " -x " + section + " assembled.o"))
        << section;
  }
}

TEST_F(ModgenTool, TheTwoBlocksOfASplitModuleJoinToTheWholeModule) {
  ASSERT_EQ(runTool(kModgen, kSample + " whole.o").exitCode, 0);
  // Split mode takes two output names, in the order in which the blocks are joined below.
  ASSERT_EQ(runTool(kModgen, "--split " + kSample + " first.ord second.orl").exitCode, 0);
  const std::vector<uint8_t> whole = readBytes("whole.o");
  std::vector<uint8_t> joined = readBytes("first.ord");
  const std::vector<uint8_t> second = readBytes("second.orl");
  // 52 bytes is the size of a 32-bit ELF header. The check must stop the test, because the next
  // line reads the first four bytes.
  ASSERT_GE(joined.size(), 52u);
  EXPECT_EQ(std::vector<uint8_t>(joined.begin(), joined.begin() + 4), (std::vector<uint8_t>{0x7F, 'E', 'L', 'F'}));
  // If the first block held the whole module, the join below would still match, so the second must
  // have something in it.
  EXPECT_FALSE(second.empty());
  joined.insert(joined.end(), second.begin(), second.end());
  // Byte for byte equality means that neither block has a header or padding of its own at the
  // seam.
  EXPECT_EQ(joined, whole);
}

TEST_F(ModgenTool, RefusesBadArgumentsAndBadDescriptions) {
  // The text is "word 1" with no section line before it, the mistake expected in the last row.
  writeBytes("bad.module", {'w', 'o', 'r', 'd', ' ', '1', '\n'});
  struct Case {
    const char* arguments;
    // 2 means the arguments themselves were wrong, 1 that the input could not be read or
    // understood.
    int exitCode;
    const char* said;
  } cases[] = {
      {"", 2, "usage"},
      {"--split only.module out", 2, "usage"},
      {"missing.module out.o", 1, "missing.module"},
      {"bad.module out.o", 1, "bad.module:1: data before the first section line"},
  };
  for (const Case& c : cases) {
    const ToolRun result = runTool(kModgen, c.arguments);
    EXPECT_EQ(result.exitCode, c.exitCode) << c.arguments;
    EXPECT_NE(result.errors.find(c.said), std::string::npos) << c.arguments << ": " << result.errors;
  }
  // Two of the rows name out.o as their output, and a refused input must leave no such file
  // behind.
  EXPECT_FALSE(std::filesystem::exists("out.o"));
}

TEST(ModuleText, ReportsTheLineOfEachMistake) {
  struct Case {
    const char* text;
    const char* said;
  } cases[] = {
      {"section .data\nword 1\nfrobnicate\n", "t:3: unknown statement 'frobnicate'"},
      {"section .data\nword nowhere\n", "t:2: 'nowhere' is neither a symbol nor a section"},
      {"section .data\nword 0x100000000\n", "t:2: '0x100000000' is not a number that fits"},
      {"section .data\nbyte 256\n", "t:2: '256' is not a number that fits"},
      {"section .data\nobject a\nobject a\n", "t:3: 'a' is defined twice"},
      {"section .data\nobject a T1\nobject a T2\nword a\n", "t:4: 'a' names symbols of more than one type"},
      {"section .data\nstring \"open\n", "t:2: a quoted text has no closing quote"},
      {"section .data\nreloc sideways a\n", "t:2: 'sideways' is not a number that fits"},
      {"runtime QXGL::TAR\n", "t:1: runtime wants a type and a parameter text"},
      {"section .data\nword 1\nshader\nvs.1.1\nfoo r0\nend\n", "t:3: shader line 2: unknown instruction 'foo'"},
      {"section .data\nshader\nps.1.1\n", "t:2: shader has no end line"},
      {"section .data\nstageblock\n", "t:2: stageblock wants its highest stage (0 to 7)"},
      {"section .data\nstageblock 8\n", "t:2: '8' is not a number that fits"},
      {"section .data\nstageblock 0 0:colorop\n", "t:2: a stageblock setting is STAGE:STATE=VALUE, not '0:colorop'"},
      {"section .data\nstageblock 0 0:shine=1\n", "t:2: '0:shine=1' names no texture-stage state"},
      {"section .data\nstageblock 0 9:colorop=modulate\n", "t:2: '9' is not a number that fits"},
      {"section .data\nstageblock 0 0:colorop=purple\n", "t:2: 'purple' is not a number that fits"},
  };
  for (const Case& c : cases) {
    modgen::Module module;
    std::string error;
    EXPECT_FALSE(modgen::parseModuleText(c.text, "t", &module, &error)) << c.text;
    EXPECT_EQ(error, c.said) << c.text;
  }
}

TEST(ModuleText, SymbolsWithSignsInTheirNamesAndAddends) {
  modgen::Module module;
  std::string error;
  // The longest known name has to win over reading a sign: a-b alone is the symbol, a-b+3 adds 3
  // and a-b-0x10 subtracts 16. The quoted name is used before the import that declares it, so
  // references are settled only after the whole text is read.
  ASSERT_TRUE(modgen::parseModuleText("section d\nobject a-b\nword a-b a-b+3 a-b-0x10 \"q r\"\nimport \"q r\"\n", "t",
                                      &module, &error))
      << error;
  const modgen::Section& section = module.sections[0];
  ASSERT_EQ(section.relocations.size(), 4u);
  // The symbol stands at offset 0, so only the addends show: 0, 3, then -16 as F0 FF FF FF, then 0
  // for the import.
  const uint8_t expected[16] = {0, 0, 0, 0, 3, 0, 0, 0, 0xF0, 0xFF, 0xFF, 0xFF, 0, 0, 0, 0};
  EXPECT_EQ(std::vector<uint8_t>(section.data.begin(), section.data.end()), std::vector<uint8_t>(expected, expected + 16));
  // Symbols are numbered in the order of their declaration: a-b is 0 and the import is 1.
  EXPECT_EQ(section.relocations[3].symbol.index, 1u);
}

TEST(ModuleText, AShaderBlockWritesItsWordCountAndTokens) {
  modgen::Module module;
  std::string error;
  // Both comment signs, # and ;, and the indentation must vanish without adding tokens. The words
  // 7 and 9 around the block show where it begins and ends.
  ASSERT_TRUE(modgen::parseModuleText("section d\nword 7\nshader   # a pixel shader\n  ps.1.1  ; its version\n"
                                      "  mov r0, v0  # the colour\nend\nword 9\n",
                                      "t", &module, &error))
      << error;
  // 7, then N = 5 and ps.1.1, mov, r0, v0, end, then 9.
  const uint32_t words[] = {7, 5, 0xFFFF0101u, 1, 0x800F0000u, 0x90E40000u, 0x0000FFFFu, 9};
  std::vector<uint8_t> expected;
  // Each word is written lowest byte first, so 5 becomes 05 00 00 00, and the eight words make 32
  // bytes.
  for (uint32_t word : words)
    for (int shift = 0; shift < 32; shift += 8) expected.push_back(static_cast<uint8_t>(word >> shift));
  EXPECT_EQ(module.sections[0].data, expected);
}

// The block is 17 states of 8 stages, then the highest stage: the library's
// defaults (typed here: stage 0 modulates the texture with the current
// colour and selects the texture's alpha, later stages are off, each stage
// reads its own coordinate set) with the settings made.
TEST(ModuleText, AStageBlockWritesTheDefaultsWithItsSettings) {
  modgen::Module module;
  std::string error;
  // Values are given both by name and by number, tfactor and count2 beside 4 and 0, and the
  // settings are not in order of stage or state, which must make no difference.
  ASSERT_TRUE(modgen::parseModuleText("section d\nstageblock 1 0:colorarg2=tfactor 1:colorop=4 1:texcoordindex=0 "
                                      "0:texturetransformflags=count2\n",
                                      "t", &module, &error))
      << error;
  // Indexed by state first and stage second, the order in which the block is written. The word for
  // state 13 of stage 1 is therefore number 13 x 8 + 1 = 105.
  uint32_t states[17][8] = {};
  for (int stage = 0; stage < 8; ++stage) {
    const bool first = stage == 0;
    // One stage's defaults from state 0 to 16. State 13 is the coordinate set, which is the
    // stage's own number, and only states 0 and 4 differ between stage 0 and the later ones.
    const uint32_t column[17] = {first ? 4u : 1u, 1, 2, 1, first ? 2u : 1u, 1, 2, 1, 1, 0, 0, 0, 0,
                                 static_cast<uint32_t>(stage), 0, 0, 0};
    for (int state = 0; state < 17; ++state) states[state][stage] = column[state];
  }
  states[3][0] = 3;   // colour argument 2: the texture factor
  states[0][1] = 4;   // modulate
  states[13][1] = 0;  // coordinate set 0
  states[16][0] = 2;  // two coordinates through the texture matrix
  std::vector<uint8_t> expected;
  for (const auto& row : states)
    for (uint32_t word : row)
      for (int shift = 0; shift < 32; shift += 8) expected.push_back(static_cast<uint8_t>(word >> shift));
  // The highest stage, 1, closes the block after the 17 x 8 = 136 state words, for 137 words or
  // 548 bytes in all.
  for (int shift = 0; shift < 32; shift += 8) expected.push_back(static_cast<uint8_t>(1 >> shift));
  EXPECT_EQ(module.sections[0].data, expected);
}

}  // namespace
