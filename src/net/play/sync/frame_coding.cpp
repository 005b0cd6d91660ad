/*
 * Turns full input frames into deltas, rebuilds them, and joins two frames that cover different
 * slots. Encoder and decoder each keep a last frame and update it by the same rules, so an
 * unchanged slot can be left out and filled in from the receiver's copy. This holds only while
 * deltas are decoded in the order they were encoded, each against the last frame its predecessor
 * left. Merging keeps no state.
 */
#include "net/play/sync/frame_coding.h"

#include <bit>
#include <cstring>

#include "net/play/comm.h"
#include "platform/app/ctrl.h"
#include "platform/runtime/print.h"

// The chain is measured before anything is written, so a malformed frame leaves out and last as
// they were. Example: present 0007 against a last mask of 0003, with slot 0 equal and slot 1
// different, sends slots 1 and 2 and gives changed mask 0006.
int NetFrame_EncodeDelta(const uint8_t* frame, uint8_t* out, uint8_t* last, bool force) {
  const int chain = NETFRAME_ChainLength(frame);
  if (chain < 0) {
    PRINT_print(PRINT_NET, "NetFrame_EncodeDelta - the frame's chain is malformed\n");
    return 0;
  }
  const uint16_t present = NETFRAME_Present(frame) & NETFRAME_SLOT_MASK;
  const uint16_t lastPresent = NETFRAME_Present(last);
  out[NETFRAME_FLAGS] = frame[NETFRAME_FLAGS];
  out[NETFRAME_STEP] = frame[NETFRAME_STEP];
  out[NETFRAME_REPEAT] = frame[NETFRAME_REPEAT];
  NETFRAME_Set16(out, NETFRAME_PRESENT, present);
  uint16_t changed = 0;
  int length = NETFRAME_HEAD_BYTES;
  for (int slot = 0; slot < NETFRAME_SLOTS; ++slot) {
    const uint16_t bit = static_cast<uint16_t>(1u << slot);
    uint8_t* kept = NETFRAME_Slot(last, slot);
    if (!(present & bit)) {
      // The decoder zeroes absent slots too, which keeps both last frames equal when a slot drops
      // out.
      std::memset(kept, 0, NETFRAME_SLOT_BYTES);
      continue;
    }
    const uint8_t* value = NETFRAME_Slot(frame, slot);
    // The present bit is tested as well as the bytes, so a slot that returns with an all-zero
    // value is still sent although the zeroed copy matches.
    if (!force && (lastPresent & bit) && std::memcmp(value, kept, NETFRAME_SLOT_BYTES) == 0) continue;
    std::memcpy(out + length, value, NETFRAME_SLOT_BYTES);
    std::memcpy(kept, value, NETFRAME_SLOT_BYTES);
    changed |= bit;
    length += NETFRAME_SLOT_BYTES;
  }
  NETFRAME_Set16(out, NETFRAME_CHANGED, changed);
  NETFRAME_Set16(last, NETFRAME_PRESENT, present);
  last[NETFRAME_REPEAT] = frame[NETFRAME_REPEAT];
  out[NETFRAME_LENGTH] = static_cast<uint8_t>(length);
  last[NETFRAME_LENGTH] = static_cast<uint8_t>(length);
  std::memcpy(out + length, frame + NETFRAME_CHAIN_OFFSET, static_cast<size_t>(chain));
  return length + chain;
}

