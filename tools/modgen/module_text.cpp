/*
 * Reads a module description line by line into a Module, then binds names once the whole text is
 * known. run() cuts the lines, split() turns a line into words, and statement() acts on the first
 * word, adding data at the end of the section that section_ selects. An open shader block or pcode
 * program takes the lines over until its closing line. References wait in pending_ until
 * resolve(), which is why a name may be used before its definition. The first failure ends the
 * run, and fail() puts the current line_ into its message.
 */
#include "modgen/module_text.h"

#include <cctype>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <map>
#include <optional>
#include <utility>
#include <vector>

#include "modgen/pcode_assembler.h"
#include "modgen/shader_assembler.h"
#include "modgen/statement_text.h"
#include "qxgl/state/texture_stage_block.h"

namespace modgen {
namespace {

using QXGL::TextureStageBlock;

// A relocation whose symbol is still only a name. It keeps the section's index, since a pointer
// would dangle when a later section statement grows the vector, and its line, so that resolve()
// can report the place of use.
struct Pending {
  size_t section;
  Relocation relocation;
  std::string symbol;
  int line;
};

// Spellings for "reloc". Three of them look like numbers ("16", "26", "32") but are names, so the
// caller must search here before it tries to read a number.
const std::map<std::string, uint8_t>& kindNames() {
  static const std::map<std::string, uint8_t> names = {
      {"none", R_MIPS_NONE},   {"16", R_MIPS_16},       {"32", R_MIPS_32},         {"rel32", R_MIPS_REL32},
      {"26", R_MIPS_26},       {"hi16", R_MIPS_HI16},   {"lo16", R_MIPS_LO16},     {"gprel16", R_MIPS_GPREL16},
      {"literal", R_MIPS_LITERAL}, {"got16", R_MIPS_GOT16}, {"pc16", R_MIPS_PC16}, {"call16", R_MIPS_CALL16},
      {"gprel32", R_MIPS_GPREL32}};
  return names;
}

// The states a "stageblock" setting names, and the names of its values.
const std::map<std::string, TextureStageBlock::State>& stageStateNames() {
  static const std::map<std::string, TextureStageBlock::State> names = {
      {"colorop", TextureStageBlock::kColorOp},     {"colorarg0", TextureStageBlock::kColorArg0},
      {"colorarg1", TextureStageBlock::kColorArg1}, {"colorarg2", TextureStageBlock::kColorArg2},
      {"alphaop", TextureStageBlock::kAlphaOp},     {"alphaarg0", TextureStageBlock::kAlphaArg0},
      {"alphaarg1", TextureStageBlock::kAlphaArg1}, {"alphaarg2", TextureStageBlock::kAlphaArg2},
      {"resultarg", TextureStageBlock::kResultArg}, {"texcoordindex", TextureStageBlock::kTexCoordIndex},
      {"texturetransformflags", TextureStageBlock::kTextureTransformFlags}};
  return names;
}

// One table serves operations, arguments and transform flags alike; the lookup takes no account of
// the state being set.
const std::map<std::string, uint32_t>& stageValueNames() {
  static const std::map<std::string, uint32_t> names = {
      {"disable", D3D8::D3DTOP_DISABLE},   {"selectarg1", D3D8::D3DTOP_SELECTARG1},
      {"selectarg2", D3D8::D3DTOP_SELECTARG2}, {"modulate", D3D8::D3DTOP_MODULATE},
      {"add", D3D8::D3DTOP_ADD},           {"diffuse", D3D8::D3DTA_DIFFUSE},
      {"current", D3D8::D3DTA_CURRENT},    {"texture", D3D8::D3DTA_TEXTURE},
      {"tfactor", D3D8::D3DTA_TFACTOR},    {"count2", D3D8::D3DTTFF_COUNT2}};
  return names;
}

// Good for one run() only: line_, section_ and pending_ carry on from line to line and are not
// reset. The source name, module and error text belong to the caller and must outlive it.
class Parser {
 public:
  Parser(const std::string& source, Module* module, std::string* error)
      : source_(source), module_(module), error_(error) {}

  // Stops at the first failing line, leaving in the module what was read before it.
  bool run(std::string_view text) {
    size_t start = 0;
    // "<=" gives the text after a final newline a turn as an empty line, which does nothing: for
    // "a\n" start goes 0, 2, 3. An empty text is likewise one empty line.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      const std::string_view lineText = text.substr(start, end - start);
      start = end + 1;
      // Shader lines skip statement(), as an instruction would be an unknown statement there.
      if (shaderLine_ > 0) {
        if (!shaderText(lineText)) return false;
        continue;
      }
      std::vector<std::string> words;
      if (!split(lineText, &words)) return false;
      if (!words.empty() && !statement(words)) return false;
    }
    // Point the message at the statement that opened the block rather than at the last line of the
    // text.
    if (shaderLine_ > 0) {
      line_ = shaderLine_;
      return fail("shader has no end line");
    }
    if (pcode_) return fail("a pcode program has no endpcode line");
    return resolve();
  }

