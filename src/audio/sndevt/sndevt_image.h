/*
 * Gives typed views over raw image bytes: each struct holds one pointer and works out every
 * position from counts in the header. Sections follow one another with padding to four bytes, so
 * each offset builds on the one before it and a changed count moves what comes after. A definition
 * leads to its alternatives, an alternative to its slots, and a slot names the group to draw from.
 * Groups and the bank's choice bytes are reached through writable pointers, because play state is
 * kept inside the image.
 */
#pragma once
// Readers of the engine's bank, definition, alternative and group images
// (layout in docs/formats/sndevt.md), and their checks. The accessors trust
// an image that passed its check; nothing else reads these bytes.

#include <cstdint>

#include "platform/runtime/byte_cursor.h"

namespace sndevt {

constexpr uint8_t kMarker0 = 3;
constexpr uint8_t kMarker1 = 12;
constexpr int kBankHeader = 24;
constexpr int kDefinitionHeader = 12;
constexpr int kAlternativeHeader = 28;
constexpr int kSlotBytes = 24;
constexpr int kMostSlots = 8;  // kinds at 8..15, registers at 16..23
constexpr int kMostConditions = 8;
constexpr int kMostRegisters = 8;
constexpr int kMostPayload = 4;
constexpr int kGroupHeader = 12;
constexpr int kLastPosition = 19;

enum DefinitionFlag : uint8_t {
  kModeSensitive = 0x01,
  kKeptByLaterEvent = 0x04,
  kExactMask = 0x08,
  kHasFollowList = 0x10,
  kFollowUp = 0x20,
};

enum SlotKind : uint8_t { kEmptySlot = 0, kOwnGroup = 254, kRegisterGroup = 255 };

// Rounds up to a multiple of four: 5 becomes 8, while 8 stays 8.
constexpr uint32_t PadTo4(uint32_t n) { return (n + 3u) & ~3u; }

struct Definition {
  const uint8_t* p;
  uint32_t Number() const { return GetLE16(p); }
  uint32_t Lifetime() const { return GetLE16(p + 2); }
  int32_t Priority() const { return static_cast<int32_t>(GetLE16(p + 4)); }
  int AlternativeCount() const { return p[6]; }
  // One byte carries both counts: 0x21 means two masks and one condition.
  int MaskCount() const { return p[7] >> 4; }
  int ConditionCount() const { return p[7] & 15; }
  int RepeatLimit() const { return p[8]; }
  int Probability() const { return static_cast<int8_t>(p[9]); }
  uint8_t Flags() const { return p[10]; }
  // The table after the header holds 16-bit offsets in units of four bytes from the definition's
  // start, so an entry of 10 leads to byte 40.
  const uint8_t* Alternative(int i) const { return p + 4u * GetLE16(p + kDefinitionHeader + 2 * i); }
  // With three alternatives the table takes 6 bytes, padded to 8, so the conditions start at 12 +
  // 8 = 20.
  uint32_t ConditionsAt() const { return kDefinitionHeader + PadTo4(2u * AlternativeCount()); }
  uint32_t MasksAt() const { return ConditionsAt() + PadTo4(3u * ConditionCount()); }
  uint32_t ExactCodesAt() const { return MasksAt() + PadTo4(3u * MaskCount()); }
  // The exact codes take their 8 bytes only when kExactMask is set. Without it this offset equals
  // ExactCodesAt, so ExactCode would read follow-list bytes.
  uint32_t FollowAt() const { return ExactCodesAt() + ((Flags() & kExactMask) ? 8u : 0u); }
  const uint8_t* Condition(int i) const { return p + ConditionsAt() + 3 * i; }
  const uint8_t* Mask(int i) const { return p + MasksAt() + 3 * i; }
  // Positions count from 1 and take two bits each: position 3 shifts the 64-bit word right by 4
  // and keeps two bits. Position 0 would shift by a negative amount.
  int ExactCode(int position) const {
    const uint8_t* at = p + ExactCodesAt();
    const uint64_t word = GetLE32(at) | static_cast<uint64_t>(GetLE32(at + 4)) << 32;
    return static_cast<int>(word >> (2 * (position - 1)) & 3u);
  }
  int FollowCount() const { return (Flags() & kHasFollowList) ? static_cast<int>(GetLE16(p + FollowAt())) : 0; }
  uint32_t Follow(int i) const { return GetLE16(p + FollowAt() + 2 + 2 * i); }
};

struct Alternative {
  const uint8_t* p;
  // A small float: the low five bits are scaled by the top three, so 0x43 gives 3 << 2 = 12 and
  // the largest weight is 31 << 7 = 3968.
  int Weight() const { return (p[0] & 31) << (p[0] >> 5); }
  int Probability() const { return p[1]; }
  uint8_t Tested() const { return p[2]; }
  uint8_t Required() const { return p[3]; }
  // Shares its byte with the mode code: 0x0D means three slots and mode 1.
  int SlotCount() const { return p[4] >> 2; }
  int ModeCode() const { return p[4] & 3; }
  bool Shuffle() const { return p[5] != 0; }
  uint8_t Kind(int slot) const { return p[8 + slot]; }
  uint8_t Register(int slot) const { return p[16 + slot]; }
  uint32_t ExactMask() const { return GetLE32(p + 24); }
  const uint8_t* Slot(int slot) const { return p + kAlternativeHeader + kSlotBytes * slot; }
  uint32_t SlotGroup(int slot) const { return GetLE16(Slot(slot)); }
  int LoopOffset(int slot) const { return Slot(slot)[2]; }
  uint32_t ValueMask(int slot, int payload) const { return GetLE32(Slot(slot) + 4 + 4 * payload); }
  uint8_t Link(int slot, int index) const { return Slot(slot)[20 + index]; }
};

struct Group {
  uint8_t* p;
  uint32_t Id() const { return GetLE16(p); }
  int32_t SecondId() const { return static_cast<int32_t>(GetLE16(p + 2)); }
  int PayloadBytes() const { return p[4] & 15; }
  bool KeepsUsed() const { return (p[4] & 0x80) != 0; }
  int Count() const { return p[5]; }
  int HistoryDepth() const { return p[6]; }
  uint32_t Unit() const { return 256u * (p[7] + 1u); }
  uint32_t Total() const { return GetLE16(p + 8); }
  uint8_t* Item(int i) const { return p + kGroupHeader + (2 + PayloadBytes()) * i; }
  // Stored high byte first, unlike the other 16-bit fields, with the top bit taken by Continues:
  // bytes 0x81 0x02 mean start 258, continuing.
  uint32_t Start(int i) const { return (Item(i)[0] << 8 | Item(i)[1]) & 0x7FFFu; }
  bool Continues(int i) const { return (Item(i)[0] & 0x80) != 0; }
  int Payload(int i, int j) const { return Item(i)[2 + j]; }
  uint32_t ValueMasksAt() const { return PadTo4(kGroupHeader + (2u + PayloadBytes()) * Count()); }
  uint32_t UsedAt() const { return ValueMasksAt() + 4u * PayloadBytes(); }
  int SliceCount() const { return KeepsUsed() ? p[UsedAt()] : 0; }
  uint8_t* UsedBits() const { return p + UsedAt() + 1; }
  // The used section is a slice-count byte and one bit per item, so nine items take 1 + 2 bytes.
  // It is absent when KeepsUsed is false.
  uint32_t HistoryAt() const { return UsedAt() + (KeepsUsed() ? 1u + (Count() + 7u) / 8u : 0u); }
  uint8_t* History() const { return p + HistoryAt() + 1; }
  // A reference into the image, so that a caller can advance the index in place.
  uint8_t& HistoryIndex() const { return p[HistoryAt()]; }
  uint32_t Bytes() const { return HistoryAt() + 1u + HistoryDepth(); }
  bool Used(int i) const { return KeepsUsed() && (UsedBits()[i / 8] >> (i % 8) & 1); }
  // The end of item i in start units: the next item that does not continue it, or the total.
  uint32_t End(int i) const {
    // If item 1 continues item 0 and item 2 starts at 40, item 0 ends at 40.
    for (int j = i + 1; j < Count(); ++j)
      if (!Continues(j)) return Start(j);
    return Total();
  }
};

// The checks; each prints what was wrong and where, naming caller.
bool CheckBank(const uint8_t* image, uint32_t bytes, const char* caller);
bool CheckGroup(const uint8_t* group, uint32_t bytes, const char* caller);
// Index of the first definition in offset order with the event number, or null.
const uint8_t* FindInBank(const uint8_t* bank, uint32_t number);
// Returns the bytes after the header and its table of two-byte entries: five entries end at 34,
// padded to 36.
inline uint8_t* ChoiceBytes(uint8_t* bank, uint32_t* count) {
  *count = GetLE16(bank + 18);
  return bank + PadTo4(kBankHeader + 2u * GetLE16(bank + 16));
}

}  // namespace sndevt
