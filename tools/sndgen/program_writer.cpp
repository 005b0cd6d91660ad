/*
 * Assembles program text into instructions and works out where a template's binding blocks lie.
 * The assembler reads the text once, noting labels and the branches that name them, and fills in
 * the targets afterwards, so a branch can point forward. The two layout functions add up the same
 * block sizes, one keeping the offsets and the other only the end, so a changed size belongs in
 * both.
 */
#include "sndgen/program_writer.h"

#include <map>

#include "sndgen/text_tokens.h"

namespace sndgen {

namespace {

const char* const kOpcodes[] = {"END", "CALL", "CONST", "LOAD", "STORE", "ADD", "JUMP",
                                "JZ",  "JNZ",  "LT",    "EQ",   "COPY",  "SET"};
constexpr int kOperands[] = {0, 2, 1, 1, 1, 1, 1, 1, 1, 1, 1, 2, 2};

bool isBranch(int op) { return op >= 6 && op <= 8; }

}  // namespace

bool AssembleProgram(const std::string& text, std::vector<Instruction>* out, std::string* error) {
  out->clear();
  Tokens tokens(text);
  std::map<std::string, int32_t> labels;
  std::vector<std::pair<size_t, std::string>> pending;
  std::string word;
  while (tokens.Next(&word)) {
    if (word.size() > 1 && word.back() == ':') {
      // An instruction counts as 12 bytes, so a label after three of them is 36. A repeated label
      // ends up with its last position, even for branches above it.
      labels[word.substr(0, word.size() - 1)] = static_cast<int32_t>(out->size() * 12);
      continue;
    }
    int op = -1;
    for (int i = 0; i < 13; ++i) {
      if (word == kOpcodes[i]) op = i;
    }
    if (op < 0) return tokens.Fail("unknown instruction \"" + word + "\"", error);
    Instruction instruction{static_cast<uint8_t>(op)};
    for (int operand = 0; operand < kOperands[op]; ++operand) {
      std::string value;
      if (isBranch(op) && tokens.Peek(&value) && !value.empty() && !std::isdigit(static_cast<unsigned char>(value[0])) &&
          value[0] != '-') {
        tokens.Next(&value);
        // The instruction is appended only after its operands, so the current size is the index it
        // will get.
        pending.emplace_back(out->size(), value);
        continue;
      }
      int64_t number;
      // The range spans signed and unsigned 32-bit values: 0xFFFFFFFF is accepted and stored as
      // -1.
      if (!tokens.Number(&number, INT32_MIN, UINT32_MAX, error)) return false;
      (operand == 0 ? instruction.a : instruction.b) = static_cast<int32_t>(number);
    }
    out->push_back(instruction);
  }
  for (const auto& [index, label] : pending) {
    const auto found = labels.find(label);
    if (found == labels.end()) return tokens.Fail("no label \"" + label + "\"", error);
    (*out)[index].a = found->second;
  }
  return true;
}

// Absent blocks keep offset 0. With posts, two variables, no closing block and one event of three
// values, the post block is at 24, the variables at 44 and 72, the event at 100, and the area
// starts at 140.
BindingOffsets BindingBlocks(const TemplateSource& source) {
  BindingOffsets offsets;
  uint32_t at = 24;
  if (source.listensForPosts) offsets.post = at, at += 20;
  for (size_t i = 0; i < source.variables.size(); ++i) offsets.variables.push_back(at), at += 28;
  if (source.closingValues >= 0) offsets.closing = at, at += 20 + 4 * static_cast<uint32_t>(source.closingValues);
  for (const auto& event : source.events) offsets.events.push_back(at), at += 28 + 4 * uint32_t{event.second};
  return offsets;
}

uint32_t AreaStart(const TemplateSource& source) {
  uint32_t at = 24;
  if (source.listensForPosts) at += 20;
  at += 28 * static_cast<uint32_t>(source.variables.size());
  if (source.closingValues >= 0) at += 20 + 4 * static_cast<uint32_t>(source.closingValues);
  for (const auto& event : source.events) at += 28 + 4 * uint32_t{event.second};
  return at;
}

}  // namespace sndgen
