#pragma once
// One opened data module: an ELF32 little-endian relocatable object, read in
// place. What the loader reads of the file:
//
//   ELF header      e_shoff u32 @32, e_shnum u16 @48, e_shstrndx u16 @50 (nothing else)
//   section header  40 bytes: name @0, type @4, offset @16, size @20, link @24, info @28
//   .symtab         16-byte symbols: name @0, value @4, size @8, info u8 @12 (low 4 bits:
//                   0 none, 1 object, 2 function, 3 section), other u8 @13, shndx u16 @14
//   .strtab         names; "__TYPE:::name" is rewritten in place at open to
//                   "name", NUL, 0x7F, "TYPE", NUL (three bytes shorter)
//   REL sections    8-byte entries: offset in the target section u32, info u32
//                   (low byte: MIPS relocation type, upper 24 bits: symbol index)
//
// A module comes in one block or in two: file offsets below the split lie in
// the first block (which holds the ELF header), the rest in the second. The
// loader works on 32-bit addresses (relocated words hold them), so both blocks
// must lie below 4 GB: the game heap's low mapping.
//
// Everything the loader later walks without a check is checked at open: the
// header table, every table and relocated section inside its block, a
// terminated string table, every symbol name inside it, every relocation's
// symbol and word inside their tables, and no relocated section overlapping
// the tables that the loader reads. A module that fails a check is refused
// before anything in the image is changed.

#include <cstdint>

class DynamicLoader;

namespace QXGL {

// Given a name, returns its address and sets found when it knows it.
using ResolveCallback = void* (*)(const char* name, bool& found);

constexpr int kModuleBuckets = 256;
constexpr uint32_t kSymbolBytes = 16;
constexpr uint32_t kRelocationBytes = 8;

enum SectionType : uint32_t {
  SHT_NULL = 0,
  SHT_PROGBITS = 1,
  SHT_SYMTAB = 2,
  SHT_STRTAB = 3,
  SHT_RELA = 4,
  SHT_HASH = 5,
  SHT_DYNAMIC = 6,
  SHT_NOTE = 7,
  SHT_NOBITS = 8,
  SHT_REL = 9,
  SHT_SHLIB = 10,
  SHT_DYNSYM = 11,
};

// The two blocks of a module image. A one-block image has its size as the split and no second block.
struct ModuleImage {
  uint8_t* first = nullptr;
  uint32_t split = 0;
  uint8_t* second = nullptr;
  uint32_t secondSize = 0;
};

// A section as the loader uses it: its header's fields and the 32-bit address
// of its data by the addressing rule. data is set only when the whole section
// lies inside one block (bounded).
struct ModuleSection {
  uint32_t name;
  uint32_t type;
  uint32_t address;
  uint32_t size;
  uint32_t link;
  uint32_t info;
  uint8_t* data;
  bool writable;  // a data section clear of the loader's tables: relocations and constructors may write it
};

struct DynamicModule {
  DynamicModule* next;
  DynamicModule* previous;
  char* strings;  // .strtab
  uint32_t stringBytes;
  bool resolved;
  int32_t symbolCount;
  uint8_t* symbols;  // .symtab
  ModuleSection* sections;
  uint32_t sectionCount;  // e_shnum
  const uint8_t* header;
  int32_t buckets[kModuleBuckets];
  int32_t* chain;
  uint8_t* defined;
  DynamicLoader* loader;
  ResolveCallback callback;
};

struct ModuleSymbol {
  uint32_t name;
  uint32_t value;
  uint8_t info;
  uint8_t other;
  uint16_t shndx;
};

// Builds the module record and links it at the head of the module list; null
// when the image is refused (said through QXGL::Print). incomplete is set when
// a report says that the load cannot be whole (unknown section type, no symbol table).
DynamicModule* dlopen(DynamicLoader* loader, const ModuleImage& image, ResolveCallback callback, bool* incomplete);
// Unlinks the module and frees its record.
void CloseModule(DynamicModule* module);
// The address of a symbol the module itself defines, or 0.
void* dlsym(const DynamicModule* module, const char* name);
// The most recently opened module; modules link through next.
DynamicModule* FirstModule();

// The ELF hash over signed bytes; the bucket is its low byte.
uint32_t ElfHash(const char* name);

ModuleSymbol ReadSymbol(const DynamicModule& module, int32_t index);
// Rewrites an import as defined: section 1, the value that gives address, the mark.
void BindSymbol(DynamicModule& module, int32_t index, uint32_t address, uint8_t mark);
const char* SymbolName(const DynamicModule& module, int32_t index);
// The type after a rewritten name, or "".
const char* SymbolType(const DynamicModule& module, int32_t index);
bool IsSectionIndex(const DynamicModule& module, uint32_t index);
// st_value for mark 1, section address + st_value inside a section, else 0.
uint32_t SymbolAddress(const DynamicModule& module, int32_t index);
// Whether the symbol's address lies inside a writable data section.
bool SymbolInsideData(const DynamicModule& module, int32_t index);

}  // namespace QXGL
