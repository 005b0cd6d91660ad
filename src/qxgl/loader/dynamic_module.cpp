/*
 * Opens 32-bit ELF images in place and keeps the list of open modules. dlopen reads the section
 * headers, finds the symbol and string tables, and checks the ranges and indices that later steps
 * depend on before it changes a byte of the image. Only then does it rewrite the typed names,
 * build the hash index and link the module into the list. Symbols, strings and data stay in the
 * caller's blocks; the module owns just its record, section array and index, which CloseModule
 * frees. The list is shared state without a lock, so opening, closing and searching must not run
 * concurrently.
 */
#include "qxgl/loader/dynamic_module.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "platform/runtime/byte_cursor.h"
#include "qxgl/core/library_hooks.h"

namespace QXGL {
namespace {

// The sizes of the ELF32 file header and of one section header; the seeks and skips further down
// follow these two layouts.
constexpr uint32_t kHeaderBytes = 52;
constexpr uint32_t kSectionHeaderBytes = 40;
// Stands between a name's NUL and its type. SymbolType looks for it to tell a type from the next
// ordinary string in the table.
constexpr uint32_t kTypedMark = 0x7F;
// Together with the next two, these are section types that are accepted without a message and
// whose contents are not used.
constexpr uint32_t kMipsDebug = 0x70000005, kMipsRegInfo = 0x70000006;
constexpr uint32_t kToolChainFirst = 0x7FFFF420, kToolChainSecond = 0x7FFFF421;

// Head of a doubly linked list, newest module first.
DynamicModule* moduleList = nullptr;

// Copies bytes because table entries in the image need not be aligned. The value is taken in the
// host's byte order, whereas ByteCursor's reads are explicitly little-endian.
uint32_t Load32(const uint8_t* p) {
  uint32_t value;
  std::memcpy(&value, p, 4);
  return value;
}
uint16_t Load16(const uint8_t* p) {
  uint16_t value;
  std::memcpy(&value, p, 2);
  return value;
}
void Store32(uint8_t* p, uint32_t value) { std::memcpy(p, &value, 4); }
void Store16(uint8_t* p, uint16_t value) { std::memcpy(p, &value, 2); }

// Drops the upper half of the pointer; the FitsIn32Bits test in dlopen ensures that nothing is
// lost for the image's blocks.
uint32_t Address32(const void* p) { return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(p)); }

// Returns false in every case, so a check can report and fail in a single statement.
bool Refuse(const char* format, uint32_t a = 0, uint32_t b = 0, uint32_t c = 0) {
  Print(0, "dlopen: ");
  Print(0, format, a, b, c);
  Print(0, " Refusing the module.\n");
  return false;
}

// The image's blocks, with the addressing rule and bounded ranges.
class Blocks {
 public:
  explicit Blocks(const ModuleImage& image) : image_(image) {}

  // Start of bytes [offset, offset + size) when they lie wholly in one block, else null.
  uint8_t* Range(uint32_t offset, uint32_t size) const {
    // Compares by subtraction because offset + size could wrap around. With a split of 100, offset
    // 90 takes 10 bytes but not 11: a range crossing the split is refused even if a second block
    // follows, as the blocks need not be adjacent in memory.
    if (offset < image_.split) return size <= image_.split - offset ? image_.first + offset : nullptr;
    if (image_.second) {
      const uint32_t at = offset - image_.split;
      return at <= image_.secondSize && size <= image_.secondSize - at ? image_.second + at : nullptr;
    }
    // Lets an empty section sit exactly at the end of a one-block image.
    return offset == image_.split && size == 0 ? image_.first + offset : nullptr;
  }
  // The address a file offset stands for, checked or not (a section that is never read).
  uint32_t Address(uint32_t offset) const {
    if (offset < image_.split) return Address32(image_.first) + offset;
    if (image_.second) return Address32(image_.second) + (offset - image_.split);
    return offset == image_.split ? Address32(image_.first) + offset : 0;
  }

