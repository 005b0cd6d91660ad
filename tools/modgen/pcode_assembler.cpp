/*
 * Turns the lines of a render-method program into its words, refusing a line whose form, place or
 * argument does not fit. Line handles what opens and closes techniques and pass blocks and hands
 * the rest to Instruction, which gathers operands by mnemonic and passes them to Emit. Emit
 * appends them behind a header and counts the instruction's place, from which it tells which
 * argument a reading instruction gets. A technique stays open until its draw or "endpass", and
 * Finish adds the last zero word only when none is open.
 */
#include "modgen/pcode_assembler.h"

#include <cstdint>
#include <map>

#include "modgen/statement_text.h"
#include "qxgl/methods/address_word.h"
#include "qxgl/methods/pcode.h"

namespace modgen {

namespace {

using namespace QXGL::PCode;

// A word's value, signed or unsigned.
bool Number(const std::string& text, uint32_t* value) {
  // Held in 64 bits so that one range can cover INT32_MIN to UINT32_MAX. The cast then folds both
  // signs into one word: "-1" and "4294967295" both give 0xFFFFFFFF.
  int64_t parsed;
  if (!ParseInteger(text, INT32_MIN, UINT32_MAX, &parsed)) return false;
  *value = static_cast<uint32_t>(parsed);
  return true;
}

PcodeWord Word(uint32_t value) { return PcodeWord{value, ""}; }

// Operands that read the current argument, by mnemonic: code and operand count before the name.
struct ReadingForm {
  uint32_t code;
  size_t numbers;
};
// The argument's name yields no operand word, since the argument follows from the instruction's
// place. palettesoftware counts no numbers because Instruction fills in its two operands itself.
const std::map<std::string, ReadingForm>& ReadingForms() {
  static const std::map<std::string, ReadingForm> forms = {
      {"vsconst", {kVertexConstants31, 2}}, {"vsmatrix", {kVertexMatrix35, 1}}, {"psmatrix", {kPixelMatrix71, 1}},
      {"psconst", {kPixelConstants73, 2}},  {"state", {kStateBlock33, 0}},      {"texture", {kTexture32, 2}},
      {"palettelayout", {kPaletteLayout, 3}}, {"paletteconstants", {kSkinFirst, 2}},
      {"palettesoftware", {kSkinFirst + 3, 0}},
  };
  return forms;
}

// Instructions that address one argument by index.
const std::map<std::string, uint32_t>& IndexForms() {
  static const std::map<std::string, uint32_t> forms = {
      {"world", kWorldTransform},        {"view", kViewTransform},     {"projection", kProjectionTransform},
      {"worldonly", kWorldOnly},         {"texturefactor", kTextureFactor},
  };
  return forms;
}

// passblock takes the same four names but looks them up in its own table, because a draw that
// heads a block has another code. A name added here is unknown to passblock until it is added
// there too.
const std::map<std::string, uint32_t>& Draws() {
  static const std::map<std::string, uint32_t> draws = {
      {"drawcount", kDrawParameters}, {"drawindexedcount", kDrawIndexedParameters}, {"draw", kDraw},
      {"drawindexed", kDrawIndexed}};
  return draws;
}

}  // namespace

PcodeAssembler::PcodeAssembler(std::vector<std::string> arguments) : arguments_(std::move(arguments)) {}

// The first match wins, so of two arguments with the same name only the earlier can be reached by
// index.
bool PcodeAssembler::ArgumentIndex(const std::string& name, uint32_t* index, std::string* error) const {
  for (size_t i = 0; i < arguments_.size(); ++i) {
    if (arguments_[i] == name) {
      *index = static_cast<uint32_t>(i);
      return true;
    }
  }
  *error = "'" + name + "' is not an argument of the method";
  return false;
}

// All checks come before the first push, so a refused instruction leaves words_ and position_ as
// they were.
bool PcodeAssembler::Emit(uint32_t code, std::vector<PcodeWord> operands, bool reads, const std::string& argument,
                          bool draw, std::string* error) {
  if (!inTechnique_ && code != kTechniqueSetUp) {
    *error = "an instruction outside a technique (start one with 'technique')";
    return false;
  }
  // The block's own header carries the draw code. A draw in here would also close the technique
  // while openBlock_ still pointed at an unfilled header.
  if (openBlock_ >= 0 && (draw || code == kTechniqueSetUp)) {
    *error = "a draw or a technique inside a pass block";
    return false;
  }
  if (reads && argument != "-") {
    // The set-up takes position 0, so the instruction after it, at position 1, reads argument 0.
    // With "pcode Parameters MVPMatrix State", the nop stands at 1 (Parameters) and vsmatrix at 2,
    // so place is 1 and the name must be MVPMatrix.
    const uint32_t place = position_ - 1;
    if (position_ == 0 || place >= arguments_.size()) {
      *error = "the instruction reads past the arguments";
      return false;
    }
    if (arguments_[place] != argument) {
      *error = "the instruction reads '" + arguments_[place] + "' here, not '" + argument + "'";
      return false;
    }
  }
  // The length counts the header itself: "vsmatrix 0 MVPMatrix" has one operand and gets length 2.
  words_.push_back(Word(Header(code, static_cast<uint32_t>(operands.size()) + 1)));
  words_.insert(words_.end(), operands.begin(), operands.end());
  // Instructions that read nothing take a place too, so adding one moves the reading instructions
  // after it on to the next argument. Inside a block the place stands still, because the whole
  // block counts as one instruction, added by endpass.
  if (openBlock_ < 0) ++position_;
  if (draw) {
    words_.push_back(Word(0));
    inTechnique_ = false;
  }
  return true;
}

// words[0] is read without a check, so the line must have at least one word.
bool PcodeAssembler::Line(const std::vector<std::string>& words, std::string* error) {
  const std::string& key = words[0];
  if (key == "technique") {
    uint32_t flag = 0;
    if (words.size() != 2 || !Number(words[1], &flag)) {
      *error = "technique wants its fixed-function flag (0 or 1)";
      return false;
    }
    if (inTechnique_) {
      *error = "a technique starts before the last one drew";
      return false;
    }
    inTechnique_ = true;
    position_ = 0;
    return Emit(kTechniqueSetUp, {Word(flag), Word(QXGL::kUnfilledWord)}, false, "", false, error);
  }
  if (key == "passblock") {
    static const std::map<std::string, uint32_t> kinds = {
        {"drawcount", kPassDraw}, {"drawindexedcount", kPassDrawIndexedParameters},
        {"draw", kPassDrawComputed}, {"drawindexed", kPassDrawIndexed}};
    // A wrong word count is turned into a failed lookup, so both mistakes share one message.
    const auto kind = words.size() == 2 ? kinds.find(words[1]) : kinds.end();
    if (kind == kinds.end()) {
      *error = "passblock wants draw, drawindexed, drawcount or drawindexedcount";
      return false;
    }
    if (!inTechnique_ || openBlock_ >= 0) {
      *error = "a pass block outside a technique or inside another";
      return false;
    }
    // The length is not known yet, so a zero holds the header's place until endpass fills it in.
    // The index is kept rather than a pointer because words_ may reallocate as it grows.
    openBlock_ = static_cast<int64_t>(words_.size());
    blockCode_ = kind->second;
    words_.push_back(Word(0));
    return true;
  }
  if (key == "nextpass" || key == "endpass") {
    if (openBlock_ < 0) {
      *error = key + " without a pass block";
      return false;
    }
    if (key == "nextpass") {
      // Stands only between passes: a block of three passes holds two of these, as endpass adds
      // none.
      words_.push_back(Word(Header(kSegmentEnd, 1)));
      return true;
    }
    // Counts from the block's header to its last word. A block with argstream (11 words), world
    // (2), nextpass (1) and lighting (3) has length 18 with its own header.
    const size_t length = words_.size() - static_cast<size_t>(openBlock_);
    if (length > 0xFFFF) {
      *error = "the pass block is longer than an instruction may be";
      return false;
    }
    words_[static_cast<size_t>(openBlock_)].value = Header(blockCode_, static_cast<uint32_t>(length));
    openBlock_ = -1;
    ++position_;
    words_.push_back(Word(0));
    inTechnique_ = false;
    return true;
  }
  return Instruction(words, error);
}

bool PcodeAssembler::Instruction(const std::vector<std::string>& words, std::string* error) {
  const std::string& key = words[0];
  std::vector<PcodeWord> operands;
  // Numbers from words[first] to words[first + count - 1].
  const auto numbers = [&](size_t first, size_t count) {
    // Indexes words without a bounds check, so each caller must test the word count with wants
    // first.
    for (size_t i = first; i < first + count; ++i) {
      uint32_t value = 0;
      if (!Number(words[i], &value)) {
        *error = "'" + words[i] + "' is not a number";
        return false;
      }
      operands.push_back(Word(value));
    }
    return true;
  };
  const auto wants = [&](size_t count, const char* form) {
    if (words.size() == count) return true;
    *error = key + " wants " + form;
    return false;
  };
  if (key == "nop") return wants(1, "no operands") && Emit(kNop, {}, false, "", false, error);
  // Three words in all: the header, a zero operand, and the zero with which Emit ends the
  // technique.
  if (const auto draw = Draws().find(key); draw != Draws().end())
    return wants(1, "no operands") && Emit(draw->second, {Word(0)}, false, "", true, error);
  if (const auto form = ReadingForms().find(key); form != ReadingForms().end()) {
    if (!wants(form->second.numbers + 2, "its numbers and the argument it reads") ||
        !numbers(1, form->second.numbers))
      return false;
    // The software palette build has the constant build's register and budget, unread.
    if (form->second.code == kSkinFirst + 3) operands = {Word(0), Word(0)};
    return Emit(form->second.code, operands, true, words.back(), false, error);
  }
  if (const auto form = IndexForms().find(key); form != IndexForms().end()) {
    uint32_t index = 0;
    // The order of the && terms matters: wants guards words[1], and index is set before Emit's
    // operand is built from it.
    return wants(2, "an argument name") && ArgumentIndex(words[1], &index, error) &&
           Emit(form->second, {Word(index)}, false, "", false, error);
  }
  if (key == "texturetransform") {
    uint32_t index = 0;
    if (!wants(3, "a stage and an argument name") || !numbers(1, 1) || !ArgumentIndex(words[2], &index, error))
      return false;
    // The stage is added to the operation code instead of being written as an operand, so a larger
    // one would select a different instruction. "-1" is caught too, being 0xFFFFFFFF here.
    if (operands[0].value > 7) {
      *error = "texturetransform wants a stage from 0 to 7";
      return false;
    }
    return Emit(kTextureTransform0 + operands[0].value, {Word(index)}, false, "", false, error);
  }
  if (key == "lighting") {
    // Stays in place for "none", which is tested before the argument names.
    uint32_t index = kUnusedArgument;
    if (!wants(3, "an argument name (or none) and on or off")) return false;
    if (words[1] != "none" && !ArgumentIndex(words[1], &index, error)) return false;
    if (words[2] != "on" && words[2] != "off") {
      *error = "lighting wants on or off";
      return false;
    }
    return Emit(kLighting, {Word(index), Word(words[2] == "on")}, false, "", false, error);
  }
  if (key == "stream" || key == "argstream") {
    if (!wants(5, "a stream, a stride, a format and an argument") || !numbers(1, 3)) return false;
    // stream ends up with nine operands and takes its argument from its place. argstream adds the
    // argument's index as a tenth and skips the place check.
    for (uint32_t value : {QXGL::kUnfilledWord, QXGL::kUnfilledWord, 0u, 0u, 0u, 0u}) operands.push_back(Word(value));
    if (key == "stream") return Emit(kDynamicStream, operands, true, words[4], false, error);
    uint32_t index = 0;
    if (!ArgumentIndex(words[4], &index, error)) return false;
    operands.push_back(Word(index));
    return Emit(kArgumentStream, operands, false, "", false, error);
  }
  if (key == "indices") {
    return wants(2, "the argument it reads") &&
           Emit(kDynamicIndices, {Word(2), Word(QXGL::kUnfilledWord), Word(0)}, true, words[1], false, error);
  }
  // Data operands: a number or a symbol.
  const auto data = [&](const std::string& text) {
    uint32_t value = 0;
    // Whatever Number refuses is taken as a symbol name, so a mistyped number such as "12x" raises
    // no error here.
    operands.push_back(Number(text, &value) ? Word(value) : PcodeWord{0, text});
  };
  if (key == "staticstream") {
    if (!wants(7, "a stream, a stride, a format, data, a vertex count and an instance count") || !numbers(1, 3))
      return false;
    // The data word must follow the unfilled word and the zero, as sixth of nine operands, so the
    // numbers are read in two parts around it.
    operands.push_back(Word(QXGL::kUnfilledWord));
    operands.push_back(Word(0));
    data(words[4]);
    if (!numbers(5, 2)) return false;
    operands.push_back(Word(0));
    return Emit(kStaticStream, operands, false, "", false, error);
  }
  if (key == "staticindices") {
    if (!wants(3, "data and an index count")) return false;
    operands = {Word(2), Word(0), Word(QXGL::kUnfilledWord)};
    data(words[1]);
    if (!numbers(2, 1)) return false;
    return Emit(kStaticIndices, operands, false, "", false, error);
  }
  if (key == "softskin") {
    if (!wants(7, "a stream, a stride, a format, source data, a vertex count and an instance count") ||
        !numbers(1, 3))
      return false;
    operands.push_back(Word(QXGL::kUnfilledWord));
    operands.push_back(Word(0));
    data(words[4]);
    if (!numbers(5, 2)) return false;
    // Makes eleven operands: the eight that staticstream also begins with, then these three.
    for (uint32_t value : {0u, QXGL::kUnfilledWord, 0u}) operands.push_back(Word(value));
    return Emit(kSoftwareSkin, operands, false, "", false, error);
  }
  if (key == "op") {
    uint32_t code = 0;
    if (words.size() < 2 || !Number(words[1], &code) || code > 0xFFFF) {
      *error = "op wants an operation code and its operand words";
      return false;
    }
    // Operands may be symbols here as well. No argument is checked, but outside a block the
    // instruction still takes a place.
    for (size_t i = 2; i < words.size(); ++i) data(words[i]);
    return Emit(code, operands, false, "", false, error);
  }
  *error = "unknown instruction '" + key + "'";
  return false;
}

bool PcodeAssembler::Finish(std::string* error) {
  if (inTechnique_ || openBlock_ >= 0) {
    *error = "the program ends inside a technique or a pass block";
    return false;
  }
  // An empty program is accepted and consists of this word alone.
  words_.push_back(Word(0));
  return true;
}

}  // namespace modgen
