/*
 * Assembles the text of a vertex or pixel shader into D3D8 shader tokens. run strips comments and
 * blank lines and gives what is left to statement, line by line; the first must be the version,
 * which fixes the kind and version that later checks go by. An instruction becomes its opcode
 * token, then a word for its destination and one for each source, or the bits of four floats for a
 * constant definition. registerOf reads the register names and usable holds them to the version's
 * limits. The first error stops the work and leaves the tokens written so far.
 */
#include "modgen/shader_assembler.h"

#include <cctype>
#include <cstdlib>
#include <cstring>

#include "host/d3d8/shader_tokens.h"

namespace modgen {
namespace {

using namespace D3D8;

// Returns a copy, so the result outlives the viewed text; blank text gives an empty string.
std::string trim(std::string_view text) {
  size_t first = 0, last = text.size();
  while (first < last && std::isspace(static_cast<unsigned char>(text[first]))) ++first;
  while (last > first && std::isspace(static_cast<unsigned char>(text[last - 1]))) --last;
  return std::string(text.substr(first, last - first));
}

// Cuts at commas outside square brackets. Empty parts are kept, so "r0,,v0" gives three and the
// empty one fails later as a register. Empty text gives one empty part, not none, which is why
// statement does not call this for an instruction without operands.
std::vector<std::string> splitOperands(const std::string& text) {
  std::vector<std::string> parts;
  size_t start = 0;
  int depth = 0;
  // Runs one step past the last character, so that the end of the text closes the last operand as
  // a comma would.
  for (size_t i = 0; i <= text.size(); ++i) {
    if (i < text.size() && text[i] == '[') ++depth;
    if (i < text.size() && text[i] == ']') --depth;
    if (i == text.size() || (text[i] == ',' && depth == 0)) {
      parts.push_back(trim(std::string_view(text).substr(start, i - start)));
      start = i + 1;
    }
  }
  return parts;
}

// A whole unsigned number; false for anything else.
bool wholeNumber(std::string_view text, uint32_t* value) {
  // Five digits at most keep n below 100000, so the sum cannot overflow. A sign is not a digit and
  // is refused.
  if (text.empty() || text.size() > 5) return false;
  uint32_t n = 0;
  for (char c : text) {
    if (!std::isdigit(static_cast<unsigned char>(c))) return false;
    n = n * 10 + static_cast<uint32_t>(c - '0');
  }
  *value = n;
  return true;
}

// Takes lower-case letters only, so callers convert first. The colour letters name the same
// components as x, y, z and w.
int componentIndex(char c) {
  switch (c) {
    case 'x': case 'r': return 0;
    case 'y': case 'g': return 1;
    case 'z': case 'b': return 2;
    case 'w': case 'a': return 3;
    default: return -1;
  }
}

// Serves one text: line_ and versioned_ are never reset, so each shader needs a new object.
class Assembler {
 public:
  Assembler(std::vector<uint32_t>* tokens, std::string* error) : tokens_(tokens), error_(error) {}

  bool run(std::string_view text) {
    tokens_->clear();
    size_t start = 0;
    // Equality is allowed so that empty text still counts as a line. After the last line, start
    // becomes size + 1 and the loop ends.
    while (start <= text.size()) {
      size_t end = text.find('\n', start);
      if (end == std::string_view::npos) end = text.size();
      ++line_;
      std::string_view lineText = text.substr(start, end - start);
      const size_t semicolon = lineText.find(';');
      const size_t slashes = lineText.find("//");
      // Whichever comment mark comes first wins. A mark that is missing gives npos, the largest
      // value, so with neither the whole line stays.
      lineText = lineText.substr(0, std::min(semicolon, slashes));
      const std::string statement = trim(lineText);
      // this-> is needed because the local string hides the method of the same name.
      if (!statement.empty() && !this->statement(statement)) return false;
      start = end + 1;
    }
    if (!versioned_) return fail("no version statement");
    tokens_->push_back(kShaderEndToken);
    return true;
  }

 private:
  bool fail(const std::string& message) {
    *error_ = "line " + std::to_string(line_) + ": " + message;
    return false;
  }

