/*
 * Tests the module loader by building small module images, letting DynamicLoader relocate them in
 * place, and then reading the patched words back out of the same buffers. Images come from module
 * text or from hand-filled modgen structures where the text form would not give the wanted symbol
 * or section. The fixture holds a ledger that receives the library's allocations and messages and
 * a recorder of construct and release events, so a test compares words, printed text and event
 * order. Loaders are locals of the test bodies and are destroyed before the fixture, whose ledger
 * then checks that nothing is still held.
 */
#include "qxgl/loader/dynamic_loader.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>

#include "qxgl/core/symbol_pool.h"
#include "high_memory.h"
#include "qxgl/loader/module_fixture.h"

namespace {

// Every block the loader took must be back when the test ends, with its size.
struct CheckedLedger : LibraryLedger {
  // Runs before the base destructor, which frees whatever is left; at this point the live map
  // still holds the leaked blocks and can name their tags.
  ~CheckedLedger() {
    for (const auto& [block, record] : live) ADD_FAILURE() << "block tagged '" << record.tag << "' still held";
  }
};

// Shared through a static because ResolveByName has no context parameter to carry a map. SetUp
// clears it, so names entered by one test do not resolve in the next.
std::map<std::string, void*>& CallbackNames() {
  static std::map<std::string, void*> names;
  return names;
}
// The found flag, not the pointer, tells success: a name stored with a null address still counts
// as found. Using find keeps a failed lookup from adding the name to the map.
void* ResolveByName(const char* name, bool& found) {
  const auto it = CallbackNames().find(name);
  found = it != CallbackNames().end();
  return found ? it->second : nullptr;
}

// Keeps only the low 32 bits, so a comparison with a module word means something only for
// addresses below 4 GiB, which SetUp checks with a probe allocation.
uint32_t Address32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

class LoaderTest : public testing::Test {
 protected:
  void SetUp() override {
    // Module words are 32 bits wide, so objects the tests put on the heap must lie below 4 GiB to
    // be bound by address. A fatal failure here keeps the test body from running with addresses
    // that would not fit.
    ASSERT_LT(reinterpret_cast<uintptr_t>(heapWord.get()), uintptr_t{1} << 32) << "test memory is not in the game heap";
    CallbackNames().clear();
  }
  // Counts occurrences of a non-empty text. The search resumes one character after the last hit,
  // so overlapping hits count separately.
  int Count(const std::string& text) const {
    int n = 0;
    for (size_t at = ledger.printed.find(text); at != std::string::npos; at = ledger.printed.find(text, at + 1)) ++n;
    return n;
  }

  // Declared first, so the hooks are in place before the other members are built and stay until
  // those are destroyed.
  CheckedLedger ledger;
  TypeRecorder types;
  // Probe for SetUp: allocated the same way as the tests' own pool and callback objects, it shows
  // where such heap memory lies.
  std::unique_ptr<uint32_t> heapWord = std::make_unique<uint32_t>(0);
};

// Defines one untyped object at .data offset 0, which other images import as shared. Having no
// type, it adds no construct or release events.
const char kProvider[] = R"(
section .data
object shared
  word 11
)";

// Layout of .data: ice at 0, basic at 4 and 8, rink from 12 to 27. The four words of rink each
// bind by another route: symbol pool at 12, callback at 16, another open module at 20, run-time
// allocation at 24. RenderMethod stands second on purpose, so that construction order differs from
// symbol order.
const char kModel[] = R"(
section .data
object ice QXGL::TAR
  word 7
object basic RenderMethod
  word ice basic+4
object rink Model
  word "pool name" "callback name" shared "RUNTIME_ALLOC::SetCullMode=1"
import "pool name"
import "callback name"
import shared
runtime QXGL::GeoPrimState "SetCullMode=1"
)";

