// Least processor detection: finds no clock rate yet (no cpuid, no measurement).
#include "platform/cpu.h"

uint32_t g_CpuClock = 0;

uint32_t CPU_detect() { return 0; }
