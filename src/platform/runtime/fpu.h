#pragma once
// The processor's floating-point modes: the SSE control register (MXCSR) and
// the x87 control word.

#include <cstdint>

// MXCSR values: round to nearest, every exception masked, flush-to-zero; the
// second also treats denormal inputs as zero.
constexpr uint32_t FPU_MXCSR_FLUSH = 0x9F80;
constexpr uint32_t FPU_MXCSR_FLUSH_DAZ = 0x9FC0;

// True when the processor has SSE (always on x86-64; kept as one question so the
// answer can follow the processor flags).
bool FPU_hassse();
// True when the processor accepts the denormals-are-zero bit in MXCSR.
bool FPU_hasdaz();
// Loads MXCSR with FPU_MXCSR_FLUSH_DAZ, or FPU_MXCSR_FLUSH without
// denormals-are-zero support; does nothing without SSE.
void FPU_setmode();
// The MXCSR of the calling thread.
uint32_t FPU_getmode();

// Records the x87 control word in g_FpuControlWord and returns it; the frame
// step restores the unit from it.
uint32_t FPU_setprecision();

// The control word stored at platform start.
extern uint32_t g_FpuControlWord;
