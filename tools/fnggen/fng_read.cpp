// Reads back images as FngWrite lays them out, for --dump. Every chunk,
// record, count and offset is checked against the bytes it lies in.
#include <cstring>

#include "fnggen/fng_package.h"

namespace fnggen {

namespace {

// Turns a package image into the model, and refuses it at the first thing found that does not fit.
// An image is a tree of tagged, sized runs: items() splits one run into its direct children, and
// ImageReader splits again at each level, from the chunk section through containers to the
// records. Views and items point into the caller's bytes and copy nothing, so the image has to
// outlive the reading. The u32 and u16 getters do not check their range, so a size test comes
// before them. A failure sets the one shared error text and returns false through the levels
// above.
struct View {
  const uint8_t* data = nullptr;
  size_t size = 0;
  // Comparing n with size - at, once at is known to lie within size, avoids forming at + n, which
  // a huge size word from the image could wrap round. An empty range right at the end holds.
  bool has(size_t at, size_t n) const { return at <= size && n <= size - at; }
  uint32_t u32(size_t at) const {
    return static_cast<uint32_t>(data[at]) | static_cast<uint32_t>(data[at + 1]) << 8 |
           static_cast<uint32_t>(data[at + 2]) << 16 | static_cast<uint32_t>(data[at + 3]) << 24;
  }
  uint16_t u16(size_t at) const { return static_cast<uint16_t>(data[at] | data[at + 1] << 8); }
  // The zero byte has to lie inside the view, so a text cannot run on into the next chunk. The
  // zero itself is not copied.
  bool text(size_t at, std::string* out) const {
    if (at >= size) return false;
    const void* end = std::memchr(data + at, 0, size - at);
    if (!end) return false;
    out->assign(reinterpret_cast<const char*>(data + at), static_cast<const uint8_t*>(end) - (data + at));
    return true;
  }
};

struct Item {
  uint32_t tag;
  View body;
};

// Header 8 means a 32-bit tag and size, header 4 a 16-bit tag and size; the size counts the body
// only. A 4-byte header with size 4 moves on by 8. The children must fill the run exactly, so a
// leftover shorter than a header fails, while an empty run succeeds with no items.
bool items(View run, size_t header, std::vector<Item>* out) {
  size_t at = 0;
  while (at < run.size) {
    if (!run.has(at, header)) return false;
    const uint32_t tag = header == 8 ? run.u32(at) : run.u16(at);
    const size_t size = header == 8 ? run.u32(at + 4) : run.u16(at + 2);
    if (!run.has(at + header, size)) return false;
    out->push_back({tag, View{run.data + at + header, size}});
    at += header + size;
  }
  return true;
}

// The first letter goes into the lowest byte, which matches how u32 reads the four letters from
// the image. tag2 does the same for u16: "Mi" is 0x694D.
uint32_t tag4(const char (&t)[5]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0])) | static_cast<uint32_t>(static_cast<uint8_t>(t[1])) << 8 |
         static_cast<uint32_t>(static_cast<uint8_t>(t[2])) << 16 | static_cast<uint32_t>(static_cast<uint8_t>(t[3])) << 24;
}
uint32_t tag2(const char (&t)[3]) {
  return static_cast<uint32_t>(static_cast<uint8_t>(t[0]) | static_cast<uint8_t>(t[1]) << 8);
}

class ImageReader {
 public:
  explicit ImageReader(std::string* error) : error(error) {}
  bool Read(View image, FngPackage* out);

 private:
  bool fail(const std::string& what) {
    *error = what;
    return false;
  }
  // Tests the exact size before reading, so records that hold a single word need no check of their
  // own. On failure the target keeps its old value.
  bool word(const View& v, uint32_t* out, const char* what) {
    if (v.size != 4) return fail(std::string(what) + " is not one word");
    *out = v.u32(0);
    return true;
  }
  bool responses(View run, std::vector<FngResponse>* out);
  bool script(View run, uint32_t kind, FngScript* out);
  bool objectData(View run, FngObject* out);
  bool object(View run, FngObject* out);
  std::string* error;
};

