/*
 * Packs the match objects of one simulation step into 32-bit words and unpacks them again.
 * ChoreoWriter reserves room for a whole chunk and then appends its words; the first overflow
 * latches a failure that stops later chunks too. On the way back CHOREO_IndexRecord must accept
 * the record before a decoder gets one of its offsets, because the decoders do no bounds checks
 * against the record size. Writer and decoders spell out the same bit layout separately, so a
 * shift or width changed on one side has to change on the other.
 */
#include "cmn/ai/choreo/frame_record.h"

#include <cstring>

#include "platform/app/game_main.h"
#include "platform/runtime/print.h"

namespace {

constexpr float kTimeScale = 256.0f;
constexpr float kRateScale = 65536.0f;
constexpr float kWeightScale = 255.0f;
constexpr float kByteScale = 127.0f;
constexpr uint32_t kHandleMask = 63;
constexpr uint32_t kTimeMask = (1u << 18) - 1;
constexpr int kLastFigure = 43;

// Limits a value to an unsigned field: -3 becomes 0, and 5000 with a limit of 4095 becomes 4095.
// Unlimited, the extra bits would spill into the next field of the word.
uint32_t Clamped(int32_t value, uint32_t most) {
  if (value < 0) return 0;
  return static_cast<uint32_t>(value) > most ? most : static_cast<uint32_t>(value);
}

// Saturates instead of wrapping, so 40000 is stored as 32767. The result is unsigned so that
// widening it to 32 bits does not spread the sign: -5 gives 0x0000FFFB, not 0xFFFFFFFB.
uint16_t Short(float value) {
  int32_t v = FloatToInt(value);
  if (v < INT16_MIN) v = INT16_MIN;
  if (v > INT16_MAX) v = INT16_MAX;
  return static_cast<uint16_t>(static_cast<int16_t>(v));
}

// The range is symmetric, so -1 and 1 come back exactly; 0.5 becomes 63 and reads back as about
// 0.496.
uint8_t SignedByte(float value) {
  int32_t v = FloatToInt(value * kByteScale);
  if (v < -127) v = -127;
  if (v > 127) v = 127;
  return static_cast<uint8_t>(static_cast<int8_t>(v));
}

// Two's complement keeps a negative rate through the unsigned word, and the readers cast back to
// signed. A rate of 1.5 is stored as 98304.
uint32_t Rate(const ChoreoAnim& anim) {
  if (anim.frozen) return 0;
  return static_cast<uint32_t>(FloatToInt(anim.rate * kRateScale));
}

// 12.5 frames are stored as 3200. The 18 bits end just below 1024 frames, and longer or negative
// times stick at the ends of the range.
uint32_t Time(float frames) { return Clamped(FloatToInt(frames * kTimeScale), kTimeMask); }

// Copies the bytes because the address need not be aligned for a 32-bit read.
uint32_t Load(const uint8_t* at) {
  uint32_t word;
  std::memcpy(&word, at, sizeof word);
  return word;
}

float LoadFloat(const uint8_t* at) {
  float value;
  std::memcpy(&value, at, sizeof value);
  return value;
}

float Low16(uint32_t word) { return static_cast<float>(static_cast<int16_t>(word & 0xFFFF)); }
float High16(uint32_t word) { return static_cast<float>(static_cast<int16_t>(word >> 16)); }
float Byte(uint32_t word, int n) { return static_cast<float>(static_cast<int8_t>(word >> (8 * n))) / kByteScale; }
// The count must stay below 32, since shifting a 32-bit one by 32 is undefined.
uint32_t Bits(uint32_t word, int from, int count) { return (word >> from) & ((1u << count) - 1); }

// Returns false every time, so a check can report and leave in one statement.
bool Refuse(const char* what, int offset) {
  PRINT_print(PRINT_GENERAL, "CHOREO_IndexRecord - %s at byte %d\n", what, offset);
  return false;
}

// A layer has no handle header: its first word holds the kind in the low 8 bits and data above
// them. The rate goes through int32_t to regain its sign.
void ReadLayer(const uint8_t* at, ChoreoAnim& layer) {
  const uint32_t w0 = Load(at), w1 = Load(at + 4);
  layer.id = static_cast<int32_t>(Bits(w0, 8, 12));
  layer.length = static_cast<int32_t>(Bits(w0, 20, 10));
  layer.looping = Bits(w0, 30, 1) != 0;
  layer.frozen = Bits(w0, 31, 1) != 0;
  layer.time = static_cast<float>(Bits(w1, 0, 18)) / kTimeScale;
  layer.blendIn = static_cast<float>(Bits(w1, 18, 6));
  layer.weight = static_cast<float>(Bits(w1, 24, 8)) / kWeightScale;
  layer.rate = static_cast<float>(static_cast<int32_t>(Load(at + 8))) / kRateScale;
}

}  // namespace

