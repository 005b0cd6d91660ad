// Delta coding of input frames against the full frames themselves, the
// decoder's refusals, and merging.
#include <gtest/gtest.h>

#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "net/play/sync/frame_coding.h"

namespace {

using CodingFrame = std::vector<uint8_t>;

// Builds a full frame with no slot present and no chain. Byte 0 holds the length of a full frame,
// and the repeat count starts at 1 because the decoder refuses 0.
CodingFrame codingEmpty() {
  CodingFrame frame(NETFRAME_BYTES, 0);
  frame[0] = NETFRAME_FULL_BYTES;
  frame[NETFRAME_REPEAT] = 1;
  return frame;
}

// ORs the slot's bit into the present mask, so calls for different slots add up in one frame. Mask
// and value are set together: a value without its bit would count as absent.
void codingSetSlot(CodingFrame& frame, int slot, uint64_t value) {
  NETFRAME_Set16(frame.data(), NETFRAME_PRESENT, static_cast<uint16_t>(NETFRAME_Present(frame.data()) | (1u << slot)));
  std::memcpy(NETFRAME_Slot(frame.data(), slot), &value, 8);
}

// Appends a chain of chunks (lengths given) after the head.
void codingSetChain(CodingFrame& frame, const std::vector<int>& lengths, uint8_t fill) {
  frame[NETFRAME_FLAGS] = static_cast<uint8_t>(frame[NETFRAME_FLAGS] | NETFRAME_CHAINED);
  int offset = NETFRAME_CHAIN_OFFSET;
  for (size_t i = 0; i < lengths.size(); ++i) {
    uint8_t* chunk = frame.data() + offset;
    // The fill covers the whole chunk first and the three head bytes are written over it, so a
    // length must be at least 3. The tests here use 4 and up.
    std::memset(chunk, fill, static_cast<size_t>(lengths[i]));
    chunk[0] = static_cast<uint8_t>(lengths[i]);
    // Bit 0x80 says that another chunk follows. The last chunk leaves it clear, which ends the
    // chain.
    chunk[1] = i + 1 < lengths.size() ? 0x80 : 0x00;
    chunk[2] = 99;  // no command kind: any payload length
    offset += lengths[i];
  }
}

// The bytes that a full frame means: head fields, slots, chain.
std::string codingMeaning(const uint8_t* frame) {
  // Leaves out the length byte and the changed mask, which describe how a frame was packed rather
  // than what it says. A frame and its decoded copy can therefore be compared as strings.
  std::string text = std::to_string(frame[1]) + "/" + std::to_string(frame[2]) + "/" + std::to_string(frame[3]) + "/" +
                     std::to_string(NETFRAME_Present(frame)) + ":";
  text.append(reinterpret_cast<const char*>(frame + NETFRAME_HEAD_BYTES), NETFRAME_SLOTS * 8);
  const int chain = NETFRAME_ChainLength(frame);
  if (chain > 0) text.append(reinterpret_cast<const char*>(frame + NETFRAME_CHAIN_OFFSET), static_cast<size_t>(chain));
  return text;
}

// What the two sides keep of their last frame: repeat count, present mask, slots.
std::string codingKept(const uint8_t* last) {
  return std::string(reinterpret_cast<const char*>(last + NETFRAME_REPEAT), 3) +
         std::string(reinterpret_cast<const char*>(last + NETFRAME_HEAD_BYTES), NETFRAME_SLOTS * 8);
}

}  // namespace

TEST(NetFrame, UnchangedPadsSendOnlyTheHeadAndTheFirstFrameSendsEverySlot) {
  CodingFrame frame = codingEmpty();
  codingSetSlot(frame, 0, 0x1111);
  codingSetSlot(frame, 7, 0x7777);
  CodingFrame last = codingEmpty();
  uint8_t out[NETFRAME_BYTES];
  // Eight bytes of head and two values of eight. The changed mask 0x81 is bits 0 and 7. The call
  // also stores the frame in last, which is why the same frame then goes out as a bare head.
  EXPECT_EQ(NetFrame_EncodeDelta(frame.data(), out, last.data(), true), 8 + 16);
  EXPECT_EQ(NETFRAME_Get16(out, NETFRAME_CHANGED), 0x81);
  EXPECT_EQ(NetFrame_EncodeDelta(frame.data(), out, last.data(), false), 8);
  EXPECT_EQ(out[0], 8);
  EXPECT_EQ(NETFRAME_Get16(out, NETFRAME_CHANGED), 0);
  // Forced, unchanged slots go out again.
  EXPECT_EQ(NetFrame_EncodeDelta(frame.data(), out, last.data(), true), 8 + 16);
  // A slot that returns after an absence is sent even with its old value.
  CodingFrame without = codingEmpty();
  codingSetSlot(without, 0, 0x1111);
  // Slot 0 is unchanged, so only the head goes out, but last now has slot 7 marked absent. The
  // next call must send slot 7 again: 8 + 8 bytes and mask 0x80.
  EXPECT_EQ(NetFrame_EncodeDelta(without.data(), out, last.data(), false), 8);
  EXPECT_EQ(NetFrame_EncodeDelta(frame.data(), out, last.data(), false), 16);
  EXPECT_EQ(NETFRAME_Get16(out, NETFRAME_CHANGED), 0x80);
}

