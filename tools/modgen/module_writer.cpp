/*
 * Writes a Module as a 32-bit little-endian ELF relocatable object for MIPS, or as assembler
 * source. writeModule() checks the references, numbers the symbols, builds headers and contents
 * side by side, and only then gives them file offsets. Symbols must be numbered before the
 * relocation entries, which contain those numbers. Index 0 of both the section and the symbol
 * table is the null entry, so a module section s is section s + 1 and its section symbol is symbol
 * s + 1. Both outputs take symbol names from storedName().
 */
#include "modgen/module_writer.h"

#include <algorithm>
#include <iterator>

#include "platform/runtime/byte_append.h"

namespace modgen {
namespace {

constexpr uint32_t kHeaderSize = 52;
constexpr uint32_t kSectionHeaderSize = 40;
constexpr uint32_t kSymbolSize = 16;
constexpr uint32_t kRelSize = 8;
// Data sections of type 1 are both placed and padded to this.
constexpr uint32_t kDataAlign = 16;
constexpr uint16_t kMachineMips = 8;
constexpr uint32_t kFlagsMipsO32 = 0x50001000;  // MIPS32, O32 ABI
constexpr uint32_t kShtSymtab = 2, kShtStrtab = 3, kShtRel = 9;
// Says that a header's info field holds a section index.
constexpr uint32_t kShfInfoLink = 0x40;

// Indexed by the relocation's number, so the order is fixed and a new name can go only at the end,
// in sequence.
const char* const kRelocationNames[] = {
    "R_MIPS_NONE",   "R_MIPS_16",      "R_MIPS_32",    "R_MIPS_REL32", "R_MIPS_26",
    "R_MIPS_HI16",   "R_MIPS_LO16",    "R_MIPS_GPREL16", "R_MIPS_LITERAL", "R_MIPS_GOT16",
    "R_MIPS_PC16",   "R_MIPS_CALL16",  "R_MIPS_GPREL32"};

void padTo(std::vector<uint8_t>& bytes, uint32_t align) {
  while (bytes.size() % align) bytes.push_back(0);
}

// A string table: a leading NUL, then each added name once.
struct StringTable {
  // One zero byte, so that offset 0 reads as the empty name.
  std::vector<uint8_t> bytes{0};
  // Returns the offset of the text: a first name "ab" is at 1, and the next one at 4.
  uint32_t add(const std::string& text) {
    if (text.empty()) return 0;
    const uint32_t at = static_cast<uint32_t>(bytes.size());
    bytes.insert(bytes.end(), text.begin(), text.end());
    bytes.push_back(0);
    return at;
  }
};

// The fields in file order but without the address, which is written as 0. The positional
// initialisers below depend on this order.
struct SectionHeader {
  uint32_t name = 0, type = 0, flags = 0, offset = 0, size = 0, link = 0, info = 0, align = 0, entsize = 0;
};

// Rounds type 1 sections up to 16 bytes: 20 becomes 32, 32 stays, and 0 stays 0. Other types keep
// their size.
uint32_t paddedSize(const Section& section) {
  const uint32_t size = static_cast<uint32_t>(section.data.size());
  return section.type == 1 ? (size + kDataAlign - 1) / kDataAlign * kDataAlign : size;
}

}  // namespace

// Name "A" with type "T" is stored as "__T:::A"; without a type the name is stored bare.
std::string storedName(const Symbol& symbol) {
  return symbol.type.empty() ? symbol.name : "__" + symbol.type + ":::" + symbol.name;
}

// Empty for numbers past the table's end.
std::string relocationName(uint8_t type) {
  return type < std::size(kRelocationNames) ? kRelocationNames[type] : "";
}

// The checks come before the first write to out, so a refused module leaves it as it was.
bool writeModule(const Module& module, Written* out, std::string* error) {
  const size_t dataCount = module.sections.size();
  for (size_t s = 0; s < dataCount; ++s) {
    for (const Relocation& relocation : module.sections[s].relocations) {
      const size_t limit = relocation.symbol.section ? dataCount : module.symbols.size();
      if (relocation.symbol.index >= limit) {
        *error = "relocation in " + module.sections[s].name + " names a symbol that does not exist";
        return false;
      }
      // A relocation patches four bytes, so in 8 bytes of data the last valid offset is 4. The sum
      // is 64-bit, as an offset near the 32-bit limit would wrap around and pass. Padding does not
      // count.
      if (uint64_t{relocation.offset} + 4 > module.sections[s].data.size()) {
        *error = "relocation in " + module.sections[s].name + " at offset " + std::to_string(relocation.offset) +
                 " lies past the section's end";
        return false;
      }
    }
  }
  for (const Symbol& symbol : module.symbols) {
    // Only the upper end is checked, because a negative section means undefined.
    if (symbol.section >= static_cast<int>(dataCount)) {
      *error = "symbol " + symbol.name + " names a section that does not exist";
      return false;
    }
  }

  // Symbol table order: null, section symbols, locals, globals.
  StringTable strtab;
  // Starts with the null symbol, all zeros.
  std::vector<uint8_t> symtab(kSymbolSize, 0);
  auto addSymbol = [&](uint32_t name, uint32_t value, uint8_t info, uint16_t shndx) {
    AppendLE32(&symtab, name);
    AppendLE32(&symtab, value);
    AppendLE32(&symtab, 0);
    symtab.push_back(info);
    symtab.push_back(0);
    AppendLE16(&symtab, shndx);
  };
  for (size_t s = 0; s < dataCount; ++s) addSymbol(0, 0, STT_SECTION, static_cast<uint16_t>(s + 1));
  out->symbolIndex.assign(module.symbols.size(), 0);
  uint32_t firstGlobal = 0;
  // Locals in the first pass, globals in the second: ELF wants all locals in front, and the symbol
  // table's header gives the number of the first global. symbolIndex records where each module
  // symbol went, as the passes change the order.
  for (int pass = 0; pass < 2; ++pass) {
    if (pass == 1) firstGlobal = static_cast<uint32_t>(symtab.size() / kSymbolSize);
    for (size_t i = 0; i < module.symbols.size(); ++i) {
      const Symbol& symbol = module.symbols[i];
      if (symbol.global != (pass == 1)) continue;
      out->symbolIndex[i] = static_cast<uint32_t>(symtab.size() / kSymbolSize);
      // An undefined object goes out without a type; other kinds are kept.
      const uint8_t kind = symbol.section < 0 && symbol.kind == STT_OBJECT ? uint8_t{STT_NOTYPE} : symbol.kind;
      const uint8_t bind = symbol.global ? 1 : 0;
      // Binding is in the high four bits, kind in the low four: a global object has 0x11. Section
      // -1 becomes 0, ELF's undefined section.
      addSymbol(strtab.add(storedName(symbol)), symbol.value, static_cast<uint8_t>(bind << 4 | (kind & 0xF)),
                static_cast<uint16_t>(symbol.section + 1));
    }
  }

  // Sections: data, REL, .symtab, .strtab, .shstrtab.
  StringTable shstrtab;
  // headers and contents share their indexes, starting with the null section; whatever is added to
  // one must be added to the other.
  std::vector<SectionHeader> headers(1);
  std::vector<std::vector<uint8_t>> contents(1);
  for (const Section& section : module.sections) {
    SectionHeader header;
    header.name = shstrtab.add(section.name);
    header.type = section.type;
    header.flags = section.flags;
    header.align = section.type == 1 ? kDataAlign : 4;
    std::vector<uint8_t> data = section.data;
    data.resize(paddedSize(section), 0);
    headers.push_back(header);
    contents.push_back(std::move(data));
  }
  // Needed ahead of time, since relocation headers link to the symbol table that follows them. Two
  // data sections, one of them with relocations: null is 0, data 1 and 2, relocations 3, the
  // symbol table 4.
  const uint32_t symtabIndex = static_cast<uint32_t>(dataCount + 1 +
      std::count_if(module.sections.begin(), module.sections.end(),
                    [](const Section& s) { return !s.relocations.empty(); }));
  for (size_t s = 0; s < dataCount; ++s) {
    const Section& section = module.sections[s];
    // Must skip exactly the sections left out of the count above, or symtabIndex would be wrong.
    if (section.relocations.empty()) continue;
    std::vector<uint8_t> rel;
    for (const Relocation& relocation : section.relocations) {
      const uint32_t symbol = relocation.symbol.section ? static_cast<uint32_t>(relocation.symbol.index + 1)
                                                        : out->symbolIndex[relocation.symbol.index];
      AppendLE32(&rel, relocation.offset);
      // Symbol number above the low byte, type in it: symbol 5 with type 2 gives 0x502.
      AppendLE32(&rel, symbol << 8 | relocation.type);
    }
    SectionHeader header;
    header.name = shstrtab.add(".rel" + section.name);
    header.type = kShtRel;
    header.flags = kShfInfoLink;
    header.link = symtabIndex;
    // The section that these relocations patch.
    header.info = static_cast<uint32_t>(s + 1);
    header.align = 4;
    header.entsize = kRelSize;
    headers.push_back(header);
    contents.push_back(std::move(rel));
  }
  // The link symtabIndex + 1 is the string table, so .strtab must be the very next header.
  SectionHeader symtabHeader{shstrtab.add(".symtab"), kShtSymtab, 0, 0, 0, symtabIndex + 1, firstGlobal, 4, kSymbolSize};
  headers.push_back(symtabHeader);
  contents.push_back(std::move(symtab));
  headers.push_back(SectionHeader{shstrtab.add(".strtab"), kShtStrtab, 0, 0, 0, 0, 0, 1, 0});
  contents.push_back(strtab.bytes);
  const uint32_t shstrndx = static_cast<uint32_t>(headers.size());
  // Adds its own name before the table is copied below; the other way round, that name would be
  // absent from the file.
  headers.push_back(SectionHeader{shstrtab.add(".shstrtab"), kShtStrtab, 0, 0, 0, 0, 0, 1, 0});
  contents.push_back(shstrtab.bytes);

  // Tables first, then the section header table, then the data sections.
  std::vector<uint8_t>& bytes = out->bytes;
  // Room for the ELF header, which is filled in at the end when the offsets are known.
  bytes.assign(kHeaderSize, 0);
  for (size_t i = dataCount + 1; i < headers.size(); ++i) {
    padTo(bytes, headers[i].align);
    headers[i].offset = static_cast<uint32_t>(bytes.size());
    headers[i].size = static_cast<uint32_t>(contents[i].size());
    bytes.insert(bytes.end(), contents[i].begin(), contents[i].end());
  }
  padTo(bytes, 4);
  const uint32_t shoff = static_cast<uint32_t>(bytes.size());
  // Reserves the section header table; it cannot be written before the data sections have their
  // offsets.
  bytes.resize(bytes.size() + headers.size() * kSectionHeaderSize);
  padTo(bytes, kDataAlign);
  // From here on the file holds only data sections and the padding between them.
  out->dataStart = static_cast<uint32_t>(bytes.size());
  for (size_t i = 1; i <= dataCount; ++i) {
    padTo(bytes, headers[i].align);
    headers[i].offset = static_cast<uint32_t>(bytes.size());
    headers[i].size = static_cast<uint32_t>(contents[i].size());
    bytes.insert(bytes.end(), contents[i].begin(), contents[i].end());
  }

  std::vector<uint8_t> table;
  for (const SectionHeader& h : headers) {
    // The literal 0 is the address, which a relocatable object leaves unset.
    for (uint32_t field : {h.name, h.type, h.flags, 0u, h.offset, h.size, h.link, h.info, h.align, h.entsize})
      AppendLE32(&table, field);
  }
  std::copy(table.begin(), table.end(), bytes.begin() + shoff);

  // The bytes after the "ELF" mark say 32-bit, little-endian and version 1.
  std::vector<uint8_t> header = {0x7F, 'E', 'L', 'F', 1, 1, 1, 0, 0, 0, 0, 0, 0, 0, 0, 0};
  AppendLE16(&header, 1);  // relocatable
  AppendLE16(&header, kMachineMips);
  AppendLE32(&header, 1);  // version
  AppendLE32(&header, 0);  // entry
  AppendLE32(&header, 0);  // program headers
  AppendLE32(&header, shoff);
  AppendLE32(&header, kFlagsMipsO32);
  AppendLE16(&header, kHeaderSize);
  // No program headers, so their entry size and count are both 0.
  AppendLE16(&header, 0);
  AppendLE16(&header, 0);
  AppendLE16(&header, kSectionHeaderSize);
  AppendLE16(&header, static_cast<uint16_t>(headers.size()));
  AppendLE16(&header, static_cast<uint16_t>(shstrndx));
  std::copy(header.begin(), header.end(), bytes.begin());

  out->sections.clear();
  const std::vector<uint8_t> names = shstrtab.bytes;
  // Has the null section first, so positions in this list equal ELF section numbers.
  for (const SectionHeader& h : headers) {
    out->sections.push_back(Placement{reinterpret_cast<const char*>(names.data() + h.name), h.offset, h.size});
  }
  return true;
}

std::string quoted(const std::string& name) {
  std::string text = "\"";
  for (char c : name) {
    if (c == '"' || c == '\\') text += '\\';
    text += c;
  }
  return text + "\"";
}

// Prints only type 1 sections, byte by byte and without the padding that writeModule() adds.
// Addends need no text of their own, being already in the bytes.
std::string assemblySource(const Module& module) {
  std::string text = "\t.set noreorder\n";
  for (const Symbol& symbol : module.symbols) {
    if (symbol.section < 0) text += "\t.globl " + quoted(storedName(symbol)) + "\n";
  }
  for (size_t s = 0; s < module.sections.size(); ++s) {
    const Section& section = module.sections[s];
    if (section.type != 1) continue;
    text += "\t.section " + quoted(section.name) + ",\"aw\",@progbits\n\t.balign 16\n";
    const uint32_t size = static_cast<uint32_t>(section.data.size());
    // Runs one step past the last byte, so that a symbol at the section's end still gets its
    // label.
    for (uint32_t at = 0; at <= size; ++at) {
      for (const Symbol& symbol : module.symbols) {
        if (symbol.section != static_cast<int>(s) || symbol.value != at) continue;
        const std::string name = quoted(storedName(symbol));
        if (symbol.global) text += "\t.globl " + name + "\n";
        if (symbol.kind == STT_OBJECT) text += "\t.type " + name + ",@object\n";
        if (symbol.kind == STT_FUNC) text += "\t.type " + name + ",@function\n";
        text += name + ":\n";
      }
      for (const Relocation& relocation : section.relocations) {
        if (relocation.offset != at) continue;
        const std::string target = relocation.symbol.section ? quoted(module.sections[relocation.symbol.index].name)
                                                             : quoted(storedName(module.symbols[relocation.symbol.index]));
        // "." is the current position, so this must come before the byte at the same offset.
        text += "\t.reloc ., " + relocationName(relocation.type) + ", " + target + "\n";
      }
      if (at < size) text += "\t.byte " + std::to_string(section.data[at]) + "\n";
    }
  }
  return text;
}

}  // namespace modgen