bool CHOREO_IsSkater(int handle) { return (handle >= 0 && handle <= 17) || (handle >= 20 && handle <= 37); }

// The mask wraps whole turns and negative angles: -0.5 radians truncates to -81, which becomes
// 943, the same direction counted from the other side.
uint32_t CHOREO_AngleUnits(float radians) {
  return static_cast<uint32_t>(FloatToInt(radians * CHOREO_ANGLE_TO_UNITS)) & 1023u;
}

float CHOREO_UnitsAngle(uint32_t units) { return static_cast<float>(units & 1023u) * CHOREO_UNITS_TO_ANGLE; }

// Call this once with the size of a complete chunk, attachments included, before its first Word.
// After one failure even a chunk that would fit is refused, so a record never has a gap in the
// middle, and only the first refusal is printed.
bool ChoreoWriter::Room(int bytes) {
  if (failed_ || size_ + bytes > capacity_) {
    if (!failed_) PRINT_print(PRINT_GENERAL, "ChoreoWriter - no room for %d bytes at %d\n", bytes, size_);
    failed_ = true;
    return false;
  }
  return true;
}

// Does no bounds check; the caller's Room has already covered these four bytes.
void ChoreoWriter::Word(uint32_t word) {
  std::memcpy(buffer_ + size_, &word, sizeof word);
  size_ += 4;
}

void ChoreoWriter::Layer(const ChoreoAnim& layer) {
  Word(CHOREO_CHUNK_LAYER | Clamped(layer.id, 4095) << 8 | Clamped(layer.length, 1023) << 20 |
       uint32_t(layer.looping) << 30 | uint32_t(layer.frozen) << 31);
  // Adding 0.5 before truncation rounds to nearest: a weight of 0.5 becomes 128 of 255.
  Word(Time(layer.time) | Clamped(FloatToInt(layer.blendIn + 0.5f), 63) << 18 |
       Clamped(FloatToInt(layer.weight * kWeightScale + 0.5f), 255) << 24);
  Word(Rate(layer));
}

