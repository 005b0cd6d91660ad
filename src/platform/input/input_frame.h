#pragma once
// The controllers' part of an input frame: the head chunk (104 bytes) holds,
// after its 4-byte chunk header, the 16-bit connected-controller mask (bit i
// for controller slot i of 12), two spare bytes, then per slot two 32-bit
// little-endian input words:
//   word 0: bits 0-7 aim direction, 8-15 second direction (1/256 of a turn),
//           16-17 aim mode (0 no aim input), 18-31 the 14 button bits;
//   word 1: bits 0-1 the slot's options (bit 1 fixed position), 2-9 the
//           right-stick direction, 18-25 its deflection, 26-29 a kept value.
// Frames may come from network peers: readers take a slot only within 0-11.

#include <cstdint>
#include <cstring>

#include "platform/input/input_pace.h"

constexpr int INPUTFRAME_SLOTS = 12;
constexpr int INPUTFRAME_MASK_OFFSET = 4;
constexpr int INPUTFRAME_WORDS_OFFSET = 8;
constexpr int INPUTFRAME_HEAD_BYTES = INPUTFRAME_WORDS_OFFSET + INPUTFRAME_SLOTS * 8;
static_assert(INPUTFRAME_HEAD_BYTES == 104 && INPUTFRAME_HEAD_BYTES <= INPUT_FRAME_BYTES);
constexpr uint32_t INPUTFRAME_FIXED_POSITION = 0x2;

inline bool INPUTFRAME_ValidSlot(int slot) { return slot >= 0 && slot < INPUTFRAME_SLOTS; }

inline uint16_t INPUTFRAME_Mask(const uint8_t* frame) {
  return static_cast<uint16_t>(frame[INPUTFRAME_MASK_OFFSET] | (frame[INPUTFRAME_MASK_OFFSET + 1] << 8));
}

inline void INPUTFRAME_SetMask(uint8_t* frame, uint16_t mask) {
  frame[INPUTFRAME_MASK_OFFSET] = static_cast<uint8_t>(mask);
  frame[INPUTFRAME_MASK_OFFSET + 1] = static_cast<uint8_t>(mask >> 8);
}

// Word 0 or 1 of a slot; 0 for a slot outside 0-11.
inline uint32_t INPUTFRAME_Word(const uint8_t* frame, int slot, int word) {
  if (!INPUTFRAME_ValidSlot(slot) || (word != 0 && word != 1)) return 0;
  uint32_t value;
  std::memcpy(&value, frame + INPUTFRAME_WORDS_OFFSET + slot * 8 + word * 4, sizeof value);
  return value;
}

inline void INPUTFRAME_SetWords(uint8_t* frame, int slot, uint32_t word0, uint32_t word1) {
  if (!INPUTFRAME_ValidSlot(slot)) return;
  std::memcpy(frame + INPUTFRAME_WORDS_OFFSET + slot * 8, &word0, sizeof word0);
  std::memcpy(frame + INPUTFRAME_WORDS_OFFSET + slot * 8 + 4, &word1, sizeof word1);
}
