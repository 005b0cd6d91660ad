#pragma once
// The memory routines of every subsystem. Each call picks its implementation
// from the processor flags (cpu.h): non-temporal, SSE, MMX-width or plain.
// Non-temporal stores bypass the cache, which pays only for areas larger than
// the last-level cache: below that size (MEM_nontemporalbytes), and wherever
// the flags choose a cached routine, MEM_copy, MEM_move, MEM_set and MEM_clear
// write the same bytes through the C library's cached copy and fill instead.
// Every implementation aligns the destination with a head of 1-, 2-, 4- (and
// for the 32-byte alignment 8- and 16-) byte pieces, runs whole blocks, then
// finishes with 8-byte pieces and a tail of at most 4, 2 and 1 bytes. Counts
// are bytes; 0 does nothing, a negative count is reported and does nothing.

#include <cstdint>
#include <cstring>

using MemCopyRoutine = void (*)(void* destination, const void* source, int32_t count);
using MemSetRoutine = void (*)(void* destination, uint32_t pattern, int32_t count);

// Areas this small never reach the non-temporal threshold: the calls below
// hand them to the library in line, without a call of their own.
constexpr int32_t MEM_SMALL_BYTES = 4096;

// The count as the optimiser may not see it: knowing a fill's count is small,
// it would write the fill out as a loop of 8-byte stores, several times slower
// than the library's own.
inline size_t MEM_opaquecount(int32_t count) {
  size_t bytes = static_cast<size_t>(count);
  asm("" : "+r"(bytes));
  return bytes;
}

// The calls for areas of any size (and negative counts, which are reported).
void MEM_copyany(void* destination, const void* source, int32_t count);
void MEM_moveany(void* destination, const void* source, int32_t count);
void MEM_setany(void* destination, uint32_t pattern, int32_t count);
void MEM_clearany(void* destination, int32_t count);

// Copies count bytes; the areas must not overlap, except that a destination
// below the source is copied correctly (the copy runs forward).
inline void MEM_copy(void* destination, const void* source, int32_t count) {
  if (static_cast<uint32_t>(count) < MEM_SMALL_BYTES)
    std::memmove(destination, source, static_cast<size_t>(count));
  else
    MEM_copyany(destination, source, count);
}
// Copies count bytes between areas that may overlap.
inline void MEM_move(void* destination, const void* source, int32_t count) {
  if (static_cast<uint32_t>(count) < MEM_SMALL_BYTES)
    std::memmove(destination, source, static_cast<size_t>(count));
  else
    MEM_moveany(destination, source, count);
}
// Fills count bytes with the 32-bit pattern repeated in memory order from the
// first 4-aligned address; the unaligned bytes before it and the last 1 to 3
// bytes take the pattern's low byte or low 16 bits. For a byte fill pass the
// byte replicated four times.
inline void MEM_set(void* destination, uint32_t pattern, int32_t count) {
  if (static_cast<uint32_t>(count) < MEM_SMALL_BYTES && pattern == (pattern & 0xFF) * 0x01010101u)
    std::memset(destination, static_cast<int>(pattern & 0xFF), MEM_opaquecount(count));
  else
    MEM_setany(destination, pattern, count);
}
// Fills count bytes with zero.
inline void MEM_clear(void* destination, int32_t count) {
  if (static_cast<uint32_t>(count) < MEM_SMALL_BYTES)
    std::memset(destination, 0, MEM_opaquecount(count));
  else
    MEM_clearany(destination, count);
}

// The size from which the non-temporal routines are used: the last-level
// cache's size (32 MB when the system does not tell it). Setting 0 or less
// puts that back.
int32_t MEM_nontemporalbytes();
void MEM_setnontemporalbytes(int32_t bytes);

// The implementations the flags choose now: MEM_copy tests isMOVNT, isSSE,
// isMMX; MEM_set the same; MEM_clear isSSE, isMOVNT, isMMX; plain when none is set.
MemCopyRoutine MEM_copyroutine();
MemSetRoutine MEM_setroutine();
MemSetRoutine MEM_clearroutine();

// The implementations. Plain: 4-byte moves over 32-byte blocks, destination
// aligned to 4. MMX: 8-byte moves, aligned to 8 (copy) or 4 (set). SSE:
// 16-byte non-temporal stores, aligned to 32. MOVNT: 8-byte non-temporal
// stores, aligned to 8 (copy, 128-byte blocks that first touch their four
// source cache lines) or 4 (set).
void MEM_copyplain(void* destination, const void* source, int32_t count);
void MEM_copymmx(void* destination, const void* source, int32_t count);
void MEM_copysse(void* destination, const void* source, int32_t count);
void MEM_copymovnt(void* destination, const void* source, int32_t count);
void MEM_setplain(void* destination, uint32_t pattern, int32_t count);
void MEM_setmmx(void* destination, uint32_t pattern, int32_t count);
void MEM_setsse(void* destination, uint32_t pattern, int32_t count);
void MEM_setmovnt(void* destination, uint32_t pattern, int32_t count);
