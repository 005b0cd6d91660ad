#pragma once
// What the processor tells about itself: CPUID, its cycle counter and the
// performance counter it is timed against. The real implementation asks the
// machine; tests install a fake to play other vendors and counters.

#include <cstdint>

namespace host {

struct CpuidRegisters {
  uint32_t eax;
  uint32_t ebx;
  uint32_t ecx;
  uint32_t edx;
};

class Processor {
 public:
  virtual ~Processor() = default;

  // True when the CPUID instruction exists.
  virtual bool hasCpuid() = 0;
  // The registers CPUID gives for a leaf (sub-leaf 0).
  virtual CpuidRegisters cpuid(uint32_t leaf) = 0;
  // The division test of processors without CPUID: true when an 8-bit division
  // leaves the arithmetic flags as they were (a Cyrix processor).
  virtual bool divisionKeepsFlags() = 0;
  // Processors that run this process.
  virtual int processorCount() = 0;
  // The clock rate the system publishes, in MHz; 0 when it publishes none.
  virtual uint32_t nominalMhz() = 0;
  // The processor's time-stamp counter.
  virtual uint64_t readTimeStamp() = 0;
  // The performance counter and its counts per second.
  virtual uint64_t readCounter() = 0;
  virtual uint64_t counterFrequency() = 0;
};

// Bytes of the machine's last-level data cache (level 3, else level 2) as the
// system reports it; 0 when it reports none.
int64_t lastLevelCacheBytes();

// The installed processor (the real one unless a test installed another).
Processor& processor();
// Installs a processor; null puts the real one back.
void setProcessor(Processor* replacement);

}  // namespace host
