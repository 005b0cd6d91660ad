#include "platform/files/pack.h"

#include <algorithm>
#include <bit>
#include <climits>
#include <cstring>

#include "platform/runtime/byte_cursor.h"
#include "platform/memory/heap.h"
#include "platform/memory/memory.h"
#include "platform/runtime/print.h"

namespace {

constexpr uint8_t kMagic = 0xFB;
constexpr int kLiteralRunMax = 112;

// ---- Unpacking -------------------------------------------------------------

// Reads the header's sizes: 4-byte fields when longForm, else 3-byte; with
// bit 0 of the kind one field is skipped. False when the header does not fit.
bool readHeader(ByteCursor& in, bool longForm, uint32_t* size) {
  uint8_t kind = in.u8();
  in.u8();
  int width = longForm ? 4 : 3;
  if (kind & 1) in.skip(static_cast<size_t>(width));
  *size = static_cast<uint32_t>(in.be(width));
  return in.ok();
}

// One code of the stream: the literals that follow it, then a copy of
// earlier output (none for a literal run or the end code).
struct Code {
  size_t literals = 0;
  size_t copyLength = 0;
  size_t offset = 0;
  bool end = false;
};

// Reads a code's bytes (not its literals); the cursor fails when they run out.
Code readCode(ByteCursor& in) {
  Code code;
  uint8_t b0 = in.u8();
  if (b0 < 0x80) {
    uint8_t b1 = in.u8();
    code.literals = b0 & 3;
    code.copyLength = ((b0 >> 2) & 7) + 3;
    code.offset = ((b0 & 0x60u) << 3) + b1 + 1;
  } else if (b0 < 0xC0) {
    uint8_t b1 = in.u8();
    uint8_t b2 = in.u8();
    code.literals = b1 >> 6;
    code.copyLength = (b0 & 0x3F) + 4;
    code.offset = ((b1 & 0x3Fu) << 8) + b2 + 1;
  } else if (b0 < 0xE0) {
    uint8_t b1 = in.u8();
    uint8_t b2 = in.u8();
    uint8_t b3 = in.u8();
    code.literals = b0 & 3;
    code.copyLength = ((b0 & 0x0Cu) << 6) + b3 + 5;
    code.offset = ((b0 & 0x10u) << 12) + (static_cast<size_t>(b1) << 8) + b2 + 1;
  } else if (b0 < 0xFC) {
    code.literals = ((b0 & 0x1Fu) + 1) * 4;
  } else {
    code.literals = b0 & 3;
    code.end = true;
  }
  return code;
}

// Unpacks the stream at the cursor into out[0, expected). False for a stream
// that runs past its bytes or the output, copies from before the output's
// start, or ends at another length; the reason is reported under caller.
bool decodeStream(ByteCursor& in, uint8_t* out, size_t expected, const char* caller) {
  size_t written = 0;
  for (;;) {
    size_t codeAt = in.position();
    const Code code = readCode(in);
    const uint8_t* literalBytes = in.ok() ? in.take(code.literals) : nullptr;
    if (!literalBytes) {
      PRINT_error("%s - packed stream ends inside the code at byte %zu\n", caller, codeAt);
      return false;
    }
    if (code.literals > expected - written || code.copyLength > expected - written - code.literals) {
      PRINT_error("%s - code at byte %zu writes past the unpacked size %zu\n", caller, codeAt, expected);
      return false;
    }
    if (code.literals) std::memcpy(out + written, literalBytes, code.literals);
    written += code.literals;
    if (code.end) {
      if (written == expected) return true;
      PRINT_error("%s - packed stream ends after %zu of %zu bytes\n", caller, written, expected);
      return false;
    }
    if (code.offset > written) {
      PRINT_error("%s - code at byte %zu copies from before the start\n", caller, codeAt);
      return false;
    }
    uint8_t* to = out + written;
    const uint8_t* from = to - code.offset;
    if (code.offset >= code.copyLength) {
      std::memcpy(to, from, code.copyLength);
    } else {
      // Overlapping: byte by byte from the lowest address, repeating the last offset bytes.
      for (size_t i = 0; i < code.copyLength; ++i) to[i] = from[i];
    }
    written += code.copyLength;
  }
}

// Header and stream: the header's last size field, 0 (consumed 0) when refused.
uint32_t decodeAll(const void* packed, size_t packedSize, bool longForm, void* destination,
                   size_t destinationSize, size_t* consumed, const char* caller) {
  if (consumed) *consumed = 0;
  if (!packed) return 0;
  ByteCursor in(packed, packedSize);
  uint32_t size = 0;
  if (!readHeader(in, longForm, &size)) {
    PRINT_error("%s - packed header cut short (%zu bytes)\n", caller, packedSize);
    return 0;
  }
  if (size > destinationSize || (size > 0 && !destination)) {
    PRINT_error("%s - unpacked size %u does not fit the destination of %zu bytes\n", caller, size,
                destinationSize);
    return 0;
  }
  if (!decodeStream(in, static_cast<uint8_t*>(destination), size, caller)) return 0;
  if (consumed) *consumed = in.position();
  return size;
}

bool unpackableKind(const uint8_t* bytes, size_t size) {
  return size >= 2 && bytes[1] == kMagic &&
         (bytes[0] == 0x10 || bytes[0] == 0x11 || bytes[0] == 0x90 || bytes[0] == 0x91);
}

// ---- Packing ---------------------------------------------------------------

int codeSize(size_t distance, int length) {
  if (distance - 1 <= 1023 && length <= 10) return 2;
  if (distance - 1 <= 16383 && length <= 67) return 3;
  return 4;
}

// Writes the common stream: pending literals, match codes and the end code.
// With a null output it only counts.
class StreamWriter {
 public:
  StreamWriter(const uint8_t* source, uint8_t* out) : source(source), out(out) {}

