// The checks of bank and group images: every offset, count and section must
// lie inside the image, every index must name something that exists, before
// the engine reads any of it without checks.
#include "audio/sndevt/sndevt_image.h"

#include "platform/runtime/print.h"

namespace sndevt {
namespace {

// Always returns false, so a check can report the reason and fail in one return statement.
bool refuse(const char* caller, const char* what, uint32_t at) {
  PRINT_print(PRINT_GENERAL, "%s - %s (byte %u)\n", caller, what, at);
  return false;
}

// Expects checkDefinition to have bounded def's header and condition count first, since slot links
// are judged against that count. The header is proved inside the image before the slot count is
// read from it, and the slots before any slot is read.
bool checkAlternative(const uint8_t* image, uint32_t bytes, uint32_t at, const Definition& def, const char* caller) {
  if (at + kAlternativeHeader > bytes) return refuse(caller, "an alternative runs past the image", at);
  const Alternative alt{image + at};
  if (alt.SlotCount() > kMostSlots) return refuse(caller, "an alternative has more than 8 slots", at + 4);
  if (at + kAlternativeHeader + static_cast<uint32_t>(kSlotBytes * alt.SlotCount()) > bytes)
    return refuse(caller, "an alternative's slots run past the image", at);
  for (int s = 0; s < alt.SlotCount(); ++s) {
    const uint8_t kind = alt.Kind(s);
    if (kind > kLastPosition && kind != kOwnGroup && kind != kRegisterGroup)
      return refuse(caller, "a slot kind names no argument", at + 8 + s);
    const uint8_t reg = alt.Register(s);
    // Zero means no register; otherwise the top bit must be set and the low seven bits are the
    // index. So 0x80 names register 0, while 0x03 is refused for lacking the top bit.
    if (reg != 0 && (!(reg & 0x80) || (reg & 0x7F) >= kMostRegisters))
      return refuse(caller, "a slot register is out of range", at + 16 + s);
    if (kind == kRegisterGroup && !(reg & 0x80)) return refuse(caller, "a register slot names no register", at + 16 + s);
    for (int j = 0; j < 4; ++j) {
      const uint8_t link = alt.Link(s, j);
      // 255 marks an unused link; other values index this definition's own conditions.
      if (link != 255 && link >= def.ConditionCount())
        return refuse(caller, "a slot link names no condition", at + kAlternativeHeader + kSlotBytes * s + 20 + j);
    }
  }
  return true;
}

bool checkDefinition(const uint8_t* image, uint32_t bytes, uint32_t at, const char* caller) {
  if (at + kDefinitionHeader > bytes) return refuse(caller, "a definition runs past the image", at);
  const Definition def{image + at};
  if (def.ConditionCount() > kMostConditions) return refuse(caller, "more than 8 condition entries", at + 7);
  // The loops below read conditions, masks and alternative offsets without bounds checks, so this
  // end must be tested before them.
  uint32_t end = at + def.FollowAt();
  if (end > bytes) return refuse(caller, "a definition's sections run past the image", at);
  if (def.Flags() & kHasFollowList) {
    if (end + 2 > bytes) return refuse(caller, "a follow list runs past the image", end);
    // A 16-bit count precedes the two-byte entries: a count of 3 moves the end on by 8 bytes.
    end += 2 + 2 * GetLE16(image + end);
    if (end > bytes) return refuse(caller, "a follow list runs past the image", end);
  }
  for (int k = 0; k < def.ConditionCount(); ++k)
    if (def.Condition(k)[1] > kLastPosition) return refuse(caller, "a condition names no argument", at + def.ConditionsAt());
  for (int m = 0; m < def.MaskCount(); ++m) {
    const uint8_t position = def.Mask(m)[0];
    // Unlike a condition, a mask may not name position 0.
    if (position < 1 || position > kLastPosition) return refuse(caller, "a mask names no argument", at + def.MasksAt());
  }
  for (int a = 0; a < def.AlternativeCount(); ++a) {
    // Alternative offsets count 4-byte units from the definition's start, not the image's: a
    // stored 10 means at + 40.
    const uint32_t altAt = at + 4u * GetLE16(image + at + kDefinitionHeader + 2 * a);
    if (!checkAlternative(image, bytes, altAt, def, caller)) return false;
  }
  return true;
}

}  // namespace

bool CheckBank(const uint8_t* image, uint32_t bytes, const char* caller) {
  if (!image || bytes < kBankHeader) return refuse(caller, "no bank header", 0);
  if (image[0] != kMarker0 || image[1] != kMarker1) return refuse(caller, "not a sound-event bank", 0);
  const uint32_t count = GetLE16(image + 16);
  const uint32_t offsetsEnd = kBankHeader + 2 * count;
  if (offsetsEnd > bytes) return refuse(caller, "the definition offsets run past the image", kBankHeader);
  if (PadTo4(offsetsEnd) + GetLE16(image + 18) > bytes) return refuse(caller, "the choice bytes run past the image", 18);
  // Definition offsets count 4-byte units from the image start. Being 16-bit, they reach at most
  // 262140, so the sums in the checks cannot wrap.
  for (uint32_t i = 0; i < count; ++i)
    if (!checkDefinition(image, bytes, 4u * GetLE16(image + kBankHeader + 2 * i), caller)) return false;
  return true;
}

bool CheckGroup(const uint8_t* bytesAt, uint32_t bytes, const char* caller) {
  if (!bytesAt || bytes < kGroupHeader) return refuse(caller, "no group header", 0);
  // Group holds a writable pointer, hence the cast; nothing is written here.
  const Group group{const_cast<uint8_t*>(bytesAt)};
  if (group.PayloadBytes() > kMostPayload) return refuse(caller, "more than 4 payload bytes", 4);
  if (group.Count() == 0) return refuse(caller, "a group without items", 5);
  if (group.ValueMasksAt() > bytes || group.UsedAt() > bytes) return refuse(caller, "the items run past the group", 12);
  if (group.KeepsUsed() && group.UsedAt() + 1 > bytes) return refuse(caller, "the used marks run past the group", group.UsedAt());
  // The first history byte is proved inside the image before Bytes() is asked for the full size.
  if (group.HistoryAt() + 1 > bytes || group.Bytes() > bytes)
    return refuse(caller, "the history runs past the group", group.HistoryAt());
  uint32_t previous = 0;
  for (int i = 0; i < group.Count(); ++i) {
    const uint32_t at = static_cast<uint32_t>(group.Item(i) - group.p);
    // Equal starts are allowed: with a total of 40, starts 0, 0, 40 pass, but 0, 20, 10 fail at
    // the third item.
    if (group.Start(i) < previous || group.Start(i) > group.Total())
      return refuse(caller, "an item starts out of order or past the total", at);
    previous = group.Start(i);
    // A continuing item's first payload byte is the index of the item it continues. Requiring a
    // lower index keeps chains free of loops and means item 0 can never continue anything.
    if (group.Continues(i) && (group.PayloadBytes() == 0 || group.Payload(i, 0) >= i))
      return refuse(caller, "an item continues no earlier item", at);
    for (int j = 0; j < group.PayloadBytes(); ++j) {
      const int value = group.Payload(i, j);
      // Each payload position has its own 32-bit mask of permitted values; value 5 needs bit 5
      // set. Testing for 32 first matters, because shifting a 32-bit value that far is undefined.
      if (value >= 32 || !(GetLE32(group.p + group.ValueMasksAt() + 4 * j) >> value & 1))
        return refuse(caller, "an item's payload byte is outside its value mask", at + 2 + j);
    }
  }
  return true;
}

// Reads without bounds checks, so the bank must have passed CheckBank. Ids are stored in 16 bits,
// so a packed id with higher bits set matches nothing. With duplicates the first in offset order
// wins, and the result points into the bank itself.
const uint8_t* FindInBank(const uint8_t* bank, uint32_t number) {
  const uint32_t count = GetLE16(bank + 16);
  for (uint32_t i = 0; i < count; ++i) {
    const uint8_t* def = bank + 4u * GetLE16(bank + kBankHeader + 2 * i);
    if (GetLE16(def) == number) return def;
  }
  return nullptr;
}

}  // namespace sndevt