TEST_F(LoaderTest, ImportsBindThroughModulesCallbackPoolAndRuntimeAllocation) {
  ModuleImageBytes provider = BuildModule(kProvider), model = BuildModule(kModel);
  auto poolObject = std::make_unique<uint32_t>(1), callbackObject = std::make_unique<uint32_t>(2);
  QXGL::AddGlobalSymbol("pool name", poolObject.get());
  CallbackNames()["callback name"] = callbackObject.get();
  {
    // Has to be open before the second loader runs, since shared is bound to this module's
    // definition.
    DynamicLoader first(provider.data(), provider.size(), nullptr);
    DynamicLoader second(model.data(), model.size(), ResolveByName);
    EXPECT_EQ(second.GetStatus(), DynamicLoader::Status::kLoaded) << ledger.printed;
    EXPECT_EQ(ledger.printed, "");

    EXPECT_EQ(model.word(".data", 4), model.address(".data", 0));       // ice
    // basic starts at 4, so basic+4 is offset 8: this word holds its own address.
    EXPECT_EQ(model.word(".data", 8), model.address(".data", 4) + 4);   // basic+4
    EXPECT_EQ(model.word(".data", 12), Address32(poolObject.get()));
    EXPECT_EQ(model.word(".data", 16), Address32(callbackObject.get()));
    EXPECT_EQ(model.word(".data", 20), provider.address(".data", 0));
    const uint32_t runtimeObject = model.word(".data", 24);
    // Fatal on zero, because the next check dereferences the address.
    ASSERT_NE(runtimeObject, 0u);
    // The first word of the allocated object must be 13, the length of the text after the
    // RUNTIME_ALLOC:: prefix.
    EXPECT_EQ(*reinterpret_cast<uint32_t*>(uintptr_t{runtimeObject}), std::strlen("SetCullMode=1"));

    // Each import is marked by where it was found and is no longer the module's own.
    const std::map<std::string, uint8_t> marks = {{"shared", 2}, {"callback name", 3}, {"pool name", 4},
                                                  {"RUNTIME_ALLOC::SetCullMode=1", 5}, {"ice", 0}, {"rink", 0}};
    for (int32_t i = 0; i < second.SymbolCount(); ++i) {
      const DynamicLoader::Symbol symbol = second.GetSymbol(i);
      const auto mark = marks.find(symbol.name);
      if (mark == marks.end()) continue;
      EXPECT_EQ(QXGL::ReadSymbol(*second.Module(), i).other, mark->second) << symbol.name;
      EXPECT_EQ(symbol.own, mark->second == 0) << symbol.name;
    }
    // dlsym answers only what the module defines; GetAddr also a bound import.
    void* address = nullptr;
    // The import is bound by now, yet dlsym must still answer null for it, while GetAddr below
    // returns the pool object.
    EXPECT_EQ(QXGL::dlsym(second.Module(), "pool name"), nullptr);
    EXPECT_TRUE(second.GetAddr("", "pool name", &address));
    EXPECT_EQ(address, poolObject.get());
    EXPECT_EQ(QXGL::dlsym(second.Module(), "ice"), model.at(".data"));
    EXPECT_TRUE(second.GetAddr("QXGL::TAR", "ice", &address));
    // An empty type is no wildcard: ice has a type and is found only with it. The address still
    // holds the pointer from the call before, so the null check that follows proves that a failed
    // lookup clears it.
    EXPECT_FALSE(second.GetAddr("", "ice", &address));
    EXPECT_EQ(address, nullptr);
    // Not in the module: the callback answers.
    EXPECT_TRUE(second.GetAddr("Model", "callback name", &address));
    // The callback is given only a name, so the type asked for plays no part there. This name is
    // in neither the module nor the map, and the lookup fails.
    EXPECT_FALSE(second.GetAddr("Model", "nowhere", &address));
  }
  // Render methods first, then the others in symbol order; released last first,
  // then the run-time allocation with its extra word.
  const std::vector<std::string> expected = {
      "allocate RUNTIME_ALLOC::SetCullMode=1", "construct basic", "construct ice", "construct rink",
      "release rink", "release ice", "release basic", "free RUNTIME_ALLOC::SetCullMode=1 extra 24301"};
  EXPECT_EQ(types.events, expected);
  // Both loaders have left their scope, and destroying them must have emptied the module list.
  EXPECT_EQ(QXGL::FirstModule(), nullptr);
}