// The records form a flat list in which order carries the nesting: "Mi" opens a response, "Ri"
// opens a command in the latest response, and "Rs", "Ru" and "Rt" fill in the latest command.
// Object and package responses both come through here.
bool ImageReader::responses(View run, std::vector<FngResponse>* out) {
  std::vector<Item> records;
  if (!items(run, 4, &records)) return fail("response record past its chunk");
  for (const Item& r : records) {
    uint32_t value = 0;
    if (r.tag == tag2("Mi")) {
      if (!word(r.body, &value, "\"Mi\"")) return false;
      out->push_back({value, {}});
      continue;
    }
    if (out->empty()) return fail("response record before \"Mi\"");
    FngResponse& response = out->back();
    if (r.tag == tag2("MC")) {
      if (!word(r.body, &value, "\"MC\"")) return false;
      // A command needs at least its "Ri" record, 4 header bytes and 4 of body, so a 40-byte chunk
      // can hold at most 5. The test comes before reserve so that a false count cannot ask for a
      // huge allocation.
      if (value > run.size / 8) return fail("\"MC\" count past its chunk");
      response.commands.reserve(value);
    } else if (r.tag == tag2("Ri")) {
      if (!word(r.body, &value, "\"Ri\"")) return false;
      response.commands.push_back({value, 0, std::nullopt, 0});
    } else if (response.commands.empty()) {
      return fail("command record before \"Ri\"");
    } else if (r.tag == tag2("Rs")) {
      std::string text;
      if (!r.body.text(0, &text)) return fail("\"Rs\" unterminated");
      response.commands.back().text = text;
    } else if (r.tag == tag2("Ru")) {
      if (!word(r.body, &response.commands.back().param, "\"Ru\"")) return false;
    } else if (r.tag == tag2("Rt")) {
      if (!word(r.body, &value, "\"Rt\"")) return false;
      response.commands.back().target = static_cast<int32_t>(value);
    } else {
      return fail("unknown response record");
    }
  }
  return true;
}