  // A match of length at distance for the source position at; the literals
  // pending before it go out first.
  void match(size_t at, int length, size_t distance) {
    writeRuns(at);
    uint32_t literals = static_cast<uint32_t>(at - pending);
    uint32_t d = static_cast<uint32_t>(distance - 1);
    uint32_t l = static_cast<uint32_t>(length);
    switch (codeSize(distance, length)) {
      case 2:
        put(static_cast<uint8_t>(((d >> 8) << 5) | ((l - 3) << 2) | literals));
        put(static_cast<uint8_t>(d));
        break;
      case 3:
        put(static_cast<uint8_t>(0x80 | (l - 4)));
        put(static_cast<uint8_t>((literals << 6) | (d >> 8)));
        put(static_cast<uint8_t>(d));
        break;
      default:
        put(static_cast<uint8_t>(0xC0 | ((d >> 16) << 4) | (((l - 5) >> 8) << 2) | literals));
        put(static_cast<uint8_t>(d >> 8));
        put(static_cast<uint8_t>(d));
        put(static_cast<uint8_t>(l - 5));
        break;
    }
    copy(pending, literals);
    pending = at + static_cast<size_t>(length);
  }

  // Every byte up to end is a literal; then the end code.
  void finish(size_t end) {
    writeRuns(end);
    uint32_t literals = static_cast<uint32_t>(end - pending);
    put(static_cast<uint8_t>(0xFC + literals));
    copy(pending, literals);
    pending = end;
  }

  size_t size() const { return written; }

 private:
  // Literal runs while more than 3 literals are pending before at.
  void writeRuns(size_t at) {
    while (at - pending > 3) {
      size_t count = std::min<size_t>((at - pending) & ~size_t{3}, kLiteralRunMax);
      put(static_cast<uint8_t>(0xE0 + count / 4 - 1));
      copy(pending, count);
      pending += count;
    }
  }
  void put(uint8_t byte) {
    if (out) out[written] = byte;
    ++written;
  }
  void copy(size_t from, size_t count) {
    if (out && count) std::memcpy(out + written, source + from, count);
    written += count;
  }