// The symbol is bound to a bare number instead of an object, so that both halves have known
// values. A high half that compensated for a sign-extended low half would come out as 0x0002; the
// loader must give 0x0001.
TEST_F(LoaderTest, HighAndLowHalvesAddWithoutCarryAndJumpsKeepTheirOpcode) {
  // S = 0x0001FFFF: the halves become 0x0001 and 0xFFFF.
  QXGL::AddGlobalSymbol("golden", reinterpret_cast<void*>(uintptr_t{0x0001FFFF}));
  ModuleImageBytes image = BuildModule(R"(
section .data
  reloc hi16 golden
  reloc lo16 golden
  reloc hi16 golden 0xABCD0002
  reloc lo16 golden 0xABCD0002
  word golden+1
import golden
)");
  DynamicLoader loader(image.data(), image.size(), nullptr);
  EXPECT_EQ(image.word(".data", 0), 0x00000001u);
  EXPECT_EQ(image.word(".data", 4), 0x0000FFFFu);
  // Only the low 16 bits of the word take part: 0x0002 + 0x0001 = 0x0003, and the upper 0xABCD
  // stays as stored.
  EXPECT_EQ(image.word(".data", 8), 0xABCD0003u);
  // 0x0002 + 0xFFFF = 0x10001; the carry is dropped, leaving 0x0001 under an unchanged 0xABCD.
  EXPECT_EQ(image.word(".data", 12), 0xABCD0001u);
  // A full word does carry: 0x0001FFFF + 1 = 0x00020000.
  EXPECT_EQ(image.word(".data", 16), 0x00020000u);
}

TEST_F(LoaderTest, UnresolvedImportsAddTheirValueAndAtMost32NamesAreListed) {
  std::string text = "section .data\n";
  // Word i lies at offset 4 * i, so u0 to u39 fill offsets 0 to 159. The line added after the loop
  // puts two more uses of u0 at 160 and 164.
  for (int i = 0; i < 40; ++i) text += "word u" + std::to_string(i) + "\nimport u" + std::to_string(i) + "\n";
  text += "word u0 u0\n";
  modgen::Module module;
  std::string error;
  ASSERT_TRUE(modgen::parseModuleText(text, "t", &module, &error)) << error;
  module.symbols[0].value = 5;  // u0: stored files carry 0, but the value is what relocates
  ModuleImageBytes image = BuildModule(module);
  // A resolver is passed, but its map is empty, so the callback is asked in vain and the imports
  // stay unresolved.
  DynamicLoader loader(image.data(), image.size(), ResolveByName);

  EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kIncomplete);
  // All three uses of u0 receive its value 5, whereas u1 at offset 4 has value 0 and leaves its
  // word 0.
  EXPECT_EQ(image.word(".data", 0), 5u);
  EXPECT_EQ(image.word(".data", 160), 5u);
  EXPECT_EQ(image.word(".data", 164), 5u);
  EXPECT_EQ(image.word(".data", 4), 0u);
  EXPECT_EQ(Count("ERROR: DynamicLoader::Resolve - Failed to resolve the following undefined\nrelocation symbol(s):\n\n"), 1);
  EXPECT_EQ(Count("   u"), 32);
  // u0 is used three times but listed once. The newline in the searched text matters: without it,
  // a short name such as u3 would also match u30 and u31.
  EXPECT_EQ(Count("   u0\n"), 1);
  EXPECT_EQ(Count("   u31\n"), 1);
  EXPECT_EQ(Count("   u32\n"), 0);
  EXPECT_EQ(Count("ie. forgot to load qxglrm.o before a model ELF.\n"), 1);
  EXPECT_TRUE(ledger.printed.ends_with("    - There is a problem with the ELF file\n------------------------------------\n\n"));
}

// Three words name the same symbol a and must share one allocation. The symbol skip is allocated
// and bound too, but its allocation is not kept for release. The untyped import has no runtime
// line and no word uses it, so it causes no event and the status is still loaded.
TEST_F(LoaderTest, ARuntimeAllocationIsMadeOncePerSymbolAndKeptOnlyWhenOk) {
  ModuleImageBytes image = BuildModule(R"(
section .data
  word "RUNTIME_ALLOC::a" "RUNTIME_ALLOC::a" "RUNTIME_ALLOC::a" "RUNTIME_ALLOC::skip"
runtime QXGL::GeoPrimState a
runtime QXGL::GeoPrimState skip
import "RUNTIME_ALLOC::untyped"
)");
  {
    DynamicLoader loader(image.data(), image.size(), nullptr);
    EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kLoaded);
    EXPECT_EQ(image.word(".data", 0), image.word(".data", 4));
    EXPECT_EQ(image.word(".data", 0), image.word(".data", 8));
    EXPECT_NE(image.word(".data", 12), 0u);
  }
  // There is one allocate event for each symbol, and no free event for skip.
  const std::vector<std::string> expected = {"allocate RUNTIME_ALLOC::a", "allocate RUNTIME_ALLOC::skip",
                                             "free RUNTIME_ALLOC::a extra 24301"};
  EXPECT_EQ(types.events, expected);
}

