#pragma once
// Applies one MIPS relocation to a 32-bit word of a data module.

#include <cstdint>

namespace QXGL {

enum MipsRelocation : uint8_t {
  R_MIPS_NONE = 0,
  R_MIPS_16 = 1,
  R_MIPS_32 = 2,
  R_MIPS_REL32 = 3,
  R_MIPS_26 = 4,
  R_MIPS_HI16 = 5,
  R_MIPS_LO16 = 6,
  R_MIPS_GPREL16 = 7,
  R_MIPS_LITERAL = 8,
  R_MIPS_GOT16 = 9,
  R_MIPS_PC16 = 10,    // never in data modules: reported and left alone
  R_MIPS_CALL16 = 11,  // never in data modules: reported and left alone
  R_MIPS_GPREL32 = 12,
};

// The word after relocating word (held at the 32-bit address place) with the
// symbol value S. Types that cannot be handled leave the word as it is and
// are reported through QXGL::Print; whole is cleared when the report says the
// result is wrong or missing.
uint32_t ApplyRelocation(uint8_t type, uint32_t word, uint32_t S, uint32_t place, bool* whole);

}  // namespace QXGL
