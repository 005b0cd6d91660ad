/*
 * Packs event banks and item groups into little-endian byte images. WriteBank lays down a header,
 * an offset table and the choice bytes, then has writeDefinition append each definition;
 * WriteGroup builds a separate image. Offsets are 16-bit counts of 4-byte units, so sections are
 * padded to 4, and table entries are written as zeros and filled in once the position is known. A
 * failure gives an empty vector and a message.
 */
#include "sndevtgen/sndevt_writer.h"

#include "platform/runtime/byte_cursor.h"

namespace sndevtgen {

namespace {

// Pads by the size of the whole vector, so sections align to the image's start: 25 bytes become
// 28.
void pad4(std::vector<uint8_t>* out) {
  while (out->size() % 4) out->push_back(0);
}

// Always false, so a check can report and return in one statement; error may be null.
bool fail(std::string* error, const std::string& what) {
  if (error) *error = what;
  return false;
}

// The definition at out's end (4-aligned), its alternatives after its sections.
bool writeDefinition(const DefinitionSpec& def, std::vector<uint8_t>* out, std::string* error) {
  // The alternatives' offsets count from here, not from the bank's start.
  const size_t at = out->size();
  if (def.alternatives.size() > 255) return fail(error, "more than 255 alternatives");
  if (def.conditions.size() > 8 || def.masks.size() > 15) return fail(error, "too many conditions or masks");
  AppendLE16(out, def.number);
  AppendLE16(out, def.lifetime);
  AppendLE16(out, def.priority);
  out->push_back(static_cast<uint8_t>(def.alternatives.size()));
  // Masks go in the high four bits and conditions in the low four, hence the limits above: 2 masks
  // and 3 conditions give 0x23.
  out->push_back(static_cast<uint8_t>(def.masks.size() << 4 | def.conditions.size()));
  out->push_back(def.repeatLimit);
  out->push_back(static_cast<uint8_t>(def.probability));
  out->push_back(def.flags);
  out->push_back(0);
  const size_t offsetsAt = out->size();
  for (size_t a = 0; a < def.alternatives.size(); ++a) AppendLE16(out, 0);
  pad4(out);
  for (const ConditionSpec& c : def.conditions) out->insert(out->end(), {c.code, c.position, c.kind});
  pad4(out);
  for (const MaskSpec& m : def.masks) out->insert(out->end(), {m.position, m.lowest, m.highest});
  pad4(out);
  // The flag bits decide whether the exact codes and the follow list are written; without its bit,
  // a filled list is left out.
  if (def.flags & 0x08) {
    AppendLE32(out, static_cast<uint32_t>(def.exactCodes));
    AppendLE32(out, static_cast<uint32_t>(def.exactCodes >> 32));
  }
  if (def.flags & 0x10) {
    AppendLE16(out, static_cast<uint32_t>(def.follow.size()));
    for (uint16_t number : def.follow) AppendLE16(out, number);
    pad4(out);
  }
  for (size_t a = 0; a < def.alternatives.size(); ++a) {
    const AlternativeSpec& alt = def.alternatives[a];
    if (alt.slots.size() > 8) return fail(error, "more than 8 slots");
    const size_t units = (out->size() - at) / 4;
    if (units > 0xFFFF) return fail(error, "a definition too long for its offsets");
    // The address is taken afresh from data() because the appends may have moved the buffer.
    PutLE16(out->data() + offsetsAt + 2 * a, static_cast<uint32_t>(units));
    // The fifth byte holds the slot count above a 2-bit mode: 3 slots in mode 1 give 13.
    out->insert(out->end(), {alt.weight, alt.probability, alt.tested, alt.required,
                             static_cast<uint8_t>(alt.slots.size() << 2 | (alt.mode & 3)), alt.shuffle ? uint8_t{1} : uint8_t{0},
                             0, 0});
    // Kinds and registers always fill eight places each, zero beyond the used slots, so the slot
    // records start at a fixed distance.
    for (size_t s = 0; s < 8; ++s) out->push_back(s < alt.slots.size() ? alt.slots[s].kind : 0);
    for (size_t s = 0; s < 8; ++s) out->push_back(s < alt.slots.size() ? alt.slots[s].reg : 0);
    AppendLE32(out, alt.exactMask);
    for (const SlotSpec& slot : alt.slots) {
      AppendLE16(out, slot.group);
      out->push_back(slot.loop);
      out->push_back(0);
      for (uint32_t mask : slot.valueMasks) AppendLE32(out, mask);
      out->insert(out->end(), slot.links, slot.links + 4);
    }
  }
  return true;
}

}  // namespace

std::vector<uint8_t> WriteBank(const BankSpec& bank, std::string* error) {
  std::vector<uint8_t> out(24, 0);
  out[0] = 3;
  out[1] = 12;
  out[8] = bank.eventClass;
  out[9] = bank.sub;
  PutLE16(out.data() + 16, static_cast<uint32_t>(bank.definitions.size()));
  PutLE16(out.data() + 18, bank.choiceBytes);
  PutLE16(out.data() + 20, bank.phraseLimit);
  PutLE16(out.data() + 22, bank.priorityFloor);
  for (size_t i = 0; i < bank.definitions.size(); ++i) AppendLE16(&out, 0);
  pad4(&out);
  out.insert(out.end(), bank.choiceBytes, 255);
  pad4(&out);
  for (size_t i = 0; i < bank.definitions.size(); ++i) {
    // Counted from the bank's start. With one definition and 3 choice bytes, 24 + 2 pads to 28 and
    // 28 + 3 to 32, so the offset is 8.
    const size_t units = out.size() / 4;
    if (units > 0xFFFF) {
      fail(error, "a bank too long for its offsets");
      return {};
    }
    PutLE16(out.data() + 24 + 2 * i, static_cast<uint32_t>(units));
    if (!writeDefinition(bank.definitions[i], &out, error)) return {};
  }
  return out;
}

std::vector<uint8_t> WriteGroup(const GroupSpec& group, std::string* error) {
  std::vector<uint8_t> out;
  if (group.payloadBytes > 4 || group.items.empty() || group.items.size() > 255) {
    fail(error, "a group needs 1..255 items of at most 4 payload bytes");
    return {};
  }
  AppendLE16(&out, group.id);
  AppendLE16(&out, group.secondId);
  out.push_back(static_cast<uint8_t>(group.payloadBytes | (group.keepsUsed ? 0x80 : 0)));
  out.push_back(static_cast<uint8_t>(group.items.size()));
  out.push_back(group.historyDepth);
  out.push_back(group.timeScale);
  AppendLE16(&out, group.total);
  AppendLE16(&out, group.limit);
  // One mask a payload position, with bit v set when an item holds value v there: values 3 and 5
  // give 0x28. This is why values must stay below 32.
  uint32_t masks[4] = {0, 0, 0, 0};
  for (const ItemSpec& item : group.items) {
    // The start goes high byte first, unlike the other fields, with the top bit marking a
    // continuing item: 0x1234 gives 0x12 0x34, or 0x92 0x34 when it continues.
    out.push_back(static_cast<uint8_t>((item.start >> 8 & 0x7F) | (item.continues ? 0x80 : 0)));
    out.push_back(static_cast<uint8_t>(item.start));
    for (int j = 0; j < group.payloadBytes; ++j) {
      // A short payload is filled with 0, which also sets bit 0 in that position's mask.
      const uint8_t value = j < static_cast<int>(item.payload.size()) ? item.payload[j] : 0;
      if (value >= 32) {
        fail(error, "a payload byte above 31");
        return {};
      }
      out.push_back(value);
      masks[j] |= 1u << value;
    }
  }
  pad4(&out);
  for (int j = 0; j < group.payloadBytes; ++j) AppendLE32(&out, masks[j]);
  if (group.keepsUsed) {
    out.push_back(group.sliceCount);
    // One bit an item, rounded up and cleared: 9 items take 2 bytes.
    out.insert(out.end(), (group.items.size() + 7) / 8, 0);
  }
  out.push_back(0);
  out.insert(out.end(), group.historyDepth, 255);
  pad4(&out);
  return out;
}

}  // namespace sndevtgen