 private:
  const ModuleImage& image_;
};

bool FitsIn32Bits(const uint8_t* block, uint32_t size) {
  // The sum is formed in pointer width, so in a 64-bit process a block reaching past 4 GB is
  // noticed rather than wrapped.
  return reinterpret_cast<uintptr_t>(block) + size <= UINT32_MAX;
}

// Whether the section name at offset in the name table is exactly name (eight bytes with its NUL).
bool NameIs(const ModuleSection& names, uint32_t offset, const char (&name)[8]) {
  // Comparing eight bytes includes the NUL, so a longer name that merely begins with .symtab does
  // not match.
  return names.data && offset <= names.size && names.size - offset >= 8 && std::memcmp(names.data + offset, name, 8) == 0;
}

bool Overlaps(const ModuleSection& a, const ModuleSection& b) {
  const uint64_t aStart = reinterpret_cast<uintptr_t>(a.data), bStart = reinterpret_cast<uintptr_t>(b.data);
  // Half-open ranges: sections that only touch do not overlap, and an empty one overlaps nothing.
  // The 64-bit sums cannot wrap for blocks below 4 GB.
  return a.size && b.size && aStart < bStart + b.size && bStart < aStart + a.size;
}

// Reads the header table into sections; the tables the loader reads must lie inside the image.
bool ReadSections(const Blocks& blocks, const uint8_t* header, uint32_t count, ModuleSection* sections) {
  ByteCursor cursor(header, kHeaderBytes);
  // Offset 32 of the ELF32 header holds the file offset of the section header table.
  cursor.seek(32);
  const uint32_t tableOffset = cursor.le32();
  // The product cannot overflow: the count comes from a 16-bit field, so it is at most 65535 * 40
  // = 2621400 bytes.
  const uint8_t* table = blocks.Range(tableOffset, count * kSectionHeaderBytes);
  if (!table) return Refuse("the section header table (%u sections at offset %u) lies outside the image.", count, tableOffset);
  ByteCursor entries(table, count * kSectionHeaderBytes);
  for (uint32_t i = 0; i < count; ++i) {
    ModuleSection& section = sections[i];
    section.name = entries.le32();
    section.type = entries.le32();
    // Passes over the flags and the linked address; the image is used where it lies, so the
    // address comes from the file offset instead. The second skip drops alignment and entry size.
    entries.skip(8);
    const uint32_t offset = entries.le32();
    section.size = entries.le32();
    section.link = entries.le32();
    section.info = entries.le32();
    entries.skip(8);
    section.address = blocks.Address(offset);
    section.data = blocks.Range(offset, section.size);
    // Only these types must lie inside the image. Others may keep null data, for instance a
    // section that occupies no file space.
    const bool read = section.type == SHT_PROGBITS || section.type == SHT_SYMTAB || section.type == SHT_STRTAB ||
                      section.type == SHT_REL;
    if (read && !section.data)
      return Refuse("section %u (type %u) at offset %u lies outside the image.", i, section.type, offset);
  }
  return true;
}

// Marks the data sections that relocations and constructors may write: whole
// inside the image and clear of every table the loader reads.
void MarkWritable(ModuleSection* sections, uint32_t count, int32_t symtab, int32_t strtab) {
  for (uint32_t i = 0; i < count; ++i) {
    ModuleSection& section = sections[i];
    section.writable = section.type == SHT_PROGBITS && section.data;
    for (uint32_t j = 0; j < count && section.writable; ++j) {
      const bool table = static_cast<int32_t>(j) == symtab || static_cast<int32_t>(j) == strtab ||
                         sections[j].type == SHT_REL;
      // A write into such a section could alter a symbol, a string or a relocation entry after it
      // had been checked, so the section loses its writable mark.
      if (table && Overlaps(section, sections[j])) section.writable = false;
    }
  }
}

// The loader writes the symbol table (bound imports) and the string table
// (typed names) after the checks: neither may overlap the other or a
// relocation table, or a write would change what was checked.
bool CheckTablesApart(const ModuleSection* sections, uint32_t count, int32_t symtab, int32_t strtab) {
  for (int32_t written : {symtab, strtab}) {
    // An index of -1 means the table was not found, so there is nothing to compare.
    if (written < 0) continue;
    for (uint32_t j = 0; j < count; ++j) {
      // Relocation sections shorter than one entry are left out, as the resolver skips them as
      // well.
      const bool table = static_cast<int32_t>(j) == symtab || static_cast<int32_t>(j) == strtab ||
                         (sections[j].type == SHT_REL && sections[j].size >= kRelocationBytes);
      if (table && static_cast<int32_t>(j) != written && Overlaps(sections[written], sections[j]))
        return Refuse("sections %u and %u overlap, and the loader writes section %u.", static_cast<uint32_t>(written),
                      j, static_cast<uint32_t>(written));
    }
  }
  return true;
}

// Checks the relocation sections against the symbol table and their targets.
bool CheckRelocations(const ModuleSection* sections, uint32_t count, int32_t symtab) {
  for (uint32_t i = 0; i < count; ++i) {
    const ModuleSection& rel = sections[i];
    if (rel.type != SHT_REL || rel.size < kRelocationBytes) continue;
    // The resolver looks indices up in the one symbol table found by name, so a relocation section
    // linked to another table would be read against the wrong symbols.
    if (symtab < 0 || rel.link != static_cast<uint32_t>(symtab))
      return Refuse("relocation section %u uses section %u, not the symbol table, for its symbols.", i, rel.link);
    if (rel.info >= count || !sections[rel.info].writable)
      return Refuse("relocation section %u patches section %u, which is no data section clear of the tables.", i,
                    rel.info);
    const ModuleSection& target = sections[rel.info];
    const uint32_t symbols = sections[symtab].size / kSymbolBytes;
    for (uint32_t at = 0; at + kRelocationBytes <= rel.size; at += kRelocationBytes) {
      const uint32_t offset = Load32(rel.data + at), symbol = Load32(rel.data + at + 4) >> 8;
      // The first test keeps the subtraction from wrapping. In a 16-byte target, offset 12 is the
      // last one accepted, because four bytes are patched.
      if (offset > target.size || target.size - offset < 4)
        return Refuse("relocation at offset %u of section %u lies past its target's %u bytes.", offset, i,
                      target.size);
      if (symbol >= symbols) return Refuse("relocation section %u names symbol %u of %u.", i, symbol, symbols);
    }
  }
  return true;
}

// Rewrites "__TYPE:::name" to "name", NUL, 0x7F, "TYPE", NUL in place: the
// name is rotated to the front, which leaves "__TYPE" right behind it.
void RewriteTypedNames(char* strings, uint32_t size) {
  uint32_t at = 0;
  while (at < size) {
    char* text = strings + at;
    const size_t length = std::strlen(text);  // the table ends in a NUL
    // The type ends at the first triple colon; strings without both markers stay as they are.
    const char* colons = length > 2 && text[0] == '_' && text[1] == '_' ? std::strstr(text + 2, ":::") : nullptr;
    if (colons) {
      const size_t typeLength = static_cast<size_t>(colons - (text + 2));
      const size_t nameLength = length - typeLength - 5;
      // For __Mat:::foo the type length is 3 and the name length 11 - 3 - 5 = 3. Rotation gives
      // foo__Mat:::, then the two underscores become NUL and 0x7F and the first colon becomes NUL.
      // The string's start does not move, so symbol entries that point to it now read foo, with
      // Mat behind it.
      std::rotate(text, text + length - nameLength, text + length);
      text[nameLength] = 0;
      text[nameLength + 1] = static_cast<char>(kTypedMark);
      text[nameLength + 2 + typeLength] = 0;
    }
    // Steps by the original length, which also passes over the type and the leftover colons.
    at += static_cast<uint32_t>(length) + 1;
  }
}

// Reports what the section scan does not handle; true when the load can still be whole.
bool ReportSectionType(const ModuleSection& section, uint32_t index) {
  switch (section.type) {
    case SHT_NULL:
    case SHT_PROGBITS:
    case SHT_SYMTAB:
    case SHT_STRTAB:
    case SHT_REL:
    case kMipsDebug:
    case kMipsRegInfo:
    case kToolChainFirst:
    case kToolChainSecond:
      return true;
    case SHT_RELA:
      if (section.size) Print(0, "dlopen: non empty SHT_RELA section seen. Not supported.\n");
      return true;
    case SHT_HASH:
    case SHT_DYNAMIC:
      Print(0, "dlopen: SHT_HASH section seen. Not supported.\n");
      return true;
    case SHT_NOBITS:
      if (section.size) Print(0, "dlopen: SHT_NOBITS section with data seen. Not supported.\n");
      return true;
    case SHT_SHLIB:
      Print(0, "dlopen: SHT_SHLIB section seen. Not supported.\n");
      return true;
    case SHT_DYNSYM:
      Print(0, "dlopen: SHT_DYNSYM section seen. Not supported.\n");
      return true;
    default:
      // Despite the wording of the message, loading continues: dlopen takes the false result as a
      // reason to flag the load incomplete.
      Print(0, "Unknown section type %d (section %d). Aborting dynamic loading.\n", static_cast<int>(section.type),
            static_cast<int>(index));
      return false;
  }
}

void FreeRecord(DynamicModule* module) {
  // The sizes passed must equal those allocated, so the module's counts have to be set before this
  // runs, on failure paths too. The image's blocks are not touched.
  Free(module->chain, static_cast<size_t>(module->symbolCount) * sizeof(int32_t));
  Free(module->defined, static_cast<size_t>(module->symbolCount));
  Free(module->sections, module->sectionCount * sizeof(ModuleSection));
  module->~DynamicModule();
  Free(module, sizeof(DynamicModule));
}

}  // namespace