TEST(NetFrame, DecodeOfEncodeGivesTheFrameOnRandomSequences) {
  // The fixed seed makes a failure come back at the same step.
  std::mt19937 random(1243);
  // Each side keeps a history of its own. The decoder fills unsent slots from its copy, so the two
  // must agree after every step or later frames decode wrongly.
  CodingFrame sentLast = codingEmpty();
  CodingFrame receivedLast = codingEmpty();
  CodingFrame previous = codingEmpty();
  for (int step = 0; step < 4000; ++step) {
    CodingFrame frame = codingEmpty();
    frame[NETFRAME_STEP] = static_cast<uint8_t>(step);
    frame[NETFRAME_REPEAT] = static_cast<uint8_t>(1 + random() % 255);
    for (int slot = 0; slot < NETFRAME_SLOTS; ++slot) {
      // One roll in eight drops the slot. Rolls 1 to 4 repeat the previous value if the slot was
      // present then, and the others draw a new one, so the sequence mixes absent, unchanged and
      // changed slots.
      const unsigned roll = random() % 8;
      if (roll == 0) continue;  // vanishes
      uint64_t value = 0;
      const bool wasPresent = NETFRAME_Present(previous.data()) & (1u << slot);
      if (roll < 5 && wasPresent) std::memcpy(&value, NETFRAME_Slot(previous.data(), slot), 8);  // repeats
      else value = (static_cast<uint64_t>(random()) << 32) | random();
      codingSetSlot(frame, slot, value);
    }
    if (random() % 3 == 0) {
      // Chains of every length up to 104, in one to four chunks.
      int total = 4 + static_cast<int>(random() % 101);
      std::vector<int> lengths;
      // A split needs at least 8 bytes so that both parts hold 4. With total 8 the piece can only
      // be 4, leaving 4; with total 20 it is 4 to 16. At most three pieces come off before the
      // rest is added.
      while (total >= 8 && lengths.size() < 3 && random() % 2) {
        const int piece = 4 + static_cast<int>(random() % static_cast<unsigned>(total - 7));
        lengths.push_back(piece);
        total -= piece;
      }
      lengths.push_back(total);
      codingSetChain(frame, lengths, static_cast<uint8_t>(random()));
    }
    uint8_t wire[NETFRAME_BYTES + 4];
    // Only the first step is forced. From then on the encoder decides by itself which slots to
    // send.
    const int length = NetFrame_EncodeDelta(frame.data(), wire, sentLast.data(), step == 0);
    ASSERT_GT(length, 0);
    uint8_t decoded[NETFRAME_BYTES];
    // The lag byte and whatever follows are not the decoder's.
    wire[length] = 0x5A;
    ASSERT_EQ(NetFrame_DecodeDelta(wire, length + 1, receivedLast.data(), decoded), length) << step;
    ASSERT_EQ(codingMeaning(decoded), codingMeaning(frame.data())) << step;
    // Compared at every step, since a difference in the histories might show in a decoded frame
    // only many steps later.
    ASSERT_EQ(codingKept(receivedLast.data()), codingKept(sentLast.data())) << step;
    previous = frame;
  }
}

TEST(NetFrame, DecodingRefusesWhatItsBytesCannotHold) {
  CodingFrame frame = codingEmpty();
  codingSetSlot(frame, 2, 0x22);
  codingSetSlot(frame, 5, 0x55);
  codingSetChain(frame, {10}, 0x44);
  CodingFrame sent = codingEmpty();
  uint8_t good[NETFRAME_BYTES];
  const int length = NetFrame_EncodeDelta(frame.data(), good, sent.data(), true);
  // The rows below count on this layout: head at 0 to 7, slot 2 at 8 to 15, slot 5 at 16 to 23,
  // the chunk at 24 to 33. The length byte is 24, and the changed mask at 6 and 7 is 0x24.
  ASSERT_EQ(length, 8 + 16 + 10);
  const struct {
    const char* what;
    int offset;  // -1: length only
    uint8_t value;
    int length;
  } rows[] = {
      {"shorter than its head", -1, 0, 7},
      {"values past the bytes received", -1, 0, 20},
      {"chain past the bytes received", -1, 0, length - 1},
      {"length byte beyond the mask's values", 0, 32, length},
      {"length byte short of the mask's values", 0, 16, length},
      {"changed slot 12", 7, 0x10, length},
      {"changed slot not present", 6, 0x25, length},
      {"repeat count 0", 3, 0, length},
      {"chunk claiming 200 bytes", 24, 200, length},
      {"chain running on past its end", 25, 0x80, length},
  };
  for (const auto& row : rows) {
    std::vector<uint8_t> bad(good, good + length);
    // The padding keeps a read past row.length inside the vector, where it finds 0x80 bytes
    // instead of the end of the buffer.
    bad.resize(NETFRAME_BYTES + 64, 0x80);
    if (row.offset >= 0) bad[static_cast<size_t>(row.offset)] = row.value;
    CodingFrame last = codingEmpty();
    // Slot 9 gives the history something to lose. A refused packet must leave both last and out as
    // they were, or one bad packet would spoil the frames after it.
    codingSetSlot(last, 9, 0x99);
    const CodingFrame before = last;
    uint8_t out[NETFRAME_BYTES];
    std::memset(out, 0xEE, sizeof out);
    EXPECT_EQ(NetFrame_DecodeDelta(bad.data(), row.length, last.data(), out), 0) << row.what;
    EXPECT_EQ(last, before) << row.what;
    EXPECT_EQ(out[0], 0xEE) << row.what;
  }
  // The untouched packet decodes, so each refusal above is due to the one byte or length that its
  // row changes.
  CodingFrame last = codingEmpty();
  uint8_t out[NETFRAME_BYTES];
  EXPECT_EQ(NetFrame_DecodeDelta(good, length, last.data(), out), length);
}

