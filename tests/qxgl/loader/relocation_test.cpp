/*
 * Runs single MIPS relocations through ApplyRelocation and compares the returned word, the whole
 * flag and the printed report with a table. Type, word, symbol value and place are passed in
 * directly, so no module has to be built. Types that cannot be applied hand the word back
 * unchanged, clear the flag and print a message.
 */
#include "qxgl/loader/relocation.h"

#include <gtest/gtest.h>

#include <string>

#include "qxgl/library_ledger.h"

namespace {

TEST(Relocation, EachMipsTypeChangesTheWordAsSpecified) {
  // The word before patching, the symbol value S, the word's own address and the expected word. In
  // the first type 4 row the field 0x10 times 4 plus 0x00400000 is 0x00400040, which shifted right
  // by 2 under the opcode gives 0x0C100010.
  struct Case {
    uint8_t type;
    uint32_t word, S, place, result;
    bool whole;
    const char* report;
  } cases[] = {
      {0, 0x12345678, 0x1000, 0, 0x12345678, true, ""},
      {1, 0x12345678, 0x1000, 0, 0x12345678, true, ""},
      {3, 0x12345678, 0x1000, 0, 0x12345678, true, ""},
      {2, 0x00000010, 0x1000, 0, 0x00001010, true, ""},
      {2, 0xFFFFFFFF, 0x2, 0, 0x00000001, true, ""},
      // 26: target S + field * 4 from the word's own region, opcode kept.
      {4, 0x0C000010, 0x00400000, 0x00400100, 0x0C100010, true, ""},
      // Differs from the next word's address in bit 26: inside the top 6 bits, outside the top 4.
      {4, 0x08000000, 0x04000000, 0x00001000, 0x09000000, false,
       "dlopen: Result of patching jmp instruction is outside of range of possible jump. (1004 vs. 4000000) Aborting.\n"},
      {5, 0x00000000, 0x0001FFFF, 0, 0x00000001, true, ""},
      {6, 0x00000000, 0x0001FFFF, 0, 0x0000FFFF, true, ""},
      {5, 0x1234FFFF, 0x00010000, 0, 0x12340000, true, ""},  // no carry into the upper half
      {6, 0xAAAA0001, 0x0000FFFF, 0, 0xAAAA0000, true, ""},
      {7, 0x5, 0x1000, 0, 0x5, false, "dlopen: Cannot deal with GP relative relocations. Aborting\n"},
      {12, 0x5, 0x1000, 0, 0x5, false, "dlopen: Cannot deal with GP relative relocations. Aborting\n"},
      {8, 0x5, 0x1000, 0, 0x5, false, "dlopen: Cannot deal with MIPS_LITERAL relocation yet\n"},
      {9, 0x5, 0x1000, 0, 0x5, false, "dlopen: Cannot deal with MIPS_GOT16 relocation yet\n"},
      {10, 0x5, 0x1000, 0, 0x5, false, "dlopen: Cannot deal with relocation type 10 yet\n"},
      {11, 0x5, 0x1000, 0, 0x5, false, "dlopen: Cannot deal with relocation type 11 yet\n"},
      {13, 0x5, 0x1000, 0, 0x5, false, "dlopen: Cannot deal with relocation type 13 yet\n"},
      {255, 0x5, 0x1000, 0, 0x5, false, "dlopen: Cannot deal with relocation type 255 yet\n"},
  };
  for (const Case& c : cases) {
    LibraryLedger ledger;
    // Starts true because the function is expected to clear it on failure and otherwise leave it.
    // A cleared flag does not imply an unchanged word: the jump out of range still returns
    // 0x09000000.
    bool whole = true;
    EXPECT_EQ(QXGL::ApplyRelocation(c.type, c.word, c.S, c.place, &whole), c.result) << int{c.type};
    EXPECT_EQ(whole, c.whole) << int{c.type};
    EXPECT_EQ(ledger.printed, c.report) << int{c.type};
  }
}

}  // namespace
