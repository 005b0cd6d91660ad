#include "platform/runtime/mem.h"

#include <immintrin.h>

#include <algorithm>
#include <atomic>
#include <climits>
#include <cstring>

#include "host/system/processor.h"
#include "platform/runtime/cpu.h"
#include "platform/runtime/print.h"

namespace {

// Below the non-temporal threshold the processor-chosen routines give way to
// the C library: non-temporal stores skip the cache, so they only pay for
// areas that would not stay in it anyway, and the library's cached copy and
// fill are faster at every smaller size. Measured on the development machine
// (make bench), the 8-byte non-temporal copy still lost to the library by
// 2-3x at 16 MB, inside its last-level cache: the threshold is that cache's
// size, 32 MB where the system does not tell it.
constexpr int64_t kUnknownCacheBytes = 32 << 20;

int32_t nonTemporalBytes() {
  int64_t cache = host::lastLevelCacheBytes();
  if (cache <= 0) cache = kUnknownCacheBytes;
  return static_cast<int32_t>(std::min<int64_t>(cache, INT32_MAX));
}

// 0 until first asked: the memory routines run during static start-up too.
std::atomic<int32_t> nonTemporalThreshold{0};

int32_t threshold() {
  int32_t bytes = nonTemporalThreshold.load(std::memory_order_relaxed);
  if (bytes == 0) {
    bytes = nonTemporalBytes();
    nonTemporalThreshold.store(bytes, std::memory_order_relaxed);
  }
  return bytes;
}

bool cached(int32_t count) { return count < threshold(); }

constexpr uintptr_t kAlign4 = 3;
constexpr uintptr_t kAlign8 = 7;
constexpr uintptr_t kAlign32 = 31;

template <typename T>
T load(const uint8_t* p) {
  T value;
  std::memcpy(&value, p, sizeof(value));
  return value;
}

template <typename T>
void store(uint8_t* p, T value) {
  std::memcpy(p, &value, sizeof(value));
}

void streamStore8(uint8_t* p, uint64_t value) {
  _mm_stream_si64(reinterpret_cast<long long*>(p), static_cast<long long>(value));
}

// Forces a load, so that the cache line comes in before the stores that need it.
void touch(const uint8_t* p) {
  uint32_t word = load<uint32_t>(p);
  asm volatile("" : : "r"(word));
}

bool validCount(int32_t count, const char* operation) {
  if (count >= 0) return true;
  PRINT_alert("%s - negative count %d\n", operation, count);
  return false;
}

// Source, destination and bytes left, moved on together.
struct Copy {
  uint8_t* to;
  const uint8_t* from;
  int32_t left;

  void advance(int32_t bytes) {
    to += bytes;
    from += bytes;
    left -= bytes;
  }

  void piece(int32_t size) {
    switch (size) {
      case 1: *to = *from; break;
      case 2: store(to, load<uint16_t>(from)); break;
      case 4: store(to, load<uint32_t>(from)); break;
      case 8: store(to, load<uint64_t>(from)); break;
      default: _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_loadu_si128(reinterpret_cast<const __m128i*>(from)));
    }
    advance(size);
  }

};

// Destination and bytes left of a fill with a 32-bit pattern.
struct Fill {
  uint8_t* to;
  uint32_t pattern;
  int32_t left;

  uint64_t pattern8() const { return static_cast<uint64_t>(pattern) << 32 | pattern; }

  void advance(int32_t bytes) {
    to += bytes;
    left -= bytes;
  }

  void piece(int32_t size) {
    switch (size) {
      case 1: *to = static_cast<uint8_t>(pattern); break;
      case 2: store(to, static_cast<uint16_t>(pattern)); break;
      case 4: store(to, pattern); break;
      case 8: store(to, pattern8()); break;
      default: _mm_storeu_si128(reinterpret_cast<__m128i*>(to), _mm_set1_epi32(static_cast<int>(pattern)));
    }
    advance(size);
  }

};

// Pieces of 1, 2, 4, ... bytes, each while enough bytes are left, until the
// destination passes the alignment test.
template <typename Cursor>
[[gnu::always_inline]] inline void head(Cursor& c, uintptr_t alignMask) {
  for (int32_t size = 1; static_cast<uintptr_t>(size) <= alignMask; size <<= 1)
    if ((reinterpret_cast<uintptr_t>(c.to) & static_cast<uintptr_t>(size)) && c.left >= size) c.piece(size);
}

// The last 0 to 7 bytes: at most one 4-, one 2- and one 1-byte piece.
template <typename Cursor>
[[gnu::always_inline]] inline void tail(Cursor& c) {
  if (c.left & 4) c.piece(4);
  if (c.left & 2) c.piece(2);
  if (c.left & 1) c.piece(1);
}

