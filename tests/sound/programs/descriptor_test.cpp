/*
 * Checks that a compiled sound program descriptor, once bound, turns calls of a module's functions
 * into events, and that a malformed one is refused. Text goes through the sndgen compiler into
 * bytes, the bytes into a heap image, and the image into SND_bindmodule. Listeners on the named
 * events then write what they receive to one shared log, which the test compares with the calls it
 * made. One descriptor can be bound at a time, so each successful bind is paired with an unbind.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "sndgen/descriptor_writer.h"
#include "sound/programs/programs.h"
#include "fuzz_seed.h"
#include "tovi_fixture.h"

namespace {

// The log is static because the callbacks are plain functions; a test clears it before each
// sequence it checks. An update without values is logged as -1.
struct Heard {
  static inline std::vector<std::string> log;
  static void begin(const int32_t*, void*) { log.push_back("begin"); }
  static void update(const int32_t* values, void*) { log.push_back("update " + std::to_string(values ? values[0] : -1)); }
  static void end(const int32_t*, void*) { log.push_back("end"); }
};

class SoundProgramDescriptor : public ToviStore {};

TEST_F(SoundProgramDescriptor, ARecordTurnsCallsIntoBeginUpdateAndEndEvents) {
  load("module 4 function Crowd function Quiet event CrowdBegin event CrowdLevel event CrowdEnd");
  std::vector<uint8_t> bytes;
  std::string error;
  // The store has no function named Missing, yet the bind below still returns 0: a record without
  // its function does not fail the descriptor.
  ASSERT_TRUE(sndgen::CompileDescriptor("module 4\n record Crowd begin CrowdBegin update CrowdLevel end CrowdEnd\n"
                                        " record Quiet\n record Missing begin CrowdBegin",
                                        &bytes, &error))
      << error;
  HeapImage image(bytes);
  ASSERT_EQ(SND_bindmodule(image.data(), image.size()), 0);
  EXPECT_EQ(SND_bindmodule(image.data(), image.size()), -8) << "one descriptor at a time";
  Heard::log.clear();
  ToviNode* nodes[3] = {node(), node(), node()};
  Tovi::SetNode(nodes[0], Heard::begin, nullptr);
  Tovi::SetNode(nodes[1], Heard::update, nullptr);
  Tovi::SetNode(nodes[2], Heard::end, nullptr);
  const char* events[] = {"CrowdBegin", "CrowdLevel", "CrowdEnd"};
  ToviHandle handles[3];
  for (int e = 0; e < 3; ++e) {
    ASSERT_EQ(Tovi::BindEvent(&handles[e], request(events[e], 4)), 0);
    ASSERT_EQ(Tovi::AddEventListener(&handles[e], nodes[e]), 0);
  }
  ToviHandle crowd;
  ASSERT_EQ(Tovi::BindFunction(&crowd, request("Crowd", 4)), 0);
  const int32_t first[] = {3};
  const int32_t second[] = {9};
  ToviCall* call = nullptr;
  // The call itself gives begin and then an update with its first value, 3; the post gives update
  // 9 and the release gives end.
  ASSERT_EQ(Tovi::CallFunction(&crowd, first, &call), 0);
  ASSERT_EQ(Tovi::PostToInstance(call, second), 0);
  ASSERT_EQ(Tovi::ReleaseInstance(call), 0);
  EXPECT_EQ(Heard::log, (std::vector<std::string>{"begin", "update 3", "update 9", "end"}));
  EXPECT_EQ(TestAllocator::live, 0) << "the glue and the call are freed";
  ASSERT_EQ(SND_unbindmodule(), 0);
  EXPECT_EQ(SND_unbindmodule(), -4);
  Heard::log.clear();
  // The three listeners are still attached here, so an empty log can only come from the unbinding.
  ASSERT_EQ(Tovi::CallFunction(&crowd, first, &call), 0);
  ASSERT_EQ(Tovi::ReleaseInstance(call), 0);
  EXPECT_TRUE(Heard::log.empty()) << "unbound: the records no longer listen";
  ASSERT_EQ(SND_bindmodule(image.data(), image.size()), 0) << "the names are offsets again";
  ASSERT_EQ(SND_unbindmodule(), 0);
  for (int e = 0; e < 3; ++e) Tovi::RemoveEventListener(&handles[e], nodes[e]);
}

TEST_F(SoundProgramDescriptor, ADescriptorThatDoesNotFitItsSizeIsRefused) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(sndgen::CompileDescriptor("module 4 record Crowd begin B", &bytes, &error)) << error;
  // Patches a copy, so each case differs from the valid descriptor in one word only.
  auto withWord = [&](size_t at, uint32_t value) {
    std::vector<uint8_t> copy = bytes;
    std::memcpy(&copy[at], &value, 4);
    return copy;
  };
  const std::vector<std::vector<uint8_t>> cases = {
      std::vector<uint8_t>(bytes.begin(), bytes.begin() + 99),  // records past the end
      withWord(16 + 52, static_cast<uint32_t>(bytes.size())),   // a name past the end
      withWord(16 + 52, 20),                                     // a name inside the records
  };
  for (const auto& bad : cases) {
    HeapImage image(bad);
    EXPECT_EQ(SND_bindmodule(image.data(), image.size()), -8);
    // A refusal must leave the image byte for byte as it was, with no name offset already
    // rewritten.
    EXPECT_EQ(std::memcmp(image.data(), bad.data(), bad.size()), 0);
  }
  // -4 means nothing is bound: no refused descriptor stayed behind.
  EXPECT_EQ(SND_unbindmodule(), -4);
}

TEST(SoundProgramSeeds, TheDescriptorFuzzSeedIsWhatSndgenWrites) {
  std::vector<uint8_t> bytes;
  std::string error;
  ASSERT_TRUE(sndgen::CompileDescriptor(
      "module 4 record Crowd begin CrowdBegin update CrowdLevel end CrowdEnd record Quiet end CrowdEnd", &bytes, &error));
  ExpectFuzzSeed("descriptor", "sndgen-crowd.a1c", bytes);
}

}  // namespace
