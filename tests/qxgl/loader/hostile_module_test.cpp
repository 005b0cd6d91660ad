// Malformed modules are refused before the loader changes a byte of them.
#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "qxgl/loader/dynamic_loader.h"
#include "high_memory.h"
#include "qxgl/loader/module_fixture.h"

namespace {

// The base module that the tests patch. From its start .data holds the number 1, the address of
// ice plus 4, and a reference to the import outside, with a hi16 relocation after them. It
// therefore has symbols, names and relocations for the mutations to break.
const char kModule[] = R"(
section .data
object ice QXGL::TAR
  word 1 ice+4 outside
  reloc hi16 ice
import outside
)";

// One way to damage a module: change edits a freshly built image in place, and said is a piece of
// text that must appear in what the loader prints, so that a refusal for another reason fails the
// case.
struct Mutation {
  const char* what;
  std::function<void(ModuleImageBytes&)> change;
  const char* said;
};

// Copies the word out with memcpy, so offset needs no alignment. Nothing checks the range: offset
// + 4 must lie within the image. At offset 32 the ELF header holds the file offset of the section
// header table.
uint32_t Field32(ModuleImageBytes& image, uint32_t offset) {
  uint32_t value;
  std::memcpy(&value, image.data() + offset, 4);
  return value;
}

TEST(HostileModule, EachMalformedImageIsRefusedUntouched) {
  const Mutation mutations[] = {
      {"no room for the header", [](ModuleImageBytes& m) { m.bytes.resize(40); }, "too short for an ELF header"},
      {"truncated in the section headers",
       [](ModuleImageBytes& m) { m.bytes.resize(Field32(m, 32) + 20); }, "section header table"},
      {"a huge section count", [](ModuleImageBytes& m) { m.patch16(48, 0xFFFF); }, "section header table"},
      {"section-name table out of range", [](ModuleImageBytes& m) { m.patch16(50, 200); }, "section-name table"},
      {"symbol table past the end",
       [](ModuleImageBytes& m) { m.patchSection(m.sectionIndex(".symtab"), 16, m.size() + 100); },
       "lies outside the image"},
      {"symbol table of a huge size",
       [](ModuleImageBytes& m) { m.patchSection(m.sectionIndex(".symtab"), 20, 0x7FFFFFF0); },
       "lies outside the image"},
      {"string table without its last NUL",
       [](ModuleImageBytes& m) {
         // The table's final byte is the terminator of its last name. Overwriting it leaves that
         // name running on past the end of the section, although the section's own offset and size
         // stay valid.
         const modgen::Placement& strtab = m.section(".strtab");
         m.bytes[strtab.offset + strtab.size - 1] = 'x';
       },
       "does not end in a NUL"},
      {"symbol name past the string table",
       [](ModuleImageBytes& m) { m.patch32(m.section(".symtab").offset + 2 * 16, m.section(".strtab").size + 5); },
       "past the string table"},
      {"relocation naming symbol 999",
       [](ModuleImageBytes& m) { m.patch32(m.section(".rel.data").offset + 4, 999u << 8 | 2); },
       "names symbol 999"},
      {"relocation word past its section",
       [](ModuleImageBytes& m) { m.patch32(m.section(".rel.data").offset, m.section(".data").size - 2); },
       "lies past its target"},
      {"relocation target out of range",
       [](ModuleImageBytes& m) { m.patchSection(m.sectionIndex(".rel.data"), 28, 77); }, "patches section 77"},
      {"relocation target that is a table",
       [](ModuleImageBytes& m) { m.patchSection(m.sectionIndex(".rel.data"), 28, m.sectionIndex(".strtab")); },
       "no data section clear of the tables"},
      {"relocated data over the string table",
       [](ModuleImageBytes& m) { m.patchSection(m.sectionIndex(".data"), 16, m.section(".strtab").offset); },
       "no data section clear of the tables"},
      {"symbol table over a relocation table, which binding would rewrite",
       [](ModuleImageBytes& m) { m.patchSection(m.sectionIndex(".symtab"), 16, m.section(".rel.data").offset); },
       "overlap, and the loader writes section"},
      {"string table over the symbol table, which the name rewrite would change",
       [](ModuleImageBytes& m) { m.patchSection(m.sectionIndex(".strtab"), 16, m.section(".symtab").offset + 16); },
       "overlap, and the loader writes section"},
      {"relocations through another symbol table",
       [](ModuleImageBytes& m) { m.patchSection(m.sectionIndex(".rel.data"), 24, 1); }, "not the symbol table"},
  };
  for (const Mutation& mutation : mutations) {
    // Ledger and image are built anew for each mutation, so no report, live object or patch
    // carries over. The ledger is declared ahead of the loader's block and so outlives the loader,
    // whose releases it has to see.
    LibraryLedger ledger;
    ModuleImageBytes image = BuildModule(kModule);
    mutation.change(image);
    // Taken after the mutation, so the later comparison shows changes made by the loader and not
    // those made by the test.
    const std::vector<uint8_t> before = image.bytes;
    {
      // The loader lives in a block of its own so that its destructor has run before the checks
      // below. Destruction must also leave the image as it was, leave no module registered and
      // leave nothing live in the ledger.
      DynamicLoader loader(image.data(), image.size(), nullptr);
      EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kRefused) << mutation.what;
      EXPECT_EQ(loader.Module(), nullptr) << mutation.what;
      void* address = nullptr;
      EXPECT_FALSE(loader.GetAddr("QXGL::TAR", "ice", &address)) << mutation.what;
    }
    EXPECT_EQ(QXGL::FirstModule(), nullptr) << mutation.what;
    // Compared inside EXPECT_TRUE so that a failure prints the name of the mutation and not two
    // whole images.
    EXPECT_TRUE(image.bytes == before) << mutation.what << ": the image was changed";
    EXPECT_NE(ledger.printed.find(mutation.said), std::string::npos) << mutation.what << ": " << ledger.printed;
    EXPECT_NE(ledger.printed.find("Refusing the module."), std::string::npos) << mutation.what;
    EXPECT_TRUE(ledger.live.empty()) << mutation.what;
  }
}