// Needs the object's kind because a "Ti" record gives only a property index, whose value type
// depends on the kind. The track pointer is set again after each push_back, since growing the
// vector moves the tracks.
bool ImageReader::script(View run, uint32_t kind, FngScript* out) {
  std::vector<Item> records;
  if (!items(run, 4, &records)) return fail("script record past its chunk");
  FngTrack* track = nullptr;
  uint32_t runningBytes = 0;
  uint32_t declaredTracks = 0;
  for (const Item& r : records) {
    const View& b = r.body;
    if (r.tag == tag2("Sn")) {
      if (!b.text(0, &out->name)) return fail("\"Sn\" unterminated");
    } else if (r.tag == tag2("Sh")) {
      if (b.size != 16) return fail("\"Sh\" is not four words");
      out->id = b.u32(0);
      out->length = b.u32(4);
      out->flags = b.u32(8);
      declaredTracks = b.u32(12);
    } else if (r.tag == tag2("Sc")) {
      if (!word(b, &out->following, "\"Sc\"")) return false;
    } else if (r.tag == tag2("FI")) {
      if (b.size != 8) return fail("\"FI\" is not 8 bytes");
      FngTrack t;
      t.type = b.data[0];
      // The size byte must agree with the type, because the running offset uses the byte while the
      // keys are split by the type's size. Zero is refused, which also shuts out types without a
      // size.
      if (FngValueSize(t.type) != b.data[1] || b.data[1] == 0) return fail("\"FI\" value size not its type's");
      t.interpolation = b.data[2];
      t.timeMode = b.data[3];
      t.length = b.u32(4) & 0xFFFFFF;
      // These tracks lie one after another in the order they come: after tracks of 16 and 4 bytes
      // the next one starts at word 5. A "To" record that follows replaces this offset for its
      // track alone and leaves the running count as it is.
      t.offset = runningBytes / 4;
      runningBytes += b.data[1];
      out->tracks.push_back(t);
      track = &out->tracks.back();
    } else if (r.tag == tag2("Ti")) {
      if (b.size != 2) return fail("\"Ti\" is not 2 bytes");
      FngTrack t;
      t.byIndex = true;
      t.propertyIndex = b.u16(0);
      if (!FngPropertyType(kind, t.propertyIndex, &t.type)) return fail("\"Ti\" names no property of the kind");
      t.offset = FngPropertyOffset(t.propertyIndex);
      // A "Ti" record has no length of its own and takes the script's, so "Sh" has to come before
      // it. It also adds nothing to the running offset.
      t.length = out->length & 0xFFFFFF;
      out->tracks.push_back(t);
      track = &out->tracks.back();
    } else if (r.tag == tag2("To") || r.tag == tag2("Tt") || r.tag == tag2("Ta")) {
      if (!track || b.size != 1) return fail("track record without a track or not one byte");
      if (r.tag == tag2("To")) track->offset = b.data[0];
      else if (r.tag == tag2("Tt")) track->interpolation = b.data[0];
      else track->timeMode = b.data[0];
    } else if (r.tag == tag2("Kd")) {
      if (!track) return fail("\"Kd\" without a track");
      const uint32_t size = FngValueSize(track->type);
      // Each key is a time word and then the value's bytes. The stride is at least 4, so the
      // remainder below cannot divide by zero.
      const size_t stride = 4 + size;
      if (b.size % stride) return fail("\"Kd\" records not 4 + the value size");
      for (size_t at = 0; at < b.size; at += stride) {
        FngKey key;
        key.time = static_cast<int32_t>(b.u32(at));
        // Bytes are put together low byte first into words that start at zero, so a value shorter
        // than a word leaves the upper bytes zero.
        for (uint32_t i = 0; i < size; ++i) key.words[i / 4] |= static_cast<uint32_t>(b.data[at + 4 + i]) << (8 * (i % 4));
        track->keys.push_back(key);
      }
    } else if (r.tag == tag2("EV")) {
      if (b.size % 12) return fail("\"EV\" not a multiple of 12");
      for (size_t at = 0; at < b.size; at += 12)
        out->events.push_back({b.u32(at), static_cast<int32_t>(b.u32(at + 4)), b.u32(at + 8)});
    } else {
      return fail("unknown script record");
    }
  }
  uint32_t defined = 0;
  for (const FngTrack& t : out->tracks) defined += t.byIndex ? 0 : 1;
  // Only "FI" tracks count here; "Ti" tracks are left out. Without an "Sh" record the declared
  // count stays 0, so a script with "FI" tracks then fails.
  return defined == declaredTracks || fail("\"Sh\" track count differs from its \"FI\" records");
}

