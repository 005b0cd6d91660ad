#include "platform/runtime/mem.h"

#include <immintrin.h>

#include <cstring>

#include "platform/runtime/cpu.h"
#include "platform/runtime/print.h"

namespace {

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

void MEM_copy(void* destination, const void* source, int32_t count) {
  MEM_copyroutine()(destination, source, count);
}

void MEM_move(void* destination, const void* source, int32_t count) {
  if (!validCount(count, "MEM_move")) return;
  const uintptr_t to = reinterpret_cast<uintptr_t>(destination);
  const uintptr_t from = reinterpret_cast<uintptr_t>(source);
  if (from < to && to < from + static_cast<uintptr_t>(count)) {
    // The destination overlaps the end of the source: copy from the last byte down.
    uint8_t* d = static_cast<uint8_t*>(destination);
    const uint8_t* s = static_cast<const uint8_t*>(source);
    for (int32_t i = count - 1; i >= 0; --i) d[i] = s[i];
  } else {
    MEM_copy(destination, source, count);
  }
}

void MEM_set(void* destination, uint32_t pattern, int32_t count) {
  MEM_setroutine()(destination, pattern, count);
}

void MEM_clear(void* destination, int32_t count) { MEM_clearroutine()(destination, 0, count); }