// A stored name of the form __TYPE:::NAME is split at the three colons: __QXGL::TAR:::ice becomes
// ice of type QXGL::TAR, and __:::bare becomes bare with an empty type. Without three colons the
// name stays whole, as __nocolons and __a::b show, leading underscores included.
TEST_F(LoaderTest, TypedNamesAreRewrittenAndLookedUpByNameAndType) {
  modgen::Module module;
  modgen::Section data;
  data.name = ".data";
  data.data.assign(32, 0);
  module.sections.push_back(data);
  const std::pair<const char*, uint32_t> stored[] = {
      {"__QXGL::TAR:::ice", 0}, {"__nocolons", 4}, {"__:::bare", 8}, {"__a::b", 12}, {"twin", 16}, {"twin", 20}};
  for (const auto& [name, value] : stored) module.symbols.push_back(modgen::Symbol{name, "", true, 0, value});
  ModuleImageBytes image = BuildModule(module);
  DynamicLoader loader(image.data(), image.size(), nullptr);

  struct Case {
    const char* name;
    const char* type;
    uint32_t offset;
  } cases[] = {{"ice", "QXGL::TAR", 0}, {"__nocolons", "", 4}, {"bare", "", 8}, {"__a::b", "", 12}, {"twin", "", 20}};
  for (const Case& c : cases) {
    void* address = nullptr;
    EXPECT_TRUE(loader.GetAddr(c.type, c.name, &address)) << c.name;
    EXPECT_EQ(address, image.at(".data", c.offset)) << c.name;
  }
  // The later of two equal names is met first, by dlsym too.
  EXPECT_EQ(QXGL::dlsym(loader.Module(), "twin"), image.at(".data", 20));
  // An index outside the table, one past the end or negative, yields an empty symbol instead of
  // reading beyond it.
  EXPECT_EQ(loader.GetSymbol(loader.SymbolCount()).name, std::string());
  EXPECT_EQ(loader.GetSymbol(-1).address, nullptr);
}

TEST_F(LoaderTest, FindSymbolWalksEveryObjectOfAType) {
  ModuleImageBytes image = BuildModule(R"(
section .data
object a Model
  word 1
object t QXGL::TAR
  word 2
object b Model
  word 3
)");
  DynamicLoader loader(image.data(), image.size(), nullptr);
  std::vector<std::string> names;
  // The caller owns the position: it starts at 0 and each call goes on from where the last one
  // stopped.
  int32_t cursor = 0;
  DynamicLoader::Symbol symbol;
  while (loader.FindSymbol("Model", &cursor, &symbol)) names.push_back(symbol.name);
  EXPECT_EQ(names, (std::vector<std::string>{"a", "b"}));
  // The first walk ran to the end of the symbols, past t, so a new search has to start again at 0.
  cursor = 0;
  void* address = nullptr;
  ASSERT_TRUE(loader.GetSymbolAddress("QXGL::TAR", &cursor, &address));
  EXPECT_EQ(address, image.at(".data", 4));
  // t is the only object of its type, so continuing from the same cursor finds nothing.
  EXPECT_FALSE(loader.GetSymbolAddress("QXGL::TAR", &cursor, &address));
  // Constructors check that their record fits before the section's end (16 bytes, padded).
  EXPECT_EQ(loader.BytesAt(image.at(".data", 4)), 12u);
  EXPECT_EQ(loader.BytesAt(image.at(".data", 16)), 0u);
  // An address outside the section data, here in the symbol table, has no bytes available to a
  // record.
  EXPECT_EQ(loader.BytesAt(image.at(".symtab")), 0u);
}

