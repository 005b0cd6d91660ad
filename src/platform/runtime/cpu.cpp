/*
 * Queries the host processor once, turns its CPUID answers into the global flags and identity
 * fields, and works out a clock rate. CPU_detect drives it: clear everything, read the vendor,
 * read the features, apply the environment overrides, then take the published MHz or time the
 * clock. Later calls skip all that and only copy the globals into the record CPU_info returns, so
 * flags changed in between show up there. Nothing here takes a lock.
 */
#include "platform/runtime/cpu.h"

#include <algorithm>
#include <cerrno>
#include <climits>
#include <cstdlib>
#include <cstring>

#include "host/system/processor.h"
#include "host/system/system.h"

int32_t isIntel;
int32_t isAMD;
int32_t isCyrix;
int32_t isCentaur;
int32_t isP6;
int32_t hasTSC;
int32_t hasCMOV;
int32_t isMMX;
int32_t isSSE;
int32_t isSSE2;
int32_t is3DNow;
int32_t isMOVNT;

uint32_t g_CpuClock = 0;

namespace {

constexpr uint32_t kExtendedLeaves = 0x80000000;
constexpr uint32_t kAmdFeatures = 0x80000001;
constexpr int kMeasureRounds = 5;
constexpr int kStuckCounterReads = 1000000;

int32_t family;
int32_t model;
int32_t stepping;
int32_t processors;
char vendor[13];
uint64_t clockHz;
uint32_t clockHz32;
bool detected = false;
const char* modelName = "Pentium";
CpuInfo info;

bool bit(uint32_t value, int number) { return (value >> number) & 1; }

// An override replaces a flag by the variable's integer value when it is set.
void applyOverride(const char* variable, int32_t* flag) {
  const char* text = host::environment(variable);
  if (!text) return;
  // The text is read as decimal and anything without leading digits counts as 0, so "yes" switches
  // a flag off. The clamp matters where long is wider than 32 bits.
  long value = std::strtol(text, nullptr, 10);
  *flag = static_cast<int32_t>(std::clamp<long>(value, INT32_MIN, INT32_MAX));
}

// Runs before detection so that its early returns leave zeros behind.
void clearFlags() {
  for (int32_t* flag : {&isIntel, &isAMD, &isCyrix, &isCentaur, &isP6, &hasTSC, &hasCMOV, &isMMX,
                        &isSSE, &isSSE2, &is3DNow, &isMOVNT, &family, &model, &stepping, &processors})
    *flag = 0;
  std::memset(vendor, 0, sizeof(vendor));
}

void readVendor(const host::CpuidRegisters& leaf0) {
  // CPUID spells the vendor across EBX, EDX, ECX in that order, not in register order; the
  // thirteenth byte ends the string for strcmp.
  std::memcpy(vendor, &leaf0.ebx, 4);
  std::memcpy(vendor + 4, &leaf0.edx, 4);
  std::memcpy(vendor + 8, &leaf0.ecx, 4);
  vendor[12] = 0;
  const struct {
    const char* name;
    int32_t* flag;
  } vendors[] = {{"GenuineIntel", &isIntel}, {"AuthenticAMD", &isAMD}, {"CyrixInstead", &isCyrix},
                 {"CentaurHauls", &isCentaur}};
  for (const auto& known : vendors) {
    if (std::strcmp(vendor, known.name) == 0) {
      *known.flag = 1;
      return;
    }
  }
}

void readFeatures(host::Processor& processor) {
  host::CpuidRegisters leaf1 = processor.cpuid(1);
  // Only the base fields are read, without the extended family and model: a signature of 0x673
  // gives family 6, model 7, stepping 3.
  family = static_cast<int32_t>((leaf1.eax >> 8) & 0xF);
  model = static_cast<int32_t>((leaf1.eax >> 4) & 0xF);
  stepping = static_cast<int32_t>(leaf1.eax & 0xF);
  isP6 = family > 5;
  uint32_t extendedLeaves = processor.cpuid(kExtendedLeaves).eax;
  // Needs readVendor to have run. The leaf returns the highest extended leaf, so a value above
  // 0x80000000 means the feature leaf exists.
  if (isAMD && extendedLeaves > kExtendedLeaves) {
    uint32_t amd = processor.cpuid(kAmdFeatures).edx;
    is3DNow = bit(amd, 31);
    isMOVNT = bit(amd, 22);
  }
  isSSE2 = bit(leaf1.edx, 26);
  isMMX = bit(leaf1.edx, 23);
  isSSE = bit(leaf1.edx, 25);
  hasTSC = bit(leaf1.edx, 4);
  hasCMOV = bit(leaf1.edx, 15);
  // SSE brings non-temporal stores with it, whatever the AMD leaf said.
  if (isSSE) isMOVNT = 1;
}

void detectProcessor(host::Processor& processor) {
  clearFlags();
  if (!processor.hasCpuid()) {
    // Without CPUID the vendor is told by whether a division leaves the flags alone; everything
    // else stays 0 and no override applies.
    isCyrix = processor.divisionKeepsFlags();
    return;
  }
  processors = processor.processorCount();
  host::CpuidRegisters leaf0 = processor.cpuid(0);
  readVendor(leaf0);
  if (leaf0.eax < 1) return;
  readFeatures(processor);
  // Overrides come last so that they win over the detected values. Each touches its own flag only:
  // ISSSE set to 0 leaves isMOVNT as derived from the detected SSE bit.
  applyOverride("ISMMX", &isMMX);
  applyOverride("ISK3D", &is3DNow);
  applyOverride("ISSSE", &isSSE);
  applyOverride("ISSSE2", &isSSE2);
  applyOverride("ISMOVNT", &isMOVNT);
}

// Waits until the counter has moved at least by distance from start; gives up
// when it stands still for too many reads. Returns the last value read.
uint64_t waitForCounter(host::Processor& processor, uint64_t start, uint64_t distance) {
  uint64_t last = start;
  int unchanged = 0;
  for (;;) {
    uint64_t now = processor.readCounter();
    // A distance of 1 returns at the first change, which finds a tick edge. Only consecutive equal
    // reads count towards giving up, so a slow counter that still moves is waited for.
    if (now - start >= distance) return now;
    if (now == last) {
      if (++unchanged >= kStuckCounterReads) return now;
    } else {
      unchanged = 0;
      last = now;
    }
  }
}

void fillInfo() {
  std::memset(&info, 0, sizeof(info));
  if (clockHz32 == 0) return;
  info.clockHz = clockHz;
  // The record was zeroed above, so copying one byte less than the field keeps the terminator.
  std::strncpy(info.modelName, CPU_modelname(), sizeof(info.modelName) - 1);
  info.processors = processors;
  std::strncpy(info.vendor, vendor, sizeof(info.vendor) - 1);
  info.family = family;
  info.model = model;
  info.stepping = stepping;
  info.isP6 = isP6;
  info.isIntel = isIntel;
  info.isAMD = isAMD;
  info.isCyrix = isCyrix;
  info.isCentaur = isCentaur;
  info.hasTSC = hasTSC;
  info.hasCMOV = hasCMOV;
  info.isMOVNT = isMOVNT;
  info.isMMX = isMMX;
  info.isSSE = isSSE;
  info.isSSE2 = isSSE2;
  info.is3DNow = is3DNow;
}

}  // namespace