// Records may come in any order, each filling its own field. Fields held as optionals stay empty
// when their record is absent, which lets the printed form leave them out.
bool ImageReader::objectData(View run, FngObject* out) {
  std::vector<Item> records;
  if (!items(run, 4, &records)) return fail("object record past its chunk");
  for (const Item& r : records) {
    const View& b = r.body;
    uint32_t value = 0;
    if (r.tag == tag2("Ot")) {
      if (!word(b, &out->kind, "\"Ot\"")) return false;
    } else if (r.tag == tag2("On")) {
      if (!b.text(0, &out->name)) return fail("\"On\" unterminated");
    } else if (r.tag == tag2("OP")) {
      if (b.size != 14) return fail("\"OP\" is not 14 bytes");
      out->id = b.u32(0);
      out->hash = b.u32(4);
      out->flags = b.u32(8);
      out->resource = b.u16(12);
    } else if (r.tag == tag2("PA")) {
      if (!word(b, &out->parent, "\"PA\"")) return false;
    } else if (r.tag == tag2("SA")) {
      if (b.size % 4) return fail("\"SA\" not whole words");
      for (size_t at = 0; at < b.size; at += 4) out->props.push_back(b.u32(at));
    } else if (r.tag == tag2("If") || r.tag == tag2("SH") || r.tag == tag2("Sb")) {
      if (!word(b, &value, "string or image word")) return false;
      (r.tag == tag2("If") ? out->image : r.tag == tag2("SH") ? out->labelHash : out->capacity) = value;
    } else if (r.tag == tag2("SL")) {
      std::string label;
      if (!b.text(0, &label)) return fail("\"SL\" unterminated");
      out->label = label;
    } else if (r.tag == tag2("St")) {
      std::u16string text;
      size_t at = 0;
      // The loop ends either on a zero unit or when fewer than two bytes remain; the test after it
      // tells the two apart, since only the zero unit still has two bytes at that place.
      for (; b.has(at, 2) && b.u16(at); at += 2) text.push_back(static_cast<char16_t>(b.u16(at)));
      if (!b.has(at, 2)) return fail("\"St\" unterminated");
      out->text = text;
    } else if (r.tag == tag2("Sj") || r.tag == tag2("Sl") || r.tag == tag2("Sw")) {
      if (!word(b, &value, "layout word")) return false;
      // The three layout words come in separate records, so the first to arrive creates the array
      // with zeros and a missing one stays 0.
      if (!out->layout) out->layout = std::array<uint32_t, 3>{};
      (*out->layout)[r.tag == tag2("Sj") ? 0 : r.tag == tag2("Sl") ? 1 : 2] = value;
    } else {
      return fail("unknown object record");
    }
  }
  // A hash that follows from the name is dropped, so the dump prints a "hash" line only when it
  // differs. This waits until after the loop because the name may come after "OP".
  if (out->hash && *out->hash == FngHash(out->name)) out->hash.reset();
  return true;
}

// Scripts are read with the kind known so far, so "ObjD" has to come before "Scrp"; otherwise the
// default kind 1 would decide what a property index means.
bool ImageReader::object(View run, FngObject* out) {
  std::vector<Item> chunks;
  if (!items(run, 8, &chunks)) return fail("object chunk past its container");
  for (const Item& c : chunks) {
    if (c.tag == tag4("ObjD")) {
      if (!objectData(c.body, out)) return false;
    } else if (c.tag == tag4("MsgR")) {
      if (!responses(c.body, &out->responses)) return false;
    } else if (c.tag == tag4("Scrp")) {
      FngScript s;
      if (!script(c.body, out->kind, &s)) return false;
      out->scripts.push_back(s);
    } else {
      return fail("unknown chunk in an object");
    }
  }
  return true;
}