// Chunks are written in call order and nothing here checks it, so the caller must pass growing
// handles or CHOREO_IndexRecord will refuse the result.
bool ChoreoWriter::Figure(const ChoreoFigure& f) {
  const uint32_t handle = static_cast<uint32_t>(f.handle) & kHandleMask;
  if (f.kind == CHOREO_CHUNK_BENCH) {
    if (!Room(CHOREO_BENCH_BYTES)) return false;
    Word(CHOREO_CHUNK_BENCH);
    // A bench figure stores no x, only the benchNegative bit.
    Word(handle | 1u << 6 | uint32_t(f.mirrored) << 7 | uint32_t(Short(f.z)) << 8 | Clamped(f.attach, 7) << 24 |
         uint32_t(f.benchNegative) << 27);
    return true;
  }
  const int layers = f.layerCount < 0 ? 0 : (f.layerCount > CHOREO_MAX_LAYERS ? CHOREO_MAX_LAYERS : f.layerCount);
  // Two layers and a helmet take 24 + 24 + 36 = 84 bytes, reserved together so that a figure is
  // never left without its layers.
  const int bytes = CHOREO_FIGURE_BYTES + layers * CHOREO_LAYER_BYTES + (f.hasHelmet ? CHOREO_HELMET_BYTES : 0);
  if (!Room(bytes)) return false;
  const ChoreoAnim& a = f.primary;
  Word(CHOREO_CHUNK_FIGURE);
  Word(handle | uint32_t(f.mirrored) << 7 | uint32_t(a.looping) << 8 | uint32_t(a.frozen) << 9 |
       Clamped(a.id, 4095) << 10 | Clamped(f.attach, 7) << 22 | uint32_t(f.helmetOn) << 25 |
       uint32_t(f.partFlags) << 26);
  Word(Rate(a));
  Word(CHOREO_AngleUnits(f.facing) | uint32_t(layers) << 10 | Clamped(a.length, 1023) << 14);
  Word(Time(a.time));
  Word(uint32_t(Short(f.x)) | uint32_t(Short(f.z)) << 16);
  for (int i = 0; i < layers; ++i) Layer(f.layers[i]);
  if (f.hasHelmet) {
    Word(CHOREO_CHUNK_HELMET);
    Word(handle);
    // The helmet's floats are stored bit for bit, with no loss, unlike the figure's own position.
    const float words[7] = {f.helmetRotation.x, f.helmetRotation.y, f.helmetRotation.z, f.helmetRotation.w,
                            f.helmetPosition.x, f.helmetPosition.y, f.helmetPosition.z};
    for (float w : words) {
      uint32_t bits;
      std::memcpy(&bits, &w, sizeof bits);
      Word(bits);
    }
  }
  return true;
}

bool ChoreoWriter::Net(const ChoreoNet& net) {
  if (!Room(CHOREO_NET_BYTES)) return false;
  Word(CHOREO_CHUNK_NET);
  Word((static_cast<uint32_t>(net.handle) & kHandleMask) | CHOREO_AngleUnits(net.facing) << 6);
  Word(uint32_t(Short(net.x)) | uint32_t(Short(net.z)) << 16);
  return true;
}

// The contact is part of the reservation, because the header's bit 8 promises it to the reader.
bool ChoreoWriter::Puck(const ChoreoPuck& p) {
  if (!Room(CHOREO_PUCK_BYTES + (p.hasContact ? CHOREO_CONTACT_BYTES : 0))) return false;
  Word(CHOREO_CHUNK_PUCK);
  Word(uint32_t(CHOREO_LAST_HANDLE) | uint32_t(p.held) << 7 | uint32_t(p.hasContact) << 8 |
       uint32_t(Short(p.y)) << 16);
  Word(uint32_t(SignedByte(p.rotation.x)) | uint32_t(SignedByte(p.rotation.y)) << 8 |
       uint32_t(SignedByte(p.rotation.z)) << 16 | uint32_t(SignedByte(p.rotation.w)) << 24);
  Word(uint32_t(Short(p.x)) | uint32_t(Short(p.z)) << 16);
  if (p.hasContact) {
    Word(CHOREO_CHUNK_CONTACT);
    // The contact's data follows its kind word directly, with no handle header. The value is
    // scaled by 127 into 16 bits, so -1 is stored as -127 and magnitudes up to about 258 fit.
    Word(uint32_t(Short(p.contactValue * kByteScale)) | uint32_t(Short(p.contactVector.x)) << 16);
    Word(uint32_t(Short(p.contactVector.y)) | uint32_t(Short(p.contactVector.z)) << 16);
  }
  return true;
}

bool ChoreoWriter::End() {
  if (!Room(CHOREO_END_BYTES)) return false;
  Word(CHOREO_CHUNK_END);
  Word(CHOREO_END_HANDLE);
  return true;
}