 private:
  // A render-method program's lines go to the assembler; endpcode writes its words.
  bool pcodeLine(const std::vector<std::string>& words) {
    std::string problem;
    if (words[0] != "endpcode") return pcode_->Line(words, &problem) || fail(problem);
    if (words.size() != 1) return fail("endpcode wants nothing after it");
    if (!pcode_->Finish(&problem)) return fail(problem);
    // Taking the assembler out and emptying pcode_ ends the program, so the next line is an
    // ordinary statement again.
    const PcodeAssembler assembler = std::move(*pcode_);
    pcode_.reset();
    // A symbol item goes through word() and so may carry an addend and gets a relocation.
    // current() cannot be null here: "pcode" was refused without a section, and no section
    // statement gets through while a program is open.
    for (const PcodeWord& item : assembler.Words()) {
      if (item.symbol.empty()) append(current(), item.value, 4);
      else if (!word(item.symbol)) return false;
    }
    return true;
  }

  // Returns false so that callers can write "return fail(...)" or "x || fail(...)". The line named
  // is whatever line_ holds, so code reporting about an earlier line sets line_ first.
  bool fail(const std::string& what) {
    *error_ = source_ + ":" + std::to_string(line_) + ": " + what;
    return false;
  }

  // Splits a line into words; quoted words keep their blanks.
  bool split(std::string_view text, std::vector<std::string>* words) {
    // Quotes count only at the start of a word: a"b is one bare word, while "a"b gives the two
    // words a and b. A pair of quotes with nothing inside gives an empty word, which statements
    // must expect.
    size_t i = 0;
    while (i < text.size()) {
      const char c = text[i];
      // Carriage returns count as blanks, so texts with CRLF line ends read the same.
      if (c == ' ' || c == '\t' || c == '\r') {
        ++i;
      } else if (c == '#') {
        break;
      } else if (c == '"') {
        std::string word;
        for (++i;; ++i) {
          if (i >= text.size()) return fail("a quoted text has no closing quote");
          if (text[i] == '"') break;
          if (text[i] != '\\') {
            word += text[i];
            continue;
          }
          if (++i >= text.size()) return fail("a quoted text ends in a backslash");
          switch (text[i]) {
            case 'n': word += '\n'; break;
            case 't': word += '\t'; break;
            case '0': word += '\0'; break;
            case 'x': {
              // i stands on the 'x', so the digits are at i + 1 and i + 2. They are checked first
              // because strtol would also take a sign or a blank.
              if (i + 2 >= text.size() || !std::isxdigit(static_cast<unsigned char>(text[i + 1])) ||
                  !std::isxdigit(static_cast<unsigned char>(text[i + 2])))
                return fail("\\x wants two hexadecimal digits");
              word += static_cast<char>(std::strtol(std::string(text.substr(i + 1, 2)).c_str(), nullptr, 16));
              // Leaves i on the second digit; the loop's own ++i steps past it. \x41 thus becomes
              // 'A'.
              i += 2;
              break;
            }
            // Another escaped character stands for itself, which covers \" and \\.
            default: word += text[i];
          }
        }
        ++i;
        words->push_back(word);
      } else {
        size_t end = i;
        while (end < text.size() && text[end] != ' ' && text[end] != '\t' && text[end] != '\r' && text[end] != '#')
          ++end;
        words->emplace_back(text.substr(i, end - i));
        i = end;
      }
    }
    return true;
  }

  // A line inside a shader block: collected up to "end", then assembled.
  bool shaderText(std::string_view lineText) {
    std::vector<std::string> words;
    // Both comment signs are cut off just to recognise "end", so "end ; done" closes the block
    // too.
    const size_t comment = lineText.find_first_of(";#");
    if (!split(lineText.substr(0, comment), &words)) return false;
    if (words.size() != 1 || words[0] != "end") {
      // Only '#' comments are removed from the collected text; those with ';' are left to the
      // assembler. Blank lines are kept as well, one line out for one line in.
      shader_ += std::string(lineText.substr(0, lineText.find('#'))) + "\n";
      return true;
    }
    std::vector<uint32_t> tokens;
    std::string error;
    // An assembly failure is reported at the block's opening line. On success line_ goes back to
    // the "end" line, or the lines after it would be miscounted.
    const int endLine = line_;
    line_ = shaderLine_;
    shaderLine_ = 0;
    if (!assembleShader(shader_, &tokens, &error)) return fail("shader " + error);
    line_ = endLine;
    Section* section = current();
    if (!section) return false;
    append(section, tokens.size(), 4);
    for (uint32_t token : tokens) append(section, token, 4);
    return true;
  }

