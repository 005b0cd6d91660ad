/*
 * Feeds sound settings, many of them out of range, to SND_validateconfig and checks that it
 * corrects them in place. Each test starts from roomyConfig(), changes the fields its rule is
 * about, validates, then reads the result from the same SndConfig. Voice count, hardware use and
 * control step are read from the global snd, which outlasts a test, so those values mean something
 * only after the test's own call.
 */
#include <gtest/gtest.h>

#include "sound/core/state.h"

namespace {

// A device that allows every layout and more voices than the library's own
// limit, so that each rule shows on its own.
SndConfig roomyConfig() {
  SndConfig config{};
  // The values are positional, so reordering the fields of the device struct would shift these
  // limits.
  config.device = {11025, 48000, 1, 5, 255, 100, 0, 1, {0x24, 0, 0}};
  SndSettings& s = config.settings;
  s.outputRate = 44100;
  s.softwareVoices = 32;
  s.controlPeriodMs = -1;
  s.speakers = 2;
  s.streamChannels = 16;
  s.driverEntryCount = 1;
  s.driverEntries[0] = 0x24;
  return config;
}

struct SpeakerCase {
  int speakers, lowFrequency, mostSpeakers;
  int wantSpeakers, wantLowFrequency;
};

TEST(ConfigValidation, SpeakersAndTheLowFrequencyChannel) {
  const SpeakerCase cases[] = {
      {6, 0, 5, 5, 1},  // six speakers are five with the low-frequency channel
      {4, 1, 5, 4, 0},  // 4 and 2 speakers drop it
      {2, 1, 5, 2, 0},
      {5, 0, 5, 5, 0},
      {6, 0, 2, 2, 0},  // a stereo device keeps two
      {0, 0, 5, 1, 0},  // at least one
  };
  for (const SpeakerCase& c : cases) {
    SndConfig config = roomyConfig();
    config.device.mostSpeakers = static_cast<uint8_t>(c.mostSpeakers);
    config.settings.speakers = static_cast<uint8_t>(c.speakers);
    config.settings.lowFrequency = static_cast<uint8_t>(c.lowFrequency);
    SND_validateconfig(&config);
    // The message pairs the requested speakers with the device's limit, a pair unique in the
    // table, so a failure points to its row.
    EXPECT_EQ(config.settings.speakers, c.wantSpeakers) << c.speakers << "/" << c.mostSpeakers;
    EXPECT_EQ(config.settings.lowFrequency, c.wantLowFrequency) << c.speakers << "/" << c.mostSpeakers;
  }
}

TEST(ConfigValidation, VoiceCountsAreLimited) {
  SndConfig config = roomyConfig();
  config.device.mostSoftwareVoices = 128;
  config.settings.softwareVoices = 200;
  SND_validateconfig(&config);
  EXPECT_EQ(config.settings.softwareVoices, 128);
  EXPECT_EQ(snd.voiceCount, 128);

  // With hardware voices allowed, 200 + 100 become 256 in all.
  config = roomyConfig();
  // 200 + 100 is 44 over the limit. Only the sum is checked, so how the cut is shared between the
  // two kinds stays open.
  config.settings.softwareVoices = 200;
  config.settings.hardwareVoices = 100;
  config.settings.driverEntryCount = 2;
  config.settings.driverEntries[0] = 0x31;
  config.settings.driverEntries[1] = 0x24;
  SND_validateconfig(&config);
  EXPECT_EQ(config.settings.softwareVoices + config.settings.hardwareVoices, 256);
  EXPECT_EQ(snd.voiceCount, 256);
  EXPECT_TRUE(snd.hardwareInUse);
}

// 0x31 and 0x32 are dropped and 0x24 moves from index 2 to 0, so the kept entries stay packed from
// the front.
TEST(ConfigValidation, HardwareEntriesGoWithoutHardwareVoices) {
  SndConfig config = roomyConfig();
  config.settings.hardwareVoices = 0;
  config.settings.driverEntryCount = 3;
  config.settings.driverEntries[0] = 0x31;
  config.settings.driverEntries[1] = 0x32;
  config.settings.driverEntries[2] = 0x24;
  SND_validateconfig(&config);
  EXPECT_EQ(config.settings.driverEntryCount, 1);
  EXPECT_EQ(config.settings.driverEntries[0], 0x24);
  EXPECT_FALSE(snd.hardwareInUse);
}

// The step is 10 divided by the corrected period, not the requested one: 250 is cut to 100 and
// gives 0.1. A period of -1 selects 20 instead of being raised to 10.
TEST(ConfigValidation, ControlPeriodAndStep) {
  const struct {
    float period, want, step;
  } cases[] = {{-1, 20, 0.5f}, {5, 10, 1.0f}, {250, 100, 0.1f}, {40, 40, 0.25f}};
  for (const auto& c : cases) {
    SndConfig config = roomyConfig();
    config.settings.controlPeriodMs = c.period;
    SND_validateconfig(&config);
    EXPECT_EQ(config.settings.controlPeriodMs, c.want) << c.period;
    EXPECT_FLOAT_EQ(snd.controlStep, c.step) << c.period;
  }
}

TEST(ConfigValidation, RateStreamChannelsAndReverbStayWithinTheDevice) {
  SndConfig config = roomyConfig();
  config.settings.outputRate = 8000;
  config.settings.streamChannels = 40;
  config.settings.reverbWanted = 1;
  SND_validateconfig(&config);
  EXPECT_EQ(config.settings.outputRate, 11025);
  EXPECT_EQ(config.settings.streamChannels, 32);
  EXPECT_EQ(config.settings.reverbWanted, 0);
  // This pass reuses the corrected config, so only the rate is out of range now.
  config.settings.outputRate = 60000;
  SND_validateconfig(&config);
  EXPECT_EQ(config.settings.outputRate, 48000);
}

}  // namespace