uint32_t ElfHash(const char* name) {
  uint32_t h = 0;
  for (const char* p = name; *p; ++p) {
    // Characters are sign-extended before adding, so bytes from 0x80 up lower the sum. Index and
    // lookups share this function, which keeps them consistent. For "ab" the result is 0x61 * 16 +
    // 0x62 = 0x672, bucket 0x72.
    h = (h << 4) + static_cast<uint32_t>(static_cast<int32_t>(static_cast<signed char>(*p)));
    const uint32_t g = h & 0xF0000000;
    // Folds the top four bits into bits 4 to 7 and then clears them, so the hash stays below 2^28.
    if (g) h ^= g >> 24;
    h &= ~g;
  }
  return h;
}

DynamicModule* dlopen(DynamicLoader* loader, const ModuleImage& image, ResolveCallback callback, bool* incomplete) {
  if (!image.first || image.split < kHeaderBytes) {
    Refuse("the image is %u bytes, too short for an ELF header.", image.first ? image.split : 0);
    return nullptr;
  }
  // Relocated words and symbol values have 32 bits, so both blocks must lie wholly below 4 GB.
  if (!FitsIn32Bits(image.first, image.split) || (image.second && !FitsIn32Bits(image.second, image.secondSize))) {
    Refuse("the image lies above the 32-bit addresses that relocated words hold.");
    return nullptr;
  }
  const Blocks blocks(image);
  ByteCursor header(image.first, kHeaderBytes);
  // Offset 48 holds the number of sections, followed by the index of the section that holds their
  // names.
  header.seek(48);
  const uint32_t sectionCount = header.le16();
  const uint32_t namesIndex = header.le16();

  void* record = Alloc(sizeof(DynamicModule), nullptr);
  if (!record) return nullptr;
  DynamicModule* module = new (record) DynamicModule{};
  module->loader = loader;
  module->callback = callback;
  module->header = image.first;
  module->sectionCount = sectionCount;
  module->sections = static_cast<ModuleSection*>(Alloc(sectionCount * sizeof(ModuleSection), "QXGL::dynamic sections"));
  if (sectionCount && !module->sections) {
    FreeRecord(module);
    return nullptr;
  }
  ModuleSection* sections = module->sections;
  // An image without sections passes the checks; it opens with no symbols and is flagged
  // incomplete below.
  bool sound = !sectionCount || ReadSections(blocks, image.first, sectionCount, sections);
  if (sound && sectionCount && (namesIndex >= sectionCount || !sections[namesIndex].data))
    sound = Refuse("the section-name table (section %u of %u) cannot be read.", namesIndex, sectionCount);

  // Find the tables; check them before anything is changed.
  int32_t symtab = -1, strtab = -1;
  for (uint32_t i = 0; sound && i < sectionCount; ++i) {
    // If several sections qualify, the last one is used.
    if (sections[i].type == SHT_SYMTAB && NameIs(sections[namesIndex], sections[i].name, ".symtab")) symtab = static_cast<int32_t>(i);
    if (sections[i].type == SHT_STRTAB && NameIs(sections[namesIndex], sections[i].name, ".strtab")) strtab = static_cast<int32_t>(i);
  }
  // An index above 0 also guarantees that section 1 exists, which BindSymbol needs as its base.
  if (sound && symtab == 0) sound = Refuse("the symbol table is section 0.");
  // The closing NUL is what stops strlen and strcmp at the end of the table, both in the rewrite
  // and in later lookups.
  if (sound && strtab >= 0 && sections[strtab].size && sections[strtab].data[sections[strtab].size - 1] != 0)
    sound = Refuse("the string table (section %u) does not end in a NUL.", static_cast<uint32_t>(strtab));
  const uint32_t symbolCount = sound && symtab > 0 ? sections[symtab].size / kSymbolBytes : 0;
  for (uint32_t i = 0; sound && strtab >= 0 && i < symbolCount; ++i) {
    const uint32_t name = Load32(sections[symtab].data + i * kSymbolBytes);
    if (name && name >= sections[strtab].size)
      sound = Refuse("symbol %u names offset %u, past the string table's %u bytes.", i, name, sections[strtab].size);
  }
  if (sound) {
    // Has to precede CheckRelocations, which accepts only targets already marked writable.
    MarkWritable(sections, sectionCount, symtab, strtab);
    sound = CheckTablesApart(sections, sectionCount, symtab, strtab) && CheckRelocations(sections, sectionCount, symtab);
  }
  if (sound && symbolCount) {
    module->chain = static_cast<int32_t*>(Alloc(symbolCount * sizeof(int32_t), "QXGL::dynamic symbols"));
    module->defined = static_cast<uint8_t*>(Alloc(symbolCount, "QXGL::dynamic symbols 2"));
    // Set before the allocations are tested, so that a failure of either one still frees the other
    // with the right size.
    module->symbolCount = static_cast<int32_t>(symbolCount);  // the sizes FreeRecord frees with
    if (!module->chain || !module->defined) sound = Refuse("no room for the index of %u symbols.", symbolCount);
  }
  // Up to here the image has only been read, so a refused one goes back to the caller unchanged.
  if (!sound) {
    FreeRecord(module);
    return nullptr;
  }

  // The scan proper: reports by type, the symbol table, the rewritten names.
  for (uint32_t i = 0; i < sectionCount; ++i) {
    if (!ReportSectionType(sections[i], i)) *incomplete = true;
  }
  if (strtab >= 0) {
    module->strings = reinterpret_cast<char*>(sections[strtab].data);
    module->stringBytes = sections[strtab].size;
    // Must come before the index is built, because the buckets are computed from the bare names;
    // otherwise a lookup for foo would miss a symbol still stored as __Mat:::foo.
    RewriteTypedNames(module->strings, module->stringBytes);
  }
  if (symtab < 0) {
    Print(0, "dlopen: Failed to find a symbol table. Aborting\n");
    *incomplete = true;
  } else {
    module->symbols = sections[symtab].data;
    module->symbolCount = static_cast<int32_t>(symbolCount);
  }

  // The name index: later symbols first in each chain.
  for (int32_t& bucket : module->buckets) bucket = -1;
  for (int32_t i = 0; i < module->symbolCount; ++i) {
    int32_t& bucket = module->buckets[ElfHash(SymbolName(*module, i)) & 0xFF];
    // Pushes the symbol on the front of its chain. If symbols 3 and 7 share a bucket, the bucket
    // holds 7, chain[7] is 3 and chain[3] is -1.
    module->chain[i] = bucket;
    bucket = i;
    // Recorded now, while imports still have no section. Binding later gives them section 1, and
    // this byte is what keeps dlsym from offering them as the module's own definitions.
    module->defined[i] = IsSectionIndex(*module, ReadSymbol(*module, i).shndx) ? 1 : 0;
  }

  // Linked last, so the list never holds a module whose index is unfinished.
  module->next = moduleList;
  if (moduleList) moduleList->previous = module;
  moduleList = module;
  return module;
}