  // The default texture-stage block with the settings "STAGE:STATE=VALUE"
  // made, its highest stage first: the 137 words an effect stores after its
  // kind word.
  bool stageBlock(Section* section, const std::vector<std::string>& values) {
    TextureStageBlock block;
    int64_t highest = 0;
    if (values.empty()) return fail("stageblock wants its highest stage (0 to 7)");
    if (!number(values[0], 0, 7, &highest)) return false;
    block.highestStage = static_cast<uint32_t>(highest);
    for (size_t i = 1; i < values.size(); ++i) {
      const std::string& setting = values[i];
      // In "0:colorop=modulate" the colon is at 1 and the equals sign at 9, so the state is the 7
      // characters from 2.
      const size_t colon = setting.find(':'), equals = setting.find('=');
      if (colon == std::string::npos || equals == std::string::npos || equals < colon)
        return fail("a stageblock setting is STAGE:STATE=VALUE, not '" + setting + "'");
      int64_t stage = 0, value = 0;
      if (!number(setting.substr(0, colon), 0, 7, &stage)) return false;
      const auto state = stageStateNames().find(setting.substr(colon + 1, equals - colon - 1));
      if (state == stageStateNames().end()) return fail("'" + setting + "' names no texture-stage state");
      const std::string valueText = setting.substr(equals + 1);
      // Value names are tried before numbers; a number may use all 32 bits.
      if (const auto named = stageValueNames().find(valueText); named != stageValueNames().end())
        value = named->second;
      else if (!number(valueText, 0, UINT32_MAX, &value))
        return false;
      // A later setting of the same state and stage replaces the earlier one.
      block.states[state->second][stage] = static_cast<uint32_t>(value);
    }
    // Written state by state, the stages of one state side by side, with the highest stage as the
    // closing word although it comes first in the statement.
    for (const auto& row : block.states)
      for (uint32_t word : row) append(section, word, 4);
    append(section, block.highestStage, 4);
    return true;
  }

  // Both bounds are handed on to ParseInteger. The message is set here, so a caller can simply
  // return false.
  bool number(const std::string& word, int64_t low, int64_t high, int64_t* value) {
    if (word.empty()) return fail("a number is missing");
    return ParseInteger(word, low, high, value) || fail("'" + word + "' is not a number that fits");
  }

  // Null, with the message already set, before the first section. The pointer goes stale when a
  // section is added, so fetch it anew instead of keeping it.
  Section* current() {
    if (section_ < 0) {
      fail("data before the first section line");
      return nullptr;
    }
    return &module_->sections[static_cast<size_t>(section_)];
  }

  // Low byte first: 0x1234 with width 2 gives 34 12. Higher bits are dropped, so a negative number
  // converted to uint64_t comes out in two's complement of the given width.
  void append(Section* section, uint64_t value, int width) {
    for (int i = 0; i < width; ++i) section->data.push_back(static_cast<uint8_t>(value >> (8 * i)));
  }

  bool defineSymbol(const std::vector<std::string>& words, bool global) {
    if (words.size() < 2 || words.size() > 3) return fail(words[0] + " wants a name and an optional type");
    Section* section = current();
    if (!section) return false;
    Symbol symbol;
    symbol.name = words[1];
    symbol.type = words.size() == 3 ? words[2] : "";
    symbol.global = global;
    symbol.section = section_;
    // The symbol marks the next byte to be written. An "align" after it would put padding between
    // the symbol and its data, so the align has to come first.
    symbol.value = static_cast<uint32_t>(section->data.size());
    return addSymbol(symbol);
  }

  // Name and type together must be unique. The same name under two types is accepted here, but a
  // reference to it then fails in resolve() as ambiguous.
  bool addSymbol(const Symbol& symbol) {
    if (symbol.name.empty()) return fail("a symbol needs a name");
    for (const Symbol& other : module_->symbols) {
      if (other.name == symbol.name && other.type == symbol.type) return fail("'" + symbol.name + "' is defined twice");
    }
    module_->symbols.push_back(symbol);
    return true;
  }

