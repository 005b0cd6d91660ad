/*
 * Builds animation blocks as little-endian byte images with 32-bit addresses and packs named
 * blocks into one section of a module. The block builders fill a Writer, which reserves address
 * fields first and sets each to an offset once its target is reached; the finished Block carries
 * the places of those fields and of imported symbols. The stream builders store absolute keys plus
 * small delta codes and track the value a decoder reaches, so rounding errors do not add up. Nest,
 * Place and AddBankModule then shift the recorded offsets: into an outer block, to a memory
 * address, or into relocations.
 */
#include "modgen/anim_encoder.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <numbers>

#include "platform/runtime/byte_append.h"

namespace modgen::anim {
namespace {

// Appends little-endian values to a Block. Offsets, including those stored in address fields,
// count from the first byte of block.bytes; align() alone counts from block.start, where the type
// word stands.
class Writer {
 public:
  explicit Writer(uint16_t type) { u16(type), u16(0); }
  // The cast keeps the low 8 bits, and the wider writers are built from it: u16(0x1234) appends
  // 34, then 12. A count too large for its field therefore wraps instead of failing.
  void u8(uint32_t v) { block.bytes.push_back(static_cast<uint8_t>(v)); }
  void u16(uint32_t v) { u8(v), u8(v >> 8); }
  void u32(uint32_t v) { u16(v), u16(v >> 16); }
  void f32(float v) {
    uint32_t bits;
    std::memcpy(&bits, &v, 4);
    u32(bits);
  }
  void align(size_t n) {
    while ((block.bytes.size() - block.start) % n) u8(0);
  }
  size_t size() const { return block.bytes.size(); }
  // A 32-bit address field, filled by address() once its target is written.
  size_t addressField() {
    const size_t at = size();
    // From here on the field counts as relocated. It has to be settled by address(), set32() or
    // nullAddress(); left as it is, it would come out as the address of the block's first byte.
    block.addressFields.push_back(static_cast<uint32_t>(at));
    u32(0);
    return at;
  }
  void address(size_t field) { set32(field, static_cast<uint32_t>(size())); }
  // The field stays 0: a null address, not relocated.
  void nullAddress(size_t field) {
    // Removal from the list is what keeps the field null: Place, Nest and AddBankModule add a base
    // to each listed field, which would turn the 0 into a real address.
    std::erase(block.addressFields, static_cast<uint32_t>(field));
  }
  void set32(size_t at, uint32_t v) {
    for (int i = 0; i < 4; ++i) block.bytes[at + i] = static_cast<uint8_t>(v >> (8 * i));
  }
  Block block;
};

uint32_t Quantise(float value, float low, float high, uint32_t steps) {
  // An empty range gives 0 instead of a division by zero; QuantisedStreamBody relies on this for
  // components that do not change. Otherwise the result is rounded and clamped to 0..steps: 0 in
  // -1..1 with 255 steps is 127.5, stored as 128.
  if (!(high > low)) return 0;
  const float scaled = std::round((value - low) / (high - low) * static_cast<float>(steps));
  return static_cast<uint32_t>(std::clamp(scaled, 0.0f, static_cast<float>(steps)));
}

// One component of a closed-loop delta code: decoded delta = minimum + code·step,
// code 0..maxCode; the 16-bit low and span fields that give minimum and step.
struct DeltaCode {
  float minimum = 0, step = 0;
  uint32_t low = 0, span = 0;
  uint32_t maxCode = 255;