Copy startCopy(void* destination, const void* source, int32_t count) {
  return {static_cast<uint8_t*>(destination), static_cast<const uint8_t*>(source), count};
}

Fill startFill(void* destination, uint32_t pattern, int32_t count) {
  return {static_cast<uint8_t*>(destination), pattern, count};
}

}  // namespace

void MEM_copyplain(void* destination, const void* source, int32_t count) {
  if (!validCount(count, "MEM_copyplain")) return;
  Copy c = startCopy(destination, source, count);
  head(c, kAlign4);
  for (; c.left >= 32; c.advance(32))
    for (int i = 0; i < 32; i += 4) store(c.to + i, load<uint32_t>(c.from + i));
  for (; c.left >= 8; c.advance(8)) {
    store(c.to, load<uint32_t>(c.from));
    store(c.to + 4, load<uint32_t>(c.from + 4));
  }
  tail(c);
}

void MEM_copymmx(void* destination, const void* source, int32_t count) {
  if (!validCount(count, "MEM_copymmx")) return;
  Copy c = startCopy(destination, source, count);
  head(c, kAlign8);
  for (; c.left >= 32; c.advance(32))
    for (int i = 0; i < 32; i += 8) store(c.to + i, load<uint64_t>(c.from + i));
  while (c.left >= 8) c.piece(8);
  tail(c);
}

void MEM_copysse(void* destination, const void* source, int32_t count) {
  if (!validCount(count, "MEM_copysse")) return;
  Copy c = startCopy(destination, source, count);
  head(c, kAlign32);
  for (; c.left >= 32; c.advance(32)) {
    __m128i low = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.from));
    __m128i high = _mm_loadu_si128(reinterpret_cast<const __m128i*>(c.from + 16));
    _mm_stream_si128(reinterpret_cast<__m128i*>(c.to), low);
    _mm_stream_si128(reinterpret_cast<__m128i*>(c.to + 16), high);
  }
  while (c.left >= 8) c.piece(8);
  tail(c);
  _mm_sfence();
}

void MEM_copymovnt(void* destination, const void* source, int32_t count) {
  if (!validCount(count, "MEM_copymovnt")) return;
  Copy c = startCopy(destination, source, count);
  head(c, kAlign8);
  for (; c.left >= 128; c.advance(128)) {
    for (int line = 0; line < 128; line += 32) touch(c.from + line);
    for (int i = 0; i < 128; i += 8) streamStore8(c.to + i, load<uint64_t>(c.from + i));
  }
  for (; c.left >= 8; c.advance(8)) streamStore8(c.to, load<uint64_t>(c.from));
  tail(c);
  _mm_sfence();
}

void MEM_setplain(void* destination, uint32_t pattern, int32_t count) {
  if (!validCount(count, "MEM_setplain")) return;
  Fill f = startFill(destination, pattern, count);
  head(f, kAlign4);
  for (; f.left >= 32; f.advance(32))
    for (int i = 0; i < 32; i += 4) store(f.to + i, pattern);
  for (; f.left >= 8; f.advance(8)) {
    store(f.to, pattern);
    store(f.to + 4, pattern);
  }
  tail(f);
}

void MEM_setmmx(void* destination, uint32_t pattern, int32_t count) {
  if (!validCount(count, "MEM_setmmx")) return;
  Fill f = startFill(destination, pattern, count);
  head(f, kAlign4);
  const uint64_t wide = f.pattern8();
  for (; f.left >= 32; f.advance(32))
    for (int i = 0; i < 32; i += 8) store(f.to + i, wide);
  while (f.left >= 8) f.piece(8);
  tail(f);
}

void MEM_setsse(void* destination, uint32_t pattern, int32_t count) {
  if (!validCount(count, "MEM_setsse")) return;
  Fill f = startFill(destination, pattern, count);
  head(f, kAlign32);
  const __m128i wide = _mm_set1_epi32(static_cast<int>(pattern));
  for (; f.left >= 32; f.advance(32)) {
    _mm_stream_si128(reinterpret_cast<__m128i*>(f.to), wide);
    _mm_stream_si128(reinterpret_cast<__m128i*>(f.to + 16), wide);
  }
  while (f.left >= 8) f.piece(8);
  tail(f);
  _mm_sfence();
}