  // A word with a relocation, the symbol resolved at the end.
  bool relocated(uint8_t type, const std::string& symbol, int64_t addend) {
    Section* section = current();
    if (!section) return false;
    Pending pending{static_cast<size_t>(section_), Relocation{}, symbol, line_};
    // Taken before the append below, so it is the offset of the word itself.
    pending.relocation.offset = static_cast<uint32_t>(section->data.size());
    pending.relocation.type = type;
    pending_.push_back(pending);
    // The addend lives in the word, because the relocation entries written for the module have no
    // field for it; -4 is stored as FC FF FF FF.
    append(section, static_cast<uint64_t>(addend), 4);
    return true;
  }

  // The first character decides: a digit or '-' means a number, so a symbol starting that way can
  // be reached only through "reloc". Callers make sure that a section is open.
  bool word(const std::string& text) {
    const char first = text.empty() ? 0 : text[0];
    if (first == '-' || std::isdigit(static_cast<unsigned char>(first))) {
      int64_t value;
      // The range spans signed and unsigned words: -1 and 0xFFFFFFFF store the same bytes.
      if (!number(text, INT32_MIN, UINT32_MAX, &value)) return false;
      append(current(), static_cast<uint64_t>(value), 4);
      return true;
    }
    // SYMBOL+N or SYMBOL-N when what follows the last sign is a number; else all of it names the symbol.
    size_t sign = text.find_last_of("+-");
    int64_t addend = 0;
    // A sign at the very start or end belongs to the name.
    if (sign != std::string::npos && sign > 0 && sign + 1 < text.size()) {
      // strtoull sets errno on overflow but does not clear it on success.
      errno = 0;
      char* end = nullptr;
      const unsigned long long parsed = std::strtoull(text.c_str() + sign + 1, &end, 0);
      // The digit test keeps out blanks and a second sign, which strtoull would accept. "A-B+8" is
      // symbol "A-B" with 8 added, whereas "A-B" is a name as a whole.
      const bool numeric = std::isdigit(static_cast<unsigned char>(text[sign + 1])) && !*end && !errno;
      if (numeric && parsed > UINT32_MAX) return fail("'" + text + "' has an addend that does not fit");
      if (numeric) addend = text[sign] == '-' ? -static_cast<int64_t>(parsed) : static_cast<int64_t>(parsed);
      if (!numeric) sign = text.size();
    } else {
      sign = text.size();
    }
    return relocated(R_MIPS_32, text.substr(0, sign), addend);
  }

