#pragma once
// Processor detection: vendor, family and instruction-set flags from CPUID,
// with environment overrides ("ISMMX", "ISK3D", "ISSSE", "ISSSE2",
// "ISMOVNT"), and the clock rate measured against the performance counter.
// The flags choose the memory routines' implementations (mem.h) and the
// libraries' fast paths. All flags are 0 until detection.

#include <cstdint>

extern int32_t isIntel;
extern int32_t isAMD;
extern int32_t isCyrix;
extern int32_t isCentaur;
// Family above 5.
extern int32_t isP6;
extern int32_t hasTSC;
extern int32_t hasCMOV;
extern int32_t isMMX;
extern int32_t isSSE;
extern int32_t isSSE2;
extern int32_t is3DNow;
// Non-temporal stores are available.
extern int32_t isMOVNT;

struct CpuInfo {
  uint64_t clockHz;
  char modelName[16];
  int32_t processors;
  char vendor[16];
  int32_t family;
  int32_t model;
  int32_t stepping;
  int32_t isP6;
  int32_t isIntel;
  int32_t isAMD;
  int32_t isCyrix;
  int32_t isCentaur;
  int32_t hasTSC;
  int32_t hasCMOV;
  int32_t isMOVNT;
  int32_t isMMX;
  int32_t isSSE;
  int32_t isSSE2;
  int32_t is3DNow;
};

// Detects the processor (once a process; later calls refill the record) and
// returns the clock in Hz, clamped to 0xFFFFFFFF; 0 when no rate could be
// found, and then the record is all zero.
uint32_t CPU_detect();
// The record of the last CPU_detect.
const CpuInfo* CPU_info();
// The model name by vendor and flags ("Pentium4", "AthlonXP", ...); kept as the
// current name, which stays when no rule applies.
const char* CPU_modelname();
// The clock rate in MHz that the system publishes, 0 when it publishes none.
uint32_t CPU_readmhz();
// Cycles counted in one fifth of a second: the second smallest of four rounds
// timed against the performance counter.
uint32_t CPU_measureclock();
// The performance counter and its counts per second.
uint64_t CPU_readcounter();
uint64_t CPU_counterfrequency();

// The processor clock the game main measured at start-up (cycles per second).
extern uint32_t g_CpuClock;
