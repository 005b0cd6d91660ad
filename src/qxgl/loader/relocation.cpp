/*
 * Works out the new value of one MIPS word from its relocation type, the symbol value S and, for
 * jumps, the word's own address. Reading and storing the word is left to the caller.
 */
#include "qxgl/loader/relocation.h"

#include "qxgl/core/library_hooks.h"

namespace QXGL {

// whole is cleared on trouble but never set, so the caller must start it true and can share it
// across many calls.
uint32_t ApplyRelocation(uint8_t type, uint32_t word, uint32_t S, uint32_t place, bool* whole) {
  switch (type) {
    case R_MIPS_NONE:
    case R_MIPS_16:
    case R_MIPS_REL32:
      return word;
    case R_MIPS_32:
      return word + S;
    case R_MIPS_26: {
      const uint32_t target = S + (word & 0x3FFFFFF) * 4;
      const uint32_t next = place + 4;
      if ((target ^ next) & 0xFC000000) {
        Print(0, "dlopen: Result of patching jmp instruction is outside of range of possible jump. (%x vs. %x) Aborting.\n",
              next, target);
        *whole = false;
      }
      // An out-of-range target is still patched in. For word 0x0C000004 and S 0x00100000, target
      // is 0x00100010 and the result 0x0C040004.
      return (word & 0xFC000000) | ((target >> 2) & 0x3FFFFFF);
    }
    // The halves are added without the carry correction of a paired HI16/LO16.
    case R_MIPS_HI16:
      return (word & 0xFFFF0000) | ((word + (S >> 16)) & 0xFFFF);
    case R_MIPS_LO16:
      return (word & 0xFFFF0000) | ((word + S) & 0xFFFF);
    case R_MIPS_GPREL16:
    case R_MIPS_GPREL32:
      Print(0, "dlopen: Cannot deal with GP relative relocations. Aborting\n");
      break;
    case R_MIPS_LITERAL:
      Print(0, "dlopen: Cannot deal with MIPS_LITERAL relocation yet\n");
      break;
    case R_MIPS_GOT16:
      Print(0, "dlopen: Cannot deal with MIPS_GOT16 relocation yet\n");
      break;
    default:
      Print(0, "dlopen: Cannot deal with relocation type %d yet\n", type);
      break;
  }
  *whole = false;
  return word;
}

}  // namespace QXGL