void MEM_setmovnt(void* destination, uint32_t pattern, int32_t count) {
  if (!validCount(count, "MEM_setmovnt")) return;
  Fill f = startFill(destination, pattern, count);
  head(f, kAlign4);
  const uint64_t wide = f.pattern8();
  for (; f.left >= 32; f.advance(32))
    for (int i = 0; i < 32; i += 8) streamStore8(f.to + i, wide);
  for (; f.left >= 8; f.advance(8)) streamStore8(f.to, wide);
  tail(f);
  _mm_sfence();
}

MemCopyRoutine MEM_copyroutine() {
  if (isMOVNT) return MEM_copymovnt;
  if (isSSE) return MEM_copysse;
  if (isMMX) return MEM_copymmx;
  return MEM_copyplain;
}

MemSetRoutine MEM_setroutine() {
  if (isMOVNT) return MEM_setmovnt;
  if (isSSE) return MEM_setsse;
  if (isMMX) return MEM_setmmx;
  return MEM_setplain;
}

MemSetRoutine MEM_clearroutine() {
  if (isSSE) return MEM_setsse;
  if (isMOVNT) return MEM_setmovnt;
  if (isMMX) return MEM_setmmx;
  return MEM_setplain;
}

namespace {

bool nonTemporal(MemCopyRoutine routine) { return routine == MEM_copymovnt || routine == MEM_copysse; }
bool nonTemporal(MemSetRoutine routine) { return routine == MEM_setmovnt || routine == MEM_setsse; }

bool replicatedByte(uint32_t pattern) { return pattern == (pattern & 0xFF) * 0x01010101u; }

// The bytes every fill routine writes, at cached speed: the head pieces up
// to the first 4-aligned address, the pattern in phase from there (16-byte
// stores, the last one overlapping the one before when the body allows), and
// a tail of the low 16 bits and the low byte.
void fillCached(void* destination, uint32_t pattern, int32_t count) {
  if (replicatedByte(pattern)) {
    std::memset(destination, static_cast<int>(pattern & 0xFF), static_cast<size_t>(count));
    return;
  }
  if (count < 16) {
    MEM_setplain(destination, pattern, count);
    return;
  }
  Fill f = startFill(destination, pattern, count);
  head(f, kAlign4);
  const int32_t body = f.left & ~3;
  const __m128i wide = _mm_set1_epi32(static_cast<int>(pattern));
  int32_t at = 0;
  for (; at + 64 <= body; at += 64)
    for (int i = 0; i < 64; i += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(f.to + at + i), wide);
  for (; at + 16 <= body; at += 16) _mm_storeu_si128(reinterpret_cast<__m128i*>(f.to + at), wide);
  if (at < body && body >= 16) {
    _mm_storeu_si128(reinterpret_cast<__m128i*>(f.to + body - 16), wide);
  } else {
    for (; at < body; at += 4) store(f.to + at, pattern);
  }
  f.advance(body);
  tail(f);
}

}  // namespace

int32_t MEM_nontemporalbytes() { return threshold(); }

void MEM_setnontemporalbytes(int32_t bytes) { nonTemporalThreshold = bytes > 0 ? bytes : 0; }

void MEM_copyany(void* destination, const void* source, int32_t count) {
  if (!validCount(count, "MEM_copy")) return;
  MemCopyRoutine routine = cached(count) ? nullptr : MEM_copyroutine();
  if (routine && nonTemporal(routine)) {
    routine(destination, source, count);
    return;
  }
  // The library's move also gives the forward copy's result for a
  // destination below an overlapping source.
  std::memmove(destination, source, static_cast<size_t>(count));
}

void MEM_moveany(void* destination, const void* source, int32_t count) {
  if (!validCount(count, "MEM_move")) return;
  const uintptr_t to = reinterpret_cast<uintptr_t>(destination);
  const uintptr_t from = reinterpret_cast<uintptr_t>(source);
  if (from < to && to < from + static_cast<uintptr_t>(count)) {
    // The destination overlaps the end of the source: the library copies
    // from the last byte down.
    std::memmove(destination, source, static_cast<size_t>(count));
  } else {
    MEM_copyany(destination, source, count);
  }
}

void MEM_setany(void* destination, uint32_t pattern, int32_t count) {
  if (!validCount(count, "MEM_set")) return;
  MemSetRoutine routine = cached(count) ? nullptr : MEM_setroutine();
  if (routine && nonTemporal(routine))
    routine(destination, pattern, count);
  else
    fillCached(destination, pattern, count);
}

void MEM_clearany(void* destination, int32_t count) {
  if (!validCount(count, "MEM_clear")) return;
  MemSetRoutine routine = cached(count) ? nullptr : MEM_clearroutine();
  if (routine && nonTemporal(routine))
    routine(destination, 0, count);
  else
    std::memset(destination, 0, static_cast<size_t>(count));
}
