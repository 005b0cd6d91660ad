/*
 * Checks how library images and graph files are laid out, loaded and refused. Most tests assemble
 * a text source, load the bytes through the fixture and look up the library, its descriptors or
 * its graphs; others build or damage the bytes by hand at offsets worked out from the format.
 * Refusal has two levels: a broken block or section keeps the whole library out, while a broken
 * graph leaves a null entry in a library that still loads. Tests that load the same library number
 * again release the previous image first.
 */
#include <cstdio>
#include <random>

#include "behaviour_fixture.h"
#include "behaviour/graph.h"
#include "bhv_disassembler.h"

namespace {

using BehaviourFilesTest = BehaviourTest;

// Copies the bytes because the offset need not be aligned for a 32-bit read. There is no range
// check, so four bytes must exist from the offset on.
uint32_t Word(const std::vector<uint8_t>& bytes, size_t at) {
  uint32_t value;
  std::memcpy(&value, &bytes[at], 4);
  return value;
}

void PutWord(std::vector<uint8_t>& bytes, size_t at, uint32_t value) { std::memcpy(&bytes[at], &value, 4); }

// The offset in a one-block graph file of section `tag` of its library.
size_t SectionOffset(const std::vector<uint8_t>& file, uint32_t tag) {
  // The library image follows a 12-byte file head, whose word at offset 8 is the block size.
  const size_t image = 12;
  // The section table starts 76 bytes into the image, with eight bytes an entry: a tag, then an
  // offset. The loop relies on the end tag 16000 to stop.
  for (size_t entry = image + 76;; entry += 8) {
    // The stored offset counts from a base kept at byte 16 of the image, so both are added to the
    // image's own place in the file.
    if (Word(file, entry) == tag) return image + Word(file, image + 16) + Word(file, entry + 4);
    if (Word(file, entry) == 16000) return 0;
  }
}

// The first graph record of a one-block graph file.
size_t FirstGraph(const std::vector<uint8_t>& file) {
  const size_t section = SectionOffset(file, 24000);
  // The section opens with a count and that many 4-byte words, and the records follow. A count of
  // 2 puts the first record 4 + 8 = 12 bytes in.
  return section + 4 + 4 * Word(file, section);
}

// An id carries its element number in the upper 16 bits: 0x2580000 is element 600 and 0x2590000 is
// 601. Those two get graphs, while pulse and add are there for the graphs to use.
constexpr const char* kPairSource =
    "library 600 620\n"
    "behaviour pulse 0x2620000 events 2 2 in 4 out 4\n"
    "function add 0x2630000 args 2 result 4\n"
    "behaviour one 0x2580000 events 1 1 out 4\n"
    "behaviour two 0x2590000 events 1 1 out 4\n";

// Swaps the order of the graph texts but not the declarations. Unreversed, graph one is the first
// record in the file, which the test of spoiled fields depends on.
std::string PairGraphs(bool reversed) {
  const std::string one = "graph one\n  node p pulse\n  input 0 -> p 0\n  output 0 = p:0\nend\n";
  const std::string two = "graph two\n  node p pulse\n  const c int 3\n  expr e add p:0 c\n  value p 0 = e\n"
                          "  input 0 -> p 0\n  on p 0 -> fire 0\nend\n";
  return std::string(kPairSource) + (reversed ? two + one : one + two);
}

// The loader keeps a node's counts in 16 bits: a node whose behaviour's
// 65,535 input values and its own extra one would pass them is refused, not
// cut short; without the extra value the same graph loads.
TEST_F(BehaviourFilesTest, ANodeWithMoreThan65535InputValuesIsRefused) {
  std::string sizes;
  for (int i = 0; i < 65535; ++i) sizes += " 4";
  for (const bool extra : {false, true}) {
    SCOPED_TRACE(extra);
    // Both images stay loaded until TearDown, so each round needs library numbers of its own.
    const int first = extra ? 902 : 900;
    char header[160];
    std::snprintf(header, sizeof header, "library %d %d\nbehaviour g 0x%x events 1 1\nbehaviour wide 0x%x events 1 1 in",
                  first, first + 1, first << 16, (first + 1) << 16);
    char tail[160];
    // The extra input brings the node to 65,536 values, one more than 16 bits can hold.
    std::snprintf(tail, sizeof tail, "\ngraph g\n  node w wide%s\n  input 0 -> w 0\nend\n", extra ? " xin 4" : "");
    // Loading succeeds in both rounds, since a refused graph does not keep its library out; the
    // difference shows in the graph lookup below.
    ASSERT_TRUE(LoadGraphs(header + sizes + tail));
    const CBehaviourGraph* graph = FindLibraryByNumber(first)->Graph(uint16_t(first));
    EXPECT_EQ(graph != nullptr, !extra);
    if (graph) {
      EXPECT_EQ(NodeInputCount(*graph->nodes.get()[0].get()), 65535u);
    }
  }
}

TEST_F(BehaviourFilesTest, ALibraryWithoutTypeSectionsHasNoTypes) {
  ASSERT_TRUE(LoadLibrary("library 100 200\nbehaviour a 0x640000 events 1 1\n"));
  const CBehaviourLibrary* library = FindLibraryByNumber(100);
  EXPECT_EQ(library->entityTypeCount, 0);
  EXPECT_EQ(library->eventCount, 0);
  EXPECT_EQ(library->functionCount, 0);
  EXPECT_EQ(library->behaviourCount, 1);
  // A missing section must give null here and a count of zero above, not an error.
  EXPECT_EQ(FindSection(kSectionEntityTypes, images[0].bytes), nullptr);
  EXPECT_NE(FindSection(kSectionBehaviours, images[0].bytes), nullptr);
}

TEST_F(BehaviourFilesTest, GraphsLandAtTheirElementNumberInEitherFileOrder) {
  for (bool reversed : {false, true}) {
    ASSERT_TRUE(LoadGraphs(PairGraphs(reversed)));
    const CBehaviourLibrary* library = FindLibraryByNumber(600);
    ASSERT_EQ(library->GraphCount(), 2);
    // The table index comes from the element number, so element 600 is at 0 and 601 at 1 even when
    // the file stores them the other way round.
    EXPECT_EQ(library->graphs.get()[0]->id, 0x2580000u) << reversed;
    EXPECT_EQ(library->graphs.get()[1]->id, 0x2590000u) << reversed;
    // A behaviour that has a graph gets the shared composite handler instead of the unregistered
    // one.
    EXPECT_EQ(FindBehaviour(0x2580000)->handler.get(), CompositeHandler());
    // Frees library number 600 for the next round. TearDown releases this image again, so
    // ReleaseImage has to accept a second call.
    bhvasm::ReleaseImage(images.back());
  }
}

TEST_F(BehaviourFilesTest, InstanceSizeFollowsTheRule) {
  // Two nodes whose behaviour has output values of 6 and 4 bytes, three expressions.
  ASSERT_TRUE(LoadGraphs(
      "library 700 710\nbehaviour both 0x2bd0000 events 1 1 out 6 4\nfunction f 0x2be0000 args 0 result 4\n"
      "behaviour g 0x2bc0000 events 1 1\n"
      "graph g\n  node a both\n  node b both\n  expr x f\n  expr y f\n  expr z f\nend\n"));
  const CBehaviourGraph* graph = FindLibraryByNumber(700)->Graph(700);
  ASSERT_NE(graph, nullptr);
  EXPECT_EQ(graph->instanceSize, 116u);
  // The size in the file is a fixed number, while the native size is what the running program
  // needs. It may be larger but must still fit one medium pool block.
  EXPECT_GE(graph->nativeInstanceSize, graph->instanceSize);
  EXPECT_LE(graph->nativeInstanceSize, static_cast<uint32_t>(Pools().medium->BlockSize()));
}

TEST_F(BehaviourFilesTest, AHandBuiltImageMatchesTheAssemblerAndLoadsItsFields) {
  std::vector<uint8_t> image;
  // Writes the low byte first, and u32 writes the low half first, so the image is little-endian
  // whatever machine builds it.
  auto u16 = [&](uint16_t v) { image.insert(image.end(), {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}); };
  auto u32 = [&](uint32_t v) { u16(static_cast<uint16_t>(v)), u16(static_cast<uint16_t>(v >> 16)); };
  auto zeros = [&](size_t n) { image.insert(image.end(), n, 0); };
  // 12 + 2 + 2 + 4 + 56 makes the 76 bytes before the section table. The 7 and 9 are the library's
  // number range, and the zero word is the base for section offsets.
  zeros(12), u16(7), u16(9), u32(0), zeros(56);                    // header
  // Four entries of eight bytes take the image from 76 to 108, where the first section starts.
  u32(16002), u32(108), u32(16004), u32(148), u32(16005), u32(204);  // section table
  u32(16000), u32(0);
  u32(1), zeros(4);                                                 // 108: entity types
  // The record starts at 116 and holds its own size, 32, then the attribute count, the id and the
  // sizes 1 and 4. It ends at 148, where the behaviours begin.
  zeros(12), u16(32), u16(2), u32(0x70000), u32(0), u32(1), u32(4);
  // One record, found 8 bytes into the section, at 156. Its 48 bytes end at 204, where the
  // functions begin.
  u32(1), u32(8);                                                   // 148: behaviours
  u32(0), u32(0x80000), zeros(16), u16(1), u16(2), u16(1), u16(1), u32(0), u32(0), u32(4), u32(8);
  u32(1), u32(8);                                                   // 204: functions
  u32(0), u32(0x90000), zeros(16), u16(2), u16(4);
  ASSERT_EQ(image.size(), 240u);
  const std::string source =
      "library 7 9\nentity 0x70000 1 4\nbehaviour b 0x80000 events 1 2 in 4 out 8\nfunction f 0x90000 args 2 result 4\n";
  EXPECT_EQ(Assemble(source, bhvasm::Output::kLibrary), image);
  ASSERT_TRUE(LoadBytes(image, false));
  // Number 8 lies inside the range 7 to 9, so the lookup goes by range and not by the first number
  // alone.
  const CBehaviourLibrary* library = FindLibraryByNumber(8);
  // The library is used in place: the descriptors found below are addresses inside the loaded
  // image, not copies.
  ASSERT_EQ(library, reinterpret_cast<CBehaviourLibrary*>(images[0].bytes + 20));
  const CEntityTypeDesc* type = FindEntityType(0x70000);
  ASSERT_EQ(reinterpret_cast<const uint8_t*>(type), images[0].bytes + 116);
  EXPECT_EQ(type->library.get(), library);
  EXPECT_EQ(type->record.get(), type);
  EXPECT_EQ(type->attributeCount, 2);
  const CBehaviourDesc* behaviour = FindBehaviour(0x80000);
  ASSERT_EQ(reinterpret_cast<const uint8_t*>(behaviour), images[0].bytes + 156);
  EXPECT_EQ(behaviour->inputSizes.get()[0], 4u);
  EXPECT_EQ(behaviour->outputSizes.get()[0], 8u);
  // Loading gives behaviours and functions a stand-by handler until natives are registered for
  // them.
  EXPECT_EQ(behaviour->handler.get(), UnregisteredBehaviour());
  const CFunctionDesc* function = FindFunction(0x90000);
  ASSERT_EQ(reinterpret_cast<const uint8_t*>(function), images[0].bytes + 212);
  EXPECT_EQ(function->handler.get(), UnregisteredFunction());
  // The image holds no names, so the printer makes them from the kind and the id.
  EXPECT_EQ(bhvasm::DescribeLibrary(*library), "library 7 9\nentity 0x70000 1 4\nbehaviour b80000 0x80000 events 1 2 in 4 out 8\n"
                                               "function f90000 0x90000 args 2 result 4\n");
}

TEST_F(BehaviourFilesTest, PatchedRecordsPrintBackToTheSameImage) {
  for (const std::string& source : {DataSource("demo.bhv"), PairGraphs(false)}) {
    const std::vector<uint8_t> original = Assemble(source, bhvasm::Output::kGraphFile);
    ASSERT_TRUE(LoadBytes(original, true));
    std::string printed;
    for (const CBehaviourLibrary* library : bhvasm::LoadedLibraries(images.back()))
      printed += bhvasm::DescribeLibrary(*library);
    // Loading has written pointers into the records, and the printer must still recover the
    // original sizes and references. The names differ from the source, but they are not part of
    // the bytes compared.
    EXPECT_EQ(Assemble(printed, bhvasm::Output::kGraphFile), original) << printed;
    bhvasm::ReleaseImage(images.back());
  }
}

// Each case spoils one field of a good graph file; the library or the graph is refused.
TEST_F(BehaviourFilesTest, HostileFieldsAreRefused) {
  const std::vector<uint8_t> good = Assemble(PairGraphs(false), bhvasm::Output::kGraphFile);
  const size_t graph = FirstGraph(good);
  // The record has 64 fixed bytes, the event input entry at 64, the output entry at 72 and the
  // node offsets from 80. The cases below at 68 and 76 therefore hit the second word of an entry,
  // which names a node; graph one has just node 0.
  const size_t nodeTable = graph + 64 + 8 * 1 + 8 * 1;  // one event input, one output value
  struct Case {
    const char* what;
    size_t at;
    uint32_t value;
    // False means the whole library is refused. True means it loads without graph 600, and its
    // neighbour 601 must be unharmed.
    bool libraryLoads;
  };
  const Case cases[] = {
      {"block size past the end", 8, 0x10000, false},
      {"section past the end", 12 + 76 + 4, 0x100000, false},
      {"behaviour record past the end", SectionOffset(good, 16004) + 4, 0x7ffffff0, false},
      {"graph record size 0", graph, 0, false},
      {"graph record past the end", graph, 0x100000, false},
      {"graph element outside the table", graph + 4, 0x25b0000, true},
      {"node offset outside the graph", nodeTable, 0x10000, true},
      {"node offset inside the tables", nodeTable, 64, true},
      {"input action to a missing node", graph + 68, 1, true},
      {"output reference to a missing node", graph + 72 + 4, 9, true},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> bad = good;
    PutWord(bad, c.at, c.value);
    // Cleared for each case, so the check below proves that this refusal printed something.
    host.prints.clear();
    LoadBytes(bad, true);
    const CBehaviourLibrary* library = FindLibraryByNumber(600);
    EXPECT_EQ(library != nullptr, c.libraryLoads) << c.what;
    if (library) {
      EXPECT_EQ(library->Graph(600), nullptr) << c.what;
      EXPECT_NE(library->Graph(601), nullptr) << c.what;
    }
    EXPECT_FALSE(host.prints.empty()) << c.what;
    bhvasm::ReleaseImage(images.back());
  }
}

TEST_F(BehaviourFilesTest, ExpressionCyclesAndTreesLargerThanTheRingAreRefused) {
  const std::string head = "library 800 810\nfunction f 0x3210000 args 1 result 4\nfunction big 0x3220000 args 0 result 400\n"
                           "behaviour g 0x3200000 events 1 1 out 4\ngraph g\n";
  struct Case {
    const char* body;
    bool loads;
  };
  // A cycle has no expression that could be worked out first. The other cases turn on size: two
  // results of 408 bytes make 816, past the 512 bytes set in the fixture's runtime configuration.
  const Case cases[] = {{"  expr a f b\n  expr b f a\n", false},
                        {"  expr a f a\n", false},
                        {"  expr a big\n  expr b f a\n", true},                      // 408 + 16 bytes
                        {"  expr a big\n  expr b big\n  expr c f a b\n", false}};  // over 512
  for (const Case& c : cases) {
    ASSERT_TRUE(LoadGraphs(head + c.body + "end\n"));
    EXPECT_EQ(FindLibraryByNumber(800)->Graph(800) != nullptr, c.loads) << c.body;
    bhvasm::ReleaseImage(images.back());
  }
}

TEST_F(BehaviourFilesTest, EveryTruncationAndRandomDamageIsSurvived) {
  const std::vector<uint8_t> good = Assemble(PairGraphs(false), bhvasm::Output::kGraphFile);
  // Each length short of the full file must keep the library out, even when one byte is lacking.
  for (size_t length = 1; length < good.size(); ++length) {
    LoadBytes(std::vector<uint8_t>(good.begin(), good.begin() + static_cast<long>(length)), true);
    EXPECT_EQ(FindLibraryByNumber(600), nullptr) << length;
    bhvasm::ReleaseImage(images.back());
  }
  // The fixed seed gives the same damage on each run, so a failure can be repeated.
  std::mt19937 random(90);
  for (int round = 0; round < 3000; ++round) {
    std::vector<uint8_t> bad = good;
    for (int k = 0; k < 3; ++k) bad[random() % bad.size()] = static_cast<uint8_t>(random());
    // The result is not checked, because some damage still leaves a loadable file. The test is
    // that loading and releasing survive it and that TearDown finds no block left over.
    LoadBytes(bad, true);
    bhvasm::ReleaseImage(images.back());
  }
}

}  // namespace
