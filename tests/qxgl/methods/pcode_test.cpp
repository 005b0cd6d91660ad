/*
 * Hand-written instruction words go through CheckProgram, which either accepts a program and fills
 * in a ProgramShape or refuses it with a printed message naming the render method. The programs
 * here are built from headers that carry a code and a length, followed by operands, so each test
 * states its input word by word. FindTechniqueProgram is then tried on a program that the checker
 * has accepted. The last test covers the registry that lets a 32-bit program word stand for a
 * pointer, and it compares counts with a starting value because that registry is shared by the
 * process.
 */
#include "qxgl/methods/pcode.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

#include "qxgl/library_ledger.h"
#include "qxgl/methods/address_word.h"

namespace {

using QXGL::PCode::CheckProgram;
using QXGL::PCode::Header;
using QXGL::PCode::ProgramShape;

constexpr uint32_t kNone = 0xFFFFFFFFu;
// Given as an operand of instruction 50, this is accepted although it is far above any argument
// count, so the checker must test for it before it applies the index bound.
constexpr uint32_t kUnused = 0xFFFFFFFEu;

// The length counts the header word itself: H(69, 3) is followed by two operands and H(1, 1) by
// none.
uint32_t H(uint32_t code, uint32_t length) { return Header(code, length); }

// set-up, the no-op that reads "Parameters", one matrix from argument 1, an indexed draw.
std::vector<uint32_t> OneTechnique() { return {H(69, 3), 0, kNone, H(1, 1), H(35, 2), 0, H(48, 2), 0, 0, 0}; }

// CheckProgram is handed a real ProgramShape even when the caller wants none, so the refusal cases
// can leave the pointer out.
bool Check(const std::vector<uint32_t>& program, int32_t arguments, ProgramShape* shape = nullptr) {
  ProgramShape ignored;
  return CheckProgram(program.data(), static_cast<uint32_t>(program.size()), arguments, "test",
                      shape ? shape : &ignored);
}

TEST(PCodeReader, AcceptsAProgramAndMeasuresIt) {
  ProgramShape shape;
  ASSERT_TRUE(Check(OneTechnique(), 2, &shape));
  EXPECT_EQ(shape.techniques, 1);
  // Set-up 3, no-op 1, matrix 2, draw 2, the zero word after the draw and the final zero word: 3 +
  // 1 + 2 + 2 + 1 + 1 = 10.
  EXPECT_EQ(shape.words, 10u);
}

struct Hostile {
  const char* what;
  std::vector<uint32_t> program;
  // The bound for argument indices. The case "reads past the argument block" has the same words as
  // OneTechnique, which passes with 2 arguments and must fail with 1.
  int32_t arguments;
};

TEST(PCodeReader, RefusesHostilePrograms) {
  // The limits are exceeded by small steps so that the bound itself is tested: the palette layout
  // asks for 100 + 20 + 10 = 130 entries, and the stream and texture stage cases use 16 and 8, the
  // first values out of range when counting from zero.
  const Hostile cases[] = {
      {"unknown instruction", {H(69, 3), 0, kNone, H(78, 1), H(48, 2), 0, 0, 0}, 2},
      {"palette layout past the palette", {H(69, 3), 0, kNone, H(1, 1), H(28, 4), 100, 20, 10, H(48, 2), 0, 0, 0}, 2},
      {"software skinning past the streams",
       {H(69, 3), 0, kNone, H(1, 1), H(75, 12), 16, 16, 2, 0, 0, 0, 0, 0, 0, 0, 0, H(48, 2), 0, 0, 0}, 2},
      {"palette build reads past the argument block", {H(69, 3), 0, kNone, H(1, 1), H(19, 3), 0, 96, H(48, 2), 0, 0, 0}, 1},
      {"palette build without its operands", {H(69, 3), 0, kNone, H(1, 1), H(22, 2), 0, H(48, 2), 0, 0, 0}, 2},
      {"reads past the argument block", {H(69, 3), 0, kNone, H(1, 1), H(35, 2), 0, H(48, 2), 0, 0, 0}, 1},
      {"argument index past the block", {H(69, 3), 0, kNone, H(1, 1), H(51, 2), 5, H(48, 2), 0, 0, 0}, 2},
      {"lighting index past the block", {H(69, 3), 0, kNone, H(50, 3), 2, 1, H(48, 2), 0, 0, 0}, 2},
      {"argument stream index past the block",
       {H(69, 3), 0, kNone, H(76, 11), 0, 16, 0x42, kNone, kNone, 0, 0, 0, 0, 9, H(48, 2), 0, 0, 0}, 2},
      {"length past the program", {H(69, 3), 0, kNone, H(1, 1), H(35, 9), 0, 0}, 2},
      {"zero length", {H(69, 3), 0, kNone, H(35, 0), 0, H(48, 2), 0, 0, 0}, 2},
      {"shorter than its operands", {H(69, 3), 0, kNone, H(4, 3), 0, 16, H(48, 2), 0, 0, 0}, 2},
      {"no final zero word", {H(69, 3), 0, kNone, H(1, 1), H(48, 2), 0, 0}, 2},
      {"technique without set-up", {H(1, 1), H(48, 2), 0, 0, 0}, 2},
      {"technique without a draw", {H(69, 3), 0, kNone, H(1, 1), 0, 0}, 2},
      {"draw without its zero word", {H(69, 3), 0, kNone, H(48, 2), 0, H(1, 1), 0, 0}, 2},
      {"segment past its pass block", {H(69, 3), 0, kNone, H(67, 2), H(51, 2), 0, 0, 0, 0}, 2},
      {"draw inside a pass block", {H(69, 3), 0, kNone, H(67, 3), H(47, 2), 0, 0, 0}, 2},
      {"four-byte indices", {H(69, 3), 0, kNone, H(1, 1), H(8, 4), 4, kNone, 0, H(48, 2), 0, 0, 0}, 3},
      {"stream past the sixteenth", {H(69, 3), 0, kNone, H(1, 1), H(5, 10), 16, 16, 0, kNone, kNone, 0, 0, 0, 0,
                                     H(48, 2), 0, 0, 0}, 3},
      {"texture stage past the eighth", {H(69, 3), 0, kNone, H(1, 1), H(9, 3), 8, 0, H(48, 2), 0, 0, 0}, 3},
  };
  for (const Hostile& hostile : cases) {
    // A new ledger for each case, so a message printed for an earlier program cannot satisfy the
    // search below.
    LibraryLedger ledger;
    EXPECT_FALSE(Check(hostile.program, hostile.arguments)) << hostile.what;
    EXPECT_NE(ledger.printed.find("CheckProgram - render method 'test'"), std::string::npos) << hostile.what;
  }
}

TEST(PCodeReader, RefusesAProgramOffItsWords) {
  const std::vector<uint32_t> words = OneTechnique();
  std::vector<uint8_t> bytes(words.size() * 4 + 4);
  // The program is the one accepted above, so only its position can cause the refusal. The copy
  // starts one byte into the buffer, and the four spare bytes leave room for that shift.
  std::memcpy(bytes.data() + 1, words.data(), words.size() * 4);
  LibraryLedger ledger;
  ProgramShape shape;
  EXPECT_FALSE(CheckProgram(reinterpret_cast<const uint32_t*>(bytes.data() + 1), static_cast<uint32_t>(words.size()), 2,
                            "test", &shape));
  EXPECT_NE(ledger.printed.find("render method 'test' is not word-aligned"), std::string::npos);
}

TEST(PCodeReader, AcceptsUnusedLightingAndSegmentsThatAddressArguments) {
  // Instruction 67 spans 7 words: its header, two words of 51, one of 68 and three of 50. The two
  // zeros after it close the technique and the program.
  const std::vector<uint32_t> program = {H(69, 3), 1, kNone, H(1, 1), H(67, 7), H(51, 2), 1, H(68, 1), H(50, 3),
                                         kUnused, 0, 0, 0};
  EXPECT_TRUE(Check(program, 2));
}

TEST(PCodeReader, FindsTheThirdTechniqueAfterAPassBlock) {
  // Technique 0 ends with a pass block whose segments hold instructions; the
  // walk must step over the block as one draw.
  const std::vector<uint32_t> program = {
      H(69, 3), 1, kNone, H(1, 1), H(67, 7), H(51, 2), 1, H(68, 1), H(50, 3), kUnused, 0, 0,  // technique 0
      H(69, 3), 0, kNone, H(1, 1), H(47, 2), 0, 0,                                             // technique 1
      H(69, 3), 0, kNone, H(16, 2), 0, 0,                                                      // technique 2
      0};
  ProgramShape shape;
  ASSERT_TRUE(Check(program, 2, &shape));
  EXPECT_EQ(shape.techniques, 3);
  EXPECT_EQ(QXGL::PCode::FindTechniqueProgram(program.data(), 0), program.data());
  // Technique 0 takes 3 + 1 + 7 + 1 = 12 words and technique 1 takes 3 + 1 + 2 + 1 = 7, so the
  // starts are 0, 12 and 19.
  EXPECT_EQ(QXGL::PCode::FindTechniqueProgram(program.data(), 1), program.data() + 12);
  EXPECT_EQ(QXGL::PCode::FindTechniqueProgram(program.data(), 2), program.data() + 19);
}

TEST(AddressWord, KeepsLowAddressesAndNumbersTheOthers) {
  const int32_t held = QXGL::RegisteredAddressCount();
  EXPECT_EQ(QXGL::AddressWord(reinterpret_cast<void*>(0x1000)), 0x1000u);
  EXPECT_EQ(QXGL::WordAddress(0x1000), reinterpret_cast<void*>(0x1000));
  EXPECT_EQ(QXGL::WordAddress(0), nullptr);
  EXPECT_EQ(QXGL::WordAddress(0xFFFFFFFFu), nullptr);
  // Too large for 32 bits, so it gets a registered word with the top bit set, while 0x1000 stands
  // for itself. Neither address is ever dereferenced.
  void* high = reinterpret_cast<void*>(uintptr_t{0x7F0000001230});
  uint32_t word = QXGL::AddressWord(high);
  EXPECT_NE(word & 0x80000000u, 0u);
  EXPECT_EQ(QXGL::WordAddress(word), high);
  EXPECT_EQ(QXGL::RegisteredAddressCount(), held + 1);
  // ForgetAddressWord overwrites the variable it is given, so a copy is needed to show that the
  // old word no longer resolves.
  const uint32_t kept = word;
  QXGL::ForgetAddressWord(word, 0xFFFFFFFFu);
  EXPECT_EQ(word, 0xFFFFFFFFu);
  EXPECT_EQ(QXGL::WordAddress(kept), nullptr);
  EXPECT_EQ(QXGL::RegisteredAddressCount(), held);
}

}  // namespace
