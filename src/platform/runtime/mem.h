#pragma once
// The memory routines of every subsystem. Each call picks its implementation
// from the processor flags (cpu.h): non-temporal, SSE, MMX-width or plain.
// Every implementation aligns the destination with a head of 1-, 2-, 4- (and
// for the 32-byte alignment 8- and 16-) byte pieces, runs whole blocks, then
// finishes with 8-byte pieces and a tail of at most 4, 2 and 1 bytes. Counts
// are bytes; 0 does nothing, a negative count is reported and does nothing.

#include <cstdint>

using MemCopyRoutine = void (*)(void* destination, const void* source, int32_t count);
using MemSetRoutine = void (*)(void* destination, uint32_t pattern, int32_t count);

// Copies count bytes; the areas must not overlap, except that a destination
// below the source is copied correctly (the copy runs forward).
void MEM_copy(void* destination, const void* source, int32_t count);
// Copies count bytes between areas that may overlap.
void MEM_move(void* destination, const void* source, int32_t count);
// Fills count bytes with the 32-bit pattern repeated in memory order from the
// first 4-aligned address; the unaligned bytes before it and the last 1 to 3
// bytes take the pattern's low byte or low 16 bits. For a byte fill pass the
// byte replicated four times.
void MEM_set(void* destination, uint32_t pattern, int32_t count);
// Fills count bytes with zero.
void MEM_clear(void* destination, int32_t count);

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
