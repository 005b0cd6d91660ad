/*
 * Checks how the library asks the device which speaker layouts it can open, and what it reports
 * afterwards. Each test creates a fake device, reloads the library to forget earlier results, sets
 * the device's answer and then makes the first call that probes. The parameterised test covers one
 * device answer per case; the plain tests cover the single run of the probe, a missing device and
 * the default settings.
 */
#include <gtest/gtest.h>

#include <ostream>
#include <vector>

#include "fake_audio.h"
#include "sound_reload.h"
#include "sound/core/sound.h"

namespace {

// What the probe finds for each answer of the device: its result and the
// layouts (mono, stereo, four speakers, six channels) that passed.
struct ProbeCase {
  const char* name;
  host::AudioOpenResult open;
  std::vector<int> channels;
  int result;
  int passed[SND_LAYOUTS];
  // The low-frequency channel is not counted, so six channels give 5. With no layout passed the
  // value is still 2, also when the device could not be opened.
  int mostSpeakers;
};

// GoogleTest finds this by argument type and prints the case's name instead of the bytes of the
// struct.
void PrintTo(const ProbeCase& c, std::ostream* out) { *out << c.name; }

class Probe : public ::testing::TestWithParam<ProbeCase> {};

TEST_P(Probe, AnswersTheDriverCheckForEachLayout) {
  const ProbeCase& c = GetParam();
  FakeAudioSystem audio;
  reloadSoundLibrary();
  // The answer must be set before the first check, since the probe's result is kept until the next
  // reload.
  audio.result = c.open;
  audio.channels = c.channels;
  for (int slot = 0; slot < SND_LAYOUTS; ++slot) {
    // 7 is neither answer, so a 0 or 1 afterwards proves that the check wrote the value even when
    // it returned an error.
    int available = 7;
    EXPECT_EQ(SND_drivercheck(slot, &available), c.result) << slot;
    EXPECT_EQ(available, c.passed[slot]) << slot;
  }
  SndConfig config;
  // The configuration is filled in although the probe failed; the checks below rely on that in the
  // error cases.
  EXPECT_EQ(SND_getconfig(&config), c.result);
  EXPECT_EQ(config.device.mostSpeakers, c.mostSpeakers);
  EXPECT_EQ(config.device.driverKindCount, 1);
  EXPECT_EQ(config.device.driverKinds[0], 0x24);
}

INSTANTIATE_TEST_SUITE_P(
    Answers, Probe,
    ::testing::Values(ProbeCase{"AllLayouts", host::AudioOpenResult::ok, {1, 2, 4, 6}, 0, {1, 1, 1, 1}, 5},
                      ProbeCase{"StereoOnly", host::AudioOpenResult::ok, {1, 2}, 0, {1, 1, 0, 0}, 2},
                      ProbeCase{"WrongFormat", host::AudioOpenResult::ok, {3}, 0, {0, 0, 0, 0}, 2},
                      ProbeCase{"NoDevice", host::AudioOpenResult::noDriver, {}, -10, {0, 0, 0, 0}, 2},
                      ProbeCase{"Allocated", host::AudioOpenResult::allocated, {}, -18, {0, 0, 0, 0}, 2},
                      ProbeCase{"Failed", host::AudioOpenResult::failed, {}, -1, {0, 0, 0, 0}, 2}),
    [](const ::testing::TestParamInfo<ProbeCase>& info) { return info.param.name; });

TEST(Probe, RunsOncePerProcess) {
  FakeAudioSystem audio;
  reloadSoundLibrary();
  int available = 0;
  EXPECT_EQ(SND_drivercheck(1, &available), 0);
  // The device now refuses, yet the second check still reports success and an available layout,
  // because it repeats the stored result.
  audio.result = host::AudioOpenResult::noDriver;
  EXPECT_EQ(SND_drivercheck(1, &available), 0);
  EXPECT_EQ(available, 1);
}

TEST(Probe, WithoutADeviceNoLayoutCanBeSelectedAndInitFails) {
  FakeAudioSystem audio;
  reloadSoundLibrary();
  audio.result = host::AudioOpenResult::noDriver;
  int available = 1;
  EXPECT_EQ(SND_drivercheck(1, &available), -10);
  EXPECT_EQ(available, 0);
  EXPECT_EQ(SND_driverselect(1), -5);
  std::vector<uint8_t> heap(0x10000);
  // With a valid heap in place, the -10 from SND_init comes from the missing device and not from
  // the heap.
  ASSERT_EQ(SND_setheap(0, heap.data(), static_cast<uint32_t>(heap.size())), 0);
  EXPECT_EQ(SND_init(0), -10);
  EXPECT_FALSE(SND_running());
}

TEST(Probe, DefaultsOfTheSettablePart) {
  FakeAudioSystem audio;
  reloadSoundLibrary();
  SndConfig config;
  ASSERT_EQ(SND_getconfig(&config), 0);
  const SndSettings& s = config.settings;
  EXPECT_EQ(s.randomSeedAddend, 0);
  EXPECT_EQ(s.bankSlots, 16);
  EXPECT_EQ(s.outputRate, 44100);
  EXPECT_EQ(s.softwareVoices, 32);
  EXPECT_EQ(s.hardwareVoices, 0);
  EXPECT_EQ(s.controlPeriodMs, -1);
  EXPECT_EQ(s.stealAtEqualPriority, 1);
  EXPECT_EQ(s.filterQuality, 25);
  EXPECT_EQ(s.streamChannels, 16);
  EXPECT_EQ(s.speakers, 2);
  EXPECT_EQ(s.lowFrequency, 0);
  EXPECT_EQ(config.device.lowestRate, 11025);
  EXPECT_EQ(config.device.highestRate, 48000);
  EXPECT_EQ(config.device.mostSoftwareVoices, 128);
  // Speaker angles by speaker count, as the library pans.
  const uint16_t angles[6][6] = {{0},
                                 {0x4000, 0xC000},
                                 {0x2AAA, 0x8000, 0xD555},
                                 {0x2000, 0x6000, 0xA000, 0xE000},
                                 {0, 0x2000, 0x6000, 0xA000, 0xE000},
                                 {0, 0x2000, 0x6000, 0xA000, 0xE000, 0}};
  // Row n belongs to n + 1 speakers, with a full turn as 0x10000: two speakers sit at 0x4000 and
  // 0xC000, 90 and 270 degrees. Entries left out of the table are zero and are compared too.
  for (int n = 0; n < 6; ++n)
    for (int i = 0; i < 6; ++i) EXPECT_EQ(s.speakerAngles[n][i], angles[n][i]) << n << " " << i;
}

}  // namespace