TEST_F(LoaderTest, ThePatchListStartsAt64AndDoublesKeepingItsEntries) {
  ModuleImageBytes image = BuildModule(kProvider);
  DynamicLoader loader(image.data(), image.size(), nullptr);
  // Sized once and never grown, so the addresses handed to the loader stay valid for the
  // comparison.
  std::vector<uint32_t> places(200);
  for (uint32_t& place : places) loader.AddPatchAddress(&place);
  // The provider has no relocations, so the list holds exactly the 200 entries added here.
  ASSERT_EQ(loader.PatchCount(), 200);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(loader.PatchAddresses()[i], &places[static_cast<size_t>(i)]);
  // Blocks of 64, 128 and 256 entries; the last one held.
  EXPECT_EQ(std::count(ledger.tags.begin(), ledger.tags.end(), "DynamicLoader::AddPatchAddress"), 3);
  for (const auto& [block, record] : ledger.live) {
    if (record.tag == "DynamicLoader::AddPatchAddress") {
      EXPECT_EQ(record.size, 256 * int32_t{sizeof(void*)});
    }
  }
  // Growing copies into a new block and must free the old one: of the three allocations, one is
  // still live.
  EXPECT_EQ(ledger.LiveWithTag("DynamicLoader::AddPatchAddress"), 1);
}

// The image is cut at dataStart, so the second block holds the section contents and its offsets
// are the file offsets less the split. The flag passed as true holds back relocation and
// construction until Resolve is called.
TEST_F(LoaderTest, ASplitModuleLoadsFromTwoBlocksAndDefersItsResolve) {
  ModuleImageBytes whole = BuildModule(kModel);
  auto poolObject = std::make_unique<uint32_t>(1);
  QXGL::AddGlobalSymbol("pool name", poolObject.get());
  const uint32_t split = whole.written.dataStart;
  std::vector<uint8_t> first(whole.bytes.begin(), whole.bytes.begin() + split);
  std::vector<uint8_t> second(whole.bytes.begin() + split, whole.bytes.end());
  const uint32_t dataOffset = whole.section(".data").offset - split;
  {
    DynamicLoader loader;
    loader.DynamicLoaderCopy(first.data(), split, second.data(), static_cast<uint32_t>(second.size()), true, nullptr);
    void* ice = nullptr;
    // Symbols can be looked up before Resolve, and their addresses already point into the second
    // block.
    ASSERT_TRUE(loader.GetAddr("QXGL::TAR", "ice", &ice));
    EXPECT_EQ(ice, second.data() + dataOffset);
    uint32_t word;
    // Copied out with memcpy because the word sits in a plain byte buffer. Offset 12 is rink's
    // first word, the import from the symbol pool.
    std::memcpy(&word, second.data() + dataOffset + 12, 4);
    EXPECT_EQ(word, 0u) << "relocated before Resolve";
    EXPECT_TRUE(types.events.empty());
    loader.Resolve();
    // The repeated call must neither add to words already relocated nor construct objects again;
    // the words checked below and the event count after the scope would show it.
    loader.Resolve();
    loader.CreateRuntimeObjects();  // once only, however often it is called
    std::memcpy(&word, second.data() + dataOffset + 12, 4);
    EXPECT_EQ(word, Address32(poolObject.get()));
    std::memcpy(&word, second.data() + dataOffset + 4, 4);
    EXPECT_EQ(word, Address32(second.data() + dataOffset));
    EXPECT_EQ(loader.ObjectCount(), 3);
  }
  EXPECT_EQ(std::count(types.events.begin(), types.events.end(), "construct rink"), 1);
}

TEST_F(LoaderTest, AClosedModuleIsNoLongerSeenButItsObjectsAreStillReleased) {
  ModuleImageBytes provider = BuildModule(R"(
section .data
object shared Model
  word 11
)");
  ModuleImageBytes user = BuildModule("section .data\n word shared\nimport shared\n");
  auto first = std::make_unique<DynamicLoader>(provider.data(), provider.size(), nullptr);
  // Closing takes the module off the list and ends symbol lookups through its loader, but the
  // loader object lives on and still owes the release of what it constructed.
  dlclose(first.get());
  EXPECT_EQ(QXGL::FirstModule(), nullptr);
  EXPECT_EQ(first->GetSymbol(0).name, std::string());
  void* address = nullptr;
  EXPECT_FALSE(first->GetAddr("Model", "shared", &address));
  {
    DynamicLoader second(user.data(), user.size(), nullptr);
    // The definition exists in memory, but its module is closed, so the import stays unresolved.
    EXPECT_EQ(second.GetStatus(), DynamicLoader::Status::kIncomplete);
    EXPECT_EQ(Count("   shared\n"), 1);
  }
  // The release event must come from this destruction, although the symbols can no longer be read
  // through the loader.
  first.reset();
  EXPECT_EQ(types.events, (std::vector<std::string>{"construct shared", "release shared"}));
}