// All checks come before the first write to last, so a refused delta does not disturb the base for
// the next one. The result counts head and chain only, which lets a caller step to whatever
// follows in the buffer.
int NetFrame_DecodeDelta(const uint8_t* in, int inLength, uint8_t* last, uint8_t* out) {
  if (!in || inLength < NETFRAME_HEAD_BYTES) {
    PRINT_print(PRINT_NET, "NetFrame_DecodeDelta - %d bytes are short of the frame head\n", inLength);
    return 0;
  }
  const uint16_t present = NETFRAME_Get16(in, NETFRAME_PRESENT);
  const uint16_t changed = NETFRAME_Get16(in, NETFRAME_CHANGED);
  const int head = in[NETFRAME_LENGTH];
  // A changed slot must also be present: present 0003 with changed 0004 is refused.
  if ((present | changed) & ~NETFRAME_SLOT_MASK || changed & ~present) {
    PRINT_print(PRINT_NET, "NetFrame_DecodeDelta - masks %04x/%04x name slots that cannot be\n", present, changed);
    return 0;
  }
  // The length byte must agree with the mask, so mask 0006 demands the head plus exactly two slot
  // values; the loop below relies on this to stay inside the input.
  if (head != NETFRAME_HEAD_BYTES + NETFRAME_SLOT_BYTES * std::popcount(changed) || head > inLength) {
    PRINT_print(PRINT_NET, "NetFrame_DecodeDelta - head of %d bytes for mask %04x in %d bytes refused\n", head,
                changed, inLength);
    return 0;
  }
  if (in[NETFRAME_REPEAT] == 0) {
    PRINT_print(PRINT_NET, "NetFrame_DecodeDelta - repeat count 0 refused\n");
    return 0;
  }
  int chain = 0;
  if (in[NETFRAME_FLAGS] & NETFRAME_CHAINED) {
    // The chain may use neither more than the bytes received nor more than a full frame's chain
    // area holds.
    const int room = inLength - head < NETFRAME_CHAIN_BYTES ? inLength - head : NETFRAME_CHAIN_BYTES;
    chain = CHUNK_totallength(in + head, room);
    if (chain <= 0) {
      PRINT_print(PRINT_NET, "NetFrame_DecodeDelta - the chain after %d bytes is malformed\n", head);
      return 0;
    }
  }
  NETFRAME_Clear(out);
  out[NETFRAME_FLAGS] = static_cast<uint8_t>(in[NETFRAME_FLAGS] & ~NETFRAME_RECORDS);
  out[NETFRAME_STEP] = in[NETFRAME_STEP];
  out[NETFRAME_REPEAT] = in[NETFRAME_REPEAT];
  NETFRAME_Set16(out, NETFRAME_PRESENT, present);
  std::memcpy(out + NETFRAME_CHAIN_OFFSET, in + head, static_cast<size_t>(chain));
  const uint8_t* value = in + NETFRAME_HEAD_BYTES;
  for (int slot = 0; slot < NETFRAME_SLOTS; ++slot) {
    const uint16_t bit = static_cast<uint16_t>(1u << slot);
    uint8_t* kept = NETFRAME_Slot(last, slot);
    if (changed & bit) {
      std::memcpy(kept, value, NETFRAME_SLOT_BYTES);
      value += NETFRAME_SLOT_BYTES;
    } else if (!(present & bit)) {
      std::memset(kept, 0, NETFRAME_SLOT_BYTES);
    }
    // Copied after kept is settled, so out gets the new value for a changed slot and the
    // remembered one for an unchanged slot.
    if (present & bit) std::memcpy(NETFRAME_Slot(out, slot), kept, NETFRAME_SLOT_BYTES);
  }
  last[NETFRAME_REPEAT] = out[NETFRAME_REPEAT];
  NETFRAME_Set16(last, NETFRAME_PRESENT, present);
  return head + chain;
}

// out is cleared before a and b are read, so it must not share memory with them. Masks 0003 and
// 000c join to 000f, while 0003 and 0002 collide on slot 1 and give 0. Flags and chains are not
// carried over.
int NetFrame_Merge(const uint8_t* a, const uint8_t* b, uint8_t* out) {
  NETFRAME_Clear(out);
  const uint16_t first = NETFRAME_Present(a) & NETFRAME_SLOT_MASK;
  const uint16_t second = NETFRAME_Present(b) & NETFRAME_SLOT_MASK;
  if (first & second) return 0;
  NETFRAME_Set16(out, NETFRAME_PRESENT, static_cast<uint16_t>(first | second));
  out[NETFRAME_REPEAT] = 1;
  out[NETFRAME_STEP] = a[NETFRAME_STEP];
  for (int slot = 0; slot < NETFRAME_SLOTS; ++slot) {
    const uint16_t bit = static_cast<uint16_t>(1u << slot);
    const uint8_t* from = first & bit ? a : second & bit ? b : nullptr;
    if (from) std::memcpy(NETFRAME_Slot(out, slot), NETFRAME_Slot(from, slot), NETFRAME_SLOT_BYTES);
  }
  return NETFRAME_FULL_BYTES;
}
