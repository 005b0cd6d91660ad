/*
 * Turns spec structs into the byte images of script banks, single animation scripts and animation
 * name maps. A public function makes one Out, whose flag fixes the byte order, and the writers
 * append to it. Records nest: a writer notes where its record starts, appends a zero size, then
 * fields and child records, and last pads the record and patches the size in. Inner records are
 * therefore closed before the one around them, and sizes count from a record's own start, not from
 * the start of the buffer.
 */
#include "scripts/script_bank_writer.h"

#include <cstring>

#include "scripts/script_bank.h"

namespace {

class Out {
 public:
  explicit Out(bool big) : big_(big) {}
  std::vector<uint8_t> bytes;

  size_t Here() const { return bytes.size(); }
  // Keeps the low eight bits, so wider or negative values are cut without notice; the 16-bit
  // writer relies on this.
  void U8(uint32_t v) { bytes.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) {
    if (big_) {
      U8(v >> 8);
      U8(v);
    } else {
      U8(v);
      U8(v >> 8);
    }
  }
  void U32(uint32_t v) {
    // 0x12345678 comes out as 12 34 56 78 in big-endian order and as 78 56 34 12 in little-endian
    // order.
    if (big_) {
      U16(v >> 16);
      U16(v & 0xFFFF);
    } else {
      U16(v & 0xFFFF);
      U16(v >> 16);
    }
  }
  void F32(float f) {
    uint32_t v;
    // Copying the bits keeps the float's exact pattern and lets U32 order its bytes: 1.0f is
    // 0x3F800000.
    std::memcpy(&v, &f, 4);
    U32(v);
  }
  // Differs from zero only in little-endian output, so a reader can tell a record's byte order
  // from it.
  void Marker() { U16(big_ ? 0 : SCRIPT_NATIVE_MARKER); }
  void Name(const std::string& name, size_t chars) {
    // The field starts zeroed, so bytes the name copy leaves alone are written as zeros and the
    // output stays repeatable.
    std::vector<char> field(chars);
    SCRIPT_CopyName(field.data(), chars, name.c_str());
    bytes.insert(bytes.end(), field.begin(), field.end());
  }
  void Raw(const std::vector<uint8_t>& raw) { bytes.insert(bytes.end(), raw.begin(), raw.end()); }
  // Pads to a multiple of 4 from start, then writes the size at start.
  void Size16(size_t start) {
    while ((Here() - start) % 4) U8(0);
    Patch(start, Here() - start, 2);
  }
  void Size32(size_t start) {
    while ((Here() - start) % 4) U8(0);
    Patch(start, Here() - start, 4);
  }
  // Overwrites bytes already appended, so the placeholder must exist first. The value 0x0124 with
  // width 2 is stored as 01 24 in big-endian order and as 24 01 otherwise.
  void Patch(size_t at, size_t value, int width) {
    for (int k = 0; k < width; ++k) {
      const int shift = big_ ? 8 * (width - 1 - k) : 8 * k;
      bytes[at + k] = static_cast<uint8_t>(value >> shift);
    }
  }

