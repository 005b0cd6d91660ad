#pragma once
// Arena lighting baked into colours: the seven arena light colours that scale
// the arena models' materials (record 0, the house light, is the master the
// others are multiplied by), and how a player is lit by the arena's light
// followers and the four goal lamps.

#include <cstdint>

#include "cmn/render_qxgl/light_sets.h"
#include "platform/math/vecmath.h"

constexpr int ARENA_LIGHT_COLOURS = 7;
constexpr int ARENA_GOAL_LAMPS = 4;
// A goal lamp lights players nearer than this.
constexpr float ARENA_GOAL_LAMP_RADIUS = 3250.0f;

enum ArenaLightColourIndex {
  kArenaHouseLight = 0,
  kArenaAdsLight,
  kArenaIceLight,
  kArenaBoardsLight,
  kArenaSeatsLight,
  kArenaCrowdLight,
  kArenaBackBoardsIceLight,
};

// What the "Render/Light" tuner hands the ice and glass renderers.
struct ArenaLightSettings {
  uint8_t glassEnvMapScale = 61;
  uint8_t lowIce[4] = {238, 238, 238, 0};  // R, G, B, A
  uint8_t highIce[4] = {238, 238, 238, 0};
  float reflectScale = 1.0f;
  float reflectFade = 0.0f;
};

struct ArenaLightColour {
  float base[4];       // R, G, B, A
  float effective[4];  // base times the master's base when enabled (not for the master)
  uint8_t enabled;
};

namespace ArenaLightColours {
// The records to their start values (house white; ads, boards, seats and crowd
// 0.55 grey; ice 0.66 grey; back boards and ice (1, 1, 0.55, 0.25); every
// record but the ads enabled), the settings and the glass tint too.
void Reset();
// Sets a record's base colour and flag and recomputes its effective colour;
// record 0 recomputes every record. Nothing for an index outside 0..6.
void Set(int index, const float colour[4], bool enabled);
void Recompute();
const ArenaLightColour& Get(int index);
// The "Render/Light/ArenaLight" apply step: its 28 colour values (House, Ads,
// Ice, Boards, Seats, Crowd, BackBoardsIce, each R, G, B, A) become the base
// colours of records 0 to 6, "Goal Light Scale" the goal-lamp scale; then
// every record is recomputed. Nothing without the tuner registry.
void ApplyTuner(int32_t, int32_t, int32_t);
// The scale of the goal lamps' light on the skins (1 at the start).
float GoalLampScale();
// The "Render/Light" apply step: the glass environment-map scale, the low
// and high ice colours and the reflection scale and fade. Nothing without
// the tuner registry.
void ApplyLightTuner(int32_t, int32_t, int32_t);
const ArenaLightSettings& Settings();
// The colour the glass is drawn tinted with (ARGB): (25, 25, 25, 25) until
// the light manager first sets it from the master colour.
uint32_t GlassTint();
// The master's effective colour as bytes, each times the glass
// environment-map scale / 255, becomes the glass tint.
void UpdateGlassTint();
}  // namespace ArenaLightColours

// A colour and, for the positional followers, a position.
struct LightFollowerState {
  LightColour colour;
  Vector4 position;
};

struct GoalLampState {
  Vector4 position;
  LightColour colour;
  bool visible;
};

// What lights a player: follower A (ambient), C1 to C3 (the three player
// lights) and the four goal lamps.
struct PlayerLightingInputs {
  LightFollowerState ambient;
  LightFollowerState player[3];
  GoalLampState lamps[ARENA_GOAL_LAMPS];
  // The device lacks capability 8: the ambient is raised by the lights.
  bool brightenAmbient;
};

// The first visible lamp nearer than the lamp radius (-1 none); its colour
// scaled by the falloff and its direction toward the lamp.
int LIGHT_NearestGoalLamp(const PlayerLightingInputs& inputs, const Vector4& position, Vector4* direction,
                          LightColour* colour);
// Lights 0 and 1 toward C1 and C2; light 2 the nearest goal lamp, else C3;
// the ambient from follower A.
void LIGHT_LightPlayer(const PlayerLightingInputs& inputs, const Vector4& position, PlayerLightSet* lightSet);
// The grey a lamp of that colour lights skins with: √(R² + G² + B²),
// truncated to a byte (255 at most).
uint8_t LIGHT_SkinLampGrey(LightColour colour);
// Adds the light of the goal lamp that lights a player at the position (as
// LIGHT_NearestGoalLamp finds it) to a skin's light block: its grey from the
// lamp's direction, times the scale; the alpha channel carries no light.
// False, the block untouched, when no lamp lights the player.
bool LIGHT_AddGoalLampToSkin(const PlayerLightingInputs& inputs, const Vector4& position, float scale,
                             LightBlock* skin);
