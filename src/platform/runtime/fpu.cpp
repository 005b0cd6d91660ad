#include "platform/runtime/fpu.h"

#include <cstring>
#include <xmmintrin.h>

#include "platform/runtime/cpu.h"

uint32_t g_FpuControlWord = 0;

namespace {

constexpr uint32_t kDazBit = 0x40;
// FXSAVE leaves the MXCSR bits the processor accepts at this offset; 0 there
// means the default mask, which lacks denormals-are-zero.
constexpr int kMxcsrMaskOffset = 28;
constexpr uint32_t kDefaultMxcsrMask = 0xFFBF;

}  // namespace

// The processor flag, so that the ISSSE override reaches the math kernels too.
bool FPU_hassse() { return isSSE != 0; }

bool FPU_hasdaz() {
  alignas(16) unsigned char area[512] = {};
  __asm__ volatile("fxsave %0" : "=m"(area));
  uint32_t mask = 0;
  std::memcpy(&mask, area + kMxcsrMaskOffset, sizeof mask);
  if (mask == 0) mask = kDefaultMxcsrMask;
  return (mask & kDazBit) != 0;
}

// The accepted bits are asked for first, so loading the register never faults.
void FPU_setmode() {
  if (!FPU_hassse()) return;
  _mm_setcsr(FPU_hasdaz() ? FPU_MXCSR_FLUSH_DAZ : FPU_MXCSR_FLUSH);
}

uint32_t FPU_getmode() { return _mm_getcsr(); }

// Arithmetic runs on SSE, so the x87 precision field is recorded, not changed:
// lowering it would only cut the precision of the C library's long double.
uint32_t FPU_setprecision() {
  uint16_t control = 0;
  __asm__ volatile("fnstcw %0" : "=m"(control));
  g_FpuControlWord = control;
  return g_FpuControlWord;
}