void CloseModule(DynamicModule* module) {
  if (!module) return;
  // Both neighbours and the head are updated while the record still exists; it is freed only
  // afterwards.
  if (module->previous) module->previous->next = module->next;
  if (module->next) module->next->previous = module->previous;
  if (moduleList == module) moduleList = module->next;
  FreeRecord(module);
}

DynamicModule* FirstModule() { return moduleList; }

void* dlsym(const DynamicModule* module, const char* name) {
  if (!module || !name) return nullptr;
  for (int32_t j = module->buckets[ElfHash(name) & 0xFF]; j != -1; j = module->chain[j]) {
    if (j < 0 || j >= module->symbolCount) {
      Print(0, "dlsym: Internal error. Bad j value %d (chain size %d)!\n", j, module->symbolCount);
      break;
    }
    // Matches by name whatever the type, and the symbol latest in the table wins among duplicates.
    if (module->defined[j] && std::strcmp(SymbolName(*module, j), name) == 0)
      return reinterpret_cast<void*>(uintptr_t{SymbolAddress(*module, j)});
  }
  return nullptr;
}

ModuleSymbol ReadSymbol(const DynamicModule& module, int32_t index) {
  // The index is not checked here, so callers must keep it between 0 and symbolCount - 1. The
  // symbol's size field at offset 8 is not read.
  const uint8_t* entry = module.symbols + static_cast<size_t>(index) * kSymbolBytes;
  return ModuleSymbol{Load32(entry), Load32(entry + 4), entry[12], entry[13], Load16(entry + 14)};
}

