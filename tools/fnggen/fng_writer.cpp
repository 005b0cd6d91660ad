// Lays a package out as the ".fng" format's tables give it: the magic, the
// chunk section size, "PkHd" first, then the kind table, library list,
// instance table, resource container, object container, package responses
// and targets, every outer chunk {u32 tag, u32 size} and every inner record
// {u16 tag, u16 length} little-endian.
#include <cstring>

#include "fnggen/fng_package.h"

namespace fnggen {

namespace {

// Equals FngHash("Init"): from 0xFFFFFFFF the folded letters give 40, 1398, 46207 and then
// 1524915, which is 0x1744B3. It must change together with FngHash, because objectChunk compares
// script ids against it.
constexpr uint32_t kInitHash = 0x001744B3;
// Objects whose flags carry this bit get no default Init script in objectChunk.
constexpr uint32_t kInstanceFlag = 0x100000;

// Puts the first letter in the lowest byte, so that u32() writes the letters in reading order:
// "PkHd" becomes 0x64486B50 and lands as 50 6B 48 64. The array reference of five rejects literals
// of another length at compile time.
uint32_t tag4(const char (&text)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(text[0])) | static_cast<uint32_t>(static_cast<uint8_t>(text[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[2])) << 16 |
         static_cast<uint32_t>(static_cast<uint8_t>(text[3])) << 24;
}
uint16_t tag2(const char (&text)[3]) {
  return static_cast<uint16_t>(static_cast<uint8_t>(text[0]) | static_cast<uint8_t>(text[1]) << 8);
}

// A growing little-endian buffer. Sizes precede their payloads, so nested data is built innermost
// first: fill one Bytes, then hand it to chunk() or record() of the enclosing one.
struct Bytes {
  std::vector<uint8_t> data;
  void u8(uint8_t v) { data.push_back(v); }
  void u16(uint16_t v) {
    u8(static_cast<uint8_t>(v));
    u8(static_cast<uint8_t>(v >> 8));
  }
  void u32(uint32_t v) {
    for (int i = 0; i < 4; ++i) u8(static_cast<uint8_t>(v >> (8 * i)));
  }
  // Adds a terminating zero, so an empty string still takes one byte and stored lengths must count
  // size() + 1.
  void text(const std::string& s) {
    data.insert(data.end(), s.begin(), s.end());
    u8(0);
  }
  void append(const std::vector<uint8_t>& more) { data.insert(data.end(), more.begin(), more.end()); }
  // The size counts the payload alone, without the 8 bytes of tag and size.
  void chunk(uint32_t tag, const Bytes& payload) {
    u32(tag);
    u32(static_cast<uint32_t>(payload.data.size()));
    append(payload.data);
  }
  // The inner form of chunk(): a 4-byte header whose length again leaves the header out.
  void record(uint16_t tag, const Bytes& payload) {
    u16(tag);
    u16(static_cast<uint16_t>(payload.data.size()));
    append(payload.data);
  }
  void record32(uint16_t tag, uint32_t value) {
    Bytes p;
    p.u32(value);
    record(tag, p);
  }
};

// Each response is a flat run: "Mi", the command count in "MC", then three records per command.
// Nothing closes a response, so the count is what marks its end, and it is written even when zero.
void writeResponses(Bytes& out, const std::vector<FngResponse>& responses) {
  for (const FngResponse& response : responses) {
    out.record32(tag2("Mi"), response.message);
    out.record32(tag2("MC"), static_cast<uint32_t>(response.commands.size()));
    for (const FngCommand& command : response.commands) {
      out.record32(tag2("Ri"), command.code);
      // A command carries either text or a number. When text is set, even to an empty string,
      // param is not written.
      if (command.text) {
        Bytes text;
        text.text(*command.text);
        out.record(tag2("Rs"), text);
      } else {
        out.record32(tag2("Ru"), command.param);
      }
      out.record32(tag2("Rt"), static_cast<uint32_t>(command.target));
    }
  }
}

// Takes the value bytes from the key's words, low byte first. A size of 12 uses words 0 to 2, a
// size of 1 only the low byte of word 0, and a size of 0 writes nothing.
void writeValue(Bytes& out, const FngKey& key, uint32_t size) {
  for (uint32_t i = 0; i < size; ++i) out.u8(static_cast<uint8_t>(key.words[i / 4] >> (8 * (i % 4))));
}

// Writes the optional name, the "Sh" header, the optional following script, then the tracks in
// their given order and the events last. A track's records stay together, with "Kd" closing the
// group, because "Kd" names no track itself.
Bytes scriptChunk(const FngScript& script) {
  Bytes out;
  if (!script.name.empty()) {
    Bytes name;
    name.text(script.name);
    out.record(tag2("Sn"), name);
  }
  uint32_t defined = 0;
  // The header counts only tracks that define themselves with "FI"; by-index tracks are left out.
  for (const FngTrack& track : script.tracks) defined += track.byIndex ? 0 : 1;
  Bytes header;
  header.u32(script.id);
  header.u32(script.length);
  header.u32(script.flags);
  header.u32(defined);
  out.record(tag2("Sh"), header);
  if (script.following) out.record32(tag2("Sc"), script.following);
  uint32_t runningBytes = 0;
  bool indexedBefore = false;
  for (const FngTrack& track : script.tracks) {
    // The type sizes the keys of by-index tracks too, although their "Ti" record does not store
    // it, so it has to be set for both forms.
    const uint32_t size = FngValueSize(track.type);
    if (track.byIndex) {
      Bytes index;
      index.u16(track.propertyIndex);
      out.record(tag2("Ti"), index);
      // An interpolation of 1 and a time mode of 0 are the implied values for a by-index track and
      // get no record.
      if (track.interpolation != 1) {
        Bytes b;
        b.u8(track.interpolation);
        out.record(tag2("Tt"), b);
      }
      if (track.timeMode != 0) {
        Bytes b;
        b.u8(track.timeMode);
        out.record(tag2("Ta"), b);
      }
      indexedBefore = true;
    } else {
      Bytes fi;
      fi.u8(track.type);
      fi.u8(static_cast<uint8_t>(size));
      fi.u8(track.interpolation);
      fi.u8(track.timeMode);
      // Only the low 24 bits of the length are kept; the top byte is written as zero.
      fi.u32(track.length & 0xFFFFFF);
      out.record(tag2("FI"), fi);
      // The offset is in 4-byte words and is left out when it equals the bytes of the defined
      // tracks so far. A 16-byte track at 0 followed by one at offset 4 needs no "To", since 4 * 4
      // = 16. Once a by-index track has appeared, every later defined track states its offset.
      if (indexedBefore || track.offset * 4 != runningBytes) {
        Bytes to;
        to.u8(static_cast<uint8_t>(track.offset));
        out.record(tag2("To"), to);
      }
      // Adds sizes only and does not jump to a stated offset. If the first track is 12 bytes at
      // offset 4, the total becomes 12, so a next track at offset 7 (byte 28) gets a "To" as well.
      runningBytes += size;
    }
    if (!track.keys.empty()) {
      // Keys are packed without a count: each takes 4 bytes of time plus the value, so three keys
      // of a 12-byte type make a 48-byte record.
      Bytes keys;
      for (const FngKey& key : track.keys) {
        keys.u32(static_cast<uint32_t>(key.time));
        writeValue(keys, key, size);
      }
      out.record(tag2("Kd"), keys);
    }
  }
  if (!script.events.empty()) {
    Bytes events;
    for (const FngEvent& event : script.events) {
      events.u32(event.message);
      events.u32(static_cast<uint32_t>(event.target));
      events.u32(event.time);
    }
    out.record(tag2("EV"), events);
  }
  return out;
}

Bytes objectData(const FngObject& object) {
  Bytes out;
  out.record32(tag2("Ot"), object.kind);
  if (!object.name.empty()) {
    Bytes name;
    name.text(object.name);
    out.record(tag2("On"), name);
  }
  Bytes op;
  op.u32(object.id);
  // A stored hash wins, even when it is zero; otherwise it comes from the name, and an unnamed
  // object gets 0xFFFFFFFF.
  op.u32(object.hash ? *object.hash : FngHash(object.name));
  op.u32(object.flags);
  op.u16(object.resource);
  out.record(tag2("OP"), op);
  // Zero means no parent and writes no record.
  if (object.parent) out.record32(tag2("PA"), object.parent);
  if (!object.props.empty()) {
    Bytes words;
    for (uint32_t word : object.props) words.u32(word);
    out.record(tag2("SA"), words);
  }
  // From here on a record depends on whether the field is set, not on its value, so a zero or an
  // empty string that is set is still written.
  if (object.image) out.record32(tag2("If"), *object.image);
  if (object.labelHash) out.record32(tag2("SH"), *object.labelHash);
  if (object.label) {
    Bytes label;
    label.text(*object.label);
    out.record(tag2("SL"), label);
  }
  if (object.capacity) out.record32(tag2("Sb"), *object.capacity);
  if (object.text) {
    Bytes wide;
    for (char16_t c : *object.text) wide.u16(static_cast<uint16_t>(c));
    // The terminator is a full 16-bit unit, so an empty text gives a 2-byte record.
    wide.u16(0);
    out.record(tag2("St"), wide);
  }
  if (object.layout) {
    out.record32(tag2("Sj"), (*object.layout)[0]);
    out.record32(tag2("Sl"), (*object.layout)[1]);
    out.record32(tag2("Sw"), (*object.layout)[2]);
  }
  return out;
}

Bytes objectChunk(const FngObject& object) {
  Bytes out;
  out.chunk(tag4("ObjD"), objectData(object));
  if (!object.responses.empty()) {
    Bytes responses;
    writeResponses(responses, object.responses);
    out.chunk(tag4("MsgR"), responses);
  }
  bool hasInit = false;
  for (const FngScript& script : object.scripts) {
    out.chunk(tag4("Scrp"), scriptChunk(script));
    // The match is on the id, so a script merely named "Init" with another id does not count.
    hasInit = hasInit || script.id == kInitHash;
  }
  // An instance takes its scripts from the library object it copies.
  if (!hasInit && !(object.flags & kInstanceFlag)) {
    FngScript init;
    init.name = "Init";
    // scriptChunk writes the id as it stands and does not derive it from the name, so both are set
    // here.
    init.id = kInitHash;
    out.chunk(tag4("Scrp"), scriptChunk(init));
  }
  return out;
}

}  // namespace

// Multiplies by 33 and adds each byte, wrapping at 32 bits. Only a to z are folded, so "init" and
// "INIT" hash alike, while bytes above 0x7F are added as 128 to 255. An empty name returns the
// seed 0xFFFFFFFF.
uint32_t FngHash(const std::string& name) {
  uint32_t hash = 0xFFFFFFFF;
  for (char c : name) {
    const uint8_t byte = static_cast<uint8_t>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c);
    hash = hash * 33 + byte;
  }
  return hash;
}