  // The order of the tests matters: an open program takes every line, then come the statements
  // that work without a section, then those that need one.
  bool statement(const std::vector<std::string>& words) {
    const std::string& key = words[0];
    if (pcode_) return pcodeLine(words);
    if (key == "pcode") {
      if (!current()) return false;
      pcode_.emplace(std::vector<std::string>(words.begin() + 1, words.end()));
      return true;
    }
    if (key == "section") {
      if (words.size() != 2 || words[1].empty()) return fail("section wants one name");
      // A known name resumes its section, and new data continues at its end. This also keeps
      // section names unique, on which resolve() relies.
      for (size_t s = 0; s < module_->sections.size(); ++s) {
        if (module_->sections[s].name == words[1]) {
          section_ = static_cast<int>(s);
          return true;
        }
      }
      Section section;
      section.name = words[1];
      module_->sections.push_back(section);
      section_ = static_cast<int>(module_->sections.size() - 1);
      return true;
    }
    if (key == "import" || key == "runtime") {
      if (words.size() < 2 || words.size() > 3) return fail(key + " wants a name and a type");
      Symbol symbol;
      if (key == "runtime") {
        if (words.size() != 3) return fail("runtime wants a type and a parameter text");
        symbol.type = words[1];
        // A word must use this full name: runtime T "x" is referred to as "RUNTIME_ALLOC::x",
        // while T goes only into the stored name.
        symbol.name = "RUNTIME_ALLOC::" + words[2];
      } else {
        symbol.name = words[1];
        symbol.type = words.size() == 3 ? words[2] : "";
      }
      // -1 marks a symbol that no section here defines.
      symbol.section = -1;
      return addSymbol(symbol);
    }
    if (key == "object" || key == "local") return defineSymbol(words, key == "object");
    Section* section = current();
    if (!section) return false;
    const std::vector<std::string> values(words.begin() + 1, words.end());
    if (key == "word") {
      for (const std::string& value : values) {
        if (!word(value)) return false;
      }
      return true;
    }
    if (key == "half" || key == "byte") {
      const int width = key == "half" ? 2 : 1;
      // For "half" high is 65535 and the low bound -32768; for "byte" they are 255 and -128, so
      // signed and unsigned spellings both fit.
      const int64_t high = (int64_t{1} << (8 * width)) - 1;
      for (const std::string& text : values) {
        int64_t value;
        if (!number(text, -(high + 1) / 2, high, &value)) return false;
        append(section, static_cast<uint64_t>(value), width);
      }
      return true;
    }
    if (key == "float") {
      for (const std::string& text : values) {
        char* end = nullptr;
        const float value = std::strtof(text.c_str(), &end);
        // An empty text needs its own test, as strtof then stops at the terminating NUL just as
        // after a complete number.
        if (text.empty() || *end) return fail("'" + text + "' is not a number");
        uint32_t bits;
        // Copies the bit pattern without converting: 1.0 is 0x3F800000, stored as 00 00 80 3F.
        std::memcpy(&bits, &value, 4);
        append(section, bits, 4);
      }
      return true;
    }
    if (key == "string") {
      if (values.size() != 1) return fail("string wants one text");
      // Copied by range rather than as a C string, so that a \0 inside the text is kept.
      section->data.insert(section->data.end(), values[0].begin(), values[0].end());
      section->data.push_back(0);
      return true;
    }
    if (key == "zero" || key == "align") {
      int64_t count;
      // "align" starts at 1 because the count divides below. It need not be a power of two, and
      // the multiple is counted from the section's start.
      if (values.size() != 1 || !number(values[0], key == "zero" ? 0 : 1, 1 << 20, &count))
        return fail(key + " wants one count");
      if (key == "zero") section->data.resize(section->data.size() + static_cast<size_t>(count), 0);
      while (key == "align" && section->data.size() % static_cast<size_t>(count)) section->data.push_back(0);
      return true;
    }
    if (key == "shader") {
      if (!values.empty()) return fail("shader wants its text on the lines below, up to an end line");
      // Also the switch that makes run() send the following lines to shaderText(); line numbers
      // start at 1, so 0 can mean "no block".
      shaderLine_ = line_;
      shader_.clear();
      return true;
    }
    if (key == "stageblock") return stageBlock(section, values);
    if (key == "reloc") {
      if (values.size() < 2 || values.size() > 3) return fail("reloc wants a kind, a symbol and an optional value");
      int64_t type = 0;
      // Names come first, so "32" is R_MIPS_32, whose number is 2, and not relocation number 32.
      const auto named = kindNames().find(values[0]);
      if (named != kindNames().end()) {
        type = named->second;
      } else if (!number(values[0], 0, 255, &type)) {
        return false;
      }
      int64_t value = 0;
      if (values.size() == 3 && !number(values[2], INT32_MIN, UINT32_MAX, &value)) return false;
      return relocated(static_cast<uint8_t>(type), values[1], value);
    }
    return fail("unknown statement '" + key + "'");
  }

  // Runs last, when all symbols and sections are known. Types are ignored in the search, and
  // sections are looked at only if no symbol has the name, so a symbol hides a section of the same
  // name.
  bool resolve() {
    for (const Pending& pending : pending_) {
      line_ = pending.line;
      Relocation relocation = pending.relocation;
      int found = 0;
      // Goes through all symbols even after a match, since a second match means that the reference
      // is ambiguous.
      for (size_t i = 0; i < module_->symbols.size(); ++i) {
        if (module_->symbols[i].name != pending.symbol) continue;
        relocation.symbol = SymbolRef{false, i};
        ++found;
      }
      for (size_t s = 0; s < module_->sections.size() && !found; ++s) {
        if (module_->sections[s].name != pending.symbol) continue;
        relocation.symbol = SymbolRef{true, s};
        ++found;
      }
      if (found == 0) return fail("'" + pending.symbol + "' is neither a symbol nor a section");
      if (found > 1) return fail("'" + pending.symbol + "' names symbols of more than one type");
      module_->sections[pending.section].relocations.push_back(relocation);
    }
    return true;
  }

  const std::string& source_;
  Module* module_;
  std::string* error_;
  int line_ = 0;
  // An index into the module's sections, -1 until the first section statement.
  int section_ = -1;
  std::vector<Pending> pending_;
  // Holds a value just while a program is open; statement() and run() test it for that.
  std::optional<PcodeAssembler> pcode_;
  int shaderLine_ = 0;  // the line of an open shader block's statement
  std::string shader_;
};

}  // namespace

// Clears the module first, so nothing is added to earlier content. After a failure the module is
// incomplete, with its relocations partly or wholly absent.
bool parseModuleText(std::string_view text, const std::string& source, Module* module, std::string* error) {
  *module = Module{};
  return Parser(source, module, error).run(text);
}

}  // namespace modgen
