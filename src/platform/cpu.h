#pragma once
// Processor detection.

#include <cstdint>

// The processor clock in Hz, 0 when no rate could be found.
uint32_t CPU_detect();

// The processor clock the game main measured at start-up (cycles per second).
extern uint32_t g_CpuClock;