bool CHOREO_IndexRecord(const uint8_t* data, int size, ChoreoRecordIndex& index) {
  for (int h = 0; h < CHOREO_HANDLES; ++h) index.offset[h] = index.bytes[h] = -1;
  // Offsets gather in a copy that reaches the caller only at a valid end chunk, so a refused
  // record leaves every entry at -1.
  ChoreoRecordIndex found = index;
  if (!data || size < CHOREO_END_BYTES) return Refuse("a record shorter than its end chunk", 0);
  int at = 0;
  int last = -1;
  // Eight bytes are the least that hold a kind and a header, so both loads stay inside the data.
  while (size - at >= 8) {
    const uint32_t kind = Load(data + at);
    const uint32_t header = Load(data + at + 4);
    const int handle = static_cast<int>(header & kHandleMask);
    int bytes = 0;
    switch (kind) {
      case CHOREO_CHUNK_END:
        if (handle != CHOREO_END_HANDLE) return Refuse("an end chunk without handle 63", at);
        if (at + CHOREO_END_BYTES != size) return Refuse("bytes after the end chunk", at);
        index = found;
        return true;
      case CHOREO_CHUNK_BENCH:
        if (handle > kLastFigure) return Refuse("a bench figure of a handle above 43", at);
        bytes = CHOREO_BENCH_BYTES;
        break;
      case CHOREO_CHUNK_FIGURE: {
        if (handle > kLastFigure) return Refuse("a figure of a handle above 43", at);
        // This check precedes the read of the layer count, which lies 12 bytes into the chunk.
        if (size - at < CHOREO_FIGURE_BYTES) return Refuse("a figure running past the end", at);
        const int layers = static_cast<int>(Bits(Load(data + at + 12), 10, 4));
        if (layers > CHOREO_MAX_LAYERS) return Refuse("more than four layers", at);
        bytes = CHOREO_FIGURE_BYTES + layers * CHOREO_LAYER_BYTES;
        if (size - at < bytes) return Refuse("layers running past the end", at);
        for (int i = 0; i < layers; ++i)
          if (Bits(Load(data + at + CHOREO_FIGURE_BYTES + i * CHOREO_LAYER_BYTES), 0, 8) != CHOREO_CHUNK_LAYER)
            return Refuse("a layer chunk of another kind", at);
        // No header bit announces a helmet; it is recognised by the kind word after the last
        // layer. One cut short is caught by the common size check below.
        if (size - at >= bytes + 8 && Load(data + at + bytes) == CHOREO_CHUNK_HELMET) {
          if (!CHOREO_IsSkater(handle) || (Load(data + at + bytes + 4) & kHandleMask) != static_cast<uint32_t>(handle))
            return Refuse("a helmet chunk of another handle", at + bytes);
          bytes += CHOREO_HELMET_BYTES;
        }
        break;
      }
      case CHOREO_CHUNK_NET:
        if (handle != 44 && handle != 45) return Refuse("a net chunk of a handle other than 44 or 45", at);
        bytes = CHOREO_NET_BYTES;
        break;
      case CHOREO_CHUNK_PUCK:
        if (handle != CHOREO_LAST_HANDLE) return Refuse("a puck chunk of a handle other than 46", at);
        bytes = CHOREO_PUCK_BYTES;
        if (header & (1u << 8)) {
          if (size - at >= bytes + 4 && Load(data + at + bytes) != CHOREO_CHUNK_CONTACT)
            return Refuse("a puck without its contact chunk", at);
          bytes += CHOREO_CONTACT_BYTES;
        }
        break;
      // Layer, contact and helmet kinds also land here, since their owner's case steps over them.
      default:
        return Refuse("a chunk kind outside 1-8 or out of place", at);
    }
    // Strict growth also rules out duplicates. Each case has already kept the handle at 46 or
    // below, so it is a valid array index.
    if (handle <= last) return Refuse("handles that do not grow", at);
    if (size - at < bytes) return Refuse("a chunk running past the end", at);
    found.offset[handle] = at;
    found.bytes[handle] = bytes;
    last = handle;
    at += bytes;
  }
  return Refuse("a record without its end chunk", at);
}

