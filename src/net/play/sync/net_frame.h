#pragma once
// The input frame of a networked match and its wire form.
//
// Full frame (208 bytes, what the simulation runs):
//   0     length of the head chunk: 104
//   1     flags: bit 7 another chunk follows the head; bits 0-1 the frame
//         carries in-game messages; bit 5 consistency records follow the
//         chain (wire only)
//   2     step counter
//   3     repeat count: the simulation frames this input stands for (1..255)
//   4-5   present mask: bit s set when pad slot s (0..11) is in use
//   6-7   changed mask (delta frames only)
//   8     12 slot values of 8 bytes, slot s at 8 + 8s
//   104   the rest of the chunk chain (each chunk: length byte, flags byte
//         whose bit 7 says another chunk follows, ...)
//
// Delta frame (the wire): the same 8-byte head with the changed mask, then
// only the changed slots' values in slot order (head length 8 + 8n), then the
// chunk chain, then (bit 5) up to two 12-byte consistency records, then one
// byte: the sender's lag average modulo 255.
//
// Frames reach us from the other machine: the decoder trusts no length, mask
// or chunk of them.

#include <cstdint>

#include "platform/input/input_frame.h"
#include "platform/input/input_pace.h"

constexpr int NETFRAME_BYTES = INPUT_FRAME_BYTES;
constexpr int NETFRAME_HEAD_BYTES = 8;
constexpr int NETFRAME_SLOT_BYTES = 8;
constexpr int NETFRAME_SLOTS = INPUTFRAME_SLOTS;
constexpr int NETFRAME_FULL_BYTES = NETFRAME_HEAD_BYTES + NETFRAME_SLOTS * NETFRAME_SLOT_BYTES;
constexpr int NETFRAME_CHAIN_OFFSET = NETFRAME_FULL_BYTES;
constexpr int NETFRAME_CHAIN_BYTES = NETFRAME_BYTES - NETFRAME_CHAIN_OFFSET;

constexpr int NETFRAME_LENGTH = 0;
constexpr int NETFRAME_FLAGS = 1;
constexpr int NETFRAME_STEP = 2;
constexpr int NETFRAME_REPEAT = 3;
constexpr int NETFRAME_PRESENT = 4;
constexpr int NETFRAME_CHANGED = 6;

constexpr uint8_t NETFRAME_CHAINED = INPUT_FRAME_CHAINED;
constexpr uint8_t NETFRAME_MESSAGES = INPUT_FRAME_COMMANDS;
constexpr uint8_t NETFRAME_RECORDS = 0x20;
// The state flags: messages in the frame or chunks after its head.
constexpr uint8_t NETFRAME_STATE_FLAGS = NETFRAME_CHAINED | NETFRAME_MESSAGES;
constexpr uint16_t NETFRAME_SLOT_MASK = (1u << NETFRAME_SLOTS) - 1;

// The consistency records a packet may carry and the lag byte behind them.
constexpr int NETFRAME_RECORD_BYTES = 12;
constexpr int NETFRAME_MAX_RECORDS = 2;
// The longest packet: the longest delta (8 + 96) and chain (104), two records
// and the lag byte.
constexpr int NETFRAME_MAX_PACKET = NETFRAME_BYTES + NETFRAME_MAX_RECORDS * NETFRAME_RECORD_BYTES + 1;
// A message chunk the merge appends behind a merged frame: at most 72 bytes.
constexpr int NETFRAME_MESSAGE_BYTES = 72;

static_assert(NETFRAME_FULL_BYTES == 104 && NETFRAME_FULL_BYTES == INPUTFRAME_HEAD_BYTES);
static_assert(NETFRAME_CHAIN_BYTES == 104 && NETFRAME_BYTES == 208);
static_assert(NETFRAME_PRESENT == INPUTFRAME_MASK_OFFSET && NETFRAME_HEAD_BYTES == INPUTFRAME_WORDS_OFFSET);
static_assert(NETFRAME_MAX_PACKET == 233);

inline uint16_t NETFRAME_Get16(const uint8_t* frame, int offset) {
  return static_cast<uint16_t>(frame[offset] | (frame[offset + 1] << 8));
}
inline void NETFRAME_Set16(uint8_t* frame, int offset, uint16_t value) {
  frame[offset] = static_cast<uint8_t>(value);
  frame[offset + 1] = static_cast<uint8_t>(value >> 8);
}
inline uint16_t NETFRAME_Present(const uint8_t* frame) { return NETFRAME_Get16(frame, NETFRAME_PRESENT); }
inline uint8_t* NETFRAME_Slot(uint8_t* frame, int slot) {
  return frame + NETFRAME_HEAD_BYTES + slot * NETFRAME_SLOT_BYTES;
}
inline const uint8_t* NETFRAME_Slot(const uint8_t* frame, int slot) {
  return frame + NETFRAME_HEAD_BYTES + slot * NETFRAME_SLOT_BYTES;
}

// The length of a full frame's chunk chain after its head: 0 when the head
// has no follower, -1 when the chain is malformed or runs past 104 bytes.
int NETFRAME_ChainLength(const uint8_t* frame);
// A full frame of length 104 with nothing in it.
void NETFRAME_Clear(uint8_t* frame);
