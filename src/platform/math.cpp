// Least math start-up: the floating-point mode is left as the C library set it.
// Arithmetic runs on SSE, so the x87 precision field is recorded, not changed:
// lowering it would only cut the precision of the C library's long double.
#include "platform/math.h"

uint32_t g_FpuControlWord = 0;

void MATH_start() {}

uint32_t FPU_setprecision() {
  uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  g_FpuControlWord = control;
  return g_FpuControlWord;
}