  // For deltas in [lo, hi], with minimum = low·scale/65535 − offset and range = span·scale/65535.
  static DeltaCode For(float lo, float hi, float scale, float offset, uint32_t maxCode) {
    DeltaCode code;
    code.maxCode = maxCode;
    // Example with lo -0.5, hi 0.5, scale 2, offset 1: low rounds from 16383.75 to 16384, which
    // decodes to -0.499992 and lies above lo, so the loop lowers it to 16383, or -0.500023.
    code.low = Quantise(lo, -offset, scale - offset, 65535);
    // The quantised minimum may lie above lo: lower it one unit at a time.
    while (code.low > 0 && static_cast<float>(code.low) * scale / 65535.0f - offset > lo) --code.low;
    code.minimum = static_cast<float>(code.low) * scale / 65535.0f - offset;
    const float needed = hi - code.minimum;
    // Rounded up and then one unit more, so that minimum plus range still reaches hi after
    // rounding. In the example above, needed is 1.000023, or 32768.25 units, which gives a span of
    // 32770. The cap keeps it within its 16-bit field.
    code.span = std::min<uint32_t>(65535, static_cast<uint32_t>(std::ceil(needed / scale * 65535.0f)) + 1);
    code.step = static_cast<float>(code.span) * scale / 65535.0f / static_cast<float>(maxCode);
    return code;
  }
  uint32_t Encode(float delta) const {
    // A default DeltaCode has step 0, and dividing by it must be avoided. Code 0 then decodes to
    // minimum, also 0, so an unchanging component stays where it is.
    if (step <= 0.0f) return 0;
    return static_cast<uint32_t>(std::clamp(std::round((delta - minimum) / step), 0.0f, static_cast<float>(maxCode)));
  }
  float Decode(uint32_t code) const { return minimum + static_cast<float>(code) * step; }
};

// Lays out the blocks of a stream: per key the bytes of every track (the
// absolute key for a block's first key, else the row leading into the key).
void WriteBlocks(Writer& out, int shift, const std::vector<std::vector<std::vector<uint8_t>>>& perTrack,
                 size_t keys, bool roundLast) {
  // A block holds 2^shift keys, and the last one holds what remains: 10 keys with shift 2 make
  // blocks of 4, 4 and 2. Inside a block the bytes run key by key, and within a key track by
  // track.
  const size_t perBlock = size_t{1} << shift;
  for (size_t first = 0; first < keys; first += perBlock) {
    const size_t blockStart = out.size();
    for (size_t key = first; key < std::min(keys, first + perBlock); ++key) {
      for (const auto& track : perTrack) {
        for (uint8_t byte : track[key]) out.u8(byte);
      }
    }
    // Padding goes by the block's own length, not by its offset. A full block of odd length gets
    // one zero byte; a shorter last block gets it only with roundLast, so a 9-byte rest stays 9
    // bytes for the rotation streams.
    const bool whole = first + perBlock <= keys;
    if ((whole || roundLast) && (out.size() - blockStart) % 2) out.u8(0);
  }
}

void WriteFrames(Writer& out, size_t field, const StreamSource& source) {
  if (source.frames.empty()) {
    out.nullAddress(field);
    return;
  }
  // The numbers are 16 bits wide, but byte lists such as the bones of RotationBody may stand just
  // before them, so the offset is made even before it is stored.
  out.align(2);
  out.address(field);
  for (uint16_t frame : source.frames) out.u16(frame);
}

// Shared body of the scalar and vector streams: header, one record per track, key blocks, constant
// tracks, then the index and frame lists. The key bytes are worked out first, into perTrack,
// because the track records stand before the blocks while the blocks mix the tracks.
template <size_t kComponents>
void QuantisedStreamBody(Writer& out, const StreamSource& source, const std::vector<uint16_t>& indexes,
                         const std::vector<std::vector<std::array<float, kComponents>>>& values,
                         const std::vector<uint16_t>& constantIndexes,
                         const std::vector<std::array<float, kComponents>>& constantValues) {
  const size_t keys = values.size(), tracks = indexes.size();
  const size_t indexField = out.addressField();
  const size_t frameField = out.addressField();
  out.u16(static_cast<uint32_t>(keys));
  out.u16(static_cast<uint32_t>(tracks));
  out.u8(static_cast<uint32_t>(source.shift));
  out.u8(static_cast<uint32_t>(constantIndexes.size()));
  out.u16(0);
  std::vector<std::vector<std::vector<uint8_t>>> perTrack(tracks, std::vector<std::vector<uint8_t>>(keys));
  std::vector<std::array<float, kComponents>> bases(tracks), ranges(tracks);
  std::vector<std::array<DeltaCode, kComponents>> codes(tracks);
  const size_t perBlock = size_t{1} << source.shift;
  for (size_t t = 0; t < tracks; ++t) {
    for (size_t c = 0; c < kComponents; ++c) {
      // The base comes from the first key, so a stream with tracks needs at least one key. The
      // delta limits start at 0, so standing still is always within the coded range.
      float lo = values[0][t][c], hi = lo, dlo = 0, dhi = 0;
      for (size_t k = 0; k < keys; ++k) lo = std::min(lo, values[k][t][c]), hi = std::max(hi, values[k][t][c]);
      for (size_t k = 1; k < keys; ++k) {
        const float d = values[k][t][c] - values[k - 1][t][c];
        dlo = std::min(dlo, d), dhi = std::max(dhi, d);
      }
      const float range = hi - lo;
      bases[t][c] = lo;
      ranges[t][c] = range;
      // Room for the closed loop to catch up with a rounded key.
      const float slack = range / 255.0f;
      // Two values between lo and hi differ by at most range, so the limits are cut to
      // -range..range, just what scale 2*range and offset range can express. Values 0, 10, 5 give
      // a range of 10, a slack of 0.039 and delta limits of -5.039 and 10.
      codes[t][c] = range > 0 ? DeltaCode::For(std::max(dlo - slack, -range), std::min(dhi + slack, range), 2 * range,
                                               range, 255)
                              : DeltaCode{};
    }
    std::array<float, kComponents> reached{};
    for (size_t k = 0; k < keys; ++k) {
      std::vector<uint8_t>& bytes = perTrack[t][k];
      for (size_t c = 0; c < kComponents; ++c) {
        const float target = values[k][t][c];
        // A block's first key is stored whole in 16 bits per component, so it can be decoded
        // without the blocks before it and the error of earlier deltas ends there.
        if (k % perBlock == 0) {
          const uint32_t q = Quantise(target, bases[t][c], bases[t][c] + ranges[t][c], 65535);
          bytes.push_back(static_cast<uint8_t>(q));
          bytes.push_back(static_cast<uint8_t>(q >> 8));
          // The value is rebuilt from the stored code, not copied from target, because the next
          // delta has to start from what a decoder holds.
          reached[c] = bases[t][c] + static_cast<float>(q) * (ranges[t][c] / 65535.0f);
        } else {
          // The delta is measured from the reached value, not from the previous source key, so the
          // rounding error of one row is made up by the next instead of growing.
          const uint32_t code = codes[t][c].Encode(target - reached[c]);
          bytes.push_back(static_cast<uint8_t>(code));
          reached[c] += codes[t][c].Decode(code);
        }
      }
    }
  }
  // One record takes 12 bytes per component: base and range as floats, then low and span as 16-bit
  // codes. They are grouped by kind, so a vector track has three bases, then three ranges, and so
  // on.
  for (size_t t = 0; t < tracks; ++t) {
    for (size_t c = 0; c < kComponents; ++c) out.f32(bases[t][c]);
    for (size_t c = 0; c < kComponents; ++c) out.f32(ranges[t][c]);
    for (size_t c = 0; c < kComponents; ++c) out.u16(codes[t][c].low);
    for (size_t c = 0; c < kComponents; ++c) out.u16(codes[t][c].span);
  }
  // The constant indexes and values get no address field, so their place follows from the sizes of
  // the records and blocks before them. The rounding of the last block and the align calls are
  // thus part of the layout.
  WriteBlocks(out, source.shift, perTrack, keys, true);
  out.align(2);
  for (uint16_t index : constantIndexes) out.u16(index);
  out.align(4);
  for (const auto& value : constantValues) {
    for (float v : value) out.f32(v);
  }
  out.align(2);
  out.address(indexField);
  for (uint16_t index : indexes) out.u16(index);
  WriteFrames(out, frameField, source);
}

// Rotation streams share the header and the block layout; the codec is the type's.
struct XyzCoder {
  // x, y and z are coded and w is stored only as a sign bit; for a unit quaternion its size
  // follows from the other three. A block's first key takes 6 bytes, a row 3.
  std::array<DeltaCode, 3> codes;