TEST(NetFrame, AChainOfTheWholeRestDecodesAndOneByteMoreIsRefused) {
  CodingFrame frame = codingEmpty();
  // Slot 0 gets the value 0, the same as in the empty history. It still goes out because the
  // encoding below is forced.
  for (int slot = 0; slot < NETFRAME_SLOTS; ++slot) codingSetSlot(frame, slot, 0x0101010101010101ull * slot);
  // Twelve slots make 96 bytes, so 8 + 96 + 104 fills the 208 bytes of a frame exactly.
  codingSetChain(frame, {100, 4}, 0x33);
  CodingFrame sent = codingEmpty();
  uint8_t wire[NETFRAME_BYTES + 8];
  ASSERT_EQ(NetFrame_EncodeDelta(frame.data(), wire, sent.data(), true), NETFRAME_BYTES);
  CodingFrame last = codingEmpty();
  uint8_t out[NETFRAME_BYTES];
  ASSERT_EQ(NetFrame_DecodeDelta(wire, NETFRAME_BYTES, last.data(), out), NETFRAME_BYTES);
  EXPECT_EQ(codingMeaning(out), codingMeaning(frame.data()));
  // A last chunk one byte longer would end at out + 209.
  wire[NETFRAME_BYTES - 4] = 5;
  wire[NETFRAME_BYTES] = 0;
  // The length passed covers the longer chunk, so what refuses it is the size of the output frame
  // and not the count of bytes received.
  EXPECT_EQ(NetFrame_DecodeDelta(wire, NETFRAME_BYTES + 8, last.data(), out), 0);
}

TEST(NetFrame, MergeTakesDisjointSlotsAndRefusesACommonOne) {
  const struct {
    const char* what;
    std::vector<int> first;
    std::vector<int> second;
    // 104 is the head and the twelve slots, 8 + 96, whichever of them are present. 0 means
    // refused.
    int answer;
    uint16_t mask;
  } rows[] = {
      {"disjoint", {0, 1}, {6, 11}, 104, 0x0843},
      {"both claim slot 3", {3}, {3, 4}, 0, 0},
      {"empty beside one", {}, {2}, 104, 0x0004},
      {"both empty", {}, {}, 104, 0},
  };
  for (const auto& row : rows) {
    CodingFrame a = codingEmpty();
    CodingFrame b = codingEmpty();
    // Different steps and a repeat count other than 1 show where the merged head comes from: the
    // step is the first frame's, while the repeat count is set to 1.
    a[NETFRAME_STEP] = 17;
    b[NETFRAME_STEP] = 40;
    a[NETFRAME_REPEAT] = 3;
    for (int slot : row.first) codingSetSlot(a, slot, 0xA0u + slot);
    for (int slot : row.second) codingSetSlot(b, slot, 0xB0u + slot);
    uint8_t out[NETFRAME_BYTES];
    EXPECT_EQ(NetFrame_Merge(a.data(), b.data(), out), row.answer) << row.what;
    // Holds for the refused row too. The array starts uninitialised, so a refusal has to write an
    // empty mask.
    EXPECT_EQ(NETFRAME_Present(out), row.mask) << row.what;
    if (!row.answer) continue;
    EXPECT_EQ(out[NETFRAME_REPEAT], 1);
    EXPECT_EQ(out[NETFRAME_STEP], 17);
    for (int slot = 0; slot < NETFRAME_SLOTS; ++slot) {
      uint64_t value = 0;
      std::memcpy(&value, NETFRAME_Slot(out, slot), 8);
      // A slot's value tells its source: slot 1 of the first row must be 0xA1 and slot 6 must be
      // 0xB6. Slots that neither frame has must read 0.
      const uint64_t expected = (row.mask >> slot & 1) ? ((NETFRAME_Present(a.data()) >> slot & 1) ? 0xA0u : 0xB0u) + slot : 0;
      EXPECT_EQ(value, expected) << row.what << " slot " << slot;
    }
  }
}
