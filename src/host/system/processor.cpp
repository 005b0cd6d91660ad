#include "host/system/processor.h"

#include <cpuid.h>
#include <time.h>
#include <unistd.h>
#include <x86intrin.h>

namespace host {
namespace {

class RealProcessor final : public Processor {
 public:
  bool hasCpuid() override { return __get_cpuid_max(0, nullptr) != 0; }

  CpuidRegisters cpuid(uint32_t leaf) override {
    CpuidRegisters r{};
    __cpuid_count(leaf, 0, r.eax, r.ebx, r.ecx, r.edx);
    return r;
  }

  // Every x86-64 processor has CPUID, so the test for processors without it
  // never applies here.
  bool divisionKeepsFlags() override { return false; }

  int processorCount() override {
    long count = sysconf(_SC_NPROCESSORS_ONLN);
    return count > 0 ? static_cast<int>(count) : 1;
  }

  // Linux keeps no nominal rate that holds across frequency scaling: the
  // clock is measured instead.
  uint32_t nominalMhz() override { return 0; }

  uint64_t readTimeStamp() override { return __rdtsc(); }

  uint64_t readCounter() override {
    timespec now;
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<uint64_t>(now.tv_sec) * 1000000000u + static_cast<uint64_t>(now.tv_nsec);
  }

  uint64_t counterFrequency() override { return 1000000000u; }
};

RealProcessor realProcessor;
Processor* installed = &realProcessor;

}  // namespace

Processor& processor() { return *installed; }

void setProcessor(Processor* replacement) { installed = replacement ? replacement : &realProcessor; }

int64_t lastLevelCacheBytes() {
  long bytes = sysconf(_SC_LEVEL3_CACHE_SIZE);
  if (bytes <= 0) bytes = sysconf(_SC_LEVEL2_CACHE_SIZE);
  return bytes > 0 ? bytes : 0;
}

}  // namespace host
