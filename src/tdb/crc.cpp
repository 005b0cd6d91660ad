#include "tdb/crc.h"

#include <array>
#include <cstring>

#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#define TDB_CRC_FOLDING 1
#endif

namespace {

constexpr uint64_t POLYNOMIAL = 0x104C11DB7ull;  // with its x^32 term

// Eight 256-entry tables, built on first use: the first is the classic one
// (the register after one byte); table k advances a byte by k more zero bytes,
// so eight bytes are folded into the register with eight look-ups at once.
using Tables = std::array<std::array<uint32_t, 256>, 8>;

const Tables& tables() {
  static const Tables built = [] {
    Tables entries{};
    for (uint32_t byte = 0; byte < 256; ++byte) {
      uint32_t value = byte << 24;
      for (int bit = 0; bit < 8; ++bit) value = (value & 0x80000000u) ? (value << 1) ^ uint32_t(POLYNOMIAL) : value << 1;
      entries[0][byte] = value;
    }
    for (size_t k = 1; k < entries.size(); ++k)
      for (uint32_t byte = 0; byte < 256; ++byte) {
        const uint32_t before = entries[k - 1][byte];
        entries[k][byte] = (before << 8) ^ entries[0][before >> 24];
      }
    return entries;
  }();
  return built;
}

uint32_t tableCrc(uint32_t crc, const uint8_t* bytes, size_t size) {
  const Tables& t = tables();
  for (; size >= 8; size -= 8, bytes += 8) {
    const uint32_t high = crc ^ (uint32_t(bytes[0]) << 24 | uint32_t(bytes[1]) << 16 | uint32_t(bytes[2]) << 8 | bytes[3]);
    crc = t[7][high >> 24] ^ t[6][(high >> 16) & 0xFF] ^ t[5][(high >> 8) & 0xFF] ^ t[4][high & 0xFF] ^
          t[3][bytes[4]] ^ t[2][bytes[5]] ^ t[1][bytes[6]] ^ t[0][bytes[7]];
  }
  for (size_t i = 0; i < size; ++i) crc = (crc << 8) ^ t[0][(crc >> 24) ^ bytes[i]];
  return crc;
}

#ifdef TDB_CRC_FOLDING

// x^n modulo the polynomial, bit i holding the coefficient of x^i.
constexpr uint64_t powerOfX(int n) {
  uint64_t value = 1;
  for (int i = 0; i < n; ++i) {
    value <<= 1;
    if (value & (1ull << 32)) value ^= POLYNOMIAL;
  }
  return value;
}


// Sixteen bytes as a 128-bit polynomial, the first byte's top bit highest: the
// bytes reversed in the register, without a trip through general registers.
__attribute__((target("pclmul,ssse3"))) __m128i block(const uint8_t* bytes) {
  const __m128i reversed = _mm_set_epi8(0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15);
  return _mm_shuffle_epi8(_mm_loadu_si128(reinterpret_cast<const __m128i*>(bytes)), reversed);
}

// The value times x^n, as 96 bits congruent to it: keys hold x^(n+64) high
// and x^n low, both reduced.
__attribute__((target("pclmul,ssse3"))) __m128i shifted(__m128i value, __m128i keys) {
  return _mm_xor_si128(_mm_clmulepi64_si128(value, keys, 0x11), _mm_clmulepi64_si128(value, keys, 0x00));
}

// The keys of x^n: x^(n+64) high, x^n low, both reduced at compile time.
template <int n>
__attribute__((target("sse2"))) __m128i keysFor() {
  constexpr uint64_t high = powerOfX(n + 64), low = powerOfX(n);
  return _mm_set_epi64x(int64_t(high), int64_t(low));
}

#define TDB_CRC_WIDE __attribute__((target("avx512f,avx512bw,vpclmulqdq,pclmul,ssse3")))

// Four 16-byte blocks as block() gives each.
TDB_CRC_WIDE __m512i wideBlocks(const uint8_t* bytes) {
  constexpr int64_t high = 0x0001020304050607, low = 0x08090A0B0C0D0E0F;  // byte indexes, reversed
  const __m512i reversed = _mm512_set_epi64(high, low, high, low, high, low, high, low);
  return _mm512_shuffle_epi8(_mm512_loadu_si512(bytes), reversed);
}

// keysFor<n>() in each of the four lanes.
template <int n>
TDB_CRC_WIDE __m512i wideKeysFor() {
  constexpr int64_t high = int64_t(powerOfX(n + 64)), low = int64_t(powerOfX(n));
  return _mm512_set_epi64(high, low, high, low, high, low, high, low);
}

// shifted() on four values at once.
TDB_CRC_WIDE __m512i wideShifted(__m512i value, __m512i keys) {
  return _mm512_xor_si512(_mm512_clmulepi64_epi128(value, keys, 0x11), _mm512_clmulepi64_epi128(value, keys, 0x00));
}

// Runs of 256 bytes or more on processors with 512-bit carry-less
// multiplication: sixteen lanes 16 bytes apart, four to a register, each
// folded forward by 256 bytes at a time, then brought together into the one
// 128-bit polynomial of all the bytes folded. The first 16 bytes come in
// already combined with the register; *at is set past the bytes folded.
TDB_CRC_WIDE __m128i wideFold(__m128i first, const uint8_t* bytes, size_t size, size_t* at) {
  const __m512i by2048 = wideKeysFor<2048>();
  __m512i lanes[4] = {_mm512_inserti32x4(wideBlocks(bytes), first, 0), wideBlocks(bytes + 64), wideBlocks(bytes + 128),
                      wideBlocks(bytes + 192)};
  for (*at = 256; *at + 256 <= size; *at += 256)
    for (int lane = 0; lane < 4; ++lane)
      lanes[lane] = _mm512_xor_si512(wideShifted(lanes[lane], by2048), wideBlocks(bytes + *at + 64 * size_t(lane)));
  const __m512i together = _mm512_xor_si512(
      _mm512_xor_si512(wideShifted(lanes[0], wideKeysFor<1536>()),
                       wideShifted(lanes[1], wideKeysFor<1024>())),
      _mm512_xor_si512(wideShifted(lanes[2], wideKeysFor<512>()), lanes[3]));
  __m128i parts[4];
  _mm512_storeu_si512(parts, together);
  return _mm_xor_si128(_mm_xor_si128(shifted(parts[0], keysFor<384>()), shifted(parts[1], keysFor<256>())),
                       _mm_xor_si128(shifted(parts[2], keysFor<128>()), parts[3]));
}

bool canFoldWide() {
  static const bool supported = __builtin_cpu_supports("avx512f") && __builtin_cpu_supports("avx512bw") &&
                                __builtin_cpu_supports("vpclmulqdq");
  return supported;
}

// Long runs with carry-less multiplication: the bytes read so far are kept as a
// 128-bit polynomial congruent to them modulo the CRC polynomial (the first
// byte's top bit the highest coefficient), and each next 16 bytes fold it
// forward by x^128. Runs of 128 bytes or more are first folded in four lanes
// 64 bytes apart (four independent multiplications in flight), which are then
// brought together; long runs in sixteen lanes where the processor has them.
// What is left is run through the tables from a zero register: the same
// remainder, so the same register as a byte-wise run.
__attribute__((target("pclmul,ssse3"))) uint32_t foldingCrc(uint32_t crc, const uint8_t* bytes, size_t size) {
  const __m128i by128 = keysFor<128>(), by256 = keysFor<256>(), by384 = keysFor<384>(), by512 = keysFor<512>();
  // The register stands for its value added to the first four bytes.
  __m128i folded = _mm_xor_si128(block(bytes), _mm_set_epi64x(int64_t(uint64_t(crc) << 32), 0));
  size_t at = 16;
  if (size >= 256 && canFoldWide()) {
    folded = wideFold(folded, bytes, size, &at);
  } else if (size >= 128) {
    __m128i lanes[4] = {folded, block(bytes + 16), block(bytes + 32), block(bytes + 48)};
    for (at = 64; at + 64 <= size; at += 64)
      for (int lane = 0; lane < 4; ++lane) lanes[lane] = _mm_xor_si128(shifted(lanes[lane], by512), block(bytes + at + 16 * lane));
    folded = _mm_xor_si128(_mm_xor_si128(shifted(lanes[0], by384), shifted(lanes[1], by256)),
                           _mm_xor_si128(shifted(lanes[2], by128), lanes[3]));
  }
  for (; at + 16 <= size; at += 16) folded = _mm_xor_si128(shifted(folded, by128), block(bytes + at));
  uint64_t halves[2];
  _mm_storeu_si128(reinterpret_cast<__m128i*>(halves), folded);
  uint8_t left[16];
  const uint64_t high = __builtin_bswap64(halves[1]), low = __builtin_bswap64(halves[0]);
  std::memcpy(left, &high, 8);
  std::memcpy(left + 8, &low, 8);
  return tableCrc(tableCrc(0, left, sizeof left), bytes + at, size - at);
}

bool canFold() {
  static const bool supported = __builtin_cpu_supports("pclmul") && __builtin_cpu_supports("ssse3");
  return supported;
}

#endif

}  // namespace

uint32_t TDB_Crc(uint32_t crc, const void* data, size_t size) {
  const auto* bytes = static_cast<const uint8_t*>(data);
#ifdef TDB_CRC_FOLDING
  if (size >= 64 && canFold()) return foldingCrc(crc, bytes, size);
#endif
  return tableCrc(crc, bytes, size);
}