// Bytes per value of a track type; unknown types give 0, which leaves their keys with times only.
uint32_t FngValueSize(uint32_t type) {
  static constexpr uint32_t kSizes[] = {4, 4, 4, 8, 12, 16, 16, 1};
  return type < 8 ? kSizes[type] : 0;
}

namespace {

// Color, Pivot, Position, Rotation, Size; Upper Left and Lower Right for
// images; then the four corner colours of coloured images or the frame
// number of animated ones.
struct PropertyRow {
  const char* name;
  uint8_t type;
  // Counted in 4-byte words: Color fills words 0 to 3, so Pivot starts at 4 and, being 12 bytes,
  // puts Position at 7.
  uint32_t offset;
};
constexpr PropertyRow kBaseRows[] = {{"Color", 6, 0},    {"Pivot", 4, 4},     {"Position", 4, 7},
                                     {"Rotation", 5, 10}, {"Size", 4, 14},     {"UpperLeft", 3, 17},
                                     {"LowerRight", 3, 19}};
constexpr PropertyRow kCornerRows[] = {
    {"TopLeft", 6, 21}, {"TopRight", 6, 25}, {"BottomRight", 6, 29}, {"BottomLeft", 6, 33}};
constexpr PropertyRow kFrameRow = {"Frame", 1, 21};
// Indexed by property alone. Index 7 is a corner colour for one kind and the frame for another,
// but both start at word 21, so the kind is not needed. Keep these in step with the rows above.
constexpr uint32_t kOffsets[] = {0, 4, 7, 10, 14, 17, 19, 21, 25, 29, 33};

// The first five properties exist for every kind, 5 and 6 for images, 7 to 10 for kind 9 and 7
// alone for kind 10. Other pairs return null, which the lookups below report as failure.
const PropertyRow* propertyRow(uint32_t kind, uint32_t index) {
  const bool image = kind == 1 || kind == 9 || kind == 10;
  if (index < 5 || (image && index < 7)) return &kBaseRows[index];
  if (kind == 9 && index >= 7 && index < 11) return &kCornerRows[index - 7];
  if (kind == 10 && index == 7) return &kFrameRow;
  return nullptr;
}

}  // namespace

