// Arena light colours (start values, what a change recomputes) and how a
// player is lit by the light followers and the goal lamps.
#include "cmn/render_qxgl/arena_lights.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "irradiance_at.h"

namespace {

// The light colours are static state shared by the whole test program. They are reset before a
// test, so that it starts from the known values, and after it, so that nothing leaks into the next
// one.
class ArenaLights : public ::testing::Test {
 protected:
  void SetUp() override { ArenaLightColours::Reset(); }
  void TearDown() override { ArenaLightColours::Reset(); }
};

void ExpectColour(const float* actual, float r, float g, float b, float a) {
  EXPECT_FLOAT_EQ(actual[0], r);
  EXPECT_FLOAT_EQ(actual[1], g);
  EXPECT_FLOAT_EQ(actual[2], b);
  EXPECT_FLOAT_EQ(actual[3], a);
}

// At the start each effective colour equals its base, because the master, record 0, is white and
// scaling by it changes nothing. This holds although the master itself is not enabled.
TEST_F(ArenaLights, StartValues) {
  const struct {
    float r, g, b, a;
    bool enabled;
  } start[ARENA_LIGHT_COLOURS] = {{1, 1, 1, 1, false},          {0.55f, 0.55f, 0.55f, 1, false},
                                  {0.66f, 0.66f, 0.66f, 1, true}, {0.55f, 0.55f, 0.55f, 1, true},
                                  {0.55f, 0.55f, 0.55f, 1, true}, {0.55f, 0.55f, 0.55f, 1, true},
                                  {1, 1, 0.55f, 0.25f, true}};
  for (int i = 0; i < ARENA_LIGHT_COLOURS; ++i) {
    const ArenaLightColour& record = ArenaLightColours::Get(i);
    ExpectColour(record.base, start[i].r, start[i].g, start[i].b, start[i].a);
    ExpectColour(record.effective, start[i].r, start[i].g, start[i].b, start[i].a);
    EXPECT_EQ(record.enabled != 0, start[i].enabled) << i;
  }
}

TEST_F(ArenaLights, SettingTheMasterRecomputesEveryEnabledRecord) {
  const float master[4] = {0.5f, 0.25f, 1.0f, 0.8f};
  // The house light is record 0, the master. An enabled record's effective colour is its base
  // times the master, channel by channel and alpha included: record 2 gives 0.66 * 0.5 = 0.33 for
  // red, and record 6 gives 0.25 * 0.8 = 0.2 for alpha.
  ArenaLightColours::Set(kArenaHouseLight, master, true);
  ExpectColour(ArenaLightColours::Get(0).effective, 0.5f, 0.25f, 1.0f, 0.8f);
  ExpectColour(ArenaLightColours::Get(1).effective, 0.55f, 0.55f, 0.55f, 1.0f);  // not enabled
  ExpectColour(ArenaLightColours::Get(2).effective, 0.33f, 0.165f, 0.66f, 0.8f);
  ExpectColour(ArenaLightColours::Get(6).effective, 0.5f, 0.25f, 0.55f, 0.2f);
  // A record set later is scaled by the master at once; the ads stay at their base.
  const float grey[4] = {0.4f, 0.4f, 0.4f, 1.0f};
  ArenaLightColours::Set(kArenaSeatsLight, grey, true);
  ExpectColour(ArenaLightColours::Get(4).effective, 0.2f, 0.1f, 0.4f, 0.8f);
  ArenaLightColours::Set(kArenaAdsLight, grey, false);
  ExpectColour(ArenaLightColours::Get(1).effective, 0.4f, 0.4f, 0.4f, 1.0f);
  // The index one past the end and -1 are ignored. Record 6, the last one, must keep the colour
  // computed from the master.
  ArenaLightColours::Set(ARENA_LIGHT_COLOURS, grey, true);
  ArenaLightColours::Set(-1, grey, true);
  ExpectColour(ArenaLightColours::Get(6).effective, 0.5f, 0.25f, 0.55f, 0.2f);
}

// Each follower shines in one channel only, red, green or blue, so a test can tell from a single
// byte which light was used. Lamps 0 and 1 are red at x = -90, lamps 2 and 3 green at x = 90, and
// odd lamps stand at positive z. All lamps start invisible; a test switches on what it needs.
PlayerLightingInputs Inputs() {
  PlayerLightingInputs in{};
  in.ambient.colour = {20, 30, 40, 255};
  in.player[0] = {{90, 0, 0, 255}, {0, 1000, 0, 1}};
  in.player[1] = {{0, 60, 0, 255}, {1000, 0, 0, 1}};
  in.player[2] = {{0, 0, 120, 255}, {0, 0, -1000, 1}};
  const float lampX[4] = {-90, -90, 90, 90}, lampZ[4] = {-4850, 4850, -4850, 4850};
  for (int i = 0; i < ARENA_GOAL_LAMPS; ++i) {
    in.lamps[i] = {{lampX[i], 520, lampZ[i], 1}, {static_cast<uint8_t>(i < 2 ? 255 : 0),
                                                  static_cast<uint8_t>(i < 2 ? 0 : 255), 0, 255},
                   false};
  }
  return in;
}

TEST_F(ArenaLights, WithEveryLampOffLightTwoComesFromTheThirdFollower) {
  const PlayerLightingInputs in = Inputs();
  PlayerLightSet set;
  LIGHT_LightPlayer(in, {0, 0, -4800, 1}, &set);
  EXPECT_EQ(set.colours[2].blue, 120);
  EXPECT_EQ(set.colours[2].red, 0);
  // A direction is the unit vector from the player to the light. From z = -4800 to z = -1000 it
  // points along positive z, although the light itself lies at negative z.
  EXPECT_NEAR(set.directions[2].z, 1.0f, 1e-6);  // toward (0, 0, -1000)
  EXPECT_EQ(set.colours[0].red, 90);
  EXPECT_NEAR(set.directions[0].y, 1000 / std::hypot(1000.0, 4800.0), 1e-5);
  EXPECT_EQ(set.colours[1].green, 60);
  EXPECT_EQ(set.ambient.red, 20);
  EXPECT_EQ(set.ambient.blue, 40);
}

TEST_F(ArenaLights, AGoalLampLightsOnlyStrictlyWithinItsRadius) {
  PlayerLightingInputs in = Inputs();
  in.lamps[3].visible = true;  // (90, 520, 4850), green
  const struct {
    float distance;
    bool lit;
  } cases[] = {{3250.0f, false}, {3249.9f, true}, {1625.0f, true}, {0.0f, true}};
  for (const auto& t : cases) {
    // Straight below the lamp at that distance (the lamp's height is 520).
    const Vector4 player{90.0f, 520.0f - t.distance, 4850.0f, 1.0f};
    PlayerLightSet set;
    LIGHT_LightPlayer(in, player, &set);
    if (t.lit) {
      EXPECT_EQ(set.colours[2].green, static_cast<uint8_t>(255 * (1.0 - t.distance / 3250.0))) << t.distance;
      EXPECT_EQ(set.colours[2].blue, 0);
      EXPECT_EQ(set.colours[2].alpha, 255);
      // At distance 0 there is no direction to normalise, and the fixed vector (1, 0, 0) is used
      // instead.
      EXPECT_NEAR(set.directions[2].y, t.distance > 0 ? 1.0f : 0.0f, 1e-5) << t.distance;
      EXPECT_NEAR(set.directions[2].x, t.distance > 0 ? 0.0f : 1.0f, 1e-5) << t.distance;
    } else {
      EXPECT_EQ(set.colours[2].blue, 120) << t.distance;
    }
  }
}

TEST_F(ArenaLights, TheFirstLitLampInOrderWins) {
  PlayerLightingInputs in = Inputs();
  in.lamps[1].visible = true;
  in.lamps[3].visible = true;
  Vector4 direction;
  LightColour colour;
  // The player stands right at lamp 3, yet lamp 1 is chosen from 180 units away: the search stops
  // at the first visible lamp in range, whatever the function's name suggests. The red is 255 * (1
  // - 180 / 3250) = 240.9, held as 240.
  EXPECT_EQ(LIGHT_NearestGoalLamp(in, {90, 520, 4850, 1}, &direction, &colour), 1);
  EXPECT_EQ(colour.red, static_cast<uint8_t>(255 * (1.0f - 180.0f / 3250.0f)));
}

TEST_F(ArenaLights, WithoutCapabilityEightTheAmbientIsRaisedByTheLights) {
  PlayerLightingInputs in = Inputs();
  in.brightenAmbient = true;
  in.ambient.colour = {250, 30, 40, 255};
  PlayerLightSet set;
  LIGHT_LightPlayer(in, {0, 0, 0, 1}, &set);
  EXPECT_EQ(set.ambient.red, 255);    // 250 + 30, clamped
  EXPECT_EQ(set.ambient.green, 50);   // 30 + 60 / 3
  // The third light has a blue of 120 and would raise this to 80 if it counted. Only the first two
  // lights are added to the ambient.
  EXPECT_EQ(set.ambient.blue, 40);
}

TEST_F(ArenaLights, TheSkinLampGreyIsTheLengthOfTheLampColourTruncatedToAByte) {
  const struct {
    LightColour colour;
    int grey;
  } cases[] = {{{255, 0, 0, 255}, 255}, {{0, 128, 0, 0}, 128},   {{3, 4, 0, 255}, 5},
               {{1, 1, 1, 255}, 1},     {{100, 100, 100, 255}, 173}, {{255, 255, 255, 255}, 255},
               {{0, 0, 0, 255}, 0}};
  // The length is taken over red, green and blue, without alpha: (3, 4, 0) gives 5 and (1, 1, 1)
  // gives 1.73, held as 1. White would be 441 and is held at 255.
  for (const auto& t : cases) EXPECT_EQ(LIGHT_SkinLampGrey(t.colour), t.grey) << int(t.colour.red);
}

// A player straight below green lamp 3 at a distance: the skin's block gains
// the lamp's grey (its falloff-scaled green) at the scale on the side facing
// up toward the lamp, a sixteenth of it facing down, nothing in alpha.
TEST_F(ArenaLights, AGoalLampLightsASkinFromItsSideOnlyStrictlyWithinItsRadius) {
  const struct {
    float distance;
    bool lampOn, lit;
  } cases[] = {{3250.0f, true, false}, {3249.9f, true, true}, {1625.0f, true, true}, {1625.0f, false, false}};
  constexpr float kScale = 1.5f;
  for (const auto& t : cases) {
    PlayerLightingInputs in = Inputs();
    in.lamps[3].visible = t.lampOn;  // (90, 520, 4850)
    const Vector4 player{90.0f, 520.0f - t.distance, 4850.0f, 1.0f};
    LightBlock start;
    // A start value other than zero shows that the lamp is added to the block and does not replace
    // what is there.
    for (auto& entry : start.entries)
      for (float& channel : entry) channel = 0.25f;
    LightBlock skin = start;
    EXPECT_EQ(LIGHT_AddGoalLampToSkin(in, player, kScale, &skin), t.lit) << t.distance;
    if (!t.lit) {
      EXPECT_EQ(std::memcmp(&skin, &start, sizeof skin), 0) << t.distance;
      continue;
    }
    // The lamp colour is cut to a byte before it is used, so the expected grey is cut as well: at
    // 1625 it is 127 / 255. At 3249.9 it is 0, and the call still reports a lit skin.
    const double grey = std::floor(255.0 * (1.0 - t.distance / 3250.0)) / 255.0;
    for (int c = 0; c < 3; ++c) {
      // Subtracting the irradiance of the starting block leaves the lamp's share alone.
      const double up = IrradianceAt(skin, 0, 1, 0, c) - IrradianceAt(start, 0, 1, 0, c);
      const double down = IrradianceAt(skin, 0, -1, 0, c) - IrradianceAt(start, 0, -1, 0, c);
      EXPECT_NEAR(up, kFacingLight * grey * kScale, 1e-4) << t.distance << " channel " << c;
      EXPECT_NEAR(down, kFacingAway * grey * kScale, 1e-4) << t.distance << " channel " << c;
    }
    for (int k = 0; k < 10; ++k) EXPECT_EQ(skin.entries[k][3], 0.25f) << k;
  }
  LightBlock untouched{};
  // With all lamps off the call returns before it touches the block, so even a null block is
  // accepted.
  EXPECT_FALSE(LIGHT_AddGoalLampToSkin(Inputs(), {0, 0, 0, 1}, kScale, nullptr));
  EXPECT_FALSE(LIGHT_AddGoalLampToSkin(Inputs(), {0, 0, 0, 1}, kScale, &untouched));
}

}  // namespace
