#pragma once
// Writes data modules: ELF32 little-endian relocatable objects for a 32-bit
// MIPS target, with REL relocations of the MIPS numbers, typed symbol names
// ("__TYPE:::name") and undefined symbols (imports, "RUNTIME_ALLOC::" ones
// among them). The file layout:
//
//   ELF header (52 bytes)
//   .symtab  null symbol, one section symbol per data section, locals, globals
//   .strtab  symbol names
//   .rel.X   8-byte entries (offset, symbol << 8 | type) for each section X with relocations
//   .shstrtab section names
//   section header table (40 bytes per section)
//   ---- data start: a split module's second block begins here ----
//   data sections (16-byte aligned, sizes padded to 16 like an assembler's)
//
// Section indexes: 0 null, 1.. the data sections in order, then the REL
// sections, .symtab, .strtab, .shstrtab.

#include <cstdint>
#include <string>
#include <vector>

#include "qxgl/loader/relocation.h"

namespace modgen {

// MIPS relocation numbers: the loader's own, so writer and loader never disagree
// (the tests still check the writer's output with readelf).
using RelocationType = QXGL::MipsRelocation;
using enum QXGL::MipsRelocation;

// ELF symbol types (the low four bits of st_info).
enum SymbolKind : uint8_t { STT_NOTYPE = 0, STT_OBJECT = 1, STT_FUNC = 2, STT_SECTION = 3 };

// A relocation's symbol: one of the module's symbols, or a data section's own symbol.
struct SymbolRef {
  bool section = false;
  size_t index = 0;  // into Module::symbols, or into Module::sections
};

struct Relocation {
  uint32_t offset = 0;  // in the section
  uint8_t type = R_MIPS_32;
  SymbolRef symbol;
};

struct Section {
  std::string name;
  uint32_t type = 1;  // PROGBITS; other types are written as given (tests)
  uint32_t flags = 3;  // write + alloc
  std::vector<uint8_t> data;
  std::vector<Relocation> relocations;
};

struct Symbol {
  std::string name;
  std::string type;  // empty: an untyped name
  bool global = true;
  int section = -1;  // index into Module::sections; -1 for an import
  uint32_t value = 0;
  uint8_t kind = STT_OBJECT;  // imports are written as STT_NOTYPE unless kind says otherwise
};

struct Module {
  std::vector<Section> sections;
  std::vector<Symbol> symbols;
};

// The name as stored in the string table: "__TYPE:::name" when typed.
std::string storedName(const Symbol& symbol);

struct Placement {
  std::string name;
  uint32_t offset = 0;
  uint32_t size = 0;
};

struct Written {
  std::vector<uint8_t> bytes;
  uint32_t dataStart = 0;  // the natural split offset
  std::vector<Placement> sections;  // by section index (0 is the null section)
  std::vector<uint32_t> symbolIndex;  // Module::symbols[i] is entry symbolIndex[i] of .symtab
};

// Lays out and writes the module. False, with a message, when a relocation
// names a symbol or section that does not exist or lies past its section.
bool writeModule(const Module& module, Written* out, std::string* error);

// The same module as GNU assembler source for a MIPS target (data sections
// only), so that an assembler can build it independently.
std::string assemblySource(const Module& module);

// The name in double quotes, '"' and '\\' escaped, as the assembler source and
// the module text both read it.
std::string quoted(const std::string& name);

// Name of a relocation type as binutils prints it ("R_MIPS_HI16"); empty when unknown.
std::string relocationName(uint8_t type);

}  // namespace modgen
