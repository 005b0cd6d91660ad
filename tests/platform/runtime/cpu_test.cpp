/*
 * Drives processor detection with a fake processor and checks the flags, the model name and the
 * clock rate it arrives at. A test fills in CPUID leaves and either a published clock or
 * time-stamp pairs, then calls CPU_detect and reads the result from CpuInfo and the global flags.
 * The fake installs itself when constructed and removes itself when destroyed, so it has to exist
 * before detection starts. The result is kept for the process, which is why RunInChild gives a
 * test a fresh one.
 */
#include "platform/runtime/cpu.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "host/system/processor.h"
#include "in_child.h"
#include "platform/runtime/mem.h"

namespace {

// A processor with made-up CPUID leaves and counters. The performance counter
// moves one count a read at 1000 counts a second, so a fifth of a second is
// 200 reads; the time-stamp counter gives the cycles of each measuring round.
class FakeProcessor final : public host::Processor {
 public:
  FakeProcessor() { host::setProcessor(this); }
  ~FakeProcessor() override { host::setProcessor(nullptr); }

  void vendor(const char* name, uint32_t highestLeaf) {
    // CPUID returns the vendor name in the order EBX, EDX, ECX. Twelve bytes are copied, so the
    // name must have at least that many characters.
    host::CpuidRegisters leaf0{highestLeaf, 0, 0, 0};
    std::memcpy(&leaf0.ebx, name, 4);
    std::memcpy(&leaf0.edx, name + 4, 4);
    std::memcpy(&leaf0.ecx, name + 8, 4);
    leaves[0] = leaf0;
  }
  void features(uint32_t family, uint32_t model, uint32_t stepping, uint32_t edx) {
    // Family 6, model 8, stepping 3 gives 0x683. The fields are not masked, so each must stay
    // below 16.
    leaves[1] = {family << 8 | model << 4 | stepping, 0, 0, edx};
  }
  // The cycles counted in each of the five rounds.
  void rounds(std::vector<uint64_t> cycles) {
    // Each round takes two stamps, one at its start and one at its end: rounds of 10 and 500
    // cycles give 0, 10, 1010, 1510. The gap of 1000 between rounds would show up in the result if
    // stamps were paired wrongly.
    uint64_t stamp = 0;
    for (uint64_t count : cycles) {
      stamps.push_back(stamp);
      stamps.push_back(stamp + count);
      stamp += count + 1000;
    }
  }

  bool hasCpuid() override { return cpuidExists; }
  host::CpuidRegisters cpuid(uint32_t leaf) override {
    auto found = leaves.find(leaf);
    // A leaf that was not set reads as all zeros, so it reports no features.
    return found == leaves.end() ? host::CpuidRegisters{} : found->second;
  }
  bool divisionKeepsFlags() override { return cyrixDivision; }
  int processorCount() override { return processors; }
  uint32_t nominalMhz() override { return mhz; }
  uint64_t readTimeStamp() override {
    ++stampReads;
    // Reads past the prepared stamps return 0 but are still counted, which lets a test prove that
    // no measuring took place.
    return stampReads <= stamps.size() ? stamps[stampReads - 1] : 0;
  }
  uint64_t readCounter() override { return counter += counterStep; }
  uint64_t counterFrequency() override { return 1000; }