// Leaves *type untouched when the kind has no such property.
bool FngPropertyType(uint32_t kind, uint32_t index, uint8_t* type) {
  const PropertyRow* row = propertyRow(kind, index);
  if (row) *type = row->type;
  return row != nullptr;
}

uint32_t FngPropertyOffset(uint32_t index) { return index < 11 ? kOffsets[index] : 0; }

const char* FngPropertyName(uint32_t kind, uint32_t index) {
  const PropertyRow* row = propertyRow(kind, index);
  return row ? row->name : nullptr;
}

// The name must match exactly, case included, and the kind matters: "Frame" gives 7 for kind 10
// and fails for kind 1. On failure *index is not written.
bool FngPropertyIndex(uint32_t kind, const std::string& name, uint32_t* index) {
  for (uint32_t i = 0; i < 11; ++i) {
    const PropertyRow* row = propertyRow(kind, i);
    if (row && name == row->name) {
      *index = i;
      return true;
    }
  }
  return false;
}

uint32_t FngKindSize(uint32_t kind) {
  // Color 16, Pivot 12, Position 12, Rotation 16, Size 12; images add two
  // corners of 8; coloured images four colours of 16, animated images a frame word.
  constexpr uint32_t kBase = 68, kImage = kBase + 16;
  switch (kind) {
    case 1: return kImage;
    case 9: return kImage + 64;
    case 10: return kImage + 4;
    default: return kBase;
  }
}

