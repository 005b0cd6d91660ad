#pragma once
// sndgen's sound programs: templates with their instance data, player
// objects and bindings, and the assembly of the bytecode.
//
// Assembly: one instruction a line, '#' comments, "name:" labels:
//   END | CALL routine block | CONST value | LOAD offset | STORE offset |
//   ADD value | JUMP label | JZ label | JNZ label | LT value | EQ value |
//   COPY from to | SET offset value
// Numbers are decimal or 0x-hexadecimal; a branch names a label or gives a
// byte offset.

#include <cstdint>
#include <string>
#include <vector>

namespace sndgen {

struct Instruction {
  uint8_t op;
  int32_t a = 0;
  int32_t b = 0;
};

bool AssembleProgram(const std::string& text, std::vector<Instruction>* out, std::string* error);

struct NameRef {
  std::string name;
  uint16_t moduleId = 0;
  int32_t key = -1;  // -1: DefaultKey(name)
};

struct CandidateSource {
  uint8_t kind = 0;  // 0 note: value1 = patch
  uint8_t priority = 0;
  int32_t value1 = 0;
  int32_t value2 = 0;
};

struct ParameterSource {
  uint8_t number;
  int32_t value;
};

struct PlayerSource {
  uint32_t offset;  // in the instance
  std::vector<CandidateSource> candidates;
  std::vector<ParameterSource> parameters;
  bool report = false;
};

struct HandleSource {
  uint32_t offset;  // a store handle in the instance's own area
  NameRef name;
  uint8_t kind;  // 0 variable, 1 function, 2 event
};

struct TemplateSource {
  NameRef function;
  uint16_t limit = 1;
  bool listensForPosts = false;
  int closingValues = -1;  // -1: no closing block
  std::vector<NameRef> variables;
  std::vector<std::pair<NameRef, uint8_t>> events;  // with their value counts
  uint32_t size = 256;      // instance bytes
  uint32_t linkOffset = 0;  // 0: the last 16 bytes
  std::vector<std::pair<uint32_t, int32_t>> words;  // initial words of the instance's own area
  std::vector<PlayerSource> players;
  std::vector<uint32_t> callBlocks;  // routine 38's blocks
  std::vector<HandleSource> handles;
  std::vector<Instruction> program;
};

// Where the binding blocks end and the template's own area starts.
uint32_t AreaStart(const TemplateSource& source);
// The offsets of its binding blocks: post, variables..., closing, events...
struct BindingOffsets {
  uint32_t post = 0, closing = 0;
  std::vector<uint32_t> variables, events;
};
BindingOffsets BindingBlocks(const TemplateSource& source);

}  // namespace sndgen
