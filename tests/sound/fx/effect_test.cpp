// The environment effect on a running library: the effect call builds,
// replaces and stops the graph over the voices' sends, and the mixer's close
// stops it.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <vector>

#include "mixer_fixture.h"
#include "sound/fx/description.h"
#include "sound/fx/graph.h"

namespace {

// input -> gain (code 1): a one-channel graph, copied to both sides of stereo.
std::vector<uint8_t> monoGain(int16_t gain) {
  FxDescription d;
  d.sections[0].units = {{FXKIND_INPUT, 0, {}}, {FXKIND_GAIN, 1, {gain, 0, 0}}};
  d.sections[0].connections = {{0, 1, 1, 1}};
  return FX_write(d);
}

class Effect : public MixerLibrary {
 protected:
  // A steady voice heard only through its send: dry level 0, send 127 x 127.
  int startSendOnly() {
    const int voice = start(pcm);
    SndLockHold hold;
    SndVoice& v = snd.voices[voice];
    v.dryLevel = 0;
    v.sendLevel = 127;
    v.sendScale = 127;
    MIX_applygain(voice);
    SND_applysend(voice);
    return voice;
  }
  // The left and right sample after the ramps of a change have passed.
  std::vector<int16_t> settled() {
    mix(32);
    const std::vector<int16_t> out = mix(64);
    return {out[2 * 40], out[2 * 40 + 1]};
  }
  // The send of a voice at send level and scale 127 with the bus at 127.
  static double sendGain() { return ((127 * 127 * 127) >> 6) / 32767.0; }
  const std::vector<int16_t> pcm = std::vector<int16_t>(20000, 1000);
};

TEST_F(Effect, EnabledEffectAddsTheGraphOfTheVoicesSendToBothSides) {
  startSendOnly();
  EXPECT_EQ(settled(), (std::vector<int16_t>{0, 0})) << "no effect, no send";
  const std::vector<uint8_t> fx = monoGain(128);
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, fx.data(), fx.size(), 0), 0);
  EXPECT_TRUE(FX_graphactive());
  EXPECT_EQ(FX_graphconfiguration(), 1);
  const int16_t expect = static_cast<int16_t>(std::nearbyint(1000 * sendGain() * 0.5));
  EXPECT_EQ(settled(), (std::vector<int16_t>{expect, expect}));
}

TEST_F(Effect, SecondDescriptionReplacesTheGraphAndDisablingStopsIt) {
  startSendOnly();
  const std::vector<uint8_t> half = monoGain(128), twice = monoGain(512);
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, half.data(), half.size(), 0), 0);
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, twice.data(), twice.size(), 0), 0);
  const int16_t expect = static_cast<int16_t>(std::nearbyint(1000 * sendGain() * 2));
  EXPECT_EQ(settled(), (std::vector<int16_t>{expect, expect}));
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 0, twice.data(), twice.size(), 0), 0);
  EXPECT_FALSE(FX_graphactive());
  EXPECT_EQ(settled(), (std::vector<int16_t>{0, 0}));
}

TEST_F(Effect, HardwareClassAloneLeavesTheGraphAlone) {
  const std::vector<uint8_t> fx = monoGain(256);
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, fx.data(), fx.size(), 0), 0);
  ASSERT_EQ(SND_seteffect(SNDFX_HARDWARE, 127, 0, nullptr, 0, 0), 0);
  EXPECT_TRUE(FX_graphactive());
  EXPECT_EQ(MIX_effectbus(SNDFX_HARDWARE)->enable, 0);
  // Neither class bit: both classes, so the graph goes.
  ASSERT_EQ(SND_seteffect(0, 127, 0, nullptr, 0, 0), 0);
  EXPECT_FALSE(FX_graphactive());
}

TEST_F(Effect, RefusedDescriptionsLeaveNoGraph) {
  const std::vector<uint8_t> fx = monoGain(256);
  const struct {
    const uint8_t* data;
    size_t size;
  } cases[] = {
      {nullptr, 0},                  // enabled with nothing to build
      {fx.data(), 0},                // the size is the description's bound
      {fx.data(), fx.size() - 1},    // one byte short of its last connection
  };
  for (const auto& c : cases) {
    ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, fx.data(), fx.size(), 0), 0);
    EXPECT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, c.data, c.size, 0), SNDERR_NOTAVAILABLE) << c.size;
    EXPECT_FALSE(FX_graphactive()) << c.size;
    std::vector<int16_t> out = mix(64);
    for (int16_t s : out) ASSERT_EQ(s, 0);
  }
}

TEST_F(Effect, GraphCallsOnTheRunningMixer) {
  startSendOnly();
  const std::vector<uint8_t> fx = monoGain(256);
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, fx.data(), fx.size(), 0), 0);
  // Built straight from the mixer's rate and planes, the graph runs as its post-mix stage.
  {
    SndLockHold hold;
    ASSERT_TRUE(SND_graphbuild(MIX_outputrate(), fx.data(), fx.size()));
  }
  const int16_t expect = static_cast<int16_t>(std::nearbyint(1000 * sendGain()));
  EXPECT_EQ(settled(), (std::vector<int16_t>{expect, expect}));
  {
    SndLockHold hold;
    SND_graphstop();
  }
  EXPECT_FALSE(FX_graphactive());
  EXPECT_EQ(settled(), (std::vector<int16_t>{0, 0}));
  SndLockHold hold;
  ASSERT_TRUE(SND_graphbuild(MIX_outputrate(), fx.data(), fx.size()));
}

// Twenty gains of 128 run the send out of any range: the effect falls silent
// and the dry part of the same voice plays on unchanged.
TEST_F(Effect, ARunawayGraphLeavesTheDryVoicesPlaying) {
  const int voice = startSendOnly();
  {
    SndLockHold hold;
    snd.voices[voice].dryLevel = 127;
    MIX_applygain(voice);
  }
  const std::vector<int16_t> dry = settled();
  ASSERT_NE(dry[0], 0);
  FxDescription d;
  d.sections[0].units = {{FXKIND_INPUT, 0, {}}};
  for (uint32_t k = 1; k <= 20; ++k) {
    d.sections[0].units.push_back({FXKIND_GAIN, static_cast<uint8_t>(k == 20), {32767, 0, 0}});
    d.sections[0].connections.push_back({k - 1, k, 1, 1});
  }
  const std::vector<uint8_t> fx = FX_write(d);
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, fx.data(), fx.size(), 0), 0);
  for (int block = 0; block < 4; ++block) EXPECT_EQ(settled(), dry) << block;
}

TEST_F(Effect, ShutdownStopsTheGraph) {
  const std::vector<uint8_t> fx = monoGain(256);
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, fx.data(), fx.size(), 0), 0);
  ASSERT_TRUE(FX_graphactive());
  SND_shutdown();
  EXPECT_FALSE(FX_graphactive());
  EXPECT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, fx.data(), fx.size(), 0), SNDERR_NOTRUNNING);
}

TEST_F(Effect, SoundStartedInAShortBlockWakesTheIdleGraph) {
  const std::vector<uint8_t> fx = monoGain(256);
  ASSERT_EQ(SND_seteffect(SNDFX_SOFTWARE, 127, 1, fx.data(), fx.size(), 0), 0);
  startSendOnly();
  // The whole block is the send's ramp; the graph hears it all the same.
  const std::vector<int16_t> out = mix(16);
  EXPECT_NE(out[2 * 15], 0);
}

}  // namespace