  bool version(const std::string& text) {
    std::string t = text;
    for (char& c : t) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    // Accepts "vs.1.1" and "vs_1_1" but not a mixture, as both separators must be the same
    // character. The major version must be 1.
    if (t.size() != 6 || (t[2] != '.' && t[2] != '_') || t[4] != t[2] || t[3] != '1' ||
        !std::isdigit(static_cast<unsigned char>(t[5])))
      return fail("'" + text + "' is not a shader version");
    const uint32_t minor = static_cast<uint32_t>(t[5] - '0');
    if (t.starts_with("vs")) {
      kind_ = kForVertex;
    } else if (t.starts_with("ps")) {
      kind_ = kForPixel;
    } else {
      return fail("'" + text + "' is not a shader version");
    }
    // Major version in the high byte, minor in the low one: 1.1 gives 0x101.
    version_ = 0x100 | minor;
    if (!ShaderVersionKnown(kind_, version_)) return fail("'" + text + "' is not a shader version");
    versioned_ = true;
    tokens_->push_back(
        ShaderVersion(kind_ == kForVertex ? kVertexShaderVersionKind : kPixelShaderVersionKind, 1, minor));
    return true;
  }

  bool statement(const std::string& text) {
    if (!versioned_) return version(text);
    size_t space = 0;
    while (space < text.size() && !std::isspace(static_cast<unsigned char>(text[space]))) ++space;
    std::string mnemonic = text.substr(0, space);
    for (char& c : mnemonic) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    const std::string rest = trim(std::string_view(text).substr(space));
    uint32_t instruction = 0;
    // The plus must touch the name: in "+ mul" the mnemonic would be the plus alone, leaving an
    // empty name to look up.
    if (mnemonic.starts_with("+")) {
      if (kind_ != kForPixel) return fail("co-issue belongs to pixel shaders");
      instruction |= kShaderCoIssue;
      mnemonic.erase(0, 1);
    }
    // Result modifiers follow the name.
    uint32_t modifier = 0, shift = 0;
    // The name ends at the first underscore and each further part is a suffix: "mul_x2_sat" gives
    // "mul" with shift 1 and saturation.
    std::string name = mnemonic.substr(0, mnemonic.find('_'));
    for (size_t at = mnemonic.find('_'); at != std::string::npos;) {
      const size_t next = mnemonic.find('_', at + 1);
      const std::string suffix = mnemonic.substr(at + 1, next == std::string::npos ? next : next - at - 1);
      // The index is the shift, a power of two. Entry 0 is a filler that the loop skips, so the
      // empty suffix of "mul_" is reported as unknown.
      static const char* const kShifts[] = {"", "x2", "x4", "x8"};
      static const char* const kDivides[] = {"d8", "d4", "d2"};
      bool known = false;
      if (suffix == "sat") modifier = kShaderSaturate, known = true;
      for (uint32_t s = 1; s < 4; ++s)
        if (suffix == kShifts[s]) shift = s, known = true;
      // Divisions are negative shifts in four bits: d8 is -3, stored as 13, d4 is 14 and d2 is 15.
      for (uint32_t s = 0; s < 3; ++s)
        if (suffix == kDivides[s]) shift = 13 + s, known = true;
      if (!known) return fail("unknown result modifier '_" + suffix + "'");
      at = next;
    }
    const ShaderInstructionInfo* info = FindShaderInstruction(name);
    if (!info) return fail("unknown instruction '" + name + "'");
    if (!ShaderInstructionAllowed(*info, kind_, version_))
      return fail("'" + name + "' is not an instruction of this shader version");
    const std::vector<std::string> operands = rest.empty() ? std::vector<std::string>{} : splitOperands(rest);
    // A definition's four constants are not among the table's sources, so they are added here.
    const size_t wanted = info->destinations + info->sources + (info->opcode == kOpDef ? 4 : 0);
    if (operands.size() != wanted)
      return fail("'" + name + "' takes " + std::to_string(wanted) + " operands, not " +
                  std::to_string(operands.size()));
    tokens_->push_back(instruction | info->opcode);
    size_t next = 0;
    if (info->destinations) {
      uint32_t word;
      if (!destination(operands[next++], modifier, shift, info->opcode == kOpDef, &word)) return false;
      tokens_->push_back(word);
    } else if (modifier || shift) {
      // Without a destination word there is nowhere to store the modifier or shift, so it is
      // refused rather than dropped.
      return fail("'" + name + "' has no destination to modify");
    }
    if (info->opcode == kOpDef) {
      for (; next < operands.size(); ++next) {
        char* end = nullptr;
        const float value = std::strtof(operands[next].c_str(), &end);
        // The number must fill the whole operand: "1.0f" is refused for the letter left over.
        if (operands[next].empty() || *end) return fail("'" + operands[next] + "' is not a number");
        uint32_t bits;
        // Copies the float's bits unchanged, so 1 becomes 0x3F800000.
        std::memcpy(&bits, &value, 4);
        tokens_->push_back(bits);
      }
      return true;
    }
    for (; next < operands.size(); ++next) {
      uint32_t word;
      if (!source(operands[next], &word)) return false;
      tokens_->push_back(word);
    }
    return true;
  }

