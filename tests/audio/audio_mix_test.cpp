/*
 * Checks the arithmetic that turns positions, game values and volume settings into the numbers
 * sent to the sound module. Position tests compare level and pan with hand-worked values and with
 * a second calculation in double precision. The later tests use the module fixture and read the
 * variables back after the update calls, once for each setting or module state. The listener and
 * the sound settings are global, so they are reset after use.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>

#include "audio/audio_mix.h"
#include "audio_module.h"
#include "platform/settings/settings.h"

namespace mix_test {

// The listener stays set between calls, so each test leaves it at the origin with heading 0, which
// the far source test relies on.
class AudioMixPosition : public ::testing::Test {
 protected:
  void TearDown() override {
    const float origin[3] = {0, 0, 0};
    AUDIO_SetListener(origin, 0.0f);
  }
};

// With no distance the source angle is 0 and only the heading remains, taken off and wrapped to 16
// bits: 65536 - 10430 = 55106.
TEST_F(AudioMixPosition, SourceAtTheListenerHasLevelZeroAndPanOfTheHeading) {
  const float at[3] = {120.0f, 3.0f, -400.0f};
  AUDIO_SetListener(at, 1.0f);
  int32_t level = -1, pan = -1;
  EXPECT_EQ(AUDIO_PositionToPanVolume(120.0f, 3.0f, -400.0f, &level, &pan), 0);
  EXPECT_EQ(level, 0);
  // heading units: truncated (1 / 2pi x 65535) = 10430.
  EXPECT_EQ(pan, (0 - 10430) & 0xFFFF);
}

// The level is the distance divided by 5: 6000 gives 1200, which is returned as it is, while the
// stored level stops at 1000.
TEST_F(AudioMixPosition, FarSourceIsClampedAndReturnsTheRawLevel) {
  int32_t level = -1, pan = -1;
  EXPECT_EQ(AUDIO_PositionToPanVolume(0.0f, 0.0f, 6000.0f, &level, &pan), 1200);
  EXPECT_EQ(level, 1000);
  // The source straight ahead along +z from the listener: dx 0, dz negative.
  EXPECT_EQ(pan, (-32768) & 0xFFFF);
}

// The same steps in double precision.
void modelPanLevel(const double listener[3], double heading, const double at[3], int32_t* level, int32_t* pan,
                   double* distance) {
  // Differences run from the source to the listener, so a source further along +z has a negative
  // dz and an angle of half a turn.
  const double dx = listener[0] - at[0], dy = listener[1] - at[1], dz = listener[2] - at[2];
  // The heading is truncated to whole units before it is subtracted; rounding the combined angle
  // once at the end could give a different pan.
  const int64_t units = static_cast<int64_t>(std::trunc(heading / (2 * M_PI) * 65535.0)) & 0xFFFF;
  const double angle = std::atan2(dx, dz);
  *pan = static_cast<int32_t>((static_cast<int64_t>(std::trunc(-(angle / M_PI * 32768.0))) - units) & 0xFFFF);
  *distance = std::sqrt(dx * dx + dy * dy + dz * dz);
  *level = std::min<int32_t>(static_cast<int32_t>(std::trunc(*distance)) / 5, 1000);
}

TEST_F(AudioMixPosition, RandomPositionsAgreeWithADoublePrecisionModel) {
  // A fixed seed makes a failing index repeatable.
  std::mt19937 random(136);
  std::uniform_real_distribution<float> coordinate(-3000.0f, 3000.0f);
  std::uniform_real_distribution<float> angle(0.0f, 6.28f);
  int compared = 0;
  for (int i = 0; i < 2000; ++i) {
    const float l[3] = {coordinate(random), coordinate(random) * 0.1f, coordinate(random)};
    const float heading = angle(random);
    const float s[3] = {coordinate(random), coordinate(random) * 0.1f, coordinate(random)};
    AUDIO_SetListener(l, heading);
    int32_t level, pan, expectLevel, expectPan;
    double distance;
    AUDIO_PositionToPanVolume(s[0], s[1], s[2], &level, &pan);
    const double dl[3] = {l[0], l[1], l[2]}, ds[3] = {s[0], s[1], s[2]};
    modelPanLevel(dl, heading, ds, &expectLevel, &expectPan, &distance);
    // Measures the difference around the circle, so 65535 against 0 counts as 1 and not as 65535.
    const int32_t panGap = std::abs(((pan - expectPan + 32768) & 0xFFFF) - 32768);
    // One unit is allowed because single precision may fall on the other side of a truncation.
    EXPECT_LE(panGap, 1) << i;
    // Off the rounding edges (a distance within a hundredth of a whole unit) the level is exact.
    if (std::abs(distance - std::round(distance)) < 0.01) continue;
    EXPECT_EQ(level, expectLevel) << i;
    ++compared;
  }
  // Makes sure the skipped positions stay few; about 2 percent, or 40 of 2000, are expected to lie
  // near a whole distance.
  EXPECT_GT(compared, 1900);
}

// The kinds run from 0 to 4, and a kind on either side of that range gives 0 instead of reading
// beyond the table.
TEST(AudioMixFactors, LevelFactorsByKind) {
  const float expected[] = {0.35f, 0.80f, 0.75f, 1.00f, 1.27f};
  for (int kind = 0; kind < 5; ++kind) EXPECT_EQ(AUDIO_GetLevelFactor(kind), expected[kind]);
  EXPECT_EQ(AUDIO_GetLevelFactor(-1), 0.0f);
  EXPECT_EQ(AUDIO_GetLevelFactor(5), 0.0f);
}

using AudioMix = AudioModuleTest;

// Each id maps its own value range to 0 to 1000 and clamps outside it: for id 80 a value of 40
// gives 0 and 90 gives 1000. Id 74 gives 1000 even for -3. Once the module is not ready the result
// is 0, for id 74 too.
TEST_F(AudioMix, IntensityRows) {
  struct Row {
    int32_t value, id, intensity;
  } rows[] = {{40, 80, 0},    {90, 80, 1000}, {35, 77, 813}, {5, 74, 1000}, {-3, 74, 1000}, {20, 86, 465},
              {95, 82, 1000}, {72, 82, 488},  {42, 91, 500}, {20, 94, 500}, {35, 96, 500},  {35, 95, 500},
              {70, 105, 999}, {10, 104, 0},   {25, 118, 500}, {-10, 106, 0}, {1000, 122, 1000}};
  for (const Row& r : rows) EXPECT_EQ(AUDIO_ScaleIntensity(r.value, r.id), r.intensity) << r.value << " " << r.id;
  AUDIO_ClearModuleReady();
  EXPECT_EQ(AUDIO_ScaleIntensity(90, 80), 0);
  EXPECT_EQ(AUDIO_ScaleIntensity(1, 74), 0);
}

struct VolumeRow {
  AudioVar variable;
  int32_t at0, at37, at100;
};

// The expected values follow from truncating at each step: setting 37 gives 37 x 32767 / 100 =
// 12123, and a music factor of 0.35 makes that 4243. Crowd values are first raised by 1.27 to
// 15396, of which 0.35 is 5388. At 100 the raised value would pass 32767, so it is clamped before
// the factor and BooVolume becomes 11468.
TEST_F(AudioMix, VolumeVariablesForSettings0_37_100) {
  // Each setting's variables: music (MusicVolume, menu loop, intro), crowd
  // (clamped from 1.27 x 32767) and effects, typed from the factor tables.
  const VolumeRow rows[] = {
      {AudioVar::MusicVolume, 0, 4243, 11468},          {AudioVar::send_menuloop_volume, 0, 4243, 11468},
      {AudioVar::send_intro_volume, 0, 5455, 14745},    {AudioVar::OhVolume, 0, 15396, 32767},
      {AudioVar::CrowdVolume_ram_, 0, 2771, 5898},      {AudioVar::BooVolume, 0, 5388, 11468},
      {AudioVar::CollisionVolume, 0, 8486, 22936},      {AudioVar::HornVolume, 0, 3636, 9830},
      {AudioVar::send_victory_volume, 0, 5455, 14745},  {AudioVar::send_fight_volume, 0, 12123, 32767},
      {AudioVar::send_puckboard_volume, 0, 8486, 22936}, {AudioVar::FESFXVolume, 0, 3636, 9830},
  };
  const SoundSettings saved = g_Settings.sound;
  for (int column = 0; column < 3; ++column) {
    const int setting = column == 0 ? 0 : column == 1 ? 37 : 100;
    g_Settings.sound.musicVolume = g_Settings.sound.crowdVolume = g_Settings.sound.soundVolume = setting;
    AUDIO_UpdateMusicLevel();
    AUDIO_UpdateVolumeVariables();
    for (const VolumeRow& r : rows) {
      const int32_t expected = column == 0 ? r.at0 : column == 1 ? r.at37 : r.at100;
      EXPECT_EQ(variable(r.variable), expected) << AUDIO_Descriptor(AUDIO_FUNCTION_COUNT + static_cast<int>(r.variable)).name
                                                << " at " << setting;
    }
  }
  g_Settings.sound = saved;
}

// With the module readied by 1, the same update calls leave MusicVolume and OhVolume at 0 although
// all settings are 100. The chant and menu loop variables are still written, at 0.30 and 0.35 of
// 32767.
TEST_F(AudioMix, FrontEndSetsOnlyItsShareOfEffects) {
  const SoundSettings saved = g_Settings.sound;
  g_Settings.sound.musicVolume = g_Settings.sound.crowdVolume = g_Settings.sound.soundVolume = 100;
  AUDIO_SetModuleReady(1);
  AUDIO_UpdateMusicLevel();
  AUDIO_UpdateVolumeVariables();
  EXPECT_EQ(variable(AudioVar::MusicVolume), 0);
  EXPECT_EQ(variable(AudioVar::OhVolume), 0);
  EXPECT_EQ(variable(AudioVar::ChantVolume), 9830);
  EXPECT_EQ(variable(AudioVar::send_crowd_chant_volume), 9830);
  EXPECT_EQ(variable(AudioVar::send_menuloop_volume), 11468);
  g_Settings.sound = saved;
}

}  // namespace mix_test