// The control for the mutations: the same text without a patch gets past the checks, so the
// refusals above come from the patches.
TEST(HostileModule, TheUntouchedModuleLoads) {
  LibraryLedger ledger;
  ModuleImageBytes image = BuildModule(kModule);
  DynamicLoader loader(image.data(), image.size(), nullptr);
  EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kIncomplete);  // "outside" resolves nowhere
  // The word at offset 4 was written as ice+4, and ice starts at offset 0 of .data. After loading
  // it must hold the run-time address of .data + 4, which is the address of that very word.
  EXPECT_EQ(image.word(".data", 4), image.address(".data", 4));
}

TEST(HostileModule, AnImageAbove4GigabytesIsRefused) {
  LibraryLedger ledger;
  ModuleImageBytes image = BuildModule(kModule);
  HighMemory high(image.size());
  // An assertion that ends the test here, because a block below 4 GB would not exercise the
  // address check at all.
  ASSERT_TRUE(high.IsHigh());
  // The copied bytes are a valid module, so its address is the one thing left to refuse.
  std::memcpy(high.data(), image.data(), image.size());
  DynamicLoader loader(high.data(), image.size(), nullptr);
  EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kRefused);
  EXPECT_NE(ledger.printed.find("above the 32-bit addresses"), std::string::npos);
}

TEST(HostileModule, NoSymbolTableIsReportedAndLoadsEmpty) {
  LibraryLedger ledger;
  ModuleImageBytes image = BuildModule("section .data\n word 1\n");
  // Rename the symbol table: ".symtab" becomes ".symtaX".
  const uint32_t names = image.section(".shstrtab").offset;
  // A section header is 40 bytes and starts with the offset of its name within .shstrtab. The sum
  // in the next line is header table, plus index times 40, plus 0 for that first field.
  uint32_t nameOffset;
  std::memcpy(&nameOffset, image.data() + Field32(image, 32) + image.sectionIndex(".symtab") * 40, 4);
  image.bytes[names + nameOffset + 6] = 'X';
  DynamicLoader loader(image.data(), image.size(), nullptr);
  // Compared as a whole and not searched, so a second message would fail the test. A missing
  // symbol table ends in kIncomplete with no symbols, unlike the malformed tables above, which end
  // in kRefused.
  EXPECT_EQ(ledger.printed, "dlopen: Failed to find a symbol table. Aborting\n");
  EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kIncomplete);
  EXPECT_EQ(loader.SymbolCount(), 0);
}

}  // namespace

namespace {

// The module record, the section table and the two index arrays: when any
// allocation fails, the module is refused untouched and nothing stays held.
TEST(HostileModule, NoRoomForTheIndexRefusesTheModuleUntouched) {
  // The limit runs from 0 to 3, one round for each of the four allocations named above, so later
  // rounds also test that what was already obtained is given back.
  for (int allowed = 0; allowed < 4; ++allowed) {
    LibraryLedger ledger;
    ModuleImageBytes image = BuildModule(kModule);
    const std::vector<uint8_t> before = image.bytes;
    ledger.failAfter = allowed;
    {
      DynamicLoader loader(image.data(), image.size(), nullptr);
      EXPECT_EQ(loader.GetStatus(), DynamicLoader::Status::kRefused) << allowed;
    }
    // Checked once the loader is gone, so anything its destructor wrote or failed to release would
    // show here.
    EXPECT_TRUE(image.bytes == before) << allowed;
    EXPECT_TRUE(ledger.live.empty()) << allowed;
  }
}

}  // namespace
