#pragma once
// The project's sound-program bytecode. Banks never carry machine code: a
// template's program is a list of 12-byte instructions over one accumulator
// that calls the library routines 0..39 by number with a block offset in the
// instance. Each program is checked whole when its bank registers; at run
// time backward branches spend a per-frame budget.
//
//   op  name   a            b
//   0   END                               the frame ends
//   1   CALL   routine      block offset  acc = routine(block)
//   2   CONST  value                      acc = a
//   3   LOAD   offset                     acc = word at offset
//   4   STORE  offset                     word at offset = acc
//   5   ADD    value                      acc += a
//   6   JUMP   target                     (a byte offset from the first instruction)
//   7   JZ     target                     jump when acc == 0
//   8   JNZ    target                     jump when acc != 0
//   9   LT     value                      acc = acc < a
//   10  EQ     value                      acc = acc == a
//   11  COPY   from         to            word at b = word at a
//   12  SET    offset       value         word at a = b

#include <cstdint>

enum SndOpcode : uint8_t {
  SNDOP_END = 0,
  SNDOP_CALL,
  SNDOP_CONST,
  SNDOP_LOAD,
  SNDOP_STORE,
  SNDOP_ADD,
  SNDOP_JUMP,
  SNDOP_JZ,
  SNDOP_JNZ,
  SNDOP_LT,
  SNDOP_EQ,
  SNDOP_COPY,
  SNDOP_SET,
  SNDOP_COUNT
};

constexpr uint32_t kInstructionBytes = 12;
constexpr int kRoutineCount = 40;
// Backward branches an instance may take in one control frame.
constexpr int kBranchBudget = 256;

struct SndInstruction {
  uint8_t op;
  uint8_t zero[3];
  int32_t a;
  int32_t b;
};
static_assert(sizeof(SndInstruction) == kInstructionBytes);

// The bytes of a routine's block that do not depend on its contents (the
// part checked when the bank registers).
uint32_t SND_routineblockbytes(int routine);