TEST_F(LoaderTest, ModulesSeeTheMostRecentlyOpenedDefinitionFirst) {
  ModuleImageBytes older = BuildModule(kProvider), newer = BuildModule(kProvider);
  ModuleImageBytes user = BuildModule("section .data\n word shared\nimport shared\n");
  DynamicLoader a(older.data(), older.size(), nullptr);
  DynamicLoader b(newer.data(), newer.size(), nullptr);
  DynamicLoader c(user.data(), user.size(), nullptr);
  // Both open modules define shared; the list runs from newest to oldest, so the import binds to
  // b.
  EXPECT_EQ(user.word(".data", 0), newer.address(".data"));
  EXPECT_EQ(QXGL::FirstModule(), c.Module());
  EXPECT_EQ(c.Module()->next, b.Module());
}

TEST_F(LoaderTest, SectionsTheLoaderCannotHandleAreReportedAndTheRestLoads) {
  modgen::Module module;
  std::string error;
  ASSERT_TRUE(modgen::parseModuleText("section .data\nobject a\n word a+4\n", "t", &module, &error));
  // Appends to the same module on each call. The order matters, because the message expected
  // further down contains a section index.
  auto extra = [&](const char* name, uint32_t type, size_t bytes) {
    modgen::Section section;
    section.name = name;
    section.type = type;
    section.flags = 0;
    section.data.assign(bytes, 0);
    module.sections.push_back(section);
  };
  extra(".rela.data", 4, 8);
  extra(".rela.empty", 4, 0);
  extra(".reginfo", 0x70000006, 24);
  extra(".hash", 5, 8);
  extra(".bss", 8, 0);
  ModuleImageBytes image = BuildModule(module);
  DynamicLoader loader(image.data(), image.size(), nullptr);
  // An exact comparison, so it also shows that the empty relocation section, .reginfo and .bss
  // pass without a message. The two reports do not make the load incomplete.
  EXPECT_EQ(ledger.printed,
            "dlopen: non empty SHT_RELA section seen. Not supported.\n"
            "dlopen: SHT_HASH section seen. Not supported.\n");
  EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kLoaded);
  EXPECT_EQ(image.word(".data", 0), image.address(".data", 4));

  // An unknown type: reported as aborting; the load goes on, and the caller learns it is incomplete.
  extra(".odd", 0x60000001, 4);
  ModuleImageBytes odd = BuildModule(module);
  // The first loader's messages are dropped, so the search below sees only what the second load
  // prints.
  ledger.printed.clear();
  DynamicLoader oddLoader(odd.data(), odd.size(), nullptr);
  // 1610612737 is 0x60000001. Index 7 counts the null section as 0 and .data as 1, followed by the
  // five extras at 2 to 6.
  EXPECT_NE(ledger.printed.find("Unknown section type 1610612737 (section 7). Aborting dynamic loading.\n"),
            std::string::npos);
  EXPECT_EQ(oddLoader.GetStatus(), DynamicLoader::Status::kIncomplete);
  EXPECT_EQ(odd.word(".data", 0), odd.address(".data", 4));
}

TEST_F(LoaderTest, RelocationsTheLoaderCannotApplyLeaveTheirWordAndAreReported) {
  ModuleImageBytes image = BuildModule(R"(
section .data
object a
  reloc gprel32 a 9
  reloc got16 a 9
  reloc 13 a 9
  word a
)");
  DynamicLoader loader(image.data(), image.size(), nullptr);
  EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kIncomplete);
  // The stored 9 must survive in each of the three words, and the ordinary relocation after them
  // must still be applied.
  EXPECT_EQ(image.word(".data", 0), 9u);
  EXPECT_EQ(image.word(".data", 4), 9u);
  EXPECT_EQ(image.word(".data", 8), 9u);
  EXPECT_EQ(image.word(".data", 12), image.address(".data"));
  EXPECT_EQ(ledger.printed,
            "dlopen: Cannot deal with GP relative relocations. Aborting\n"
            "dlopen: Cannot deal with MIPS_GOT16 relocation yet\n"
            "dlopen: Cannot deal with relocation type 13 yet\n");
}