  const uint8_t* source;
  uint8_t* out;
  size_t written = 0;
  size_t pending = 0;
};

// What distinguishes the packers' match searches. PACK_pack looks at most at
// chainLimit candidates, stops at a match of niceLength and defers a match
// by one byte when the next position gives a better one (lazy matching):
// the table images the database packs before a match are mostly repeated
// records and zeros, where an unbounded chain walk costs much and gains
// little. PACK_encode and LZPACK walk their whole chain and take the first
// best match: slower, and smaller on text and pictures (the data tools).
struct SearchRules {
  const char* caller;
  uint32_t heads;
  uint32_t links;  // a power of two: positions are linked modulo it
  size_t walkMinimum;    // the walk runs while this many bytes remain
  size_t tailLiterals;   // bytes at the end that a match never covers
  size_t matchMinimum;   // a match is looked for only while this many remain
  int chainLimit;        // candidates looked at for one position
  int niceLength;        // a match this long ends the search
  bool lazy;
  int32_t* (*allocate)(const char* tag, size_t count);
  void (*release)(int32_t* table);
};

constexpr uint32_t kFastHashBits = 16;

// Three bytes, multiplied and cut to the table's bits.
uint32_t fastHash(const uint8_t* s, size_t p, size_t) {
  const uint32_t v = uint32_t(s[p]) | uint32_t(s[p + 1]) << 8 | uint32_t(s[p + 2]) << 16;
  return (v * 2654435761u) >> (32 - kFastHashBits);
}

uint32_t packHash(const uint8_t* s, size_t p, size_t) {
  uint32_t h = ((~static_cast<uint32_t>(s[p + 2])) & 0xFF) | (static_cast<uint32_t>(s[p]) << 16);
  h ^= (static_cast<uint32_t>(s[p + 1]) ^ 0xAA) << 8;
  return h % 7331;
}

// The last two positions lack bytes: those count as 0.
uint32_t lzpackHash(const uint8_t* s, size_t p, size_t length) {
  uint32_t b1 = p + 1 < length ? s[p + 1] : 0;
  uint32_t b2 = p + 2 < length ? s[p + 2] : 0;
  return (((static_cast<uint32_t>(s[p]) << 8) | b2) ^ (b1 << 4)) & 0xFFFF;
}

int32_t* packTable(const char*, size_t count) {
  return static_cast<int32_t*>(MEM_allocdefault(static_cast<int32_t>(count * sizeof(int32_t))));
}
int32_t* lzpackTable(const char* tag, size_t count) {
  return static_cast<int32_t*>(NSMEM_alloc(tag, static_cast<int32_t>(count * sizeof(int32_t)), MEM_HIGH));
}
void releaseTable(int32_t* table) { MEM_free(table); }

const SearchRules kPackFastRules = {"PACK_pack", 1u << kFastHashBits, 16384, 4, 4, 8, 32, 128, true,
                                    packTable,   releaseTable};
const SearchRules kPackRules = {"PACK_encode", 7331, 16384, 4, 4, 8, INT32_MAX, PACK_MAX_COPY, false,
                                packTable,     releaseTable};
const SearchRules kLzpackRules = {"LZPACK_pack", 65536, 131072, 1, 0, 1, INT32_MAX, PACK_MAX_COPY, false,
                                  lzpackTable,   releaseTable};

// A match: its length, code size and distance (0: none).
struct Match {
  int length = 2;
  int code = 2;
  size_t distance = 0;
  int Gain() const { return length - code; }
};

// The hash is a template argument: it runs for every position.
template <uint32_t (*hash)(const uint8_t* s, size_t p, size_t length)>
int32_t encode(const SearchRules& rules, const void* sourceBytes, int32_t length, void* destination, int window,
               bool insertFirstOnly) {
  if (length < 0 || (length > 0 && !sourceBytes)) {
    PRINT_error("%s - refused source of %d bytes\n", rules.caller, length);
    return 0;
  }
  int32_t* heads = rules.allocate("Hashtbl", rules.heads);
  int32_t* links = rules.allocate("link", rules.links);
  if (!heads || !links) {
    rules.release(heads);
    rules.release(links);
    PRINT_error("%s - unable to allocate the search tables\n", rules.caller);
    return 0;
  }
  std::fill(heads, heads + rules.heads, -1);
  const uint8_t* s = static_cast<const uint8_t*>(sourceBytes);
  const size_t end = static_cast<size_t>(length);
  const size_t linkMask = rules.links - 1;
  const size_t reach = static_cast<size_t>(std::clamp<int64_t>(window, 1, rules.links)) - 1;
  // Positions below linkedTo are in the search tables.
  size_t linkedTo = 0;
  auto linkUpTo = [&](size_t upTo) {
    for (; linkedTo < upTo; ++linkedTo) {
      const uint32_t h = hash(s, linkedTo, end);
      links[linkedTo & linkMask] = heads[h];
      heads[h] = static_cast<int32_t>(linkedTo);
    }
  };
  // The best match at p among the earlier positions linked.
  auto search = [&](size_t p) {
    Match best;
    const size_t remaining = end - p;
    if (remaining < rules.matchMinimum) return best;
    const int limit = static_cast<int>(std::min<size_t>(remaining - rules.tailLiterals, PACK_MAX_COPY));
    int chain = rules.chainLimit;
    for (int32_t candidate = heads[hash(s, p, end)];
         candidate >= 0 && p - static_cast<size_t>(candidate) <= reach && chain-- > 0;
         candidate = links[static_cast<size_t>(candidate) & linkMask]) {
      const uint8_t* earlier = s + candidate;
      if (best.length < limit && earlier[best.length] != s[p + static_cast<size_t>(best.length)]) continue;
      const int matched = PACK_matchlength(earlier, s + p, limit);
      const size_t distance = p - static_cast<size_t>(candidate);
      const int code = codeSize(distance, matched);
      if (matched - code > best.Gain()) best = Match{matched, code, distance};
      if (matched >= rules.niceLength) break;
    }
    return best;
  };

  StreamWriter writer(s, static_cast<uint8_t*>(destination));
  size_t p = 0;
  while (end - p >= rules.walkMinimum && p < end) {
    linkUpTo(p);
    Match best = search(p);
    if (!best.distance) {
      ++p;
      continue;
    }
    // A literal first costs one byte more: the next match must gain more than that.
    while (rules.lazy && best.length < rules.niceLength && end - (p + 1) >= rules.walkMinimum) {
      linkUpTo(p + 1);
      const Match next = search(p + 1);
      if (!next.distance || next.Gain() <= best.Gain() + 1) break;
      best = next;
      ++p;
    }
    writer.match(p, best.length, best.distance);
    if (insertFirstOnly) {
      linkUpTo(p + 1);
      linkedTo = p + static_cast<size_t>(best.length);
    }
    p += static_cast<size_t>(best.length);
  }
  writer.finish(end);
  rules.release(heads);
  rules.release(links);
  return static_cast<int32_t>(writer.size());
}

}  // namespace