 private:
  bool big_;
};

// The order is fixed: header, event block, one block per channel, trailer, and then the size that
// covers them.
void WriteSegment(Out& out, const AnimSegmentSpec& segment) {
  const size_t start = out.Here();
  out.U32(0);
  out.Marker();
  out.U16(static_cast<uint16_t>(segment.startDelay));
  out.U16(segment.lastFrame);
  out.U8(segment.player);
  // Written as given, not counted from the channels vector; the caller keeps the two in agreement.
  out.U8(segment.channelCount);
  uint32_t mask = 0;
  // Channels 0 and 3 give 1 | 8 = 9. An index must lie in 0 to 31. The channel blocks below carry
  // no index, so their order has to match the mask's bits.
  for (const AnimChannelSpec& channel : segment.channels) mask |= 1u << channel.index;
  out.U32(mask);
  const size_t events = out.Here();
  out.U16(0);
  out.Marker();
  for (const AnimEventSpec& event : segment.events) {
    out.U16(event.frame);
    out.U16(event.code);
    // Code 1 takes 8 bytes, any other code just the 4 of frame and code.
    if (event.code != 1) continue;
    out.U8(event.first);
    out.U8(event.second);
    out.U16(static_cast<uint16_t>(event.third));
  }
  // The end mark is written for an empty list too, which makes the smallest event block 8 bytes.
  out.U16(0xFFFF);
  out.U16(0);
  out.Size16(events);
  for (const AnimChannelSpec& channel : segment.channels) {
    const size_t block = out.Here();
    out.U16(0);
    // Zero in both byte orders: a channel block has no marker.
    out.U16(0);
    for (const AnimItemSpec& item : channel.items) {
      out.U16(item.frame);
      out.U16(item.type);
      // A key takes 8 bytes in all, a cubic 4 + 16 + 4 = 24, and other types 4.
      if (item.type == 1) out.F32(item.value);
      if (item.type != 2) continue;
      for (float c : item.cubic) out.F32(c);
      out.U32(item.frames);
    }
    out.U16(0xFFFF);
    out.U16(0);
    out.Size16(block);
  }
  // Raw bytes are not reordered, so the trailer must already be in the target byte order. It goes
  // in before the size is patched and is counted in it.
  out.Raw(segment.trailer);
  out.Size32(start);
}

void WriteAnimScript(Out& out, const AnimScriptSpec& spec) {
  const size_t start = out.Here();
  out.U32(0);
  out.Marker();
  // The reference count comes from the spec, while the entity count beside it is taken from the
  // vector.
  out.U16(spec.entityRefCount);
  out.U16(static_cast<uint32_t>(spec.entities.size()));
  out.U16(spec.lastFrame);
  out.Name(spec.name, ANIMSCRIPT_NAME_CHARS);
  for (float f : spec.placement) out.F32(f);
  out.U32(spec.animationIndex);
  out.U32(0);
  out.U32(0);
  for (const AnimEntitySpec& entity : spec.entities) {
    const size_t at = out.Here();
    out.U32(0);
    out.Marker();
    out.U16(static_cast<uint32_t>(entity.tracks.size()));
    // Keeps the fields after it at their fixed offsets; the placement floats start at byte 24 of
    // the entity.
    for (int k = 0; k < 12; ++k) out.U8(0);
    out.U8(entity.kind);
    out.U8(entity.selector);
    out.U8(entity.takesRequestTrack ? 1 : 0);
    out.U8(entity.defaultTrack);
    for (float f : entity.placement) out.F32(f);
    for (const AnimTrackSpec& track : entity.tracks) {
      const size_t trackAt = out.Here();
      out.U32(0);
      out.Marker();
      out.U16(static_cast<uint32_t>(track.segments.size()));
      out.U16(track.firstFrame);
      out.U16(track.lastFrame);
      for (int k = 0; k < 12; ++k) out.U8(0);
      // The track header is 24 bytes and segments pad themselves, so each segment begins on a
      // multiple of 4 within the track.
      for (const AnimSegmentSpec& segment : track.segments) WriteSegment(out, segment);
      out.Size32(trackAt);
    }
    out.Raw(entity.trailer);
    out.Size32(at);
  }
  out.Raw(spec.trailer);
  out.Size32(start);
}

void WriteStep(Out& out, const DirStepSpec& step) {
  const size_t start = out.Here();
  out.U16(0);
  out.Marker();
  out.U16(step.category0);
  // A value of -1 is stored as 0xFFFF, as are the indexes below.
  out.U16(static_cast<uint16_t>(step.dirValue));
  out.U16(static_cast<uint16_t>(step.index0));
  out.U16(static_cast<uint16_t>(step.track0));
  out.U32(step.placement0);
  out.U32(0);
  // The second half is written whether or not the flag is set, which keeps the events at byte 44
  // of the step.
  out.U16(step.second ? 1 : 0);
  out.U16(step.entityId1);
  out.U16(step.category1);
  out.U16(0);
  out.U16(static_cast<uint16_t>(step.index1));
  out.U16(static_cast<uint16_t>(step.track1));
  out.U32(step.placement1);
  out.U32(0);
  out.U32(static_cast<uint32_t>(step.events.size()));
  for (const DSCRIPT_EVENT& event : step.events) {
    out.U8(event.time);
    out.U8(event.event);
    out.U8(event.first);
    out.U8(event.second);
  }
  // No count of references is stored; they run to the end of the step. One event and one reference
  // make 44 + 4 + 2 = 50 bytes, so one 0xFFFF follows and the size is 52.
  for (int16_t reference : step.references) out.U16(static_cast<uint16_t>(reference));
  // Padding after the references reads as "no entity".
  while ((out.Here() - start) % 4) out.U16(0xFFFF);
  out.Patch(start, out.Here() - start, 2);
}

// The loops follow the category's entries and variants, not the script's, so scripts of one
// category share one shape. Bodies beyond that shape are not written.
void WriteDirScript(Out& out, const ScriptBankCategorySpec& category, const DirScriptSpec& script) {
  const size_t start = out.Here();
  out.U16(0);
  out.Marker();
  out.U32(0);
  out.Name(script.name, SCRIPTBANK_NAME_CHARS);
  out.U32(0);
  for (size_t e = 0; e < category.entries.size(); ++e) {
    const size_t entry = out.Here();
    out.U16(0);
    out.Marker();
    out.U32(0);
    for (size_t v = 0; v < category.entries[e].variants.size(); ++v) {
      // Both bounds are tested before indexing, since a script may list fewer entries or variants
      // than its category.
      const DirVariantSpec* body =
          e < script.entries.size() && v < script.entries[e].size() ? &script.entries[e][v] : nullptr;
      const size_t variant = out.Here();
      out.U16(0);
      out.Marker();
      out.U32(0);
      // A missing body becomes a 16-byte variant with value 0 and no steps.
      out.U32(body ? body->value : 0);
      out.Marker();
      out.U16(body ? static_cast<uint32_t>(body->steps.size()) : 0);
      if (body)
        for (const DirStepSpec& step : body->steps) WriteStep(out, step);
      out.Size16(variant);
    }
    out.Size16(entry);
  }
  out.Size16(start);
}

void WriteDirCategory(Out& out, const ScriptBankCategorySpec& category) {
  // This count stands before the category record and outside its size, and has to cover both lists
  // written at the end.
  out.U32(static_cast<uint32_t>(category.scripts.size() + category.bodies.size()));
  const size_t start = out.Here();
  out.U16(0);
  out.Marker();
  out.U16(static_cast<uint32_t>(category.entries.size()));
  out.U16(category.castCount);
  out.Name(category.name, SCRIPTBANK_NAME_CHARS);
  for (const ScriptBankEntrySpec& entry : category.entries) {
    const size_t at = out.Here();
    out.U16(0);
    out.Marker();
    out.U32(entry.value);
    out.U16(static_cast<uint32_t>(entry.variants.size()));
    out.U16(static_cast<uint16_t>(entry.currentVariant));
    out.Name(entry.name, SCRIPTBANK_NAME_CHARS);
    for (const std::string& variant : entry.variants) out.Name(variant, SCRIPTBANK_NAME_CHARS);
    out.Size16(at);
  }
  // Closed here, so the scripts follow the category record and are not part of its size.
  out.Size16(start);
  // A script with just a name gets an empty entry list, so WriteDirScript gives it a stepless body
  // for each variant.
  for (const std::string& name : category.scripts) WriteDirScript(out, category, DirScriptSpec{name, {}});
  for (const DirScriptSpec& body : category.bodies) WriteDirScript(out, category, body);
}

}  // namespace

