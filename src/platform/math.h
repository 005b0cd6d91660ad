#pragma once
// The math library's start-up and the floating-point unit's mode.

#include <cstdint>

// Sets the processor's floating-point mode and installs the matrix-product hook.
void MATH_start();
// Sets the floating-point unit to single precision; returns the control word
// that the frame step restores.
uint32_t FPU_setprecision();

// The control word stored at platform start.
extern uint32_t g_FpuControlWord;