uint32_t CPU_detect() {
  if (!detected) {
    detectProcessor(host::processor());
    uint32_t mhz = CPU_readmhz();
    // The measured count covers a fifth of a second, hence the factor: 600000000 cycles give
    // 3000000000 Hz.
    clockHz = mhz != 0 ? static_cast<uint64_t>(mhz) * 1000000u : static_cast<uint64_t>(CPU_measureclock()) * 5u;
    // Only the returned value is clamped. At 5000 MHz the caller gets 4294967295 while the record
    // keeps 5000000000.
    clockHz32 = clockHz >= 0xFFFFFFFFu ? 0xFFFFFFFFu : static_cast<uint32_t>(clockHz);
    detected = true;
  }
  fillInfo();
  return clockHz32;
}

const CpuInfo* CPU_info() { return &info; }

const char* CPU_modelname() {
  if (isIntel) {
    modelName = "Pentium";
    if (isP6) {
      modelName = "PentiumPro";
      if (isMMX) {
        modelName = "Pentium2";
        if (isSSE) modelName = "Pentium3";
      }
    }
    // Stands outside the family test, so SSE2 decides the name whatever the family.
    if (isSSE2) modelName = "Pentium4";
  } else if (isAMD) {
    // Each step needs the one before: 3DNow, family above 5 and SSE with two processors give
    // "AthlonMP", while without 3DNow the name stays "K6".
    modelName = "K6";
    if (is3DNow) {
      modelName = "K6-2";
      if (isP6) {
        modelName = "Athlon";
        if (isSSE) {
          modelName = "AthlonXP";
          if (processors > 1) modelName = "AthlonMP";
        }
      }
    }
  } else if (isCyrix) {
    modelName = "Cyrix";
  } else if (isCentaur) {
    modelName = "WinChip";
  }
  return modelName;
}

uint32_t CPU_readmhz() { return host::processor().nominalMhz(); }

uint32_t CPU_measureclock() {
  host::Processor& processor = host::processor();
  uint64_t fifth = processor.counterFrequency() / 5;
  uint32_t counts[kMeasureRounds];
  for (uint32_t& count : counts) {
    // Starting on a fresh tick keeps a partly elapsed one out of the interval. The end is measured
    // from that same edge, so at 10000000 counts per second each round lasts 2000000 counts.
    uint64_t edge = waitForCounter(processor, processor.readCounter(), 1);
    uint64_t first = processor.readTimeStamp();
    waitForCounter(processor, edge, fifth);
    count = static_cast<uint32_t>(processor.readTimeStamp() - first);
  }
  // The first round only warms up; of the others the second smallest stands.
  std::nth_element(counts + 1, counts + 2, counts + kMeasureRounds);
  return counts[2];
}

uint64_t CPU_readcounter() { return host::processor().readCounter(); }

uint64_t CPU_counterfrequency() { return host::processor().counterFrequency(); }