std::vector<uint8_t> SCRIPTBANK_WriteAnimScript(const AnimScriptSpec& spec, bool bigEndian) {
  Out out(bigEndian);
  WriteAnimScript(out, spec);
  // bytes is a member, not a local variable, so without the move the return would copy the buffer.
  return std::move(out.bytes);
}

std::vector<uint8_t> SCRIPTBANK_WriteBank(const ScriptBankSpec& spec) {
  Out out(spec.bigEndian);
  out.U32(spec.bigEndian ? 0 : 1);
  out.U32(SCRIPTBANK_VERSION);
  out.U32(spec.separate ? 1 : 0);
  out.U32(static_cast<uint32_t>(spec.animCategories.size()));
  for (const std::vector<AnimScriptSpec>& category : spec.animCategories) {
    out.U32(static_cast<uint32_t>(category.size()));
    // With separate storage the bank holds just the number of scripts; their bodies come from
    // SCRIPTBANK_WriteAnimScript.
    if (!spec.separate)
      for (const AnimScriptSpec& script : category) WriteAnimScript(out, script);
  }
  out.U32(spec.sharedEntities);
  out.U32(static_cast<uint32_t>(spec.dirCategories.size()));
  for (const ScriptBankCategorySpec& category : spec.dirCategories) WriteDirCategory(out, category);
  return std::move(out.bytes);
}

std::vector<uint8_t> SCRIPTBANK_Write(const std::vector<ScriptBankCategorySpec>& categories) {
  ScriptBankSpec spec;
  spec.dirCategories = categories;
  return SCRIPTBANK_WriteBank(spec);
}

std::vector<uint8_t> SCRIPTBANK_WriteMap(const std::vector<AnimMapEntrySpec>& entries) {
  // The map is little-endian whatever the bank's order. Two entries take 4 + 2 * 40 = 84 bytes.
  Out out(false);
  out.U32(static_cast<uint32_t>(entries.size()));
  for (const AnimMapEntrySpec& entry : entries) {
    out.U32(entry.key);
    out.Name(entry.name, kAnimMapNameBytes);
  }
  return out.bytes;
}