  static void Absolute(const Quaternion& q, std::vector<uint8_t>& out, Quaternion& reached) {
    // x gives up one bit of precision to make room for the sign of w in bit 0. The identity (0, 0,
    // 0, 1) has x code 16384, so the word is 32768; a negative w would make it 32769.
    const uint32_t u0 = Quantise(q[0], -1, 1, 32767) << 1 | (q[3] < 0 ? 1 : 0);
    const uint32_t u1 = Quantise(q[1], -1, 1, 65535), u2 = Quantise(q[2], -1, 1, 65535);
    for (uint32_t u : {u0, u1, u2}) out.push_back(static_cast<uint8_t>(u)), out.push_back(static_cast<uint8_t>(u >> 8));
    reached = {static_cast<float>(u0 >> 1) * 2.0f / 32767.0f - 1.0f, static_cast<float>(u1) * 2.0f / 65535.0f - 1.0f,
               static_cast<float>(u2) * 2.0f / 65535.0f - 1.0f, 0};
  }
  void Prepare(const std::array<float, 4>& lo, const std::array<float, 4>& hi) {
    // x gets 7-bit codes because Row puts the sign of w in the low bit of the same byte. Scale 2
    // and offset 1 let the minimum of a delta lie in -1..1.
    for (size_t c = 0; c < 3; ++c) codes[c] = DeltaCode::For(lo[c], hi[c], 2.0f, 1.0f, c == 0 ? 127 : 255);
  }
  void Row(const Quaternion& q, std::vector<uint8_t>& out, Quaternion& reached) const {
    for (size_t c = 0; c < 3; ++c) {
      const uint32_t code = codes[c].Encode(q[c] - reached[c]);
      reached[c] += codes[c].Decode(code);
      // Each row repeats the sign of w, so it may change inside a block. An x code of 100 with a
      // negative w is stored as 201.
      out.push_back(static_cast<uint8_t>(c == 0 ? code << 1 | (q[3] < 0 ? 1 : 0) : code));
    }
  }
  void Record(Writer& out) const {
    for (const DeltaCode& code : codes) out.u16(code.low);
    for (const DeltaCode& code : codes) out.u16(code.span);
  }
};

struct Quat12Coder {
  // All four components are coded, with 12 bits each in a block's first key (6 bytes) and 6 bits
  // each in a row (3 bytes).
  std::array<DeltaCode, 4> codes;