size_t PACK_bound(size_t length) { return PACK_HEADER_LONG + length + length / kLiteralRunMax + 2; }

uint32_t PACK_unpacksize(const void* packed, size_t packedSize) {
  if (!packed || packedSize < 2) return 0;
  const uint8_t* b = static_cast<const uint8_t*>(packed);
  if (b[1] != kMagic || b[0] < 16 || b[0] > 199) return 0;
  ByteCursor in(b + 2, packedSize - 2);
  switch (b[0] & ~1) {
    case 0x10: case 0x18: case 0x1A: case 0x1E: case 0x30: case 0x32: case 0x34: case 0x46:
      return in.be24();
    case 0x90: case 0x98: case 0x9A: case 0x9E: case 0xB0: case 0xB2: case 0xB4: case 0xC6:
      return in.be32();
    default:
      return 0;
  }
}

uint32_t PACK_size(const void* packed, size_t packedSize) { return PACK_unpacksize(packed, packedSize); }

uint32_t PACK_unpackedlength(const void* packed, size_t packedSize) {
  const uint8_t* bytes = static_cast<const uint8_t*>(packed);
  if (!packed || !unpackableKind(bytes, packedSize)) return 0;
  ByteCursor in(packed, packedSize);
  uint32_t size = 0;
  return readHeader(in, (bytes[0] & 0x80) != 0, &size) ? size : 0;
}

uint32_t PACK_decode(void* destination, size_t destinationSize, const void* packed, size_t packedSize,
                     size_t* consumed) {
  bool longForm = packed && packedSize > 0 && (static_cast<const uint8_t*>(packed)[0] & 0x80);
  return decodeAll(packed, packedSize, longForm, destination, destinationSize, consumed, "PACK_decode");
}

uint32_t PACK_unpack(const void* packed, size_t packedSize, void* destination, size_t destinationSize) {
  if (!packed || !unpackableKind(static_cast<const uint8_t*>(packed), packedSize)) return 0;
  size_t consumed;
  return PACK_decode(destination, destinationSize, packed, packedSize, &consumed);
}

uint32_t PACK_unpackto(const void* packed, size_t packedSize, void* destination, size_t destinationSize) {
  return PACK_unpack(packed, packedSize, destination, destinationSize);
}

uint32_t LZPACK_unpack(const void* packed, size_t packedSize, size_t* consumed, void* destination,
                       size_t destinationSize) {
  return decodeAll(packed, packedSize, false, destination, destinationSize, consumed, "LZPACK_unpack");
}