// Resets the figure first, so a bench figure keeps default values for facing, x and animation. The
// byte count must be the one from the index.
void CHOREO_ReadFigure(const uint8_t* at, int bytes, ChoreoFigure& f) {
  f = ChoreoFigure{};
  const uint32_t kind = Load(at), header = Load(at + 4);
  f.kind = kind;
  f.handle = static_cast<int32_t>(header & kHandleMask);
  f.mirrored = Bits(header, 7, 1) != 0;
  if (kind == CHOREO_CHUNK_BENCH) {
    f.z = static_cast<float>(static_cast<int16_t>(Bits(header, 8, 16)));
    f.attach = static_cast<int32_t>(Bits(header, 24, 3));
    f.benchNegative = Bits(header, 27, 1) != 0;
    return;
  }
  ChoreoAnim& a = f.primary;
  a.looping = Bits(header, 8, 1) != 0;
  a.frozen = Bits(header, 9, 1) != 0;
  a.id = static_cast<int32_t>(Bits(header, 10, 12));
  f.attach = static_cast<int32_t>(Bits(header, 22, 3));
  f.helmetOn = Bits(header, 25, 1) != 0;
  f.partFlags = Bits(header, 26, 1) != 0;
  a.rate = static_cast<float>(static_cast<int32_t>(Load(at + 8))) / kRateScale;
  const uint32_t w3 = Load(at + 12);
  f.facing = CHOREO_UnitsAngle(Bits(w3, 0, 10));
  f.layerCount = static_cast<int32_t>(Bits(w3, 10, 4));
  a.length = static_cast<int32_t>(Bits(w3, 14, 10));
  a.time = static_cast<float>(Bits(Load(at + 16), 0, 18)) / kTimeScale;
  const uint32_t w5 = Load(at + 20);
  f.x = Low16(w5);
  f.z = High16(w5);
  const uint8_t* next = at + CHOREO_FIGURE_BYTES;
  for (int i = 0; i < f.layerCount && i < CHOREO_MAX_LAYERS; ++i, next += CHOREO_LAYER_BYTES)
    ReadLayer(next, f.layers[i]);
  // Only the size tells whether a helmet follows: with one layer, 36 bytes mean none and 72 mean
  // one. Its floats start after the kind and handle words.
  if (bytes >= CHOREO_FIGURE_BYTES + f.layerCount * CHOREO_LAYER_BYTES + CHOREO_HELMET_BYTES) {
    f.hasHelmet = true;
    f.helmetRotation = {LoadFloat(next + 8), LoadFloat(next + 12), LoadFloat(next + 16), LoadFloat(next + 20)};
    f.helmetPosition = {LoadFloat(next + 24), LoadFloat(next + 28), LoadFloat(next + 32)};
  }
}

void CHOREO_ReadNet(const uint8_t* at, ChoreoNet& net) {
  const uint32_t header = Load(at + 4), w2 = Load(at + 8);
  net.handle = static_cast<int32_t>(header & kHandleMask);
  net.facing = CHOREO_UnitsAngle(Bits(header, 6, 10));
  net.x = Low16(w2);
  net.z = High16(w2);
}

void CHOREO_ReadPuck(const uint8_t* at, ChoreoPuck& p) {
  const uint32_t header = Load(at + 4), w2 = Load(at + 8), w3 = Load(at + 12);
  p.held = Bits(header, 7, 1) != 0;
  p.hasContact = Bits(header, 8, 1) != 0;
  p.y = High16(header);
  p.rotation = {Byte(w2, 0), Byte(w2, 1), Byte(w2, 2), Byte(w2, 3)};
  p.x = Low16(w3);
  p.z = High16(w3);
  // Without a contact these values stand, so nothing from an earlier read of the same struct
  // survives.
  p.contactValue = -1.0f;
  p.contactVector = {0.0f, 0.0f, 0.0f};
  if (!p.hasContact) return;
  // Offset 20 is the 16-byte puck chunk plus the contact's kind word.
  const uint32_t c0 = Load(at + 20), c1 = Load(at + 24);
  p.contactValue = Low16(c0) / kByteScale;
  p.contactVector = {High16(c0), Low16(c1), High16(c1)};
}