TEST_F(LoaderTest, ASymbolOfAnUnknownKindRelocatesAsZero) {
  modgen::Module module;
  std::string error;
  ASSERT_TRUE(modgen::parseModuleText("section .data\nobject odd\n word 3 odd\n", "t", &module, &error));
  module.symbols[0].kind = 6;  // a TLS symbol: no kind the loader understands
  ModuleImageBytes image = BuildModule(module);
  DynamicLoader loader(image.data(), image.size(), nullptr);
  // The word becomes 0 although odd has a real place in .data: an unknown kind gives no usable
  // address.
  EXPECT_EQ(image.word(".data", 4), 0u);
  EXPECT_EQ(ledger.printed, "dlopen: Relocation to a symbol type I don't understand! (symbol odd type 6)\n");
  EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kIncomplete);
}

// An import that nothing resolves has no object to construct: its type is not enough.
TEST_F(LoaderTest, AnUnresolvedTypedImportIsNotConstructed) {
  ModuleImageBytes image = BuildModule("section .data\n word ghost\nimport ghost Model\n");
  {
    DynamicLoader loader(image.data(), image.size(), nullptr);
    // Since nothing was constructed, destroying the loader must not release anything either; the
    // empty event list after the scope covers both.
    EXPECT_EQ(loader.ObjectCount(), 0);
    EXPECT_NE(ledger.printed.find("ghost of type Model lies outside the module's data; not constructed"),
              std::string::npos);
  }
  EXPECT_TRUE(types.events.empty());
}

// Records sized by their type: first and second overlap, fifth (one byte,
// its type gave no size) lies inside third; only fourth is constructed.
TEST_F(LoaderTest, ObjectsWhoseRecordsOverlapAreNotConstructed) {
  // Gives Pair a record size of 8 bytes and has to come before the load, which checks overlaps by
  // these sizes.
  ASSERT_TRUE(QXGL::RegisterRuntimeType(QXGL::ModuleObjectTypeTable(), "Pair", TypeRecorder::Construct,
                                        TypeRecorder::Release, 8));
  // Offsets in .data: first covers 0 to 7, second 4 to 11, third 12 to 19, fifth byte 16, fourth
  // byte 20. Both sides of an overlap are refused, so third is dropped along with fifth.
  ModuleImageBytes image = BuildModule(
      "section .data\nobject first Pair\n word 1\nobject second Pair\n word 2 3\nobject third Pair\n word 4\n"
      "object fifth Model\n word 5\nobject fourth Model\n word 6\n");
  {
    DynamicLoader loader(image.data(), image.size(), nullptr);
    EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kIncomplete);
    EXPECT_EQ(types.events, std::vector<std::string>{"construct fourth"});
    EXPECT_EQ(Count("overlaps another object of the module; not constructed"), 4);
    void* fourth = nullptr;
    ASSERT_TRUE(loader.GetAddr("Model", "fourth", &fourth));
    EXPECT_TRUE(loader.OverlapsTypedRecord(fourth, 4));
    // The third argument leaves one object out of the check, so a record does not collide with
    // itself.
    EXPECT_FALSE(loader.OverlapsTypedRecord(fourth, 4, fourth));
    // Offset 20 - 6 = 14 lies in third, which was not constructed but still occupies its range.
    EXPECT_TRUE(loader.OverlapsTypedRecord(static_cast<uint8_t*>(fourth) - 6, 2));  // the tail of third
    // fourth has no size of its own and counts as one byte, so a range starting right after it is
    // free.
    EXPECT_FALSE(loader.OverlapsTypedRecord(static_cast<uint8_t*>(fourth) + 1, 16));
  }
  EXPECT_EQ(types.events, (std::vector<std::string>{"construct fourth", "release fourth"}));
}

TEST_F(LoaderTest, AnAddressBeyond32BitsBindsAsZeroAndIsReported) {
  HighMemory high(sizeof(uint32_t));
  ASSERT_TRUE(high.IsHigh());
  QXGL::AddGlobalSymbol("high", high.data());
  ModuleImageBytes image = BuildModule("section .data\n word high high\nimport high\n");
  DynamicLoader loader(image.data(), image.size(), nullptr);
  EXPECT_EQ(image.word(".data", 0), 0u);
  EXPECT_EQ(image.word(".data", 4), 0u);
  // The symbol is found but cannot be stored in 32 bits. Two words use it, yet the report appears
  // once.
  EXPECT_EQ(Count("beyond the 32-bit addresses of a module; bound as 0"), 1);
  EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kIncomplete);
}

}  // namespace