std::vector<uint8_t> FngWrite(const FngPackage& package) {
  Bytes section;
  {
    const std::string source = package.source ? *package.source : "C:" + package.name;
    Bytes header;
    header.u32(package.header[0]);
    header.u32(package.header[1]);
    header.u32(package.header[2]);
    header.u32(package.header[3]);
    // Counts the terminator that text() adds to the name below.
    header.u32(static_cast<uint32_t>(package.name.size() + 1));
    header.u32(package.header[4]);
    header.text(package.name);
    header.text(source);
    section.chunk(tag4("PkHd"), header);
  }
  std::vector<std::pair<uint32_t, uint32_t>> kinds = package.kinds;
  for (const FngObject& object : package.objects) {
    bool listed = false;
    // Kinds listed by the package keep their order and sizes; only kinds that its objects use
    // without listing them are appended, once each.
    for (const auto& entry : kinds) listed = listed || entry.first == object.kind;
    if (!listed) kinds.emplace_back(object.kind, FngKindSize(object.kind));
  }
  Bytes types;
  for (const auto& [kind, size] : kinds) {
    types.u32(kind);
    types.u32(size);
  }
  section.chunk(tag4("TypS"), types);
  if (!package.libraries.empty()) {
    Bytes list;
    list.u32(static_cast<uint32_t>(package.libraries.size()));
    // Offsets run from the start of the payload, past the count and the table itself. Two names of
    // 5 and 7 letters get 4 + 8 = 12 and 12 + 6 = 18.
    uint32_t offset = 4 + 4 * static_cast<uint32_t>(package.libraries.size());
    for (const std::string& name : package.libraries) {
      list.u32(offset);
      offset += static_cast<uint32_t>(name.size() + 1);
    }
    for (const std::string& name : package.libraries) list.text(name);
    section.chunk(tag4("LibL"), list);
  }
  // The table follows any library list, even when there are no instances and it is empty.
  if (!package.libraries.empty() || !package.instances.empty()) {
    Bytes table;
    for (const FngInstance& entry : package.instances) {
      table.u32(entry.instance);
      table.u32(entry.library);
      table.u32(entry.object);
    }
    section.chunk(tag4("LibR"), table);
  }
  {
    Bytes names, requests;
    requests.u32(static_cast<uint32_t>(package.requests.size()));
    for (const FngRequest& request : package.requests) {
      requests.u32(request.word0);
      // The name's offset is the size of the name block before the name is added, so this must
      // come before names.text(). After a 5-letter first name the second request stores 6.
      requests.u32(static_cast<uint32_t>(names.data.size()));
      requests.u32(request.word2);
      requests.u32(request.word3);
      requests.u32(request.handleA);
      requests.u32(request.handleB);
      names.text(request.name);
    }
    Bytes container;
    container.chunk(tag4("RsNm"), names);
    container.chunk(tag4("RsRq"), requests);
    section.chunk(0xCC736552, container);  // "Res" and 0xCC
  }
  {
    Bytes container;
    // The button count, when set, comes ahead of the objects in the container.
    if (package.buttons) {
      Bytes count;
      count.u32(*package.buttons);
      container.chunk(tag4("Butn"), count);
    }
    for (const FngObject& object : package.objects) container.chunk(0xEA624F46, objectChunk(object));
    section.chunk(0xCC6A624F, container);  // "Obj" and 0xCC
  }
  if (!package.packageResponses.empty()) {
    Bytes responses;
    writeResponses(responses, package.packageResponses);
    section.chunk(tag4("PkgR"), responses);
  }
  if (!package.targets.empty()) {
    Bytes targets;
    targets.record32(tag2("Tc"), static_cast<uint32_t>(package.targets.size()));
    for (const FngTarget& target : package.targets) {
      Bytes entry;
      entry.u32(target.message);
      // The ids have no count of their own; the record length gives it, as 4 bytes of message plus
      // 4 per id.
      for (uint32_t id : target.objects) entry.u32(id);
      targets.record(tag2("Mt"), entry);
    }
    section.chunk(tag4("Targ"), targets);
  }
  Bytes image;
  image.u32(0xE76E4546);
  // Counts only the bytes after this field, so the image is 8 bytes longer than the size says.
  image.u32(static_cast<uint32_t>(section.data.size()));
  image.append(section.data);
  return image.data;
}

}  // namespace fnggen