  // Register type and number of a name such as r0, oPos, c[a0.x + 4].
  bool registerOf(const std::string& text, uint32_t* type, uint32_t* number, bool* relative) {
    *relative = false;
    std::string lower = text;
    for (char& c : lower) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    static const struct {
      const char* name;
      uint32_t type, number;
      uint8_t kinds;
    } kNamed[] = {{"opos", kRegRastOut, 0, kForVertex}, {"ofog", kRegRastOut, 1, kForVertex},
                  {"opts", kRegRastOut, 2, kForVertex}, {"a0", kRegAddress, 0, kForVertex}};
    // These must match the whole name, and a name that belongs to the other shader kind falls
    // through to the tests below.
    for (const auto& named : kNamed) {
      if (lower == named.name && (named.kinds & kind_)) {
        *type = named.type;
        *number = named.number;
        return true;
      }
    }
    // Spaces inside the brackets are dropped first. "c[a0.x + 4]" gives number 4 with relative
    // set, "c[a0.x]" gives 0, and "c[12]" means the same as c12.
    if (lower.starts_with("c[") && lower.ends_with("]")) {
      std::string inside;
      for (char c : lower.substr(2, lower.size() - 3))
        if (!std::isspace(static_cast<unsigned char>(c))) inside += c;
      *type = kRegConst;
      if (inside.starts_with("a0.x")) {
        if (kind_ != kForVertex) return fail("relative addressing belongs to vertex shaders");
        *relative = true;
        inside.erase(0, 4);
        if (inside.empty()) return *number = 0, true;
        // Only an added offset can be written; "c[a0.x-4]" is refused.
        if (inside[0] != '+') return fail("'" + text + "' is not a register");
        inside.erase(0, 1);
      }
      if (!wholeNumber(inside, number)) return fail("'" + text + "' is not a register");
      return true;
    }
    static const struct {
      const char* prefix;
      uint32_t type;
      uint8_t kinds;
    } kNumbered[] = {{"od", kRegAttrOut, kForVertex},          {"ot", kRegTexCrdOut, kForVertex},
                     {"r", kRegTemp, kForVertex | kForPixel},  {"v", kRegInput, kForVertex | kForPixel},
                     {"c", kRegConst, kForVertex | kForPixel}, {"t", kRegTexture, kForPixel}};
    // Only the form of the name is settled here. Whether the number is in range is left to usable,
    // which also knows if the register is read or written.
    for (const auto& numbered : kNumbered) {
      if (!lower.starts_with(numbered.prefix) || !(numbered.kinds & kind_)) continue;
      if (wholeNumber(std::string_view(lower).substr(std::strlen(numbered.prefix)), number)) {
        *type = numbered.type;
        return true;
      }
    }
    return fail("'" + text + "' is not a register");
  }

  // The register's number must be one the shader may use that way.
  bool usable(const std::string& text, uint32_t type, uint32_t number, bool destination, bool defining) {
    // The count is an upper bound that number must stay below, and zero means that this use is not
    // allowed at all. For a relative register only the written offset is tested, since a0 has its
    // value only when the shader runs.
    const uint32_t count = ShaderRegisterCount(kind_, version_, type, destination, defining);
    if (count == 0) return fail("'" + text + "' cannot be " + (destination ? "written" : "read") + " here");
    if (number >= count) return fail("'" + text + "' is out of range");
    return true;
  }

  bool destination(const std::string& text, uint32_t modifier, uint32_t shift, bool defining, uint32_t* word) {
    // The search starts at the closing bracket, if there is one, so that the dot of a0.x is not
    // taken for the start of a mask.
    const size_t dot = text.find('.', text.find(']') == std::string::npos ? 0 : text.find(']'));
    uint32_t mask = 0xF;
    if (dot != std::string::npos) {
      mask = 0;
      int last = -1;
      for (char c : text.substr(dot + 1)) {
        const int index = componentIndex(static_cast<char>(std::tolower(static_cast<unsigned char>(c))));
        // One test covers three mistakes: an unknown letter (-1), a repeated one and one out of
        // order. ".xz" gives mask 5, while ".zx" fails because 0 is not above 2.
        if (index <= last) return fail("'" + text + "' has a bad write mask");
        mask |= 1u << index;
        last = index;
      }
      // Catches a dot with no letters after it, as in "r0.".
      if (mask == 0) return fail("'" + text + "' has a bad write mask");
    }
    uint32_t type, number;
    bool relative;
    if (!registerOf(trim(text.substr(0, dot)), &type, &number, &relative)) return false;
    if (relative) return fail("'" + text + "' cannot be written");
    if (!usable(text, type, number, true, defining)) return false;
    *word = ShaderDestination(type, number, mask, modifier, shift);
    return true;
  }