  static void Absolute(const Quaternion& q, std::vector<uint8_t>& out, Quaternion& reached) {
    uint32_t v[4];
    for (size_t c = 0; c < 4; ++c) {
      v[c] = Quantise(q[c], -1, 1, 4095);
      reached[c] = static_cast<float>(v[c]) * 2.0f / 4095.0f - 1.0f;
    }
    // The 12 bits of w are split over the low four bits of the three words, highest part first.
    // The identity has codes 2048, 2048, 2048 and 4095, so each word becomes 0x800F.
    const uint32_t u[3] = {v[0] << 4 | (v[3] >> 8), v[1] << 4 | ((v[3] >> 4) & 15), v[2] << 4 | (v[3] & 15)};
    for (uint32_t w : u) out.push_back(static_cast<uint8_t>(w)), out.push_back(static_cast<uint8_t>(w >> 8));
  }
  void Prepare(const std::array<float, 4>& lo, const std::array<float, 4>& hi) {
    for (size_t c = 0; c < 4; ++c) codes[c] = DeltaCode::For(lo[c], hi[c], 2.0f, 1.0f, 63);
  }
  void Row(const Quaternion& q, std::vector<uint8_t>& out, Quaternion& reached) const {
    uint32_t code[4];
    for (size_t c = 0; c < 4; ++c) {
      code[c] = codes[c].Encode(q[c] - reached[c]);
      reached[c] += codes[c].Decode(code[c]);
    }
    // x, y and z take the upper six bits of a byte each, and w is spread over the low two bits,
    // highest pair first: a w code of 45 (binary 101101) leaves 2, 3 and 1.
    out.push_back(static_cast<uint8_t>(code[0] << 2 | (code[3] >> 4)));
    out.push_back(static_cast<uint8_t>(code[1] << 2 | ((code[3] >> 2) & 3)));
    out.push_back(static_cast<uint8_t>(code[2] << 2 | (code[3] & 3)));
  }
  void Record(Writer& out) const {
    for (const DeltaCode& code : codes) out.u16(code.low);
    for (const DeltaCode& code : codes) out.u16(code.span);
  }
};

// Keeps each key on the side of the previous one (q and −q are one rotation).
std::vector<std::vector<Quaternion>> Continuous(std::vector<std::vector<Quaternion>> values) {
  // Keys are handled in ascending order because each is compared with the one before it after that
  // one may itself have been negated. Without this a sign flip between two keys would look like a
  // huge delta and widen the code range of the whole track.
  for (size_t k = 1; k < values.size(); ++k) {
    for (size_t t = 0; t < values[k].size(); ++t) {
      const Quaternion& a = values[k - 1][t];
      Quaternion& b = values[k][t];
      if (a[0] * b[0] + a[1] * b[1] + a[2] * b[2] + a[3] * b[3] < 0)
        for (float& v : b) v = -v;
    }
  }
  return values;
}

// Shared body of the rotation streams. Coder supplies the absolute key, the delta row and the
// track record; Prepare must run before Row, since it sets the codes that Row uses and Record
// later writes.
template <typename Coder>
void RotationBody(Writer& out, const StreamSource& source, const std::vector<uint8_t>& bones,
                  const std::vector<std::vector<Quaternion>>& raw, const std::vector<uint8_t>& constantBones,
                  const std::vector<Quaternion>& constantValues) {
  const std::vector<std::vector<Quaternion>> values = Continuous(raw);
  const size_t keys = values.size(), tracks = bones.size();
  out.u16(static_cast<uint32_t>(keys));
  out.u8(static_cast<uint32_t>(tracks));
  out.u8(static_cast<uint32_t>(constantBones.size()));
  const size_t frameField = out.addressField();
  const size_t boneField = out.addressField();
  out.u8(static_cast<uint32_t>(source.shift));
  out.u8(0);
  std::vector<Coder> coders(tracks);
  std::vector<std::vector<std::vector<uint8_t>>> perTrack(tracks, std::vector<std::vector<uint8_t>>(keys));
  const size_t perBlock = size_t{1} << source.shift;
  for (size_t t = 0; t < tracks; ++t) {
    std::array<float, 4> lo{}, hi{};
    for (size_t k = 1; k < keys; ++k) {
      for (size_t c = 0; c < 4; ++c) {
        const float d = values[k][t][c] - values[k - 1][t][c];
        // The limits start at 0 and get 0.01 of room on each side for the closed loop. Component
        // values 0.1, 0.3, 0.25 have deltas 0.2 and -0.05 and give limits of 0.21 and -0.06.
        lo[c] = std::min(lo[c], d - 0.01f), hi[c] = std::max(hi[c], d + 0.01f);
      }
    }
    coders[t].Prepare(lo, hi);
    Quaternion reached{};
    for (size_t k = 0; k < keys; ++k) {
      // Absolute overwrites reached from its own codes, so each block starts afresh; Row then
      // moves it on by the decoded deltas.
      if (k % perBlock == 0)
        Coder::Absolute(values[k][t], perTrack[t][k], reached);
      else
        coders[t].Row(values[k][t], perTrack[t][k], reached);
    }
  }
  for (const Coder& coder : coders) coder.Record(out);
  // The last block is not padded here, since the constant bones that follow are single bytes; the
  // evening out comes after them, before the 16-bit constant keys.
  WriteBlocks(out, source.shift, perTrack, keys, false);
  for (uint8_t bone : constantBones) out.u8(bone);
  out.align(2);
  for (const Quaternion& q : constantValues) {
    std::vector<uint8_t> bytes;
    Quaternion reached;
    // Constant rotations use the same 6-byte form as a block's first key. They have no deltas, so
    // they need no sign matching and the reached value is dropped.
    Coder::Absolute(q, bytes, reached);
    for (uint8_t byte : bytes) out.u8(byte);
  }
  out.address(boneField);
  for (uint8_t bone : bones) out.u8(bone);
  WriteFrames(out, frameField, source);
}

// Appends a block's bytes on an 8-byte boundary, its address fields and
// imports moved along; the offset of its type word.
uint32_t Nest(Writer& out, const Block& inner) {
  while (out.size() % 8) out.u8(0);
  // The inner bytes start at a multiple of 8, so alignments up to 8 made inside the inner block
  // still hold in the outer one.
  const uint32_t at = static_cast<uint32_t>(out.size());
  out.block.bytes.insert(out.block.bytes.end(), inner.bytes.begin(), inner.bytes.end());
  for (uint32_t field : inner.addressFields) {
    // Listed fields hold offsets from the inner block's first byte, so each grows by at: a field
    // at 4 holding 40, nested at 64, becomes a field at 68 holding 104. Null fields are not listed
    // and stay 0.
    out.set32(at + field, at + (inner.bytes[field] | inner.bytes[field + 1] << 8 | inner.bytes[field + 2] << 16 |
                                 static_cast<uint32_t>(inner.bytes[field + 3]) << 24));
    out.block.addressFields.push_back(at + field);
  }
  for (const auto& [field, symbol] : inner.imports) out.block.imports.emplace_back(at + field, symbol);
  // For a block with a 24-byte room this skips the room, so the caller's address field points at
  // the type word while the room stays in front of it.
  return at + inner.start;
}

// A property table (ascending ids) at the field's address, or a null field without properties.
void WriteProperties(Writer& out, size_t field, std::vector<Property> properties) {
  if (properties.empty()) {
    out.nullAddress(field);
    return;
  }
  // The parameter is a copy, so the caller's order is left alone. Entries with equal ids come out
  // in no fixed order.
  std::sort(properties.begin(), properties.end(), [](const Property& a, const Property& b) { return a.id < b.id; });
  out.align(4);
  out.address(field);
  out.u32(static_cast<uint32_t>(properties.size()));
  for (const Property& property : properties) {
    out.u16(property.id);
    out.u16(0);
    out.u32(static_cast<uint32_t>(property.value));
  }
}

// 16-bit key frame numbers at the field's address, or a null field without them.
void WriteKeyFrames(Writer& out, size_t field, const std::vector<uint16_t>& frames) {
  // WriteFrames reads only the frame list, so the shift of 0 has no effect here.
  WriteFrames(out, field, StreamSource{0, frames});
}

// The records and rows of a delta stream: per track an offset and scale such
// that width-bit codes span the track's deltas with room for the closed loop
// to catch up, and the initial value; each row's codes chosen against the
// value the decoder reaches (the decoder's own float arithmetic).
void WriteDeltaStream(Writer& out, int width, const std::vector<std::vector<float>>& values) {
  const size_t keys = values.size(), tracks = keys ? values[0].size() : 0;
  // The highest code for the width. Another width gets the 16-bit limit for its records but
  // returns before the rows below, so only the initial values and the scales are written.
  const uint32_t maxCode = width == 4 ? 15 : width == 8 ? 255 : 65535;
  out.u16(static_cast<uint32_t>(tracks));
  out.u8(static_cast<uint32_t>(width));
  out.u8(0);
  std::vector<float> offsets(tracks), scales(tracks);
  for (size_t t = 0; t < tracks; ++t) {
    float lo = 0, hi = 0;
    for (size_t k = 1; k < keys; ++k) {
      const float d = values[k][t] - values[k - 1][t];
      lo = k == 1 ? d : std::min(lo, d), hi = k == 1 ? d : std::max(hi, d);
    }
    // One code step of room at each end. With width 4 and deltas from -1 to 2, pad is 0.2, the
    // offset -1.2 and the scale 0.2267, so -1 takes code 1 and 2 takes code 14, leaving 0 and 15
    // for catching up. Equal deltas give scale 0, and the offset alone carries the movement.
    const float pad = (hi - lo) / static_cast<float>(maxCode);
    offsets[t] = lo - pad;
    scales[t] = (hi - lo + 2 * pad) / static_cast<float>(maxCode);
    out.f32(offsets[t]);
    out.f32(scales[t]);
    out.f32(values[0][t]);
  }
  if (width != 4 && width != 8 && width != 16) return;
  std::vector<float> reached(tracks);
  for (size_t t = 0; t < tracks; ++t) reached[t] = values[0][t];
  for (size_t k = 1; k < keys; ++k) {
    std::vector<uint32_t> codes(tracks);
    for (size_t t = 0; t < tracks; ++t) {
      const float wanted = values[k][t] - reached[t] - offsets[t];
      codes[t] = scales[t] > 0 ? static_cast<uint32_t>(std::clamp(std::round(wanted / scales[t]), 0.0f,
                                                                   static_cast<float>(maxCode)))
                               : 0;
      // Uses the same product and sum a decoder makes, so the next key's delta starts from the
      // decoded value.
      reached[t] += static_cast<float>(codes[t]) * scales[t] + offsets[t];
    }
    if (width == 4) {
      // Two tracks share a byte, the even one in the low half: codes 3 and 10 give 0xA3. With an
      // odd number of tracks the last high half is 0, so each row starts on a new byte.
      for (size_t t = 0; t < tracks; t += 2) out.u8(codes[t] | (t + 1 < tracks ? codes[t + 1] << 4 : 0));
    } else {
      for (uint32_t code : codes) width == 8 ? out.u8(code) : out.u16(code);
    }
  }
}

void WriteDeltaTail(Writer& out, size_t streamField, int width, const std::vector<uint16_t>& destinations,
                    const std::vector<std::vector<float>>& values) {
  // The number of destinations is not written anywhere; the stream's header holds the track count
  // taken from the first key, so the two must agree.
  for (uint16_t destination : destinations) out.u16(destination);
  out.align(4);
  out.address(streamField);
  WriteDeltaStream(out, width, values);
}

// The 24-byte object room in front of a type-22 or type-23 block: the module
// stores a key cursor of 0 and the frame rate off.
Writer RoomWriter(uint16_t type) {
  Writer out(0);
  // Replaces the four header bytes the constructor wrote, which is why the type word is appended
  // again below. With start at 24, align() counts from that type word, and Place and Nest hand out
  // its position instead of the room's.
  out.block.bytes.assign(24, 0);
  out.block.start = 24;
  out.u16(type);
  out.u16(0);
  return out;
}

void WriteShortVecTrack(Writer& out, const ShortVecSource& source) {
  const size_t keys = source.values.size(), tracks = source.indexes.size();
  const size_t propertyField = out.addressField();
  const size_t frameField = out.addressField();
  const size_t indexField = out.addressField();
  out.u16(static_cast<uint32_t>(keys));
  out.u8(static_cast<uint32_t>(tracks));
  out.u8(static_cast<uint32_t>(source.constantIndexes.size()));
  out.u32(0);
  std::vector<std::array<float, 3>> scales = source.scales;
  // Scales given by the caller are used as they are: one per track, and not 0, because the rows
  // divide by them. Otherwise each component gets the scale that maps its largest magnitude to
  // 32767; a component that is 0 in each key keeps 1.
  if (scales.empty()) {
    scales.assign(tracks, {1, 1, 1});
    for (size_t t = 0; t < tracks; ++t) {
      for (size_t c = 0; c < 3; ++c) {
        float largest = 0;
        for (const auto& key : source.values) largest = std::max(largest, std::fabs(key[t][c]));
        if (largest > 0) scales[t][c] = largest / 32767.0f;
      }
    }
  }
  for (size_t t = 0; t < tracks; ++t) {
    // A track record is 32 bytes: 16 zero bytes, the three scales and a zero word.
    for (int i = 0; i < 4; ++i) out.u32(0);
    for (float scale : scales[t]) out.f32(scale);
    out.u32(0);
  }
  for (const auto& key : source.values) {
    for (size_t t = 0; t < tracks; ++t) {
      for (size_t c = 0; c < 3; ++c) {
        const float q = std::clamp(std::round(key[t][c] / scales[t][c]), -32768.0f, 32767.0f);
        // The detour through a signed integer is needed because converting a negative float
        // straight to an unsigned type is undefined. A value of -2 becomes 0xFFFE.
        out.u16(static_cast<uint32_t>(static_cast<int32_t>(q)) & 0xFFFF);
      }
    }
  }
  // A row takes 6 bytes per track, so an odd number of track keys leaves the constants' floats two
  // bytes off.
  out.align(4);
  for (const auto& value : source.constantValues) {
    for (float v : value) out.f32(v);
  }
  out.align(2);
  out.address(indexField);
  for (uint16_t index : source.indexes) out.u16(index);
  // The constant indexes follow the moving ones under the same address field; the two counts in
  // the header tell where one list ends and the other begins.
  for (uint16_t index : source.constantIndexes) out.u16(index);
  WriteKeyFrames(out, frameField, source.frames);
  WriteProperties(out, propertyField, source.properties);
}

}  // namespace

// The quaternion of Euler angles in degrees (x applied first, then y, then z).
Quaternion EulerQuaternion(float x, float y, float z) {
  // Turns degrees into half angles in radians, as quaternion terms need. EulerQuaternion(90, 0, 0)
  // thus takes the sine and cosine of 45 degrees and gives (0.7071, 0, 0, 0.7071), with w last.
  const float toHalfRadians = std::numbers::pi_v<float> / 360.0f;
  const float a = x * toHalfRadians, b = y * toHalfRadians, c = z * toHalfRadians;
  const float sa = std::sin(a), ca = std::cos(a), sb = std::sin(b), cb = std::cos(b), sc = std::sin(c), cc = std::cos(c);
  return {sa * cb * cc - ca * sb * sc, ca * sb * cc + sa * cb * sc, ca * cb * sc - sa * sb * cc, ca * cb * cc + sa * sb * sc};
}

Block DeltaFrameAnim(int type, int width, const std::vector<uint16_t>& destinations,
                     const std::vector<std::vector<float>>& values) {
  Writer out(static_cast<uint16_t>(type));
  const size_t streamField = out.addressField();
  out.u16(static_cast<uint32_t>(values.size()));
  WriteDeltaTail(out, streamField, width, destinations, values);
  return out.block;
}

Block DeltaKeyAnim(int type, int width, const std::vector<uint16_t>& frames, const std::vector<uint16_t>& destinations,
                   const std::vector<std::vector<float>>& values) {
  Writer out(static_cast<uint16_t>(type));
  const size_t streamField = out.addressField();
  const size_t frameField = out.addressField();
  out.u16(static_cast<uint32_t>(values.size()));
  // The destinations come right after the header without an address field, so their place is
  // fixed; the frame numbers and the stream are reached through the two fields above.
  for (uint16_t destination : destinations) out.u16(destination);
  WriteKeyFrames(out, frameField, frames);
  out.align(4);
  out.address(streamField);
  WriteDeltaStream(out, width, values);
  return out.block;
}

Block CompositeAnim(uint16_t duration, const std::vector<Block>& children, const std::vector<Property>& properties) {
  Writer out(15);
  const size_t propertyField = out.addressField();
  out.u16(static_cast<uint32_t>(children.size()));
  out.u16(duration);
  std::vector<size_t> childFields;
  // The child fields are all reserved before anything is nested, so they form one unbroken array
  // right after the duration.
  for (size_t i = 0; i < children.size(); ++i) childFields.push_back(out.addressField());
  WriteProperties(out, propertyField, properties);
  for (size_t i = 0; i < children.size(); ++i) out.set32(childFields[i], Nest(out, children[i]));
  return out.block;
}

uint16_t ShortFloatBits(float value) {
  uint32_t bits;
  std::memcpy(&bits, &value, 4);
  // Magnitudes of 2.0 and above are cut to just below 2.0. The top exponent bit is then 0 and can
  // be dropped, which leaves sign, 7 exponent bits and 8 mantissa bits.
  const uint32_t magnitude = std::min<uint32_t>(bits & 0x7FFFFFFF, 0x3FFFFFFF);
  // Adding 0x4000 rounds to nearest before the shift; the limit catches the carry that would
  // otherwise run into the sign bit. 1.0 (0x3F800000) becomes 0x7F00 and -1.0 becomes 0xFF00.
  const uint32_t rounded = std::min<uint32_t>((magnitude + 0x4000) >> 15, 0x7FFF);
  return static_cast<uint16_t>((bits >> 16 & 0x8000) | rounded);
}

Block ShortVecTrack(const ShortVecSource& source) {
  Writer out = RoomWriter(23);
  WriteShortVecTrack(out, source);
  return out.block;
}

Block ShortQuatAnim(const ShortQuatSource& source) {
  Writer out = RoomWriter(22);
  const size_t keys = source.rotations.size(), tracks = source.bones.size();
  const size_t propertyField = out.addressField();
  const size_t frameField = out.addressField();
  const size_t boneField = out.addressField();
  const size_t vectorField = out.addressField();
  out.u16(static_cast<uint32_t>(keys));
  out.u8(static_cast<uint32_t>(tracks));
  out.u8(static_cast<uint32_t>(source.constantBones.size()));
  auto put = [&out](const Quaternion& q) {
    for (float v : q) out.u16(ShortFloatBits(v));
  };
  // Rotations are stored key by key at 8 bytes each, directly after the header, and the constant
  // ones follow without an address field.
  for (const auto& key : source.rotations) {
    for (const Quaternion& q : key) put(q);
  }
  for (const Quaternion& q : source.constantRotations) put(q);
  out.address(boneField);
  for (uint8_t bone : source.bones) out.u8(bone);
  for (uint8_t bone : source.constantBones) out.u8(bone);
  WriteKeyFrames(out, frameField, source.frames);
  WriteProperties(out, propertyField, source.properties);
  // The nested vector track brings its own 24-byte room along. Nest returns the offset of its type
  // word, and since vectorField is already listed, writing that offset is enough.
  if (source.vectors) out.set32(vectorField, Nest(out, ShortVecTrack(*source.vectors)));
  else out.nullAddress(vectorField);
  return out.block;
}

uint8_t* Place(const Block& block, uint8_t* at) {
  std::memcpy(at, block.bytes.data(), block.bytes.size());
  // The fields are 32 bits wide, so the buffer has to lie at an address that fits in 32 bits for
  // the stored addresses to be usable.
  const uint32_t base = static_cast<uint32_t>(reinterpret_cast<uintptr_t>(at));
  for (uint32_t field : block.addressFields) {
    uint32_t offset;
    // The offsets were written little-endian and are read here in the host's own order, so a
    // little-endian host is assumed. Imports are not resolved: those words keep their 0.
    std::memcpy(&offset, at + field, 4);
    const uint32_t address = base + offset;
    std::memcpy(at + field, &address, 4);
  }
  return at + block.start;
}

Block KeyFrameAnim(const std::vector<std::vector<uint32_t>>& codes, const std::vector<std::vector<float>>& frames) {
  Writer out(0);
  uint32_t sectionWords = 0;
  // Counted in 32-bit words for one section, with one word per list for its length: lists of 2 and
  // 0 codes make 3 + 1 = 4.
  for (const auto& list : codes) sectionWords += 1 + static_cast<uint32_t>(list.size());
  out.u32(sectionWords);
  // The frame length is taken from the first frame, so the frames need equal lengths for their
  // floats to be found by position.
  out.u32(frames.empty() ? 0 : static_cast<uint32_t>(frames[0].size()));
  out.u32(static_cast<uint32_t>(frames.size()));
  // The same code lists are written twice in a row, while sectionWords above counts one copy.
  for (int section = 0; section < 2; ++section) {
    for (const auto& list : codes) {
      out.u32(static_cast<uint32_t>(list.size()));
      for (uint32_t code : list) out.u32(code);
    }
  }
  for (const auto& frame : frames) {
    for (float v : frame) out.f32(v);
  }
  return out.block;
}

Block FloatTrackSet(const std::vector<uint16_t>& indexes, const std::vector<std::vector<float>>& frames) {
  Writer out(2);
  out.u16(static_cast<uint32_t>(indexes.size()));
  out.u16(static_cast<uint32_t>(frames.size()));
  for (uint16_t index : indexes) out.u16(index);
  // The header is 8 bytes, so an odd number of 16-bit indexes needs one more to bring the floats
  // to a multiple of 4.
  if (indexes.size() % 2) out.u16(0);
  for (const auto& frame : frames) {
    for (float v : frame) out.f32(v);
  }
  return out.block;
}

Block AngleTrack(uint16_t frames, int step, bool looping, const std::vector<float>& degrees) {
  Writer out(14);
  out.u16(frames);
  out.u16(0);
  // Steps are rounded down to 1, 2, 4 or 8 and marked by bits 3 to 6. A looping track with step 5
  // sets bit 5 and bit 1, which makes 34.
  const int stepBit = step >= 8 ? 6 : step >= 4 ? 5 : step >= 2 ? 4 : 3;
  out.u8((looping ? 2u : 0u) | 1u << stepBit);
  out.u8(2);  // samples at 10 + 2
  out.u16(0);
  for (float d : degrees) out.u8(Quantise(d, -180.0f, 180.0f, 255));
  return out.block;
}

Block StateTrack(uint16_t duration, const std::vector<uint16_t>& descriptors, const std::vector<StateKey>& keys) {
  // The packed fields of every key, and their common size.
  std::vector<std::vector<uint8_t>> packed;
  size_t fieldBytes = 0;
  for (const StateKey& key : keys) {
    // The reader's walk: bit fields fill the byte at the pointer from its top
    // bit; byte fields start at the pointer whatever the bit position.
    std::vector<uint8_t> bytes;
    size_t at = 0;
    int position = 0;
    for (size_t i = 0; i < descriptors.size(); ++i) {
      // The top three bits of a descriptor choose the field: 0 to 2 mean 1, 2 or 4 bits, 3 to 5
      // mean 1, 2 or 4 bytes, and 6 and 7 take no room. Two 4-bit fields A and B share the byte
      // 0xAB, and a byte field after them goes into the next byte.
      const int kind = descriptors[i] >> 13;
      const uint32_t value = i < key.fields.size() ? key.fields[i] : 0;
      if (kind <= 2) {
        const int bits = 1 << kind;
        if (bytes.size() <= at) bytes.resize(at + 1);
        // A field that would cross into the next byte cannot be read back (the reader refuses it).
        if (position + bits <= 8) bytes[at] |= static_cast<uint8_t>((value & ((1u << bits) - 1)) << (8 - position - bits));
        position += bits;
      } else if (kind <= 5) {
        const size_t count = size_t{1} << (kind - 3);
        if (bytes.size() < at + count) bytes.resize(at + count);
        for (size_t b = 0; b < count; ++b) bytes[at + b] = static_cast<uint8_t>(value >> (8 * b));
        at += count;
      }
      if (position >= 8) {
        ++at;
        position = 0;
      }
    }
    // The size depends on the descriptors and not on the values, so the keys come out equally
    // long; the maximum also covers an empty key list.
    fieldBytes = std::max(fieldBytes, bytes.size());
    packed.push_back(std::move(bytes));
  }
  Writer out(16);
  out.u16(duration);
  out.u16(static_cast<uint32_t>(keys.size()));
  out.u8(static_cast<uint32_t>(descriptors.size()));
  // The distance from one key record to the next: the 4-byte time plus the packed fields, with no
  // padding between records.
  out.u8(static_cast<uint32_t>(4 + fieldBytes));
  for (uint16_t descriptor : descriptors) out.u16(descriptor);
  out.align(4);
  for (size_t k = 0; k < keys.size(); ++k) {
    out.f32(keys[k].time);
    packed[k].resize(fieldBytes);
    for (uint8_t byte : packed[k]) out.u8(byte);
  }
  return out.block;
}

Block ScalarStream(const StreamSource& source, const std::vector<uint16_t>& indexes,
                   const std::vector<std::vector<float>>& values, const std::vector<uint16_t>& constantIndexes,
                   const std::vector<float>& constantValues) {
  Writer out(21);
  std::vector<std::vector<std::array<float, 1>>> wide(values.size());
  for (size_t k = 0; k < values.size(); ++k) {
    // Each float becomes an array of one component so that scalars can go through the same body as
    // vectors.
    for (float v : values[k]) wide[k].push_back({v});
  }
  std::vector<std::array<float, 1>> constants;
  for (float v : constantValues) constants.push_back({v});
  QuantisedStreamBody<1>(out, source, indexes, wide, constantIndexes, constants);
  return out.block;
}

Block VectorStream(const StreamSource& source, const std::vector<uint16_t>& indexes,
                   const std::vector<std::vector<std::array<float, 3>>>& values,
                   const std::vector<uint16_t>& constantIndexes,
                   const std::vector<std::array<float, 3>>& constantValues) {
  Writer out(20);
  QuantisedStreamBody<3>(out, source, indexes, values, constantIndexes, constantValues);
  return out.block;
}

Block QuatStream(int type, const StreamSource& source, const std::vector<uint8_t>& bones,
                 const std::vector<std::vector<Quaternion>>& values, const std::vector<uint8_t>& constantBones,
                 const std::vector<Quaternion>& constantValues) {
  Writer out(static_cast<uint16_t>(type));
  // Type 17 selects the x, y, z form; any other type is coded with four components, and the type
  // word is written as given.
  if (type == 17)
    RotationBody<XyzCoder>(out, source, bones, values, constantBones, constantValues);
  else
    RotationBody<Quat12Coder>(out, source, bones, values, constantBones, constantValues);
  return out.block;
}

Block AxisRotStream(const StreamSource& source, const std::vector<AxisTrack>& tracks) {
  Writer out(19);
  // The key count comes from the first track, so each further track needs at least as many angles.
  const size_t keys = tracks.empty() ? 0 : tracks[0].angles.size();
  out.u16(static_cast<uint32_t>(keys));
  out.u8(static_cast<uint32_t>(tracks.size()));
  out.u8(static_cast<uint32_t>(source.shift));
  const size_t frameField = out.addressField();
  const size_t boneField = out.addressField();
  const float pi = 3.14159265f;
  std::vector<std::vector<std::vector<uint8_t>>> perTrack(tracks.size(), std::vector<std::vector<uint8_t>>(keys));
  const size_t perBlock = size_t{1} << source.shift;
  for (size_t t = 0; t < tracks.size(); ++t) {
    const AxisTrack& track = tracks[t];
    std::vector<std::array<float, 2>> q(keys);
    // An angle about the track's axis is stored as the sine and cosine of its half, with the angle
    // in radians.
    for (size_t k = 0; k < keys; ++k) q[k] = {std::sin(track.angles[k] * 0.5f), std::cos(track.angles[k] * 0.5f)};
    std::array<float, 2> lo{}, hi{};
    for (size_t k = 1; k < keys; ++k) {
      for (size_t c = 0; c < 2; ++c) {
        const float d = q[k][c] - q[k - 1][c];
        lo[c] = std::min(lo[c], d - 0.02f), hi[c] = std::max(hi[c], d + 0.02f);
      }
    }
    const DeltaCode codes[2] = {DeltaCode::For(lo[0], hi[0], 2.0f, 1.0f, 15), DeltaCode::For(lo[1], hi[1], 2.0f, 1.0f, 15)};
    // The 14-byte track record goes out at once, while the key bytes wait in perTrack until the
    // records are complete, because the blocks interleave the tracks.
    out.u16(Quantise(track.a0, -pi, pi, 65535));
    out.u16(Quantise(track.a1, -pi, pi, 65535));
    out.u16(codes[0].low);
    out.u16(codes[1].low);
    out.u16(codes[0].span);
    out.u16(codes[1].span);
    out.u16(static_cast<uint32_t>(track.mode));
    std::array<float, 2> reached{};
    for (size_t k = 0; k < keys; ++k) {
      std::vector<uint8_t>& bytes = perTrack[t][k];
      if (k % perBlock == 0) {
        for (size_t c = 0; c < 2; ++c) {
          // A block's first key takes two bytes, one each for sine and cosine. Angle 0 gives 128
          // and 255, and the sine reached is 0.0039 instead of 0, which the next row's delta
          // corrects.
          const uint32_t b = Quantise(q[k][c], -1, 1, 255);
          bytes.push_back(static_cast<uint8_t>(b));
          reached[c] = static_cast<float>(b) * 2.0f / 255.0f - 1.0f;
        }
      } else {
        uint32_t code[2];
        for (size_t c = 0; c < 2; ++c) {
          code[c] = codes[c].Encode(q[k][c] - reached[c]);
          reached[c] += codes[c].Decode(code[c]);
        }
        // A row is a single byte per track, sine code in the high half and cosine code in the low
        // half; this is why both codes stop at 15.
        bytes.push_back(static_cast<uint8_t>(code[0] << 4 | code[1]));
      }
    }
  }
  WriteBlocks(out, source.shift, perTrack, keys, true);
  out.address(boneField);
  for (const AxisTrack& track : tracks) out.u8(track.bone);
  WriteFrames(out, frameField, source);
  return out.block;
}

Block EventTrack(const std::vector<EventKey>& keys) {
  Writer out(1);
  out.u32(static_cast<uint32_t>(keys.size()));
  for (const EventKey& key : keys) {
    // The event word stays 0 in the bytes and is noted as an import at its offset, so
    // AddBankModule can emit a relocation against the named symbol.
    out.block.imports.emplace_back(static_cast<uint32_t>(out.size()), key.event);
    out.u32(0);
    out.f32(key.time);
    out.f32(key.value);
    out.u32(key.extra);
  }
  return out.block;
}

void AddBankModule(Module* module, const std::string& section, const std::string& bankName,
                   const std::vector<std::pair<std::string, Block>>& animations,
                   const std::vector<PropertyName>& properties) {
  // Names ascending by unsigned bytes, as the library's search compares them
  // (std::string's order compares its characters as unsigned char).
  std::vector<std::pair<std::string, Block>> sorted = animations;
  std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<PropertyName> names = properties;
  std::sort(names.begin(), names.end(), [](const auto& a, const auto& b) { return a.name < b.name; });
  const size_t sectionIndex = module->sections.size();
  module->sections.push_back(Section{section, 1, 3, {}, {}});
  // The lambdas below write through this reference, so no section may be added to the module while
  // they are in use; imported() adds symbols only.
  Section& data = module->sections.back();
  auto relocated = [&](uint32_t offset) {
    // The relocation is recorded before its word is appended, since the current size is then the
    // word's offset. The word itself holds the offset within the section, to which the section's
    // address is added.
    data.relocations.push_back(Relocation{static_cast<uint32_t>(data.data.size()), R_MIPS_32, SymbolRef{true, sectionIndex}});
    AppendLE32(&data.data, offset);
  };
  auto align = [&](size_t n) {
    while (data.data.size() % n) data.data.push_back(0);
  };
  auto imported = [&](const std::string& name) {
    // An undefined symbol of the same name is reused, so an event used by several blocks gets one
    // entry. Defined symbols are passed over by the section test.
    for (size_t i = 0; i < module->symbols.size(); ++i)
      if (module->symbols[i].section < 0 && module->symbols[i].name == name) return i;
    module->symbols.push_back(Symbol{name, "", true, -1, 0, STT_NOTYPE});
    return module->symbols.size() - 1;
  };
  auto putName = [&](const std::string& name) {
    const auto at = static_cast<uint32_t>(data.data.size());
    data.data.insert(data.data.end(), name.begin(), name.end());
    data.data.push_back(0);
    return at;
  };
  std::vector<uint32_t> blockAt, nameAt, propertyNameAt;
  for (const auto& [name, block] : sorted) {
    align(8);
    const uint32_t at = static_cast<uint32_t>(data.data.size());
    data.data.insert(data.data.end(), block.bytes.begin(), block.bytes.end());
    for (uint32_t field : block.addressFields) {
      uint32_t offset;
      std::memcpy(&offset, data.data.data() + at + field, 4);
      // From an offset within the block to one within the section; the relocation below adds the
      // rest. Null fields are not listed, so they stay 0 and get no relocation.
      offset += at;
      std::memcpy(data.data.data() + at + field, &offset, 4);
      data.relocations.push_back(Relocation{at + field, R_MIPS_32, SymbolRef{true, sectionIndex}});
    }
    for (const auto& [field, symbol] : block.imports)
      data.relocations.push_back(Relocation{at + field, R_MIPS_32, SymbolRef{false, imported(symbol)}});
    blockAt.push_back(at + block.start);
  }
  // Runs over the same sorted list as the blocks, so entry i of the name table belongs to entry i
  // of the block table.
  for (const auto& [name, block] : sorted) nameAt.push_back(putName(name));
  for (const PropertyName& property : names) propertyNameAt.push_back(putName(property.name));
  // The names have arbitrary lengths, and the tables that follow are made of 32-bit words.
  align(4);
  const uint32_t blockTable = static_cast<uint32_t>(data.data.size());
  for (uint32_t at : blockAt) relocated(at);
  const uint32_t nameTable = static_cast<uint32_t>(data.data.size());
  for (uint32_t at : nameAt) relocated(at);
  const uint32_t propertyTable = static_cast<uint32_t>(data.data.size());
  if (!names.empty()) {
    AppendLE32(&data.data, static_cast<uint32_t>(names.size()));
    for (size_t i = 0; i < names.size(); ++i) {
      relocated(propertyNameAt[i]);
      AppendLE32(&data.data, 0);
      // The id sits in the upper half of the word, that is in the last two bytes of the 12-byte
      // entry.
      AppendLE32(&data.data, static_cast<uint32_t>(names[i].id) << 16);
    }
  }
  const uint32_t record = static_cast<uint32_t>(data.data.size());
  AppendLE32(&data.data, 0);
  AppendLE32(&data.data, static_cast<uint32_t>(sorted.size()));
  // Without properties a plain 0 is written. A relocated 0 would become the address of the
  // section's start instead of a null address.
  if (names.empty()) AppendLE32(&data.data, 0);
  else relocated(propertyTable);
  relocated(blockTable);
  relocated(nameTable);
  // The bank's symbol points at the five-word record, which comes last because it needs the
  // offsets of the tables before it.
  module->symbols.push_back(Symbol{bankName, "AnimationBank", true, static_cast<int>(sectionIndex), record, STT_OBJECT});
}

}  // namespace modgen::anim
