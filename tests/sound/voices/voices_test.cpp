/*
 * Checks how the sound library hands out voices and how a playing voice changes over time. The
 * tests take voices with SND_allocvoices, act on them through the handle it fills in, move time on
 * with tick(), and then read the result from the voice itself or from the mixer's driver record.
 * Many expected indices count on a library with no sounds playing, where the first voice taken is
 * 0. Levels are compared in 16.16 fixed point, so 27 is written 27 << 16.
 */
#include <gtest/gtest.h>

#include <vector>

#include "sound/core/state.h"
#include "sound/mixer/mixer.h"
#include "sound/voices/voices.h"
#include "sound_fixture.h"

namespace {

class Voices : public SoundLibrary {
 protected:
  // Runs control ticks as the output does, under the lock.
  void tick(int count = 1) {
    // One hold covers the whole count, so the ticks run as a block with respect to other users of
    // the lock.
    SndLockHold hold;
    for (int i = 0; i < count; ++i) SND_controltick();
  }
  // Takes a voice index, not a handle, and gives the live voice, so tests can also set fields that
  // no call here sets.
  SndVoice& voice(int index) { return *SND_voice(index); }
};

TEST_F(Voices, FreeVoicesComeFirstTheLongestFreeFirst) {
  int32_t a, b, c;
  const int first = SND_allocvoices(1, 50, &a, 0, 4);
  const int second = SND_allocvoices(1, 50, &b, 0, 4);
  EXPECT_EQ(first, 0);
  EXPECT_EQ(second, 1);
  // Voices 2 and 3 have been free since the start; the tick makes voice 0's release fall later
  // than that.
  tick();
  SND_stopvoice(a);  // voice 0 is free again, but freed after 2 and 3 were
  EXPECT_EQ(SND_allocvoices(1, 50, &c, 0, 4), 2);
  EXPECT_EQ(SND_allocvoices(1, 50, &c, 0, 4), 3);
  // Voice 1 still plays at the same priority, yet the free voice 0 is taken rather than stealing
  // it.
  EXPECT_EQ(SND_allocvoices(1, 50, &c, 0, 4), 0);
}

TEST_F(Voices, AHandleNamesTheMasterAndGoesStaleWhenItsVoiceIsTakenAgain) {
  int32_t old, fresh;
  const int master = SND_allocvoices(1, 50, &old, 0, 1);
  // The low byte of a handle is the master's voice index. Both sounds here use voice 0, so the two
  // handles can differ only in the bits above it.
  EXPECT_EQ(old & 0xFF, master);
  EXPECT_EQ(SND_setvoicevolume(old, 40), master);
  EXPECT_EQ(SND_allocvoices(1, 50, &fresh, 0, 1), master) << "stolen";
  EXPECT_NE(fresh, old);
  EXPECT_EQ(SND_setvoicevolume(old, 40), -8);
  EXPECT_EQ(SND_setvoicevolume(-5, 40), -8);
  // Setting the low byte to 0xFF asks for voice 255, which must be refused before any voice is
  // looked up.
  EXPECT_EQ(SND_setvoicevolume(fresh | 0xFF, 40), -8) << "beyond the voice count";
}

// Stealing on a full range of two voices, the older first.
struct StealCase {
  const char* what;
  bool stealAtEqual;
  int older, younger;  // priorities in use
  int priority;        // of the new sound
  int result;          // voice taken, or -9
};

TEST_F(Voices, StealingByPriorityAndAge) {
  const StealCase cases[] = {
      {"equal priority, stealing on: the older loses", true, 50, 50, 50, 0},
      {"equal priority, stealing off: no voice", false, 50, 50, 50, -9},
      {"the lowest priority loses first", true, 60, 40, 50, 1},
      {"higher priorities stay", true, 60, 70, 50, -9},
      {"above 100 is never stolen", true, 101, 101, 127, -9},
      {"100 may be stolen", true, 100, 101, 127, 0},
  };
  for (const StealCase& c : cases) {
    SndConfig config;
    SND_getconfig(&config);
    snd.config.settings.stealAtEqualPriority = c.stealAtEqual ? 1 : 0;
    // Both voices become free together, so each case starts alike: the next sound must get voice 0
    // and the one after it voice 1.
    SND_stopallvoices();
    int32_t handle;
    ASSERT_EQ(SND_allocvoices(1, c.older, &handle, 0, 2), 0) << c.what;
    // A tick between the two sounds makes voice 0 the older, which decides the cases of equal
    // priority.
    tick();
    ASSERT_EQ(SND_allocvoices(1, c.younger, &handle, 0, 2), 1) << c.what;
    tick();
    // With 60 and 40 in use, a sound of 50 takes voice 1; with 60 and 70 it gets -9. A voice at
    // 101 stays even against 127, while one at 100 gives way.
    EXPECT_EQ(SND_allocvoices(1, c.priority, &handle, 0, 2), c.result) << c.what;
  }
}

TEST_F(Voices, ASixChannelSoundTakesSixVoicesUnderTheLowestIndex) {
  int32_t blocker, handle;
  // Occupying voice 0 moves the master to 1, so that a voice index and its channel number can't be
  // confused below.
  SND_allocvoices(1, 50, &blocker, 0, 32);  // voice 0
  const int master = SND_allocvoices(6, 50, &handle, 0, 32);
  EXPECT_EQ(master, 1);
  EXPECT_EQ(handle & 0xFF, 1);
  for (int channel = 1; channel < 6; ++channel) {
    const int index = voice(master).channelVoices[channel];
    EXPECT_EQ(index, master + channel);
    // Channel voices carry no handle of their own; the sound is reached through its master's
    // handle.
    EXPECT_EQ(voice(index).handle, -1);
    EXPECT_EQ(SND_voicemaster(index), master);
    EXPECT_EQ(SND_voicechannel(index), channel);
  }
  EXPECT_EQ(SND_voicechannel(master), 0);
  // Stealing one channel voice stops the whole sound.
  int32_t thief;
  // Voice 3 carries channel 2 of the sound. Taking it at priority 60 against 50 must also free the
  // master, 1, and the other channels, such as 5.
  EXPECT_EQ(SND_allocvoices(1, 60, &thief, 3, 4), 3);
  EXPECT_EQ(voice(master).state, SNDVOICE_FREE);
  EXPECT_EQ(voice(5).state, SNDVOICE_FREE);
  // Seven channels are refused as a bad argument, -8, and not as a shortage of voices, which is
  // -9.
  EXPECT_EQ(SND_allocvoices(7, 50, &handle, 0, 32), -8);
}

TEST_F(Voices, NotEnoughVoicesChangesNoVoice) {
  int32_t a, b;
  SND_allocvoices(1, 90, &a, 0, 2);
  SND_allocvoices(1, 10, &b, 0, 2);
  int32_t handle;
  // Voice 1 at priority 10 could be stolen, but voice 0 at 90 could not. The request for two must
  // fail before either is touched.
  EXPECT_EQ(SND_allocvoices(2, 50, &handle, 0, 2), -9);
  EXPECT_EQ(SND_setvoicevolume(b, 10), 1) << "the weaker sound still plays";
}

// Layers of one note: the group lives until its last layer ends.
TEST_F(Voices, AGroupOutlivesItsLeaderUntilTheLastLayerEnds) {
  const int group = SND_newgroup();
  ASSERT_GT(group, 0);
  int32_t leader, layer1, layer2;
  const int leaderVoice = SND_allocvoices(1, 50, &leader, 0, 32);
  SND_allocvoices(1, 50, &layer1, 0, 32);
  SND_allocvoices(1, 50, &layer2, 0, 32);
  // The last argument marks the leader, whose voice stays held for the group after its own audio
  // ends.
  SND_setvoicegroup(leader, group, true);
  SND_setvoicegroup(layer1, group, false);
  SND_setvoicegroup(layer2, group, false);
  EXPECT_NE(SND_newgroup(), group) << "an id in use is skipped";

  // Held to the end of the test, over the direct MIX_stop calls and the reads of voice state
  // between them.
  SndLockHold hold;
  MIX_stop(leaderVoice);  // the leader's own audio ends
  EXPECT_EQ(voice(leaderVoice).state, SNDVOICE_HELD);
  EXPECT_EQ(SND_setvoicevolume(leader, 30), leaderVoice) << "the handle still names the group";
  EXPECT_EQ(voice(leaderVoice).fadeLevel, 127 << 16) << "a held leader is not reached";
  EXPECT_EQ(voice(layer1 & 0xFF).fadeLevel, 30 << 16);
  MIX_stop(layer1 & 0xFF);
  EXPECT_EQ(voice(leaderVoice).state, SNDVOICE_HELD);
  MIX_stop(layer2 & 0xFF);
  EXPECT_EQ(voice(leaderVoice).state, SNDVOICE_FREE) << "freed with the last layer";
  EXPECT_EQ(voice(layer2 & 0xFF).state, SNDVOICE_FREE);
}

TEST_F(Voices, StoppingAGroupHandleStopsEveryLayer) {
  const int group = SND_newgroup();
  int32_t leader, layer;
  SND_allocvoices(1, 50, &leader, 0, 32);
  SND_allocvoices(1, 50, &layer, 0, 32);
  SND_setvoicegroup(leader, group, true);
  SND_setvoicegroup(layer, group, false);
  // The handle is the layer's, not the leader's: any member's handle stands for the whole group.
  SND_stopvoice(layer);
  EXPECT_EQ(voice(leader & 0xFF).state, SNDVOICE_FREE);
  EXPECT_EQ(voice(layer & 0xFF).state, SNDVOICE_FREE);
}

TEST_F(Voices, GroupIdsWrapFrom255To1) {
  int last = 0;
  // No voice joins a group here, so no id is skipped and 255 calls use up 1 to 255. 0 is never
  // given out.
  for (int i = 0; i < 255; ++i) last = SND_newgroup();
  EXPECT_EQ(last, 255);
  EXPECT_EQ(SND_newgroup(), 1);
}

TEST_F(Voices, PitchFactorsOfWholeOctaves) {
  const struct {
    int cents;
    // 4096 is unity, and every 1200 cents doubles or halves it.
    uint32_t factor;
  } cases[] = {{0, 4096}, {1200, 8192}, {-1200, 2048}, {2400, 16384}, {-2400, 1024}};
  for (const auto& c : cases) EXPECT_EQ(SND_pitchfactor(c.cents), c.factor) << c.cents;
}

// The fraction table of 1/256-octave steps, through the cents that land on each step.
TEST_F(Voices, PitchStepsFollowTheFractionTable) {
  const int steps[] = {0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 251, 252, 253, 254, 255};
  const int fractions[] = {0, 1, 2, 2, 3, 4, 4, 5, 6, 7, 7, 8, 250, 251, 253, 254, 255};
  for (size_t i = 0; i < std::size(steps); ++i) {
    // Finds the smallest number of cents that reaches the step; 13981 / 65536 is about 256 / 1200.
    // Step 1 needs 5 cents: 4 * 13981 is still below 65536, 5 * 13981 is 69905.
    int cents = 0;
    while (((cents * 13981) >> 16) < steps[i]) ++cents;
    // Step 3 has fraction 2, so its factor is 16 * 258 = 4128.
    EXPECT_EQ(SND_pitchfactor(cents), 16u * (256 + fractions[i])) << steps[i];
  }
  // Below unity the factor takes the step above, halved: -1 cent is step -1.
  EXPECT_EQ(SND_pitchfactor(-1), 4096u * (256 + 255) / 512);
}

TEST_F(Voices, SetPitchAppliesRatioTimesFactor) {
  int32_t handle;
  const int index = SND_allocvoices(1, 50, &handle, 0, 32);
  voice(index).basePitch = 1200;
  EXPECT_EQ(SND_setvoicepitch(handle, 4096), 0) << "the ratio is unchanged";
  // Half the ratio times the factor of 1200 cents: 2048 * 8192 / 4096 = 4096.
  EXPECT_EQ(SND_setvoicepitch(handle, 2048), index);
  EXPECT_EQ(voice(index).effectivePitch, 4096);
  EXPECT_EQ(MIX_driverrecord(index)->pitch, 4096);
  voice(index).basePitch = 2400;
  // The next result needs the factor of the new base pitch: 16384 * 16384 / 4096 is 65536, one too
  // many for 16 bits. The old factor, 8192, would give only 32768.
  voice(index).pitchFactor = 0;
  EXPECT_EQ(SND_setvoicepitch(handle, 0x4000), index);
  EXPECT_EQ(voice(index).effectivePitch, 0xFFFF) << "a product beyond 16 bits is held at the top";
}

TEST_F(Voices, AFadeMovesByItsStepAndStopsAtItsTarget) {
  int32_t handle;
  const int index = SND_allocvoices(1, 50, &handle, 0, 32);
  SND_fadevoice(handle, 4, 27);  // 127 -> 27: 25 a tick
  // The fifth tick must change nothing; one more step of 25 would give 2.
  const int levels[] = {102, 77, 52, 27, 27};
  for (int level : levels) {
    tick();
    EXPECT_EQ(voice(index).fadeLevel, level << 16);
  }
  EXPECT_EQ(voice(index).fadeStep, 0);
  EXPECT_NEAR(MIX_driverrecord(index)->gain, 27.0 * 127 * 127 / (127.0 * 127 * 127), 1e-6);
  SND_fadevoice(handle, 0, 127);  // no ticks count as one
  tick();
  EXPECT_EQ(voice(index).fadeLevel, 127 << 16);
  SND_fadevoice(handle, 10, 0);
  tick();
  SND_setvoicevolume(handle, 90);  // cancels the fade
  // More ticks than the fade had left, so a fade still running would have pulled the level down to
  // 0.
  tick(20);
  EXPECT_EQ(voice(index).fadeLevel, 90 << 16);
}

TEST_F(Voices, AnEnvelopeStepsThroughItsSegmentsAndEndsTheSound) {
  int32_t handle;
  const int index = SND_allocvoices(1, 50, &handle, 0, 32);
  // Each segment is a duration in ticks and the level to reach. The second climbs from 63 to 127
  // in 2 ticks, 32 a tick, which gives the 95 below.
  const SndEnvelopeSegment segments[] = {{4, 63}, {2, 127}};
  SND_setvoiceenvelope(handle, segments, 2);
  tick(4);
  EXPECT_EQ(voice(index).envelopeLevel, 63 << 16);
  EXPECT_EQ(voice(index).envelopeTicksLeft, 2) << "the second segment has begun";
  tick();
  EXPECT_EQ(voice(index).envelopeLevel, 95 << 16);
  EXPECT_NEAR(voice(index).gain, 95.0 / 127, 1e-6);
  EXPECT_EQ(voice(index).state, SNDVOICE_PLAYING);
  tick();
  EXPECT_EQ(voice(index).state, SNDVOICE_FREE) << "the last segment's last tick stops the sound";
}

TEST_F(Voices, ASegmentOf0TicksTakesItsStepInOneTick) {
  int32_t handle;
  const int index = SND_allocvoices(1, 50, &handle, 0, 32);
  const SndEnvelopeSegment segments[] = {{0, 20}, {0, 100}, {3, 40}};
  SND_setvoiceenvelope(handle, segments, 3);
  tick();
  EXPECT_EQ(voice(index).envelopeLevel, 20 << 16);
  tick();
  EXPECT_EQ(voice(index).envelopeLevel, 100 << 16);
  // The next segment is loaded in the same tick that ends the one before, so its 3 ticks are all
  // still to come.
  EXPECT_EQ(voice(index).envelopeTicksLeft, 3);
  tick(3);
  EXPECT_EQ(voice(index).envelopeLevel, 40 << 16);
  EXPECT_EQ(voice(index).state, SNDVOICE_FREE);
}

TEST_F(Voices, ANegativeDurationHoldsTheEnvelopeLevel) {
  int32_t handle;
  const int index = SND_allocvoices(1, 50, &handle, 0, 32);
  const SndEnvelopeSegment segments[] = {{2, 100}, {-1, 20}};
  SND_setvoiceenvelope(handle, segments, 2);
  tick(1000);
  EXPECT_EQ(voice(index).state, SNDVOICE_PLAYING);
  // The negative duration becomes 0x7FFFFFFF ticks. Of the 1000 run, 2 went to the first segment
  // and 998 to this one. Over so many ticks the way from 100 to 20 comes to less than one 16.16
  // unit a tick.
  EXPECT_EQ(voice(index).envelopeTicksLeft, 0x7FFFFFFF - 998);
  EXPECT_NEAR(voice(index).envelopeLevel >> 16, 100, 1);
}

TEST_F(Voices, GainMultipliesTheVolumeFactorsAndTheTables) {
  int32_t handle;
  const int index = SND_allocvoices(1, 50, &handle, 0, 32);
  SndVoice& v = voice(index);
  v.velocityVolume = 64;
  const int8_t table[] = {127, 0, 64};
  v.volumeTable = table;
  v.volumeTableLength = 3;
  // The position moves on before the table is read, so the first tick uses entry 1 and not entry
  // 0.
  tick();  // position 1: silent
  EXPECT_FLOAT_EQ(v.gain, 0.0f);
  tick();  // position 2
  EXPECT_NEAR(v.gain, 64.0 / 127 * 64.0 / 127, 1e-5);
  // The new master volume reaches the gain at once, without a tick.
  SND_setmastervolume(0);
  EXPECT_FLOAT_EQ(v.gain, 0.0f);
}

TEST_F(Voices, ThePitchTableModulatesAroundTheBasePitch) {
  int32_t handle;
  const int index = SND_allocvoices(1, 50, &handle, 0, 32);
  SndVoice& v = voice(index);
  // 64 is the centre and leaves the pitch alone; the depth is spread over 64 steps, so 127 gives
  // 63 * 1200 / 64 = 1181 cents.
  const int8_t table[] = {64, 127, 1};
  v.pitchTable = table;
  v.pitchTableLength = 3;
  v.pitchTableDepth = 1200;
  tick();  // entry 127: +1181 cents
  EXPECT_EQ(v.effectivePitch, SND_pitchfactor((127 - 64) * 1200 / 64));
  tick();  // entry 1: -1181 cents
  EXPECT_EQ(v.effectivePitch, SND_pitchfactor((1 - 64) * 1200 / 64));
  // The position wraps to entry 0, the centre, and the pitch is back at unity.
  tick();
  EXPECT_EQ(v.effectivePitch, 4096);
}

TEST_F(Voices, DirectionClampsTheElevationAndAddsTheOffset) {
  int32_t handle;
  const int index = SND_allocvoices(1, 50, &handle, 0, 32);
  voice(index).directionOffset = 0x1000;
  SND_setvoicedirection(handle, 0xF800, 0x7000);
  // The azimuth wraps at 16 bits: 0xF800 + 0x1000 = 0x10800, kept as 0x0800. The elevation is
  // clamped instead.
  EXPECT_EQ(voice(index).azimuth, 0x0800);
  EXPECT_EQ(voice(index).elevation, 0x3FFF);
  SND_setvoicedirection(handle, 0, -0x7000);
  EXPECT_EQ(voice(index).elevation, -0x4000);
  // Adding 256 keeps the voice index but changes the bits above it, so the handle matches no
  // sound.
  EXPECT_EQ(SND_setvoicetimestretch(handle + 256, 2048), 0) << "a bad handle is no failure here";
  EXPECT_EQ(SND_setvoicegains(handle, nullptr), -7) << "not a software voice yet";
}

TEST_F(Voices, TheSourceDirectionsOfAStereoPairSitWideOnStereo) {
  // Directions divide a circle into 65536 parts, so 0xC000 and 0x4000 lie a quarter turn to either
  // side of 0, and 0x8000 lies opposite it.
  EXPECT_EQ(SND_sourcedirection(2, 0), 0xC000);
  EXPECT_EQ(SND_sourcedirection(2, 1), 0x4000);
  EXPECT_EQ(SND_sourcedirection(3, 2), 0x8000);
  EXPECT_EQ(SND_sourcedirection(6, 5), 0);
  EXPECT_EQ(SND_sourcedirection(7, 0), 0);
}

TEST(SoundRandom, DrawsFromTheSeededWords) {
  SND_seedrandom(0);
  const uint32_t draws[] = {0x559A51ED, 0x274EA7F5, 0xE827F7E0, 0x76B65632};
  for (uint32_t draw : draws) EXPECT_EQ(SND_random(), draw);
  SND_seedrandom(5);
  // The draw is 30 above the first one for seed 0, six times the seed of 5.
  EXPECT_EQ(SND_random(), 0x559A520Bu) << "the addend goes into every word";
}

}  // namespace