  bool source(const std::string& written, uint32_t* word) {
    std::string text = written;
    bool negate = false, complement = false;
    // The minus is taken off before the "1-" test, so "-1-r0" sets both flags and is refused
    // further down.
    if (text.starts_with("-")) negate = true, text = trim(std::string_view(text).substr(1));
    if (text.starts_with("1-")) complement = true, text = trim(std::string_view(text).substr(2));
    const size_t bracket = text.find(']');
    const size_t dot = text.find('.', bracket == std::string::npos ? 0 : bracket);
    uint32_t swizzle = kShaderIdentitySwizzle;
    if (dot != std::string::npos) {
      const std::string letters = text.substr(dot + 1);
      if (letters.empty() || letters.size() > 4) return fail("'" + written + "' has a bad swizzle");
      swizzle = 0;
      // Declared outside the loop so that a short swizzle repeats its last letter: ".xy" is read
      // as x, y, y, y and gives 0x54.
      int index = 0;
      for (size_t c = 0; c < 4; ++c) {
        if (c < letters.size()) {
          index = componentIndex(static_cast<char>(std::tolower(static_cast<unsigned char>(letters[c]))));
          if (index < 0) return fail("'" + written + "' has a bad swizzle");
        }
        swizzle |= static_cast<uint32_t>(index) << (2 * c);
      }
      // The swizzle is cut off first, so a modifier has to stand before it: "r0_bias.a" is read,
      // but in "r0.a_bias" the letters are too many for a swizzle.
      text = text.substr(0, dot);
    }
    uint32_t modifier = kSrcNone;
    const size_t underscore = text.find('_', bracket == std::string::npos ? 0 : bracket);
    if (underscore != std::string::npos) {
      std::string suffix = text.substr(underscore + 1);
      for (char& c : suffix) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
      text = text.substr(0, underscore);
      // A minus together with a suffix is one combined modifier, not two. The divide suffixes have
      // no negated form, so with a minus they end in the error.
      if (suffix == "bias") modifier = negate ? kSrcBiasNegate : kSrcBias;
      else if (suffix == "bx2") modifier = negate ? kSrcSignNegate : kSrcSign;
      else if (suffix == "x2") modifier = negate ? kSrcX2Negate : kSrcX2;
      else if ((suffix == "dz" || suffix == "db") && !negate) modifier = kSrcDivideZ;
      else if ((suffix == "dw" || suffix == "da") && !negate) modifier = kSrcDivideW;
      else return fail("'" + written + "' has an unknown source modifier");
      // The minus is now part of modifier; left set, it would replace that modifier with a plain
      // negation below.
      negate = false;
    }
    // The word holds a single modifier, so "1-" goes with neither a suffix nor a minus.
    if (complement && (modifier != kSrcNone || negate)) return fail("'" + written + "' has two source modifiers");
    if (complement) modifier = kSrcComplement;
    if (negate) modifier = kSrcNegate;
    uint32_t type, number;
    bool relative;
    if (!registerOf(trim(text), &type, &number, &relative)) return false;
    if (!usable(written, type, number, false, false)) return false;
    *word = ShaderSource(type, number, swizzle, modifier, relative);
    return true;
  }

  // Both pointers belong to the caller and must stay valid during run.
  std::vector<uint32_t>* tokens_;
  std::string* error_;
  int line_ = 0;
  bool versioned_ = false;
  // This default means nothing until version has set the kind; statement lets no instruction
  // through before that.
  uint8_t kind_ = kForVertex;
  uint32_t version_ = 0;
};

}  // namespace

// On success the error string is left untouched, so the result tells whether it holds a message.
bool assembleShader(std::string_view text, std::vector<uint32_t>* tokens, std::string* error) {
  return Assembler(tokens, error).run(text);
}

}  // namespace modgen