  std::map<uint32_t, host::CpuidRegisters> leaves;
  bool cpuidExists = true;
  bool cyrixDivision = false;
  int processors = 1;
  uint32_t mhz = 0;
  std::vector<uint64_t> stamps;
  size_t stampReads = 0;
  uint64_t counter = 0;
  uint64_t counterStep = 1;
};

constexpr uint32_t kTSC = 1 << 4, kCMOV = 1 << 15, kMMX = 1 << 23, kSSE = 1 << 25, kSSE2 = 1 << 26;

// Detection happens once per process and other services detect on their way:
// each test that reads or makes the processor record runs in a fresh process.
TEST(Cpu, ModelNamesByVendorAndFlags) {
  RunInChild([] {
    struct Case {
      int32_t intel, amd, cyrix, centaur, p6, mmx, sse, sse2, k3d;
      const char* name;
    };
    // SSE2 makes an Intel processor a Pentium4 with or without P6, while MMX and SSE without P6
    // leave it a Pentium. For AMD, 3DNow is needed to get beyond K6. With no vendor flag at all
    // the name falls through to WinChip.
    const Case cases[] = {
        {1, 0, 0, 0, 0, 0, 0, 0, 0, "Pentium"},   {1, 0, 0, 0, 1, 0, 0, 0, 0, "PentiumPro"},
        {1, 0, 0, 0, 1, 1, 0, 0, 0, "Pentium2"},  {1, 0, 0, 0, 1, 1, 1, 0, 0, "Pentium3"},
        {1, 0, 0, 0, 0, 0, 0, 1, 0, "Pentium4"},  {1, 0, 0, 0, 1, 1, 1, 1, 0, "Pentium4"},
        {1, 0, 0, 0, 0, 1, 1, 0, 0, "Pentium"},   {0, 1, 0, 0, 0, 0, 0, 0, 0, "K6"},
        {0, 1, 0, 0, 0, 0, 0, 0, 1, "K6-2"},      {0, 1, 0, 0, 1, 0, 0, 0, 1, "Athlon"},
        {0, 1, 0, 0, 1, 0, 1, 0, 1, "AthlonXP"},  {0, 1, 0, 0, 1, 0, 1, 0, 0, "K6"},
        {0, 0, 1, 0, 0, 0, 0, 0, 0, "Cyrix"},     {0, 0, 0, 1, 0, 0, 0, 0, 0, "WinChip"},
        {0, 0, 0, 0, 0, 0, 0, 0, 0, "WinChip"},
    };
    for (const Case& c : cases) {
      // The global flags are set directly, so the naming is tested without any detection.
      isIntel = c.intel;
      isAMD = c.amd;
      isCyrix = c.cyrix;
      isCentaur = c.centaur;
      isP6 = c.p6;
      isMMX = c.mmx;
      isSSE = c.sse;
      isSSE2 = c.sse2;
      is3DNow = c.k3d;
      EXPECT_STREQ(CPU_modelname(), c.name) << c.intel << c.amd << c.cyrix << c.centaur << c.p6 << c.mmx << c.sse
                                            << c.sse2 << c.k3d;
    }
  });
}

TEST(Cpu, IntelFlagsAndTheMeasuredClock) {
  FakeProcessor processor;
  processor.vendor("GenuineIntel", 2);
  processor.features(6, 8, 3, kTSC | kCMOV | kMMX | kSSE | kSSE2);
  processor.processors = 2;
  // The first round only warms up; of the others the second smallest (300) stands.
  processor.rounds({10, 500, 300, 400, 200});
  // A round lasts a fifth of a second, so 300 cycles make 300 * 5 = 1500 a second.
  EXPECT_EQ(CPU_detect(), 1500u);
  const CpuInfo& info = *CPU_info();
  EXPECT_EQ(info.clockHz, 1500u);
  EXPECT_STREQ(info.modelName, "Pentium4");
  EXPECT_STREQ(info.vendor, "GenuineIntel");
  EXPECT_EQ(info.processors, 2);
  EXPECT_EQ(info.family, 6);
  EXPECT_EQ(info.model, 8);
  EXPECT_EQ(info.stepping, 3);
  const int32_t flags[] = {info.isP6,   info.isIntel, info.isAMD,  info.isCyrix, info.isCentaur, info.hasTSC,
                           info.hasCMOV, info.isMOVNT, info.isMMX, info.isSSE,   info.isSSE2,    info.is3DNow};
  const int32_t expected[] = {1, 1, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0};
  EXPECT_TRUE(std::equal(std::begin(flags), std::end(flags), std::begin(expected)));
}

TEST(Cpu, AmdExtendedFlagsAndAPublishedClock) {
  RunInChild([] {
    FakeProcessor processor;
    processor.vendor("AuthenticAMD", 1);
    processor.features(6, 2, 1, kMMX | kSSE);
    // Leaf 0x80000000 reports the highest extended leaf, which tells detection that 0x80000001 may
    // be read. There, bit 31 of EDX stands for 3DNow and bit 22 for AMD's MMX extensions.
    processor.leaves[0x80000000] = {0x80000001, 0, 0, 0};
    processor.leaves[0x80000001] = {0, 0, 0, 1u << 31 | 1u << 22};
    processor.processors = 2;
    processor.mhz = 1400;
    EXPECT_EQ(CPU_detect(), 1400000000u);
    EXPECT_EQ(processor.stampReads, 0u) << "a published clock is not measured";
    EXPECT_EQ(is3DNow, 1);
    EXPECT_EQ(isMOVNT, 1);
    // P6, SSE and 3DNow give AthlonXP in the table above; the second processor turns it into
    // AthlonMP.
    EXPECT_STREQ(CPU_info()->modelName, "AthlonMP");
  });
}

TEST(Cpu, ExtendedFlagsAreReadOnlyForAmd) {
  RunInChild([] {
    FakeProcessor processor;
    processor.vendor("CentaurHauls", 1);
    processor.features(6, 0, 0, kMMX);
    processor.leaves[0x80000000] = {0x80000001, 0, 0, 0};
    // The same bits that switched on both flags for AMD must have no effect for this vendor.
    processor.leaves[0x80000001] = {0, 0, 0, 1u << 31 | 1u << 22};
    processor.mhz = 600;
    CPU_detect();
    EXPECT_EQ(is3DNow, 0);
    EXPECT_EQ(isMOVNT, 0);
    EXPECT_STREQ(CPU_modelname(), "WinChip");
  });
}

TEST(Cpu, WithoutCpuidOnlyTheCyrixTestAndTheClockRemain) {
  RunInChild([] {
    FakeProcessor processor;
    processor.cpuidExists = false;
    processor.cyrixDivision = true;
    processor.rounds({100, 100, 100, 100, 100});
    // Every round counts 100 cycles, so the rate is 100 * 5 = 500. Without CPUID the division test
    // is the only way to a vendor flag, and the vendor text stays empty.
    EXPECT_EQ(CPU_detect(), 500u);
    const CpuInfo& info = *CPU_info();
    EXPECT_STREQ(info.vendor, "");
    EXPECT_EQ(info.isCyrix, 1);
    EXPECT_EQ(info.isIntel + info.isAMD + info.isCentaur + info.isP6 + info.hasTSC + info.hasCMOV + info.isMOVNT +
                  info.isMMX + info.isSSE + info.isSSE2 + info.is3DNow,
              0);
    EXPECT_STREQ(info.modelName, "Cyrix");
  });
}

TEST(Cpu, EnvironmentOverridesTheFlags) {
  RunInChild([] {
    // The variables are set before CPU_detect, which applies them to the flags it finds.
    setenv("ISSSE", "0", 1);
    setenv("ISMMX", "5", 1);
    setenv("ISMOVNT", "0", 1);
    FakeProcessor processor;
    processor.vendor("GenuineIntel", 1);
    processor.features(6, 0, 0, kMMX | kSSE | kSSE2);
    processor.mhz = 800;
    CPU_detect();
    EXPECT_EQ(isSSE, 0);
    // The number is taken over as it is, not reduced to 1, so code should test this flag for
    // nonzero.
    EXPECT_EQ(isMMX, 5);
    EXPECT_EQ(isSSE2, 1);
    // isSSE2 is still 1 here, so that flag alone does not select the SSE routines.
    EXPECT_EQ(MEM_copyroutine(), MEM_copymmx) << "the SSE paths are off";
    EXPECT_EQ(MEM_clearroutine(), MEM_setmmx);
  });
}

TEST(Cpu, TheClockIsClampedToThirtyTwoBitsAndDetectedOnce) {
  RunInChild([] {
    FakeProcessor processor;
    processor.vendor("GenuineIntel", 1);
    processor.mhz = 5000;
    EXPECT_EQ(CPU_detect(), 0xFFFFFFFFu);
    // 5000 MHz is 5000000000 Hz, more than the 4294967295 that fit in 32 bits. The return value is
    // clamped, while the record keeps the full rate.
    EXPECT_EQ(CPU_info()->clockHz, 5000000000u);
    processor.mhz = 100;
    // The new rate is ignored because the first detection stands.
    EXPECT_EQ(CPU_detect(), 0xFFFFFFFFu);
  });
}

TEST(Cpu, NoRateLeavesTheRecordEmpty) {
  RunInChild([] {
    FakeProcessor processor;
    processor.vendor("GenuineIntel", 1);
    processor.features(6, 0, 0, kMMX);
    processor.rounds({0, 0, 0, 0, 0});
    EXPECT_EQ(CPU_detect(), 0u);
    // A rate of 0 leaves the record unfilled although the vendor and family were available. The
    // global flags are set all the same, so the two can disagree.
    EXPECT_EQ(CPU_info()->family, 0);
    EXPECT_STREQ(CPU_info()->vendor, "");
    EXPECT_EQ(isMMX, 1) << "the flags stay";
  });
}

TEST(Cpu, AStuckCounterDoesNotHangTheMeasurement) {
  FakeProcessor processor;
  // With a counter that stands still, a fifth of a second never passes, so the wait needs another
  // way to end.
  processor.counterStep = 0;
  processor.rounds({70, 60, 50, 40, 30});
  // Without the first round, 60, 50, 40 and 30 remain, and the second smallest is 40. It is
  // returned as counted, not multiplied by five, as no time has passed.
  EXPECT_EQ(CPU_measureclock(), 40u);
}

TEST(Cpu, ThisMachine) {
  // No fake is installed here, so the real processor is asked. The clock bound is only a rough
  // floor of 100 MHz.
  RunInChild([] {
    uint32_t clock = CPU_detect();
    EXPECT_GT(clock, 100000000u);
    EXPECT_EQ(isSSE2, 1) << "every x86-64 processor has SSE2";
    EXPECT_EQ(std::strlen(CPU_info()->vendor), 12u);
  });
}

}  // namespace
