#pragma once
// Render-method programs written as text, one instruction a line, between a
// "pcode" line naming the method's arguments in order and an "endpcode" line
// (which writes the program's final zero word):
//
//   pcode Parameters MVPMatrix State Vertices Indices
//     technique 0              set-up; 0 shaders, 1 fixed function
//     nop                      reads "Parameters", as the instruction after the set-up always does
//     vsmatrix 0 MVPMatrix     vertex constants c0..c3 from the named argument
//     state State
//     stream 0 16 0x42 Vertices
//     indices Indices
//     drawindexed              a draw ends the technique (its zero word follows)
//     technique 1
//     ...
//     palettelayout 2 1 0 Layout        skinning palette: three-, two- and one-matrix entries
//     paletteconstants 4 88 Bones       the palette built into vertex constants c4.. (budget 88)
//     palettesoftware Bones             the palette built for software skinning
//     softskin 0 20 0x46 data 12 -1     software skinning of 12 source vertices at data into stream 0
//     passblock drawindexed    one segment per pass, "nextpass" between them
//       argstream 0 16 0x42 Vertices
//       world ModelMatrix
//     nextpass
//       lighting none off
//     endpass                  ends the block and the technique
//   endpcode
//
// An instruction that reads the current argument names it, and the name must
// be the argument its place in the technique gives it ("-" skips the check);
// instructions that address an argument by index take its name. Data
// operands (static streams and indices) may be symbols, relocated as words.
// "op CODE WORD..." writes any instruction as it stands.

#include <cstdint>
#include <string>
#include <vector>

namespace modgen {

// A word of the program: a number, or a symbol (with addend) to relocate.
struct PcodeWord {
  uint32_t value = 0;
  std::string symbol;  // empty for a number
};

class PcodeAssembler {
 public:
  // Starts a program over the argument names (the "pcode" line's words).
  explicit PcodeAssembler(std::vector<std::string> arguments);
  // One line's words; false with a message.
  bool Line(const std::vector<std::string>& words, std::string* error);
  // Ends the program ("endpcode"); false when a technique or block is open.
  bool Finish(std::string* error);
  const std::vector<PcodeWord>& Words() const { return words_; }

 private:
  bool Instruction(const std::vector<std::string>& words, std::string* error);
  bool Emit(uint32_t code, std::vector<PcodeWord> operands, bool reads, const std::string& argument, bool draw,
            std::string* error);
  bool ArgumentIndex(const std::string& name, uint32_t* index, std::string* error) const;

  std::vector<std::string> arguments_;
  std::vector<PcodeWord> words_;
  bool inTechnique_ = false;
  uint32_t position_ = 0;    // instructions of the technique so far
  int64_t openBlock_ = -1;   // word index of an open pass block's header
  uint32_t blockCode_ = 0;
};

}  // namespace modgen