uint32_t LZPACK_size(const void* packed, size_t packedSize) {
  if (!packed) return 0;
  ByteCursor in(packed, packedSize);
  const uint8_t* b = in.peek(2);
  in.skip(b && b[0] == 0x10 && b[1] == kMagic ? 2 : 5);
  return in.be24();
}

uint32_t LZPACK_sizeraw(const void* packed, size_t packedSize, size_t* packedLength) {
  if (packedLength) *packedLength = 0;
  if (!packed) return 0;
  ByteCursor in(packed, packedSize);
  uint32_t size = 0;
  if (!readHeader(in, false, &size)) return 0;
  if (!packedLength) return size;
  for (;;) {
    const Code code = readCode(in);
    in.skip(code.literals);
    if (!in.ok()) {
      PRINT_error("LZPACK_sizeraw - packed stream runs past its %zu bytes\n", packedSize);
      return 0;
    }
    if (code.end) break;
  }
  *packedLength = in.position();
  return size;
}

int32_t PACK_encode(const void* source, int32_t length, void* destination, int window, bool insertFirstOnly) {
  return encode<packHash>(kPackRules, source, length, destination, window, insertFirstOnly);
}

int32_t LZPACK_pack(const void* source, int32_t length, void* destination, int window, bool insertFirstOnly) {
  return encode<lzpackHash>(kLzpackRules, source, length, destination, window, insertFirstOnly);
}

namespace {

// The header of PACK_packheader (nothing without a destination); its size.
int writeHeader(uint8_t* out, int32_t length) {
  const bool longForm = length >= PACK_LONG_LENGTH;
  const int header = longForm ? PACK_HEADER_LONG : PACK_HEADER_SHORT;
  if (out) {
    out[0] = longForm ? 0x90 : 0x10;
    out[1] = kMagic;
    PACK_writebe(static_cast<uint32_t>(length), header - 2, out + 2);
  }
  return header;
}

}  // namespace

int32_t PACK_packheader(void* destination, int32_t length, const void* source) {
  uint8_t* out = static_cast<uint8_t*>(destination);
  const int header = writeHeader(out, length);
  const int32_t stream =
      encode<fastHash>(kPackFastRules, source, length, out ? out + header : nullptr, PACK_WINDOW, false);
  return stream ? header + stream : 0;
}

int32_t PACK_pack(const void* source, int32_t length, void* destination, bool write) {
  return PACK_packheader(write ? destination : nullptr, length, source);
}

int32_t PACK_packsmall(const void* source, int32_t length, void* destination, bool write) {
  uint8_t* out = write ? static_cast<uint8_t*>(destination) : nullptr;
  const int header = writeHeader(out, length);
  const int32_t stream = PACK_encode(source, length, out ? out + header : nullptr, PACK_WINDOW, false);
  return stream ? header + stream : 0;
}

int32_t LZPACK_writeheader(const void* source, int32_t length, void* destination) {
  if (length >= PACK_LONG_LENGTH) {
    PRINT_error("LZPACK_writeheader - %d bytes do not fit a 3-byte size\n", length);
    return 0;
  }
  uint8_t* out = static_cast<uint8_t*>(destination);
  out[0] = 0x10;
  out[1] = kMagic;
  PACK_writebe(static_cast<uint32_t>(length), 3, out + 2);
  int32_t stream = LZPACK_pack(source, length, out + PACK_HEADER_SHORT, LZPACK_WINDOW, true);
  return stream ? stream + PACK_HEADER_SHORT : 0;
}

void PACK_writebe(uint32_t value, int n, void* out) {
  uint8_t* bytes = static_cast<uint8_t*>(out);
  for (int i = n - 1; i >= 0; --i) {
    bytes[i] = static_cast<uint8_t>(value);
    value >>= 8;
  }
}

// Eight bytes at a time: the first that differs is the lowest set byte of x ^ y.
static_assert(std::endian::native == std::endian::little);
int PACK_matchlength(const uint8_t* a, const uint8_t* b, int limit) {
  int n = 0;
  for (; n + 8 <= limit; n += 8) {
    uint64_t x, y;
    std::memcpy(&x, a + n, 8);
    std::memcpy(&y, b + n, 8);
    if (x != y) return n + std::countr_zero(x ^ y) / 8;
  }
  while (n < limit && a[n] == b[n]) ++n;
  return n;
}