bool ImageReader::Read(View image, FngPackage* out) {
  if (!image.has(0, 8) || image.u32(0) != 0xE76E4546) return fail("not a package image (magic)");
  if (!image.has(8, image.u32(4))) return fail("chunk section past the image");
  std::vector<Item> chunks;
  if (!items(View{image.data + 8, image.u32(4)}, 8, &chunks)) return fail("chunk past the chunk section");
  // The empty test has to come first, as chunks[0] does not exist without it.
  if (chunks.empty() || chunks[0].tag != tag4("PkHd")) return fail("no \"PkHd\" first");
  for (const Item& c : chunks) {
    const View& b = c.body;
    if (c.tag == tag4("PkHd")) {
      if (!b.has(0, 24)) return fail("header too short");
      out->header = {b.u32(0), b.u32(4), b.u32(8), b.u32(12), b.u32(20)};
      std::string source;
      // Word 16 is the distance from the name to the second string: for "two.fng", 7 letters and a
      // zero, it is 8 and the string starts at byte 32. The sum is made in size_t so that a large
      // word does not wrap at 32 bits where size_t is wider.
      if (!b.text(24, &out->name) || !b.text(size_t{24} + b.u32(16), &source)) return fail("header texts");
      if (b.u32(16) != out->name.size() + 1) return fail("second header string not right after the name");
      // The default second string is left unset, so printing does not write a "source" line for
      // it.
      if (source != "C:" + out->name) out->source = source;
    } else if (c.tag == tag4("TypS")) {
      if (b.size % 8) return fail("\"TypS\" not whole entries");
      for (size_t at = 0; at < b.size; at += 8) out->kinds.emplace_back(b.u32(at), b.u32(at + 4));
    } else if (c.tag == tag4("LibL")) {
      // A count word is followed by one offset per name, measured from the chunk's start. Dividing
      // the space by 4 avoids multiplying the count, and the has() test keeps size - 4 from going
      // below zero.
      if (!b.has(0, 4) || b.u32(0) > (b.size - 4) / 4) return fail("\"LibL\" count past its chunk");
      for (uint32_t i = 0; i < b.u32(0); ++i) {
        std::string name;
        if (!b.text(b.u32(4 + size_t{i} * 4), &name)) return fail("\"LibL\" name outside its chunk");
        out->libraries.push_back(name);
      }
    } else if (c.tag == tag4("LibR")) {
      if (b.size % 12) return fail("\"LibR\" not whole entries");
      for (size_t at = 0; at < b.size; at += 12) out->instances.push_back({b.u32(at), b.u32(at + 4), b.u32(at + 8)});
    } else if (c.tag == 0xCC736552) {
      std::vector<Item> parts;
      // Both parts are needed, in this order, because each request gives its name as an offset
      // into the "RsNm" body.
      if (!items(b, 8, &parts) || parts.size() != 2 || parts[0].tag != tag4("RsNm") || parts[1].tag != tag4("RsRq"))
        return fail("resource container not \"RsNm\" and \"RsRq\"");
      const View& names = parts[0].body;
      const View& r = parts[1].body;
      // After the count word each request takes 24 bytes, so a 52-byte body holds at most 2.
      if (!r.has(0, 4) || r.u32(0) > (r.size - 4) / 24) return fail("\"RsRq\" count past its chunk");
      for (uint32_t i = 0; i < r.u32(0); ++i) {
        const size_t at = 4 + size_t{i} * 24;
        FngRequest request;
        if (!names.text(r.u32(at + 4), &request.name)) return fail("\"RsRq\" name outside \"RsNm\"");
        request.word0 = r.u32(at);
        request.word2 = r.u32(at + 8);
        request.word3 = r.u32(at + 12);
        request.handleA = r.u32(at + 16);
        request.handleB = r.u32(at + 20);
        out->requests.push_back(request);
      }
    } else if (c.tag == 0xCC6A624F) {
      std::vector<Item> parts;
      if (!items(b, 8, &parts)) return fail("object chunk past its container");
      for (const Item& part : parts) {
        if (part.tag == tag4("Butn")) {
          uint32_t count = 0;
          if (!word(part.body, &count, "\"Butn\"")) return false;
          out->buttons = count;
        } else if (part.tag == 0xEA624F46) {
          FngObject object;
          // The local variable hides the member function of the same name, hence this->.
          if (!this->object(part.body, &object)) return false;
          out->objects.push_back(object);
        } else {
          return fail("unknown chunk in the object container");
        }
      }
    } else if (c.tag == tag4("PkgR")) {
      if (!responses(b, &out->packageResponses)) return false;
    } else if (c.tag == tag4("Targ")) {
      std::vector<Item> records;
      if (!items(b, 4, &records)) return fail("target record past its chunk");
      for (const Item& r : records) {
        if (r.tag == tag2("Tc")) continue;
        // The first word is the message and the rest are object ids, so a 16-byte body gives three
        // ids. The "Tc" record is passed over, as the targets are counted by their own records.
        if (r.tag != tag2("Mt") || r.body.size < 4 || r.body.size % 4) return fail("bad target record");
        FngTarget target{r.body.u32(0), {}};
        for (size_t at = 4; at < r.body.size; at += 4) target.objects.push_back(r.body.u32(at));
        out->targets.push_back(target);
      }
    } else {
      return fail("unknown chunk");
    }
  }
  return true;
}

}  // namespace

// Clears the model first, then fills it as it reads; after a false return it may hold the part
// read up to the failure.
bool FngRead(const std::vector<uint8_t>& image, FngPackage* out, std::string* error) {
  *out = FngPackage{};
  ImageReader reader(error);
  return reader.Read(View{image.data(), image.size()}, out);
}

}  // namespace fnggen