void BindSymbol(DynamicModule& module, int32_t index, uint32_t address, uint8_t mark) {
  uint8_t* entry = module.symbols + static_cast<size_t>(index) * kSymbolBytes;
  // Stores the address relative to section 1, so that SymbolAddress needs no special case for
  // imports. With section 1 at 0x5000, address 0x1000 is stored as 0xFFFFC000, and adding the base
  // wraps back to 0x1000.
  Store32(entry + 4, address - module.sections[1].address);
  entry[13] = mark;
  Store16(entry + 14, 1);
}

const char* SymbolName(const DynamicModule& module, int32_t index) {
  const uint32_t offset = ReadSymbol(module, index).name;
  return module.strings && offset < module.stringBytes ? module.strings + offset : "";
}

const char* SymbolType(const DynamicModule& module, int32_t index) {
  const uint32_t offset = ReadSymbol(module, index).name;
  if (!module.strings || offset >= module.stringBytes) return "";
  // Looks just behind the name's NUL. For foo at offset 0, the mark is expected at 4 and the type
  // starts at 5. Untyped names yield an empty string, not null, so callers can compare the result
  // directly.
  const size_t after = offset + std::strlen(module.strings + offset) + 1;
  return after + 1 < module.stringBytes && static_cast<uint8_t>(module.strings[after]) == kTypedMark
             ? module.strings + after + 1
             : "";
}

bool IsSectionIndex(const DynamicModule& module, uint32_t index) {
  // Index 0 is ELF's undefined section; reserved indices beyond the section count are rejected as
  // well.
  return index >= 1 && index < module.sectionCount;
}

uint32_t SymbolAddress(const DynamicModule& module, int32_t index) {
  const ModuleSymbol symbol = ReadSymbol(module, index);
  // With a mark of 1 the value is taken as a complete address and no section base is added.
  if (symbol.other == 1) return symbol.value;
  return IsSectionIndex(module, symbol.shndx) ? module.sections[symbol.shndx].address + symbol.value : 0;
}

bool SymbolInsideData(const DynamicModule& module, int32_t index) {
  const ModuleSymbol symbol = ReadSymbol(module, index);
  if (symbol.other == 1 || !IsSectionIndex(module, symbol.shndx)) return false;
  const ModuleSection& section = module.sections[symbol.shndx];
  // Covers the symbol's first byte only; whether a whole record fits is for the constructor to
  // find out through BytesAt.
  return section.writable && symbol.value < section.size;
}

}  // namespace QXGL
