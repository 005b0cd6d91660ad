/*
 * Renders blocks through the mixer and compares the interleaved left and right 16-bit frames with
 * gains worked out in double. A sound comes from the fixture's start(), from a sample record or
 * from a stream feed; mix() then renders it, and changes made between two mixes show in the next
 * one. Gains and directions set before the start hold from the first frame, while later changes
 * ramp over 16 frames. Voice and mixer slot have separate states: a stopped voice is free at once
 * while its last value still fades out.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <numbers>
#include <utility>
#include <vector>

#include "mixer_fixture.h"
#include "sound/mixer/mixer_state.h"
#include "sound/dsp/dsp.h"
#include "sound/fx/description.h"

namespace {

class Mixer : public MixerLibrary {
 protected:
  static int rounded(double v) { return static_cast<int>(std::nearbyint(v)); }
  // A stereo pair placed hard left (channel 0) and hard right (channel 1).
  int allocateWidePair() {
    const int voice = allocate(2);
    snd.voices[voice].channelDirections[0] = 0xC000;
    snd.voices[voice].channelDirections[1] = 0x4000;
    return voice;
  }
};

// Reference pan gain in double: the table's formula for two speakers.
double stereoGain(int speaker, int index) {
  const double d = index * 256.0, a0 = 0x4000, a1 = 0xC000;
  double m;
  int sinSpeaker;
  // Across this half m falls from a quarter turn at 0x4000 to 0 at 0xC000, so speaker 0 is loudest
  // at 0x4000 and speaker 1 at 0xC000. Speaker 0 is thus the right side, although right is the
  // second sample of an output frame.
  if (d > a0 && d < a1) {
    m = (d - a1) / (a0 - a1) * std::numbers::pi / 2;
    sinSpeaker = 0;
  } else {
    // The other half runs from 0xC000 through 0 to 0x4000. Directions from 0xC000 up are moved
    // down by 0xFFFF to make it one unbroken range starting at h = -16383. Index 0 lies 16383 /
    // 32767 along it, almost exactly in the middle, which gives both speakers 181.
    const double h = a1 - 0xFFFF;
    m = (d >= a1 ? (d - 0xFFFF) - h : d - h) / (a0 - h) * std::numbers::pi / 2;
    sinSpeaker = 0;
  }
  const double g = speaker == sinSpeaker ? std::sin(m) : std::cos(m);
  // Keeps the high byte of a 16-bit gain, so full gain is 255 and expected levels are divided by
  // 255.
  return std::floor(std::round(g * 65535) / 256);
}

TEST_F(Mixer, SpeakerGainTableFollowsTheSineLaw) {
  EXPECT_EQ(SND_speakergain(0, 0), 181);
  EXPECT_EQ(SND_speakergain(1, 0), 181);
  EXPECT_EQ(SND_speakergain(0, 0x40), 255);
  EXPECT_EQ(SND_speakergain(1, 0x40), 0);
  EXPECT_EQ(SND_speakergain(1, 0xC0), 255);
  for (int i = 0; i < 256; ++i)
    for (int s = 0; s < 2; ++s) EXPECT_NEAR(SND_speakergain(s, i), stereoGain(s, i), 1) << s << " " << i;
}

TEST_F(Mixer, MonoSoundAtTheCentreMixesAt181Of255OnBothSides) {
  const std::vector<int16_t> pcm(600, 1000);
  const int voice = start(pcm);
  const std::vector<int16_t> out = mix(300);
  // 1000 x 181 / 255 is 709.8, so 710 is due on both sides from frame 0: a new sound does not ramp
  // up from zero.
  const int expect = rounded(1000.0 * 181 / 255);
  for (int k = 0; k < 300; ++k) {
    ASSERT_EQ(out[2 * k], expect) << k;
    ASSERT_EQ(out[2 * k + 1], expect) << k;
  }
  EXPECT_EQ(MIX_position(voice), 304) << "the resampler reads four samples ahead";
}

TEST_F(Mixer, AzimuthQuarterTurnPlaysOnTheRightOnly) {
  const std::vector<int16_t> pcm(600, 1000);
  const int voice = start(pcm);
  {
    SndLockHold hold;
    snd.voices[voice].azimuth = 0x4000;
    // The new azimuth reaches the speaker gains through this call, and they then move over 16
    // frames. The short mix below uses those up, so that the exact values 0 and 1000 can be asked
    // for afterwards.
    MIX_setdirection(voice);
  }
  mix(16);  // the ramp
  const std::vector<int16_t> out = mix(64);
  for (int k = 0; k < 64; ++k) {
    ASSERT_EQ(out[2 * k], 0);
    ASSERT_EQ(out[2 * k + 1], 1000);
  }
}

TEST_F(Mixer, GainChangeRampsOverSixteenFramesReaching16Of17) {
  const std::vector<int16_t> pcm(600, 1000);
  const int voice = start(pcm);
  mix(32);
  {
    SndLockHold hold;
    snd.voices[voice].gain = 0.25f;
    MIX_applygain(voice);
  }
  const std::vector<int16_t> out = mix(32);
  const double from = 181.0 / 255, to = 0.25 * 181 / 255;
  for (int k = 0; k < 32; ++k) {
    // Frame k stands k + 1 seventeenths of the way. The level goes from 709.8 to 678.5 in frame 0
    // and to 208.8 in frame 15, then takes the last step to the target of 177.5 in frame 16.
    const double g = k < 16 ? from + (to - from) * (k + 1) / 17 : to;
    ASSERT_NEAR(out[2 * k], 1000 * g, 0.5001) << k;
  }
}

TEST_F(Mixer, StoppedSlotFadesItsLastValueOutAndReleasesTheVoice) {
  const std::vector<int16_t> pcm(600, 1000);
  const int voice = start(pcm);
  mix(40);
  {
    SndLockHold hold;
    MIX_stop(voice);
  }
  // The voice can be used again at once, before the fade below has been rendered.
  EXPECT_EQ(snd.voices[voice].state, SNDVOICE_FREE);
  const std::vector<int16_t> out = mix(32);
  const double last = 1000.0 * 181 / 255;
  for (int k = 0; k < 32; ++k) {
    // The fade starts from the last output value, 709.8, and not from new samples: 668.0 in frame
    // 0, 41.8 in frame 15, then silence.
    const double expect = k < 16 ? last * (16 - k) / 17 : 0;
    ASSERT_NEAR(out[2 * k], expect, 0.5001) << k;
  }
}

TEST_F(Mixer, OneShotSoundEndsItsSlotAndFreesItsVoice) {
  const std::vector<int16_t> pcm(100, 2000);
  const int voice = start(pcm);
  const std::vector<int16_t> out = mix(128);
  EXPECT_EQ(out[2 * 99], rounded(2000.0 * 181 / 255));
  // The sound has only 100 frames, so the rest of the block is silent straight away, with no fade
  // after the natural end.
  EXPECT_EQ(out[2 * 100], 0);
  // A slot that runs out within a block still counts as playing after it. The next mix finds
  // nothing left and then frees both the slot and the voice.
  EXPECT_EQ(MIX_slot(voice)->state, MIXSLOT_PLAYING);
  mix(128);
  EXPECT_EQ(MIX_slot(voice)->state, MIXSLOT_FREE);
  EXPECT_EQ(snd.voices[voice].state, SNDVOICE_FREE);
}

TEST_F(Mixer, PitchBuildsAResamplerFromTheRateFactor) {
  std::vector<int16_t> pcm(2000);
  for (size_t i = 0; i < pcm.size(); ++i) pcm[i] = static_cast<int16_t>(i * 10);
  const int voice = start(pcm, 1, 0, 22050);
  const auto* resampler = reinterpret_cast<const SndResampler*>(MIX_slot(voice)->resampler);
  ASSERT_NE(resampler, nullptr);
  // The rate is a 16.16 fixed-point factor and 4096 is the normal pitch: half the output rate
  // gives 32768, or 0.5.
  EXPECT_EQ(resampler->rate, 0x8000u);  // 4096 × 22050 × 16 / 44100
  {
    SndLockHold hold;
    MIX_setpitch(voice, 0xFFFF);
  }
  // The pitch of 0xFFFF is nearly 16 times normal, which at half rate would be a factor of 8. The
  // limit holds it at 4.0, and the same resampler takes the new rate.
  EXPECT_EQ(resampler->rate, 0x40000u) << "held at 4.0";
}

TEST_F(Mixer, FiltersComeAndGoWithTheirCutoffs) {
  const std::vector<int16_t> pcm(600, 1000);
  const int voice = start(pcm);
  SndLockHold hold;
  MIX_setlowpass(voice, 4000);
  const auto* lowpass = reinterpret_cast<const SndLowpass*>(MIX_slot(voice)->lowpass);
  ASSERT_NE(lowpass, nullptr);
  // w = rint(44100 × 4000 / 22050) / 44100 = 8000 / 44100.
  EXPECT_NEAR(lowpass->b, 8000.0 / 44100, 1e-6);
  // A low-pass at half the output rate, or a high-pass at 0 Hz, has nothing to cut, so the unit
  // leaves the chain and its pointer in the slot becomes null.
  MIX_setlowpass(voice, 22050);
  EXPECT_EQ(MIX_slot(voice)->lowpass, nullptr);
  MIX_sethighpass(voice, 200);
  ASSERT_NE(MIX_slot(voice)->highpass, nullptr);
  EXPECT_NEAR(reinterpret_cast<const SndNineTap*>(MIX_slot(voice)->highpass)->q, 400.0 / 44100, 1e-7);
  MIX_sethighpass(voice, 0);
  EXPECT_EQ(MIX_slot(voice)->highpass, nullptr);
  // The chain stays in priority order: low-pass, high-pass, resampler, source.
  MIX_setlowpass(voice, 1000);
  // The high-pass is added last but lands between the low-pass and the resampler: priority decides
  // the place, not the order of the calls.
  MIX_sethighpass(voice, 100);
  std::vector<int> priorities;
  // The chain starts at the output end, and inputA leads from unit to unit back to the source.
  for (const SndUnit* u = MIX_slot(voice)->chain; u; u = u->inputA) priorities.push_back(u->priority);
  EXPECT_EQ(priorities, (std::vector<int>{40, 80, 160, 240}));
}

TEST_F(Mixer, SixChannelSoundFoldsOntoStereo) {
  const std::vector<int16_t> pcm(600, 1000);
  const int voice = start(pcm, 6);
  // Down-mix case 3: front left and back left at 0xE000, centre at 0, front
  // and back right at 0x2000, the sixth channel dropped.
  const int expectIndex[5] = {0xE0, 0x00, 0x20, 0x20, 0xE0};
  for (int c = 0; c < 6; ++c) {
    // The first channel lives in the voice itself; the other channels have voices of their own,
    // listed in channelVoices.
    const int channelVoice = c == 0 ? voice : snd.voices[voice].channelVoices[c];
    const MixDriverRecord* record = MIX_driverrecord(channelVoice);
    for (int s = 0; s < 2; ++s) {
      // The test for c == 5 has to come first, because the index table has no sixth entry.
      const double expect = c == 5 ? 0.0 : stereoGain(s, expectIndex[c]) / 255;
      EXPECT_NEAR(record->speakerGains[s], expect, 1.0 / 255) << c << " " << s;
    }
  }
  // Index 0xE0 gives 236 for speaker 1 and 97 for speaker 0, and speaker 1 is the left side.
  EXPECT_GT(MIX_driverrecord(voice)->speakerGains[1], MIX_driverrecord(voice)->speakerGains[0]) << "front left";
}

TEST_F(Mixer, DriverChoiceWithTheSoftwareEntry) {
  const struct {
    uint16_t wishes;
    int channels;
    // In these rows a wish made of bits found in 0x24 gets the software entry 0x24; 0x10 and 0x80
    // lie outside it and get -9.
    int result;
  } cases[] = {{0, 1, 0x24}, {0x04, 2, 0x24}, {0x10, 1, -9}, {0x80, 1, -9}, {0x20, 1, 0x24}};
  for (const auto& c : cases) EXPECT_EQ(SND_choosedriver(c.wishes, c.channels), c.result) << c.wishes;
}

TEST_F(Mixer, DisabledEffectZeroesEverySend) {
  const std::vector<int16_t> pcm(600, 1000);
  const int voice = start(pcm);
  snd.voices[voice].sendLevel = 127;
  snd.voices[voice].sendScale = 127;
  // An empty description will do, since only the send levels are checked and nothing is rendered.
  const std::vector<uint8_t> empty = FX_write(FxDescription{});
  EXPECT_EQ(SND_seteffect(0x10, 100, 1, empty.data(), empty.size(), 0), 0);
  // The levels were written straight into the voice, so this shows that setting the effect
  // recomputes the send of a voice already playing. It also gives the zero below something to
  // change.
  EXPECT_GT(snd.voices[voice].effectiveSend, 0);
  EXPECT_EQ(SND_seteffect(0x10, 100, 0, nullptr, 0, 0), 0);
  EXPECT_EQ(MIX_sendscale(0), 0);
  EXPECT_EQ(snd.voices[voice].effectiveSend, 0);
  EXPECT_EQ(MIX_slot(voice)->targetSend, 0.0f);
}

TEST_F(Mixer, SampleVoicePlaysEachChannelFromItsOffsetInTheBlock) {
  // Two 16-bit channels of 100 frames in a block of 456 bytes: 1000 at 0, -500 at 256.
  std::vector<uint8_t> block(456, 0);
  for (int k = 0; k < 100; ++k) {
    const int16_t left = 1000, right = -500;
    std::memcpy(&block[2 * k], &left, 2);
    std::memcpy(&block[256 + 2 * k], &right, 2);
  }
  SndSampleRecord record{};
  record.format = 8;
  record.channels = 2;
  record.sampleRate = 44100;
  record.sampleFrames = 100;
  // The second channel runs from 256 over 100 frames of 2 bytes and ends exactly at 456, the end
  // of the block.
  record.dataOffset[1] = 256;
  SndLockHold hold;
  const int voice = allocateWidePair();
  // Each case spoils a fresh copy of the good record. Offset 257 ends at 457, one byte too far;
  // 229 frames need 458 bytes; offset 0xFFFFFFF0 plus 200 wraps to 184 in 32 bits and would then
  // seem to fit; the loop offset 457 starts past the end.
  const struct {
    const char* what;
    void (*spoil)(SndSampleRecord&);
  } refused[] = {
      {"second channel one byte past the block", [](SndSampleRecord& r) { r.dataOffset[1] = 257; }},
      {"first channel's frames over the second's end", [](SndSampleRecord& r) { r.sampleFrames = 229; }},
      {"offset beyond the block", [](SndSampleRecord& r) { r.dataOffset[0] = 0xFFFFFFF0u; }},
      {"loop body beyond the block", [](SndSampleRecord& r) { r.loopEnd = 50, r.loopOffset[1] = 457; }},
      {"channel count not the voice's", [](SndSampleRecord& r) { r.channels = 1; }},
  };
  for (const auto& c : refused) {
    SndSampleRecord bad = record;
    c.spoil(bad);
    EXPECT_EQ(SND_samplevoice(voice, bad, block.data(), static_cast<uint32_t>(block.size()), {}), SNDERR_BADHANDLE)
        << c.what;
    // A refusal must leave the slot untouched, since the same voice is tried again in the next
    // case and finally with the good record.
    EXPECT_EQ(MIX_slot(voice)->state, MIXSLOT_FREE) << c.what;
  }
  ASSERT_EQ(SND_samplevoice(voice, record, block.data(), static_cast<uint32_t>(block.size()), {}), 0);
  const std::vector<int16_t> out = mix(64);
  for (int k = 0; k < 64; ++k) {
    ASSERT_EQ(out[2 * k], 1000) << k;
    ASSERT_EQ(out[2 * k + 1], -500) << k;
  }
}

// A sound started through the library's own calls sounds at once, at the
// gain of its volume factors (here a velocity of 64 of 127), with no fade or
// envelope step needed first.
TEST_F(Mixer, ASampleStartedOnFreshVoicesSoundsAtItsVolumeAtOnce) {
  const std::vector<int16_t> pcm(200, 1000);
  SndSampleRecord record{};
  record.format = 8;
  record.channels = 1;
  record.sampleRate = 44100;
  record.sampleFrames = 200;
  SndLockHold hold;
  int32_t handle;
  const int voice = SND_allocvoices(1, 50, &handle, 0, snd.voiceCount);
  ASSERT_GE(voice, 0);
  // Written before the start, so it is already part of the first gain.
  snd.voices[voice].velocityVolume = 64;
  ASSERT_EQ(SND_samplevoice(voice, record, reinterpret_cast<const uint8_t*>(pcm.data()), 400, {}), 0);
  const std::vector<int16_t> out = mix(64);
  // 1000 x 64 / 127 x 181 / 255 is 357.7, so 358 is due from frame 0.
  const int expect = rounded(1000.0 * 64 / 127 * 181 / 255);
  for (int k = 0; k < 64; ++k) {
    ASSERT_EQ(out[2 * k], expect) << k;
    ASSERT_EQ(out[2 * k + 1], expect) << k;
  }
}

// A caller's unit that doubles what it pulls and remembers the channel it was made for.
struct Doubler {
  // Has to stay the first member: init and process receive a SndUnit pointer and cast it to the
  // whole Doubler.
  SndUnit unit;
  int channel;
  static inline std::vector<int> made;
  static void init(SndUnit* unit, void*, int channel) {
    reinterpret_cast<Doubler*>(unit)->channel = channel;
    made.push_back(channel);
  }
  static int process(SndUnit* unit, int count, float* scratch, float* output, int) {
    // The pull may return fewer samples than asked for, so only that many are doubled, and the
    // same count is passed on to the caller.
    const int result = SND_pull(unit, count, scratch, output);
    for (int i = 0; i < result; ++i) output[i] *= 2.0f;
    return result;
  }
};

TEST_F(Mixer, AVoiceUnitJoinsTheChainOfEveryChannel) {
  const std::vector<int16_t> pcm(600, 400);
  // The list is static and outlives a test, so it is emptied before the units are counted.
  Doubler::made.clear();
  // The size passed is that of the whole Doubler, which leaves room for channel behind the unit.
  // Priority 30 is lower than the filters' 40 and 80.
  const SndUserUnit doubler{sizeof(Doubler), 30, Doubler::init, nullptr, Doubler::process, nullptr};
  const int voice = start(pcm, 2);
  const int32_t handle = snd.voices[voice].handle;
  EXPECT_EQ(SND_setvoiceunit(handle, &doubler), voice);
  EXPECT_EQ(Doubler::made, (std::vector<int>{0, 1}));
  for (int c = 0; c < 2; ++c) {
    const MixSlot* slot = MIX_slot(MIX_channelvoice(voice, c));
    EXPECT_EQ(slot->chain->process, Doubler::process) << "priority 30 comes first, at the output end";
  }
  const std::vector<int16_t> out = mix(64);
  // Both channels at the centre, each doubled.
  const int expect = rounded(2 * 800.0 * 181 / 255);
  for (int k = 0; k < 64; ++k) {
    ASSERT_EQ(out[2 * k], expect) << k;
    ASSERT_EQ(out[2 * k + 1], expect) << k;
  }
  EXPECT_EQ(SND_setvoiceunit(handle + 256, &doubler), SNDERR_BADHANDLE);
  EXPECT_EQ(SND_setvoiceunit(handle, nullptr), SNDERR_BADHANDLE);
  snd.voices[voice].driverFlags = 0x31;  // a hardware voice
  EXPECT_EQ(SND_setvoiceunit(handle, &doubler), SNDERR_DRIVER);
  // Still the two units of the first call: none of the three refused calls made another one.
  EXPECT_EQ(Doubler::made.size(), 2u);
}

// A stream feed for two sub-channels: one block each of 64 samples, 1000 on
// channel 0 and -500 on channel 1, recording who asked and what was reported.
struct TwoChannelFeed {
  // The callbacks are lambdas without captures, so whatever they remember has to be static.
  static inline std::vector<std::pair<int, int>> asked;
  static inline int reported[2];
  static inline bool given[2];
  static inline std::vector<int16_t> blocks[2] = {std::vector<int16_t>(64, 1000), std::vector<int16_t>(64, -500)};
  // The three callbacks hand out the next block, take the number of samples played, and tell how
  // many samples are still to come. The last one says 64 until the block is given and 0
  // afterwards.
  static constexpr SndStreamFeed feed = {
      [](int master, int channel, const void** data, int* samples, uint32_t* bytes, bool*) {
        asked.push_back({master, channel});
        // Returning false means there is no block now; each channel gets its single block just
        // once.
        if (channel > 1 || given[channel]) return false;
        given[channel] = true;
        *data = blocks[channel].data();
        *samples = 64;
        *bytes = 128;
        return true;
      },
      [](int, int channel, int samples) { reported[channel] += samples; },
      [](int, int channel) { return given[channel] ? 0 : 64; }, nullptr};
};

TEST_F(Mixer, StreamedSoundTakesEachChannelsBlocksFromItsStreamByPlace) {
  // The static records would carry over from an earlier run in the same process, and a block
  // marked as given would never be handed out again.
  TwoChannelFeed::asked.clear();
  TwoChannelFeed::reported[0] = TwoChannelFeed::reported[1] = 0;
  TwoChannelFeed::given[0] = TwoChannelFeed::given[1] = false;
  SND_setstreamfeed(&TwoChannelFeed::feed);
  SndLockHold hold;
  const int voice = allocateWidePair();
  MixSoundData data{};
  data.format = 8;
  // With inMemory false the voice takes its samples from the feed, which is therefore installed
  // beforehand.
  data.inMemory = false;
  data.sampleRate = 44100;
  ASSERT_EQ(MIX_setupsound(voice, data), 0);
  const std::vector<int16_t> first = mix(32);
  EXPECT_EQ(first[2 * 31], 1000);
  EXPECT_EQ(first[2 * 31 + 1], -500);
  // The feed is asked with the master voice and the place of the channel, 0 or 1, not with the
  // voice number of the second channel. One question each is enough for the first 32 frames.
  EXPECT_EQ(TwoChannelFeed::asked, (std::vector<std::pair<int, int>>{{voice, 0}, {voice, 1}}));
  // The block runs dry in the second mix; the third pull reports its last samples and produces none.
  mix(32);
  mix(32);
  EXPECT_EQ(TwoChannelFeed::reported[0], 64);
  EXPECT_EQ(TwoChannelFeed::reported[1], 64);
  EXPECT_EQ(MIX_slot(voice)->state, MIXSLOT_PLAYING) << "a dry stream waits";
  // Takes the feed out again, so that later tests do not reach this one.
  SND_setstreamfeed(nullptr);
}

}  // namespace
